/*
 * Drives a ScrollBar control inside a skinned test window. The fixture creates each bar at client
 * (100, 20) with defaults from Options, sends mouse input to screen points of the bar, and
 * collects every FXM_SCROLLED report in `reports`. The tests check the thumb's geometry, the
 * clamping of minimum, maximum and position, and when changes are reported. They also cover clicks
 * on the track, held arrows that repeat on the event loop's timer, thumb dragging and the hover
 * fade of the part under the mouse. The tests that send input call settle() after make() first.
 */
#include "controls/ScrollBar.h"

#include <climits>
#include <functional>
#include <utility>
#include <vector>

#include "SkinWindowTestSupport.h"
#include "drawing/Bitmap.h"

using namespace skintest;
using controls::ScrollBar;
using drawing::RectF;

namespace {

class ScrollBarTest : public SkinWindowFixture {
protected:
    void SetUp() override { attach(); }

    // The defaults give a vertical bar 15 x 300 over 0..220 at position 110; an empty optional is
    // passed to create() as left out.
    struct Options {
        int width = 15;
        int height = 300;
        std::optional<int> minimum = 0;
        std::optional<int> maximum = 220;
        int position = 110;
        int smallStep = 1;
        int largeStep = 30;
        std::optional<int> notify = {};
        int orientation = 0;
        std::optional<std::uint32_t> color = {};
        int arrows = 0;
    };

    // A bar at client (100, 20) of the window; FXM_SCROLLED goes to `reports`.
    ControlId make(const Options& o) {
        const ControlId id = bar.create(
            window.id(), 100, 20, o.width, o.height, o.minimum, o.maximum, o.position, o.smallStep,
            o.largeStep, o.notify, o.orientation, o.color,
            [this](platform::WindowId, ControlId, std::uint32_t m, std::uintptr_t wParam,
                   std::intptr_t) {
                // wParam carries the new position; the check proves the report comes after
                // position() has already changed.
                if (m == framework::FXM_SCROLLED) {
                    reports.push_back(static_cast<int>(static_cast<std::intptr_t>(wParam)));
                    EXPECT_EQ(reports.back(), bar.position()) << "reported after the change";
                }
                return 1;
            });
        // Arrows are set only on a bar that was created, since a refused create returns -1.
        if (id > 0) bar.setShowArrows(o.arrows);
        return id;
    }

    // The screen point of a point of the bar.
    Point at(int x, int y) const { return screen(100 + x, 20 + y); }
    // The pointer is moved onto the point before the button goes down, as a real pointer would be.
    void press(int x, int y) {
        windows.mouseMove(at(x, y));
        windows.mouseDown(at(x, y));
    }
    void release(int x, int y) { windows.mouseUp(at(x, y)); }
    // Takes the reports made since the last call.
    std::vector<int> taken() { return std::exchange(reports, {}); }

    ScrollBar bar{context};
    std::vector<int> reports;
};

}  // namespace

TEST_F(ScrollBarTest, ThumbLengthIsTheTrackLessTheRangeAndItTravelsTheRange) {
    struct Case {
        const char* name;
        Options options;
        RectF thumb;
    };
    // Thumb length is the track less the range, but at least 20, and the thumb travels the free
    // pixels over the range. Height 500 and range 220 give a thumb 280 long, with position 110 at
    // y 110. With arrows each end loses 16, so the thumb is 468 - 220 = 248 long and starts at 16.
    // A range of 0 fills the track, and 0 in the widest range is halfway, at 240 of the 480 free
    // pixels.
    const Case cases[] = {
        {"at the start", {.width = 15, .height = 500, .position = 0}, {0, 0, 15, 280}},
        {"in the middle", {.width = 15, .height = 500, .position = 110}, {0, 110, 15, 280}},
        {"minimum length", {.width = 15, .height = 200, .position = 0}, {0, 0, 15, 20}},
        {"minimum length at the end",
         {.width = 15, .height = 200, .position = 220},
         {0, 180, 15, 20}},
        {"arrows, start", {.height = 500, .position = 0, .arrows = 1}, {0, 16, 15, 248}},
        {"arrows, end", {.height = 500, .position = 220, .arrows = 1}, {0, 236, 15, 248}},
        {"horizontal", {.width = 500, .height = 15, .orientation = 1}, {110, 0, 280, 15}},
        {"minimum not 0",
         {.height = 500, .minimum = 100, .maximum = 320, .position = 210},
         {0, 110, 15, 280}},
        {"range 0", {.height = 500, .minimum = 5, .maximum = 5, .position = 5}, {0, 0, 15, 500}},
        {"shorter than its thumb", {.height = 10, .maximum = 100, .position = 50}, {0, 0, 15, 20}},
        {"widest range",
         {.height = 500, .minimum = INT_MIN, .maximum = INT_MAX, .position = 0},
         {0, 240, 15, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(make(c.options), 0);
        EXPECT_EQ(bar.thumbRect(), c.thumb);
        // Destroying lets the next case create a fresh bar in the same object.
        bar.destroy();
    }
}

TEST_F(ScrollBarTest, CreateRefusesAMaximumBelowTheMinimumAndFillsInWhatIsLeftOut) {
    const std::size_t before = context.registry().size();
    // A maximum below the minimum is refused with -1, leaving no id and adding no registry entry.
    EXPECT_EQ(make({.minimum = 10, .maximum = 5}), -1);
    EXPECT_EQ(bar.id(), 0);
    EXPECT_EQ(context.registry().size(), before);

    // The left-out limits become 0 and 100, so position 150 is clamped to 100, and orientation 7
    // is taken as horizontal.
    ASSERT_GT(make({.minimum = {}, .maximum = {}, .position = 150, .orientation = 7}), 0);
    EXPECT_EQ(bar.kind(), ScrollBar::kKind);
    EXPECT_EQ(bar.parent(), window.id());
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_EQ(bar.position(), 100) << "clamped";
    EXPECT_EQ(bar.orientation(), ScrollBar::kHorizontal);
    EXPECT_EQ(bar.minThumbLength(), 20);
    EXPECT_TRUE(taken().empty()) << "creating reports nothing";
}

TEST_F(ScrollBarTest, EveryRealChangeOfThePositionIsReportedOnce) {
    make({});
    struct Step {
        const char* name;
        std::function<void()> act;
        int position;
        std::vector<int> reports;
    };
    // A setter that would cross the other limit is ignored (maximum -1, minimum 20). A limit moved
    // past the position drags the position along. A clamp that leaves the position where it was
    // reports nothing.
    const Step steps[] = {
        {"above the maximum", [&] { bar.setPosition(300); }, 220, {220}},
        {"the same again", [&] { bar.setPosition(300); }, 220, {}},
        {"the maximum itself", [&] { bar.setPosition(220); }, 220, {}},
        {"below the minimum", [&] { bar.setPosition(-5); }, 0, {0}},
        {"inside", [&] { bar.setPosition(17); }, 17, {17}},
        {"maximum below the position", [&] { bar.setMaximum(10); }, 10, {10}},
        {"maximum below the minimum", [&] { bar.setMaximum(-1); }, 10, {}},
        {"minimum above the maximum", [&] { bar.setMinimum(20); }, 10, {}},
        {"minimum above the position", [&] { bar.setMinimum(10); }, 10, {}},
        {"position beyond both ends", [&] { bar.setPosition(INT_MIN); }, 10, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(bar.position(), s.position);
        EXPECT_EQ(taken(), s.reports);
    }
    EXPECT_EQ(bar.minimum(), 10);
    EXPECT_EQ(bar.maximum(), 10);

    bar.destroy();
    // .notify = 0 turns the reports off while the position still changes.
    make({.notify = 0});
    bar.setPosition(5);
    EXPECT_EQ(bar.position(), 5);
    EXPECT_TRUE(taken().empty()) << "notify off";
}

TEST_F(ScrollBarTest, ClickOnTheTrackMovesByTheLargeStepTowardTheClick) {
    make({});  // thumb 80 long, at 110..190
    settle();
    // Above the thumb, the bar moves one large step toward the click: 110 - 30 = 80. The thumb is
    // then at 80..160, so 250 is below it and steps back to 110.
    press(7, 50);
    EXPECT_EQ(bar.position(), 80);
    release(7, 50);
    press(7, 250);
    EXPECT_EQ(bar.position(), 110);
    release(7, 250);
    press(7, 150);  // on the thumb
    release(7, 150);
    EXPECT_EQ(bar.position(), 110);
    EXPECT_EQ(taken(), (std::vector<int>{80, 110}));
}

TEST_F(ScrollBarTest, HeldArrowStepsAtOnceThenEveryTenthOfASecondUntilTheEndOrTheRelease) {
    // With arrows, the first arrow covers the top 16 pixels and the second the bottom 16, so y 5
    // and y 295 hit them.
    make({.maximum = 5, .position = 2, .arrows = 1});
    settle();
    press(7, 5);  // the first arrow
    EXPECT_EQ(bar.hotPart(), ScrollBar::kFirstArrow);
    EXPECT_EQ(taken(), (std::vector<int>{1})) << "one step on the press";
    // The first repeat comes 100 ms after the press, not before.
    loop.runFor(99ms);
    EXPECT_EQ(bar.position(), 1);
    loop.runFor(1ms);
    EXPECT_EQ(bar.position(), 0);
    // Stepping stops at the minimum, and the repeat adds no further reports.
    loop.runFor(1000ms);
    EXPECT_EQ(taken(), (std::vector<int>{0})) << "nothing more at the end";
    release(7, 5);

    press(7, 295);  // the second arrow
    loop.runFor(1000ms);
    // From 0 the press gives 1, and each 100 ms gives one more, ending at the maximum 5.
    EXPECT_EQ(taken(), (std::vector<int>{1, 2, 3, 4, 5}));
    release(7, 295);

    press(7, 5);
    loop.runFor(100ms);
    release(7, 5);
    loop.runFor(1000ms);
    EXPECT_EQ(taken(), (std::vector<int>{4, 3})) << "the release stops the repeat";
}

TEST_F(ScrollBarTest, DraggedThumbFollowsTheMouse) {
    struct Move {
        int y;
        int position;
    };
    struct Case {
        const char* name;
        int height;
        int grabY;  // on the thumb at position 110
        std::vector<Move> moves;
    };
    // Positions follow the pointer's offset from the grab point, scaled by range over free track.
    // At height 200 the thumb is 20 long at 90..110, so +9 px is 9 × 220 / 180 = 11 positions,
    // giving 121, and -18 px is -22, giving 88.
    const Case cases[] = {
        // The free track equals the range: a pixel is a position.
        {"free track 220", 300, 150, {{151, 111}, {149, 109}, {150, 110}, {350, 220}, {-100, 0}}},
        // 180 pixels for 220 positions.
        {"free track 180", 200, 100, {{109, 121}, {101, 111}, {82, 88}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make({.height = c.height});
        settle();
        press(7, c.grabY);
        EXPECT_EQ(bar.hotPart(), ScrollBar::kThumb);
        std::vector<int> expected;
        for (const Move& m : c.moves) {
            windows.mouseMove(at(7, m.y));
            EXPECT_EQ(bar.position(), m.position) << "at y " << m.y;
            expected.push_back(m.position);
        }
        // The release adds no report of its own.
        release(7, c.moves.back().y);
        EXPECT_EQ(taken(), expected);
        windows.mouseMove(at(7, c.grabY + 20));
        EXPECT_EQ(bar.position(), expected.back()) << "no drag after the release";
        bar.destroy();
    }
}

TEST_F(ScrollBarTest, PartUnderTheMouseFadesToTheFullBaseAlpha) {
    make({.position = 0, .color = 0xC8FF0000, .arrows = 1});  // red, base alpha 200
    settle();
    auto content = [&](int x, int y) {
        // render() redraws before each read, so the bitmap shows the current state of the fade.
        bar.render(bar.id(), false);
        return bar.contentBitmap()->pixel(x, y);
    };
    // The parts that are not hot are drawn at alpha 180 and the hot part at the base 200; pixels
    // are compared premultiplied.
    const std::uint32_t cold = drawing::premultiply(0xB4FF0000);  // alpha 180
    const std::uint32_t hot = drawing::premultiply(0xC8FF0000);
    // Thumb 48 long at 16..64 (its grip around 40); arrows at both ends; no track.
    EXPECT_EQ(content(7, 20), cold);
    EXPECT_EQ(content(7, 4), cold) << "first arrow";
    EXPECT_EQ(content(7, 100), 0u) << "track";
    EXPECT_EQ(content(0, 1), 0u) << "beside the arrow's tip";

    windows.mouseMove(at(7, 20));
    EXPECT_EQ(bar.hotPart(), ScrollBar::kThumb);
    EXPECT_TRUE(bar.transitionState()) << "fading in";
    settle();
    // Once the fade has had its time, the transition is over and only the thumb is drawn hot.
    loop.runFor(1000ms);
    EXPECT_FALSE(bar.transitionState());
    EXPECT_EQ(content(7, 20), hot);
    EXPECT_EQ(content(7, 4), cold);

    windows.mouseMove(at(7, 100));
    EXPECT_EQ(bar.hotPart(), ScrollBar::kNoPart);
    EXPECT_TRUE(bar.transitionState()) << "fading out";
    loop.runFor(1000ms);
    EXPECT_EQ(content(7, 20), cold);

    windows.mouseMove(at(7, 4));
    EXPECT_EQ(bar.hotPart(), ScrollBar::kFirstArrow);
    // A point far outside the bar clears the hot part.
    windows.mouseMove(screen(400, 300));
    EXPECT_EQ(bar.hotPart(), ScrollBar::kNoPart) << "left the bar";
    EXPECT_TRUE(taken().empty()) << "hovering moves nothing";
}
