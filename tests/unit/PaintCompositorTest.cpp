/*
 * Exercises the control compositor. Controls paint into a content bitmap, parents blend their
 * children into a composed bitmap, and render() redoes only what invalidation, moves and flag
 * changes have marked. The fixture backs a FrameworkContext with a manual-time EventLoop and an
 * offscreen window system, so crossfade timers advance only through loop.runFor. Fill is the
 * painting control used throughout, and rec() reads a control's ControlRecord from the registry to
 * check flags, transitions, coverage and kept bitmaps. The extra-pixel checks show a control's
 * pictures reaching one pixel past its width and height.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "drawing/Painting.h"
#include "framework/Control.h"
#include "framework/FrameworkContext.h"
#include "framework/PixelCopy.h"
#include "platform/offscreen/OffscreenWindowSystem.h"

using namespace framework;
using namespace std::chrono_literals;
using platform::EventLoop;
using platform::OffscreenWindowSystem;

namespace {

// Colours are ARGB with alpha in the top byte. kSentinel marks pixels that a pass left untouched.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kSentinel = 0xFF00FF00;

// A control that fills its area with one colour (opaque colours are the same premultiplied).
class Fill : public Control {
public:
    // coverExtraPixel widens the fill by one pixel each way, so it also covers the row and column
    // just past width and height.
    explicit Fill(std::uint32_t color = 0, bool coverExtraPixel = false)
        : color(color), coverExtraPixel(coverExtraPixel) {}
    void paint() override {
        // Counted so that tests can tell a repaint from a mere recompose.
        ++paints;
        const int extra = coverExtraPixel ? 1 : 0;
        drawing::fillRect(
            contentGraphics(),
            {0, 0, static_cast<float>(width() + extra), static_cast<float>(height() + extra)},
            color);
    }
    std::uint32_t color;
    bool coverExtraPixel;
    int paints = 0;
};

// Compares the four bytes one at a time, each within tolerance, to absorb rounding in blends. For
// example, 0x7F against 0x80 in one channel still matches at the default tolerance of 1.
bool near(std::uint32_t a, std::uint32_t b, int tolerance = 1) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

void fillBitmap(const drawing::Bitmap& bitmap, std::uint32_t value) {
    // composedBitmap() hands out a const bitmap. The tests write over it on purpose to see which
    // pixels the next pass rewrites.
    auto& b = const_cast<drawing::Bitmap&>(bitmap);
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) b.row(y)[x] = value;
    }
    b.markDirty();
}

class PaintCompositorTest : public ::testing::Test {
protected:
    // Dereferences the registry lookup, so the id must belong to a registered control.
    ControlRecord& rec(ControlId id) { return *context.registry().find(id); }
    std::uint32_t composedPixel(const Control& c, int x, int y) {
        return c.composedBitmap()->pixel(x, y);
    }

    // Members are built in declaration order, and that order is needed: the window system takes
    // the loop, and the context takes the window system.
    EventLoop loop{EventLoop::TimeSource::Manual};
    OffscreenWindowSystem windows{loop};
    FrameworkContext context{windows};
};

}  // namespace

TEST_F(PaintCompositorTest, FullPassBlendsChildrenInOrderInsideTheClientArea) {
    Fill parent(kRed), below(kBlue), above(kWhite);
    parent.registerControl(0, 0, 40, 40, "P");
    parent.setPadding(5, 5, 5, 5);
    below.registerControl(0, 0, 20, 20, "C");
    above.registerControl(10, 10, 40, 40, "C");  // reaches beyond the client area
    parent.addChild(below.id());
    parent.addChild(above.id());
    for (Control* c : {static_cast<Control*>(&parent), static_cast<Control*>(&below),
                       static_cast<Control*>(&above)}) {
        c->invalidateRect();
    }
    // With padding 5, the client area runs from 5 to 35. below lands at 5 to 25, and above starts
    // at 15 and is cut off at 35. So (36,20) shows the parent's red, and (40,40) is the extra
    // pixel past the 40 by 40 control.
    parent.render();
    EXPECT_EQ(composedPixel(parent, 2, 2), kRed);      // padding
    EXPECT_EQ(composedPixel(parent, 6, 6), kBlue);     // child at its padded place
    EXPECT_EQ(composedPixel(parent, 16, 16), kWhite);  // the later child is on top
    EXPECT_EQ(composedPixel(parent, 36, 20), kRed);    // clipped to the client rectangle
    EXPECT_EQ(composedPixel(parent, 40, 40), 0u);      // the extra pixel is transparent
    // After the full pass, neither parent nor child waits for composing. The child's changed flag
    // is used up by the parent's blend.
    EXPECT_FALSE(rec(parent.id()).needsCompose || rec(below.id()).needsCompose);
    EXPECT_FALSE(rec(below.id()).changed);  // the parent blended it
}

TEST_F(PaintCompositorTest, MovingAChildRecomposesExactlyItsOldAndNewRectangles) {
    Fill parent(kRed), child(kBlue);
    parent.registerControl(0, 0, 100, 100, "P");
    child.registerControl(10, 10, 10, 10, "C");
    parent.addChild(child.id());
    parent.invalidateRect();
    child.invalidateRect();
    parent.render();
    // Paint over the whole composed picture: whatever the next pass does not touch keeps it.
    fillBitmap(*parent.composedBitmap(), kSentinel);

    // Passing empty optionals for width and height leaves the child's size as it was.
    child.setBounds(50, 60, {}, {});
    parent.render();
    int touched = 0;
    const drawing::Bitmap& picture = *parent.composedBitmap();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) == kSentinel) continue;
            ++touched;
            // Each rectangle is the child's 10 by 10 plus its extra pixel, so 11 by 11. Together
            // they give 2 * 11 * 11 = 242 touched pixels, the count checked below.
            const bool inOld = x >= 10 && x < 21 && y >= 10 && y < 21;
            const bool inNew = x >= 50 && x < 61 && y >= 60 && y < 71;
            EXPECT_TRUE(inOld || inNew) << x << "," << y;
        }
    }
    EXPECT_EQ(touched, 2 * 11 * 11);
    EXPECT_EQ(picture.pixel(15, 15), kRed);
    EXPECT_EQ(picture.pixel(55, 65), kBlue);
    EXPECT_EQ(child.paints, 1);  // moving repaints nothing
    // previousBounds now holds the new place, ready for the next move.
    EXPECT_EQ(rec(child.id()).previousBounds, (drawing::RectF{50, 60, 10, 10}));

    // Nothing dirty: nothing touched.
    fillBitmap(picture, kSentinel);
    parent.render();
    // A pass with nothing dirty leaves every sentinel pixel in place.
    EXPECT_EQ(picture.pixel(55, 65), kSentinel);
}

TEST_F(PaintCompositorTest, ChildBlendAlphaFollowsAlphaAndDisabledAlpha) {
    // Each case expects white blended at the child's effective alpha. With disabledAlpha -1, a
    // disabled child blends at 153/255 of its alpha: 255 gives 153 and 200 gives 120. A
    // disabledAlpha of 255 replaces alpha 200 and gives full white. An enabled child uses alpha
    // itself, so 128 gives 0x80 in every premultiplied channel.
    struct Case {
        int alpha;
        int disabledAlpha;
        bool disabled;
        std::uint32_t expected;
    } cases[] = {
        {255, -1, true, 0x99999999},  // 153
        {200, -1, true, 0x78787878},  // 120
        {200, 255, true, kWhite},    {128, -1, false, 0x80808080}, {255, -1, false, kWhite},
    };
    for (const Case& c : cases) {
        // The parent fills with 0, which is transparent, so the blended pixel is the child's white
        // scaled by alpha alone.
        Fill parent(0), child(kWhite);
        parent.registerControl(0, 0, 20, 20, "P");
        child.registerControl(0, 0, 10, 10, "C");
        parent.addChild(child.id());
        child.invalidateRect();
        child.setAlpha(c.alpha);
        child.setDisabledAlpha(c.disabledAlpha);
        child.setDisabled(c.disabled);
        parent.render();
        EXPECT_TRUE(near(composedPixel(parent, 5, 5), c.expected))
            << std::hex << composedPixel(parent, 5, 5) << " for " << std::dec << c.alpha << "/"
            << c.disabledAlpha;
    }
}

TEST_F(PaintCompositorTest, HiddenChildrenAreSkippedButTheirChangedFlagClears) {
    Fill parent(kRed), child(kBlue);
    parent.registerControl(0, 0, 20, 20, "P");
    child.registerControl(0, 0, 10, 10, "C");
    parent.addChild(child.id());
    parent.invalidateRect();
    child.invalidateRect();
    parent.render();
    ASSERT_EQ(composedPixel(parent, 5, 5), kBlue);

    struct Case {
        const char* name;
        // Each hide takes a flag: true hides the child in one way, and false undoes it.
        std::function<void(bool)> hide;
    } cases[] = {
        {"alpha 0", [&](bool on) { child.setAlpha(on ? 0 : 255); }},
        {"invisible", [&](bool on) { child.setVisible(!on); }},
        {"not shown", [&](bool on) { child.setShown(!on); }},
    };
    // The cases run in turn on the same pair. Each one restores the child before the next starts,
    // and the blue must come back every time.
    for (const Case& c : cases) {
        c.hide(true);
        parent.render();
        EXPECT_EQ(composedPixel(parent, 5, 5), kRed) << c.name;
        // Although the hidden child is skipped, the pass still clears its changed flag.
        EXPECT_FALSE(rec(child.id()).changed) << c.name;
        c.hide(false);
        parent.render();
        EXPECT_EQ(composedPixel(parent, 5, 5), kBlue) << c.name;
    }
}

// With padding 6, the client area is 6 to 34 across and 6 to 24 down. Alpha 100 (0x64) scales
// premultiplied black to 0x64000000 there. The ring outside it stays opaque, and so does (40,30),
// because this Fill covers its extra pixel.
TEST_F(PaintCompositorTest, WindowAlphaFadesTheClientButNotTheFrameRing) {
    Fill window(kBlack, true);
    window.registerControl(0, 0, 40, 30, kWindowKind);
    window.setPadding(6, 6, 6, 6);
    window.setAlpha(100);
    window.invalidateRect();
    // kSelf with false renders the window itself without presenting it.
    window.render(kSelf, false);
    struct Case {
        int x, y;
        std::uint32_t expected;
    } cases[] = {
        {20, 15, 0x64000000}, {6, 6, 0x64000000}, {33, 23, 0x64000000},  // client
        {0, 0, kBlack},       {5, 10, kBlack},    {34, 10, kBlack},
        {20, 24, kBlack},     {40, 30, kBlack},  // ring, extra pixel included
    };
    for (const Case& c : cases) {
        EXPECT_EQ(composedPixel(window, c.x, c.y), c.expected) << c.x << "," << c.y;
    }
    // Rendered without presenting, the window stays marked for the next pass.
    EXPECT_TRUE(rec(window.id()).needsCompose);
}

TEST_F(PaintCompositorTest, RedrawDisabledRecordsNothingUntilEnabledAgain) {
    Fill c(kRed);
    c.registerControl(0, 0, 10, 10, "A");
    c.invalidateRect();
    c.render();
    ASSERT_EQ(c.paints, 1);

    c.setRedrawEnabled(false);
    c.color = kBlue;
    c.invalidateRect();
    // While redraw is off, invalidation marks no content dirty, so the colour change waits.
    EXPECT_FALSE(rec(c.id()).contentDirty);
    c.render();
    EXPECT_EQ(c.paints, 1);

    c.setRedrawEnabled(true, false);  // enabled without repainting
    c.render();
    EXPECT_EQ(c.paints, 1);
    c.setRedrawEnabled(false);
    c.setRedrawEnabled(true);  // invalidate-now defaults to on
    c.render();
    // Re-enabling with the default invalidates, so the blue set while redraw was off is painted
    // now.
    EXPECT_EQ(c.paints, 2);
    EXPECT_EQ(composedPixel(c, 3, 3), kBlue);
}

TEST_F(PaintCompositorTest, DirtyRegionsLimitTheRepaint) {
    // A nullopt invalidation means the whole control. A fractional rectangle grows outward to
    // whole pixels, so {2.5, 2.5, 1, 1} spans 2.5 to 3.5 and repaints pixels 2 and 3 each way, {2,
    // 2, 2, 2}. Once the whole control is dirty, a part added before or after it changes nothing.
    struct Case {
        const char* name;
        std::vector<std::optional<drawing::RectF>> invalidations;
        std::vector<drawing::RectI> repainted;  // empty: the whole control
    } cases[] = {
        {"one rectangle", {drawing::RectF{2, 2, 3, 3}}, {{2, 2, 3, 3}}},
        {"fractions cover whole pixels", {drawing::RectF{2.5f, 2.5f, 1, 1}}, {{2, 2, 2, 2}}},
        {"two rectangles",
         {drawing::RectF{0, 0, 2, 2}, drawing::RectF{8, 8, 2, 2}},
         {{0, 0, 2, 2}, {8, 8, 2, 2}}},
        {"whole after a part", {drawing::RectF{0, 0, 2, 2}, std::nullopt}, {}},
        {"part after whole", {std::nullopt, drawing::RectF{0, 0, 2, 2}}, {}},
    };
    for (const Case& c : cases) {
        Fill control(kRed);
        control.registerControl(0, 0, 10, 10, "A");
        // The first pass paints everything red. The second, after switching to blue, shows exactly
        // which pixels were repainted.
        control.invalidateRect();
        control.render();
        control.color = kBlue;
        for (const auto& r : c.invalidations) control.invalidateRect(r);
        control.render();
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                bool inside = c.repainted.empty();
                for (const drawing::RectI& r : c.repainted) {
                    inside |= x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                }
                EXPECT_EQ(composedPixel(control, x, y), inside ? kBlue : kRed)
                    << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(PaintCompositorTest, PaintGoesThroughTheCallbacksWhichMaySuppressIt) {
    Fill window(0), child(kRed);
    window.registerControl(0, 0, 20, 20, kWindowKind);
    child.registerControl(0, 0, 10, 10, "C");
    window.addChild(child.id());
    int childAnswer = 1;
    int windowAnswer = 1;
    std::vector<ControlId> paintsSeenByWindow;
    // FXM_PAINT is answered with childAnswer; every other message gets 1.
    child.setEventCallback([&](auto, ControlId, std::uint32_t m, auto, auto) {
        return m == FXM_PAINT ? childAnswer : 1;
    });
    window.setEventCallback(
        [&](platform::WindowId hwnd, ControlId id, std::uint32_t m, auto, auto) {
            if (m == FXM_PAINT) {
                EXPECT_EQ(hwnd, 0u);
                paintsSeenByWindow.push_back(id);
                return windowAnswer;
            }
            return 1;
        });
    struct Case {
        int childAnswer, windowAnswer;
        int paints;
    } cases[] = {{1, 1, 1}, {0, 1, 0}, {1, 0, 0}};
    for (const Case& c : cases) {
        childAnswer = c.childAnswer;
        windowAnswer = c.windowAnswer;
        child.paints = 0;
        child.invalidateRect();
        // Only the child was invalidated, and the window renders without presenting.
        window.render(kSelf, false);
        EXPECT_EQ(child.paints, c.paints);
        // A suppressed paint still starts from a cleared buffer.
        EXPECT_EQ(child.contentBitmap()->pixel(5, 5), c.paints ? kRed : 0u);
    }
    EXPECT_EQ(paintsSeenByWindow, (std::vector<ControlId>{child.id(), child.id()}));
}

TEST_F(PaintCompositorTest, RemovingAChildWithoutAWindowStillClearsItsPicture) {
    Fill parent(kRed), child(kBlue);
    parent.registerControl(0, 0, 20, 20, "P");
    child.registerControl(0, 0, 10, 10, "C");
    parent.addChild(child.id());
    parent.invalidateRect();
    child.invalidateRect();
    parent.render();
    ASSERT_EQ(composedPixel(parent, 5, 5), kBlue);
    // The parent is not a window, yet the next pass still shows the parent's red where the child
    // was.
    parent.removeChild(child.id());
    parent.render();
    EXPECT_EQ(composedPixel(parent, 5, 5), kRed);
}

TEST_F(PaintCompositorTest, CrossFadeRunsItsAlphaSequenceAndRestartsFromTheCurrentContent) {
    Fill c(kBlack);
    const ControlId id = c.registerControl(0, 0, 10, 10, "A");
    c.invalidateRect();
    c.render();
    // startCrossFade keeps the current black look as the old picture. The new look is painted on
    // the next render.
    c.startCrossFade();
    EXPECT_TRUE(c.transitionState());
    c.color = kWhite;
    c.render();  // paints the new look and takes the first step at once

    const ControlRecord::Transition& t = rec(id).transition;
    // Records the alpha after the first render, then one value per 10 ms tick. Once the mode is
    // Off, that step is recorded as 255. The loop is capped at 20 steps.
    std::vector<int> alphas{t.currentAlpha};
    std::vector<int> reds{static_cast<int>((composedPixel(c, 5, 5) >> 16) & 0xFF)};
    while (t.mode != TransitionMode::Off && alphas.size() < 20) {
        loop.runFor(10ms);
        c.render();
        alphas.push_back(t.mode != TransitionMode::Off ? t.currentAlpha : 255);
        reds.push_back(static_cast<int>((composedPixel(c, 5, 5) >> 16) & 0xFF));
    }
    // Alpha climbs by 25 per tick from 25 to 250, and the finish is recorded as 255. The red
    // channel, going from black to white, never falls.
    EXPECT_EQ(alphas, (std::vector<int>{25, 50, 75, 100, 125, 150, 175, 200, 225, 250, 255}));
    EXPECT_TRUE(std::is_sorted(reds.begin(), reds.end()));
    EXPECT_EQ(composedPixel(c, 5, 5), kWhite);
    EXPECT_TRUE(t.snapshots.empty());
    EXPECT_EQ(c.paints, 2);  // the fade itself never repaints
    loop.runFor(10ms);       // the next tick stops the timer
    EXPECT_FALSE(c.transitionState());
    EXPECT_TRUE(c.mediaTimers().empty());

    // Restarted half way, the old look is the content as it is then.
    c.startCrossFade();
    c.color = 0xFF808080;
    // The grey is painted and the first step taken, at alpha 25. One more tick and render gives
    // 50.
    c.render();
    loop.runFor(10ms);
    c.render();
    EXPECT_EQ(t.currentAlpha, 50);
    c.color = kBlack;
    // Restarting mid-fade snapshots the grey content as the old look and keeps a single timer. The
    // next render paints black as the new look and starts again from alpha 25.
    c.startCrossFade();
    ASSERT_EQ(t.snapshots.size(), 2u);
    EXPECT_EQ(t.snapshots[0].bitmap.pixel(5, 5), 0xFF808080);
    EXPECT_EQ(c.mediaTimers().size(), 1u);  // the first fade's timer is gone
    c.render();
    EXPECT_EQ(t.currentAlpha, 25);
    EXPECT_EQ(t.snapshots[1].bitmap.pixel(5, 5), kBlack);
}

TEST_F(PaintCompositorTest, CrossFadeKeepingTheOldLookAndARectangle) {
    Fill c(kBlack);
    const ControlId id = c.registerControl(0, 0, 20, 10, "A");
    c.invalidateRect();
    c.render();
    // The 100 shows as the new look's alpha. The rectangle is the left half of the 20 by 10
    // control, and true keeps the old look under it.
    c.startCrossFade(10, 100, drawing::RectF{0, 0, 10, 10}, true);
    c.color = kWhite;
    c.render();
    // Inside the rectangle the old look stays opaque under the new one at alpha 100; outside,
    // the new content as it is.
    EXPECT_TRUE(near(composedPixel(c, 5, 5), 0xFF646464));
    EXPECT_EQ(composedPixel(c, 15, 5), kWhite);
    // Stopping drops the snapshots at once.
    c.stopTransition();
    EXPECT_FALSE(c.transitionState());
    EXPECT_TRUE(rec(id).transition.snapshots.empty());
}

TEST_F(PaintCompositorTest, SnapshotFadeBlendsTheCallersPictures) {
    Fill c(kRed);
    const ControlId id = c.registerControl(0, 0, 10, 10, "A");
    c.invalidateRect();
    c.render();
    // startSnapshotFade(0) returns three drawing contexts for the caller to paint. Here the first
    // two are filled whole, black and white, and the third only in a 2 by 2 blue corner.
    std::array<cairo_t*, 3> g = c.startSnapshotFade(0);
    ASSERT_NE(g[0], nullptr);
    drawing::fillRect(g[0], {0, 0, 11, 11}, kBlack);
    drawing::fillRect(g[1], {0, 0, 11, 11}, kWhite);
    drawing::fillRect(g[2], {0, 0, 2, 2}, kBlue);
    TransitionMode mode = TransitionMode::Off;
    EXPECT_TRUE(c.transitionState(&mode));
    EXPECT_EQ(mode, TransitionMode::SnapshotFade);
    // Called again with 1, the fade runs, and after the first render its alpha is 51.
    c.startSnapshotFade(1, 10, 51);
    c.render();
    EXPECT_EQ(rec(id).transition.currentAlpha, 51);
    EXPECT_EQ(composedPixel(c, 1, 1), kBlue);  // the overlay at full opacity
    const std::uint32_t mid = composedPixel(c, 5, 5);
    // At (5,5) the red channel lies strictly between the values of the two whole pictures, so the
    // pixel is a blend of them.
    EXPECT_GT((mid >> 16) & 0xFF, 0x20u);
    EXPECT_LT((mid >> 16) & 0xFF, 0x80u);
    // Five ticks of 10 ms end the fade, and the composed picture becomes the control's own red
    // content again.
    for (int i = 0; i < 5; ++i) {
        loop.runFor(10ms);
        c.render();
    }
    EXPECT_EQ(rec(id).transition.mode, TransitionMode::Off);
    EXPECT_EQ(composedPixel(c, 5, 5), kRed);  // back to the content
}

TEST_F(PaintCompositorTest, TransitionTimerDiesWithTheControl) {
    auto c = std::make_unique<Fill>(kRed);
    c->registerControl(0, 0, 10, 10, "A");
    c->startCrossFade();
    ASSERT_EQ(c->mediaTimers().size(), 1u);
    // The timer id is kept so the loop can be asked about it after the control is destroyed.
    const auto timer = c->mediaTimers()[0];
    c.reset();
    EXPECT_FALSE(loop.hasTimer(timer));
    loop.runFor(50ms);
}

TEST_F(PaintCompositorTest, IncrementalPassesMatchAFullRecompose) {
    // Containers that paint nothing pass their children through; whatever changes, the picture
    // an incremental pass leaves must be the one a full recompose of everything makes.
    Fill window(0xFF101010, true);
    Control outer, inner;
    // blue is translucent, so its blend depends on what lies under it, and any stale pixel beneath
    // it would show.
    Fill red(kRed), blue(0x800000FF), green(0xFF00FF00);
    window.registerControl(0, 0, 100, 80, kWindowKind);
    window.setPadding(5, 5, 5, 5);
    outer.registerControl(10, 10, 60, 50, "FXCL_CONTAINER");
    inner.registerControl(5, 5, 40, 30, "FXCL_CONTAINER");
    red.registerControl(0, 0, 10, 10, "C");
    blue.registerControl(20, 15, 30, 30, "C");
    green.registerControl(70, 40, 15, 15, "C");
    window.addChild(outer.id());
    window.addChild(green.id());
    outer.addChild(inner.id());
    outer.addChild(blue.id());
    inner.addChild(red.id());
    std::vector<Control*> all{&window, &outer, &inner, &red, &blue, &green};
    for (Control* c : all) c->invalidateRect();
    window.render();

    // The steps run in order on the same tree, so each starts from the state the one before left.
    // For example, red is moved before it is taken out of inner and added to the window.
    struct Step {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"move a leaf", [&] { red.setBounds(25, 12, {}, {}); }},
        {"move a container", [&] { inner.setBounds(0, 15, {}, {}); }},
        {"hide a leaf", [&] { blue.setVisible(false); }},
        {"show it again", [&] { blue.setVisible(true); }},
        {"fade a container", [&] { outer.setAlpha(128); }},
        {"repaint a leaf",
         [&] {
             red.color = 0xFFFFFF00;
             red.invalidateRect();
         }},
        {"part of a leaf",
         [&] {
             blue.color = kWhite;
             blue.invalidateRect(drawing::RectF{0, 0, 5, 5});
         }},
        {"grow a leaf", [&] { blue.setBounds({}, {}, 45, 40); }},
        {"reorder", [&] { blue.setZIndex(0); }},
        {"disable a container", [&] { inner.setDisabled(true); }},
        {"move out of the client area", [&] { outer.setBounds(50, 40, {}, {}); }},
        {"remove a leaf", [&] { inner.removeChild(red.id()); }},
        {"add it elsewhere", [&] { window.addChild(red.id()); }},
        {"empty a container", [&] { outer.removeChild(blue.id()); }},
        {"shrink the window", [&] { window.setBounds({}, {}, 90, 70); }},
    };
    for (const Step& step : steps) {
        step.change();
        window.render();
        // Copied because the reference pass below renders into the window's composed bitmap again.
        const drawing::Bitmap incremental = window.composedBitmap()->copy();
        // The reference: every control recomposed from its content as it is.
        for (Control* c : all) c->markChildrenChanged();
        window.render();
        const drawing::Bitmap& full = *window.composedBitmap();
        int differing = 0;
        for (int y = 0; y < full.height(); ++y) {
            for (int x = 0; x < full.width(); ++x)
                differing += incremental.pixel(x, y) != full.pixel(x, y);
        }
        EXPECT_EQ(differing, 0) << step.name;
    }
}

TEST_F(PaintCompositorTest, ContainersThatPaintNothingCostOnlyTheirChildren) {
    Control container;
    Fill child(kRed);
    const ControlId id = container.registerControl(0, 0, 200, 100, "FXCL_CONTAINER");
    child.registerControl(10, 10, 20, 20, "C");
    container.addChild(child.id());
    container.invalidateRect();
    child.invalidateRect();
    container.render();
    // The container paints nothing, so its content is blank and its coverage is only where its
    // children lie. The child's 20 by 20 at (10,10), plus the extra pixel, gives extents {10, 10,
    // 21, 21}.
    EXPECT_TRUE(rec(id).content.blank);
    ASSERT_TRUE(rec(id).coverage.has_value());
    EXPECT_EQ(rec(id).coverage->extents(), (drawing::RectI{10, 10, 21, 21}));
    EXPECT_FALSE(rec(child.id()).content.blank);
    EXPECT_FALSE(rec(child.id()).coverage.has_value());  // a painted control covers everything

    // Content drawn by a callback instead of paint is not mistaken for blank.
    Control plain;
    plain.registerControl(40, 10, 20, 20, "C");
    container.addChild(plain.id());
    plain.setEventCallback([&](auto, ControlId, std::uint32_t m, auto, auto) {
        // The callback draws during the paint message, so paint() itself never runs for this
        // control.
        if (m == FXM_PAINT) drawing::fillRect(plain.contentGraphics(), {0, 0, 20, 20}, kBlue);
        return 1;
    });
    plain.invalidateRect();
    container.render();
    EXPECT_FALSE(rec(plain.id()).content.blank);
    // The container shows the callback's blue at plain's place, from (40,10) onward.
    EXPECT_EQ(composedPixel(container, 45, 15), kBlue);
}

// A container that paints nothing keeps no picture of its own while its parent can blend its
// children in its stead, and the parent's picture is the same as if it kept one.
TEST_F(PaintCompositorTest, AContainerThatPaintsNothingBlendsThroughUnlessFaded) {
    Fill window(kBlack);
    Control outer, inner;
    Fill red(kRed), blue(0x800000FF);
    window.registerControl(0, 0, 60, 60, kWindowKind);
    outer.registerControl(10, 10, 40, 40, "FXCL_CONTAINER");
    outer.setPadding(2, 2, 2, 2);
    inner.registerControl(0, 0, 30, 30, "FXCL_CONTAINER");
    red.registerControl(5, 5, 40, 10, "C");  // beyond both containers' client areas
    blue.registerControl(10, 0, 10, 30, "C");
    window.addChild(outer.id());
    outer.addChild(inner.id());
    inner.addChild(red.id());
    inner.addChild(blue.id());
    for (Control* c : std::initializer_list<Control*>{&window, &outer, &inner, &red, &blue}) {
        c->invalidateRect();
    }
    // Neither container keeps a composed picture; the window blends straight through both.
    window.render();
    EXPECT_TRUE(rec(outer.id()).composed.isEmpty());
    EXPECT_TRUE(rec(inner.id()).composed.isEmpty());
    const drawing::Bitmap through = window.composedBitmap()->copy();
    // outer's client area starts at 12 with padding 2, and inner sits there, spanning 12 to 42.
    // red starts at 17 and is cut at 42. blue covers 22 to 32 across and 12 to 42 down, so (24,30)
    // is blue.
    EXPECT_EQ(through.pixel(20, 20), kRed);
    EXPECT_EQ(through.pixel(40, 20), kRed);
    EXPECT_EQ(through.pixel(42, 20), kBlack) << "clipped to the inner container";
    EXPECT_TRUE(near(through.pixel(24, 30), 0xFF00007F)) << "blue at half alpha over black";

    // A faded container needs its own picture: its children fade as one.
    outer.setAlpha(254);
    window.render();
    // Alpha 254 alone makes outer keep its own picture. inner, which is not faded, still blends
    // through into it.
    EXPECT_FALSE(rec(outer.id()).composed.isEmpty());
    EXPECT_TRUE(rec(inner.id()).composed.isEmpty());
    // Back at 255, outer drops its picture again, and the window matches the blended-through
    // picture within rounding.
    outer.setAlpha(255);
    window.render();
    EXPECT_TRUE(rec(outer.id()).composed.isEmpty());
    int differing = 0;
    for (int y = 0; y < through.height(); ++y) {
        for (int x = 0; x < through.width(); ++x) {
            differing += !near(window.composedBitmap()->pixel(x, y), through.pixel(x, y));
        }
    }
    EXPECT_EQ(differing, 0);
}

// A panel slid wholly out of its parent's client area keeps no pictures, neither painted nor
// composed, and costs no composing; slid back in it shows as before, and slid out again its old
// place is repainted.
TEST_F(PaintCompositorTest, APanelOutOfViewKeepsNoPicturesAndShowsAgainWhenBack) {
    // The button paints its extra pixel too, so that it is not one colour and needs its own
    // picture.
    Fill parent(kRed), button(kBlue, true), icon(kWhite);
    Control panel;
    parent.registerControl(0, 0, 40, 40, "P");
    panel.registerControl(40, 0, 30, 30, "PANEL");  // just right of the client area
    button.registerControl(0, 0, 20, 20, "C");
    icon.registerControl(2, 2, 4, 4, "C");
    parent.addChild(panel.id());
    panel.addChild(button.id());
    button.addChild(icon.id());
    for (Control* c : {static_cast<Control*>(&parent), static_cast<Control*>(&panel),
                       static_cast<Control*>(&button), static_cast<Control*>(&icon)}) {
        c->invalidateRect();
    }
    parent.render();
    // Out of view from the start, panel and button keep no composed picture. (39,10), the client
    // area's last column, stays red.
    EXPECT_TRUE(rec(panel.id()).composed.isEmpty());
    EXPECT_TRUE(rec(button.id()).composed.isEmpty());
    EXPECT_EQ(composedPixel(parent, 39, 10), kRed);
    // Bitmap memory in use while the panel has never been seen. It must be the same again after
    // the panel leaves.
    const std::int64_t panelNeverShown = drawing::Bitmap::liveBytes();

    // Slid to x 10, the button spans 10 to 30, and the icon spans 12 to 16 across and 2 to 6 down.
    panel.setX(10);
    parent.render();
    EXPECT_FALSE(rec(button.id()).composed.isEmpty());
    EXPECT_EQ(composedPixel(parent, 15, 15), kBlue);
    EXPECT_EQ(composedPixel(parent, 13, 3), kWhite);

    // Changed while out of view, it shows the change once back.
    panel.setX(40);
    parent.render();
    EXPECT_EQ(composedPixel(parent, 15, 15), kRed) << "the old place is repainted";
    EXPECT_TRUE(rec(button.id()).composed.isEmpty());
    EXPECT_TRUE(rec(button.id()).content.bitmap.isEmpty());
    EXPECT_TRUE(rec(icon.id()).content.bitmap.isEmpty());
    EXPECT_EQ(drawing::Bitmap::liveBytes(), panelNeverShown);
    // The icon changes while out of view. It gets no paint then, and it shows black once the panel
    // is back.
    const int paints = icon.paints;
    icon.color = kBlack;
    icon.invalidateRect();
    parent.render();
    EXPECT_EQ(icon.paints, paints) << "nothing out of view is painted";
    panel.setX(10);
    parent.render();
    EXPECT_EQ(composedPixel(parent, 13, 3), kBlack);
    EXPECT_EQ(composedPixel(parent, 25, 15), kBlue);
}

// A container that paints one colour over itself keeps no content buffer: the compose fills the
// colour, which gives the pixels a copy would, and the buffer comes back whenever anything needs
// it. One opaque colour keeps no composed bitmap either: the parent fills it in under the
// children. Content of any other shape, and a leaf's, keeps its buffer.
TEST_F(PaintCompositorTest, ContainerOfOneColourKeepsNoContentBuffer) {
    struct Case {
        const char* name;
        std::uint32_t colour;
        bool coverExtraPixel;
        bool withChild;
        bool keptAsColour;
        bool blendsThrough;
    };
    constexpr std::uint32_t kShade = 0x28000000;  // translucent, premultiplied
    // A translucent shade with a child keeps only its colour but still needs a composed picture.
    // Opaque white with a child keeps neither. Painting the extra pixel, or being a leaf, keeps
    // the content buffer.
    const Case cases[] = {
        {"one colour with a child", kShade, false, true, true, false},
        {"one opaque colour with a child", kWhite, false, true, true, true},
        {"the extra pixel painted too", kShade, true, true, false, false},
        {"a leaf", kShade, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill root(kBlack), parent(c.colour, c.coverExtraPixel), child(kBlue);
        root.registerControl(0, 0, 80, 60, "R");
        parent.registerControl(0, 0, 60, 40, "P");
        child.registerControl(10, 10, 10, 10, "C");
        root.addChild(parent.id());
        if (c.withChild) parent.addChild(child.id());
        for (Control* control : {static_cast<Control*>(&root), static_cast<Control*>(&parent),
                                 static_cast<Control*>(&child)}) {
            control->invalidateRect();
        }
        root.render();
        // The pixel expected on the black root is a source-over blend: the premultiplied colour
        // plus black weighted by 255 minus the colour's alpha. For opaque white the weight is 0.
        auto shows = [&](int x, int y, std::uint32_t over) {
            const std::uint32_t a = over >> 24;
            return composedPixel(root, x, y) == over + scalePixel(kBlack, 255 - a);
        };
        EXPECT_EQ(rec(parent.id()).content.bitmap.isEmpty(), c.keptAsColour);
        EXPECT_EQ(rec(parent.id()).composed.isEmpty(), c.blendsThrough || !c.withChild);
        EXPECT_TRUE(shows(30, 30, c.colour)) << std::hex << composedPixel(root, 30, 30);
        // (60,40) is the parent's extra pixel. It is painted only when coverExtraPixel is set;
        // otherwise it is transparent over black.
        EXPECT_TRUE(shows(60, 40, c.coverExtraPixel ? c.colour : 0u));
        if (c.withChild) {
            EXPECT_EQ(composedPixel(root, 15, 15), kBlue);
            child.setBounds(30, 20, {}, {});
            root.render();
            EXPECT_TRUE(shows(15, 15, c.colour)) << "where the child was";
            EXPECT_EQ(composedPixel(root, 35, 25), kBlue);
        }

        // A part repainted over what the buffer held: the rest stays the colour.
        parent.color = kRed;
        // Repaints the right third, x 40 to 60, of the 60 by 40 parent.
        parent.invalidateRect(drawing::RectF{40, 0, 20, 40});
        root.render();
        EXPECT_FALSE(rec(parent.id()).content.bitmap.isEmpty()) << "two colours need a buffer";
        EXPECT_EQ(composedPixel(root, 50, 20), kRed);
        EXPECT_TRUE(shows(10, 30, c.colour));
        EXPECT_TRUE(shows(60, 40, c.coverExtraPixel ? c.colour : 0u));

        // With one colour over the whole control again, the buffer is dropped whenever the case
        // keeps colours.
        parent.color = c.colour;
        parent.invalidateRect();
        root.render();
        EXPECT_EQ(rec(parent.id()).content.bitmap.isEmpty(), c.keptAsColour);
        EXPECT_TRUE(shows(50, 20, c.colour));
        EXPECT_EQ(parent.contentBitmap()->pixel(30, 30), c.colour) << "asked for, it comes back";
        // The buffer that comes back holds the colour at the extra pixel only when that pixel was
        // painted.
        EXPECT_EQ(parent.contentBitmap()->pixel(60, 40), c.coverExtraPixel ? c.colour : 0u);
    }
}
