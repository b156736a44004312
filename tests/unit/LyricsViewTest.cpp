/*
 * Checks LyricsView, a fixed-size control that stacks lyric lines in a column, enlarges the
 * current line and glides the column so the line after it sits in the middle of the view. The
 * fixture puts the view in a parent container on a manual-clock event loop, so tests advance time
 * exactly with runFor and runUntil and read the scroll offset tick by tick. addLine only stores a
 * line; relayout measures lines into boxes, and setCurrentLine may first measure further lines a
 * step at a time before its glide starts. Pictures are checked by redrawing each measured line
 * with drawText at its box and offset, and requiring zero differing pixels.
 */
#include "controls/LyricsView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "controls/Container.h"
#include "drawing/DrawingSurface.h"
#include "drawing/Initialise.h"
#include "drawing/Text.h"
#include "framework/FrameworkContext.h"
#include "platform/offscreen/OffscreenWindowSystem.h"

using namespace std::chrono_literals;
using controls::LyricsView;

namespace {

constexpr int kH = LyricsView::kHeight;

std::string lyric(int i) {
    static const char* const kLines[] = {"那是外婆拄着杖将我手轻轻挽", "踩着薄暮走向余晖",
                                         "暖暖的澎湖湾", "一个脚印是笑语一串",
                                         "消磨许多时光直到夜色吞没我俩在回家的路上"};
    // Cycles through five lines of different lengths, so any index gives a line.
    return kLines[i % 5];
}

// The offset after a glide of `progress` from start to target, as the view computes it.
int eased(int start, int target, double progress) {
    const double p = progress - 1;
    // An ease-out cubic, truncated toward zero. For example, progress 0.5 gives p = −0.5 and a
    // factor of 1 − 0.125 = 0.875, so a glide from 0 to −400 stands at −350.
    return static_cast<int>(start + (target - start) * (p * p * p + 1));
}

class LyricsViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { drawing::initialise(); }
    void SetUp() override {
        parent.create(0, 0, 0, 400, 500);
        // The view takes only a position; its size is fixed by the view itself.
        view.create(parent.id(), 20, 20);
    }

    // Does not record the lines in lyrics, so tests that compare pictures push to lyrics and add
    // the lines themselves.
    void fill(int count) {
        view.clearLines();
        for (int i = 0; i < count; ++i) view.addLine(lyric(i));
        view.relayout();
    }
    // Lets a glide run to its end.
    void glide() {
        // Fails the test if the view is still scrolling after one second of loop time.
        ASSERT_TRUE(loop.runFor(1s, [&] { return !view.isScrolling(); }));
    }
    bool dirty() { return context.registry().find(view.id())->contentDirty; }

    // The view's picture as drawing every line with drawText gives it. The lines not yet
    // measured must all lie below the view: the last measured one does.
    drawing::Bitmap expectedPicture() {
        const auto& boxes = view.lineBoxes();
        EXPECT_TRUE(boxes.size() == lyrics.size() ||
                    (!boxes.empty() && view.scrollOffset() + boxes.back().y >= kH + 1))
            << boxes.size() << " of " << lyrics.size() << " lines measured";
        // One pixel wider and taller than the view, like the content bitmap it is compared
        // against; differingPixels reads both up to kWidth and kH inclusive.
        drawing::Bitmap bitmap(LyricsView::kWidth + 1, kH + 1);
        drawing::DrawingSurface surface;
        cairo_t* cr = surface.createWithGraphics(bitmap);
        drawing::FontResource normal, large;
        normal.create("微软雅黑", 14);
        large.create("微软雅黑", 22);
        for (std::size_t i = 0; i < view.lineBoxes().size(); ++i) {
            // currentLine is 1-based, so box i is the current one when i + 1 equals it, and 0
            // matches no box.
            const bool current = static_cast<int>(i) + 1 == view.currentLine();
            // The layout y is moved by the scroll offset, which is negative once the column has
            // glided up.
            const float top = static_cast<float>(view.scrollOffset()) + view.lineBoxes()[i].y;
            // The current line is drawn at size 22 in opaque white and the others at 14 in white
            // of alpha 0xC8, clipped to the view's width and to the height left below the line's
            // top.
            drawing::drawText(cr, lyrics[i], current ? large : normal, nullptr,
                              {0, top, LyricsView::kWidth, kH - top},
                              current ? 0xFFFFFFFF : 0xC8FFFFFF);
        }
        return bitmap;
    }
    // How many pixels of the view's rendered picture differ from expectedPicture().
    int differingPixels() {
        view.render(view.id(), false);
        const drawing::Bitmap expected = expectedPicture();
        const drawing::Bitmap& shown = *view.contentBitmap();
        int differing = 0;
        for (int y = 0; y <= kH; ++y) {
            for (int x = 0; x <= LyricsView::kWidth; ++x) {
                differing += shown.pixel(x, y) != expected.pixel(x, y);
            }
        }
        return differing;
    }

    platform::EventLoop loop{platform::EventLoop::TimeSource::Manual};
    platform::OffscreenWindowSystem windows{loop};
    framework::FrameworkContext context{windows};
    controls::Container parent{context};
    LyricsView view{context};
    std::vector<std::string> lyrics;
};

}  // namespace

TEST_F(LyricsViewTest, CreateMakesAFixedSizeViewInsideItsParent) {
    EXPECT_EQ(view.kind(), "动态歌词");
    // Only the position comes from create; the size is the view's own fixed one.
    EXPECT_EQ(view.bounds(), (drawing::RectI{20, 20, 270, 390}));
    EXPECT_EQ(view.parent(), parent.id());
    EXPECT_EQ(view.lineCount(), 0);
}

TEST_F(LyricsViewTest, LinesStackWithGapsAndTheCurrentLineIsTallerWithWiderGaps) {
    fill(4);
    const auto& normal = view.lineBoxes();
    ASSERT_EQ(normal.size(), 4u);
    // With no current line, every box has this same height.
    const float h = normal[0].height;
    EXPECT_GT(h, 14);
    // Two pixels above and below every line.
    for (int i = 0; i < 4; ++i) {
        // For h = 20, the boxes start at 2, 26, 50 and 74.
        EXPECT_EQ(normal[i], (drawing::RectF{0, 2 + i * (h + 4), 0, h})) << i;
    }
    view.setCurrentLine(2);
    const auto& boxes = view.lineBoxes();
    const float big = boxes[1].height;
    EXPECT_GT(big, h + 5);
    // Five above and below the current line.
    EXPECT_EQ(boxes[1].y, boxes[0].y + h + 2 + 5);
    EXPECT_EQ(boxes[2].y, boxes[1].y + big + 5 + 2);
    EXPECT_EQ(boxes[3].y, boxes[2].y + h + 4);
}

TEST_F(LyricsViewTest, TheLineAfterTheCurrentOneIsGlidedToTheMiddle) {
    fill(30);
    const int before = view.scrollOffset();
    view.setCurrentLine(10);
    const drawing::RectF next = view.lineBoxes()[10];
    // Puts the middle of that box 195 pixels down the view; for example, a box at y 300 that is 30
    // tall gives 195 + 15 − 300 = −90.
    const int target = static_cast<int>(195 + next.height / 2 - static_cast<int>(next.y));
    ASSERT_LT(target, 0);
    // Right after setCurrentLine the offset reads as the target; from the first tick on, it
    // follows the glide from before.
    EXPECT_EQ(view.scrollOffset(), target);  // layout's answer, before the glide starts

    // Twenty ticks of 10 ms, easing out.
    ASSERT_TRUE(view.isScrolling());
    const auto start = loop.now();
    // Twenty ticks of 10 ms make 200 ms, and tick k means progress k × 0.05. The last tick lands
    // exactly on the target, not on an eased and truncated value.
    for (int tick = 1; tick <= 20; ++tick) {
        loop.runUntil(start + std::chrono::milliseconds(10 * tick));
        const int expected = tick == 20 ? target : eased(before, target, tick * 0.05);
        EXPECT_EQ(view.scrollOffset(), expected) << "tick " << tick;
    }
    EXPECT_FALSE(view.isScrolling());
    EXPECT_EQ(view.scrollOffset(), target);
}

TEST_F(LyricsViewTest, TheLastLineBecomingCurrentKeepsTheOffset) {
    fill(30);
    view.setCurrentLine(29);
    glide();
    const int offset = view.scrollOffset();
    // Lets the view settle past the end of the glide.
    loop.runFor(100ms);
    // Rendering clears the dirty flag, so the later check sees only what setCurrentLine marked.
    view.render(view.id(), false);
    view.setCurrentLine(30);
    EXPECT_EQ(view.scrollOffset(), offset);
    EXPECT_FALSE(view.isScrolling());
    EXPECT_TRUE(dirty());  // the last line grows in place
}

TEST_F(LyricsViewTest, AShortColumnIsPushedDownToEndAtTheBottomEdge) {
    fill(5);
    view.setCurrentLine(1);
    glide();
    const drawing::RectF last = view.lineBoxes().back();
    EXPECT_GT(view.scrollOffset(), 0);
    // Five lines do not fill the view, so the column moves down until the bottom of the last box
    // meets kH: offset = kH − y − height of that box.
    EXPECT_EQ(view.scrollOffset(), static_cast<int>(kH - last.y - last.height));
}

TEST_F(LyricsViewTest, SetCurrentLineIgnoresNumbersOutsideTheLinesAndTheCurrentOne) {
    fill(30);
    view.setCurrentLine(12);
    glide();
    view.render(view.id(), false);
    const int offset = view.scrollOffset();
    // 0 and the negatives lie before the first line, 31 and 1000 lie past the thirtieth, and 12 is
    // already current; none of them may move the view, start a glide or mark it.
    for (int n : {0, -1, -100, 31, 1000, 12}) {
        SCOPED_TRACE(n);
        view.setCurrentLine(n);
        EXPECT_EQ(view.currentLine(), 12);
        EXPECT_EQ(view.scrollOffset(), offset);
        EXPECT_FALSE(view.isScrolling());
        EXPECT_FALSE(dirty());
    }
}

TEST_F(LyricsViewTest, ANewCurrentLineDuringAGlideGlidesOnFromWhereItGot) {
    fill(30);
    view.setCurrentLine(10);
    loop.runFor(50ms);
    const int reached = view.scrollOffset();
    ASSERT_TRUE(view.isScrolling());
    // The new glide starts from the offset reached after 50 ms, not from the old target, and runs
    // its own 20 ticks.
    view.setCurrentLine(11);
    const int target = view.scrollOffset();
    ASSERT_NE(target, reached);
    const auto start = loop.now();
    for (int tick = 1; tick <= 20; ++tick) {
        loop.runUntil(start + std::chrono::milliseconds(10 * tick));
        const int expected = tick == 20 ? target : eased(reached, target, tick * 0.05);
        EXPECT_EQ(view.scrollOffset(), expected) << "tick " << tick;
    }
}

TEST_F(LyricsViewTest, NewLyricsAreNotScrolledByTheGlideOfTheOldOnes) {
    fill(30);
    view.setCurrentLine(20);
    loop.runFor(50ms);
    ASSERT_TRUE(view.isScrolling());
    // Refilling mid-glide stops the glide and resets the current line to 0; 300 ms later nothing
    // has moved the new column away from offset 0.
    fill(30);  // the next song: clearLines, addLine, relayout
    EXPECT_FALSE(view.isScrolling());
    loop.runFor(300ms);
    EXPECT_EQ(view.scrollOffset(), 0);
    EXPECT_EQ(view.currentLine(), 0);
}

TEST_F(LyricsViewTest, AddedLinesShowFromTheNextLayoutOn) {
    fill(3);
    view.render(view.id(), false);
    // The line is stored but not measured until relayout, so the view is not marked yet.
    view.addLine("新的一行");
    EXPECT_EQ(view.lineCount(), 4);
    EXPECT_EQ(view.lineBoxes().size(), 3u);
    EXPECT_FALSE(dirty());
    view.relayout();
    EXPECT_EQ(view.lineBoxes().size(), 4u);
    EXPECT_TRUE(dirty());
}

TEST_F(LyricsViewTest, PaintsThePixelsOfDrawingEveryLineThroughAGlide) {
    for (int i = 0; i < 40; ++i) lyrics.push_back(lyric(i));
    for (const std::string& line : lyrics) view.addLine(line);
    view.relayout();
    // Covers the start, the middle and the last two of the 40 lines; a glide is checked at 50,
    // 100, 150 and 200 ms, a still view from tick 0.
    for (int current : {1, 14, 15, 39, 40}) {
        view.setCurrentLine(current);
        // A glide shows nothing new before its first tick.
        for (int tick = view.isScrolling() ? 5 : 0; tick <= 20; tick += 5) {
            SCOPED_TRACE(::testing::Message() << "line " << current << " tick " << tick);
            if (tick) loop.runFor(50ms);
            EXPECT_EQ(differingPixels(), 0);
        }
    }
}

TEST_F(LyricsViewTest, BadLyricsLayOutWithoutHarm) {
    std::string longLine;
    for (int i = 0; i < 10000; ++i) longLine += "词";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"no lines", {}},
        {"2,000 lines", std::vector<std::string>(2000, lyric(0))},
        {"a 10,000-character line", {lyric(0), longLine, lyric(1)}},
        {"empty lines", {"", "", lyric(2), ""}},
        {"only spaces", {"   ", " ", lyric(3), "     "}},
        {"broken UTF-8 and a NUL", {"\xE8\xAF", std::string("a\0b", 3), "\xFF\xFE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.clearLines();
        for (const std::string& line : c.lines) view.addLine(line);
        view.relayout();
        // There can be fewer boxes than lines, since lines below the view may stay unmeasured.
        ASSERT_LE(view.lineBoxes().size(), c.lines.size());
        for (const drawing::RectF& box : view.lineBoxes()) {
            EXPECT_GE(box.height, 1);
            EXPECT_LE(box.height, kH + 1);
        }
        // Steps through current lines spread about a quarter of the song apart, at least one
        // apart, then the last line. Each one gets 250 ms, more than a glide's 200 ms, and a
        // render; with no lines the loop does not run, and setCurrentLine(0) is ignored.
        for (int n = 1; n <= view.lineCount(); n += std::max(1, view.lineCount() / 4)) {
            view.setCurrentLine(n);
            loop.runFor(250ms);
            view.render(view.id(), false);
        }
        view.setCurrentLine(view.lineCount());
        loop.runFor(250ms);
        view.render(view.id(), false);
    }
}

TEST_F(LyricsViewTest, ThousandsOfLinesAreMeasuredOnlyAsFarAsTheViewNeedsAndFewPerStep) {
    constexpr int kLines = 3000;
    for (int i = 0; i < kLines; ++i) lyrics.push_back(lyric(i));
    for (const std::string& line : lyrics) view.addLine(line);
    view.relayout();
    EXPECT_FALSE(view.isMeasuring());
    // After relayout, only the lines that fill the view are measured, not all 3,000.
    EXPECT_LT(view.lineBoxes().size(), 40u);  // what fills the view, not the song

    struct Case {
        int current;
        // Where the line after the current one ends up: the middle, or the last line at the
        // bottom edge.
        bool lastAtTheBottom;
    };
    for (const Case c : {Case{2000, false}, Case{2003, false}, Case{1200, false},
                         Case{kLines - 1, true}}) {
        SCOPED_TRACE(c.current);
        const int shown = view.scrollOffset();
        view.setCurrentLine(c.current);
        // The view holds still while it measures toward the line, at most a step's worth of lines
        // a tick.
        std::size_t measured = view.lineBoxes().size();
        int ticks = 0;
        // The tick cap of kLines ends the loop if measuring never finishes.
        while (view.isMeasuring()) {
            EXPECT_EQ(view.scrollOffset(), shown);
            EXPECT_FALSE(view.isScrolling());
            loop.runFor(1ms);
            ASSERT_LT(++ticks, kLines);
            EXPECT_LE(view.lineBoxes().size(), measured + LyricsView::kLinesPerStep);
            measured = view.lineBoxes().size();
        }
        // Measuring has to reach at least the line after the current one, whose box places the
        // target.
        ASSERT_GT(view.lineBoxes().size(), static_cast<std::size_t>(c.current));
        int target;
        // When the line after the current one is the last line, the column stops with its last box
        // at the bottom edge instead of centring that line.
        if (c.lastAtTheBottom) {
            ASSERT_EQ(view.lineBoxes().size(), lyrics.size());
            const drawing::RectF last = view.lineBoxes().back();
            target = static_cast<int>(kH - last.y - last.height);
        } else {
            const drawing::RectF next = view.lineBoxes()[static_cast<std::size_t>(c.current)];
            target = static_cast<int>(195 + next.height / 2 - static_cast<int>(next.y));
        }
        EXPECT_EQ(view.scrollOffset(), target);
        glide();
        EXPECT_EQ(view.scrollOffset(), target);
        EXPECT_EQ(differingPixels(), 0);
    }
}

TEST_F(LyricsViewTest, TheNextSongsLinesStopAMeasuringUnderWay) {
    fill(3000);
    // 2500 lies far beyond the lines measured so far, so setCurrentLine starts measuring instead
    // of gliding.
    view.setCurrentLine(2500);
    ASSERT_TRUE(view.isMeasuring());
    // Refilling cancels the measuring, and the old song's current line is not carried over to the
    // new three lines.
    fill(3);
    EXPECT_FALSE(view.isMeasuring());
    loop.runFor(300ms);
    EXPECT_EQ(view.currentLine(), 0);
    EXPECT_EQ(view.scrollOffset(), 0);
    EXPECT_EQ(view.lineBoxes().size(), 3u);
}
