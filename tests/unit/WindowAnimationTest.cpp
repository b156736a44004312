/*
 * Drives WindowAnimation through an offscreen window system on a manually clocked loop and
 * records, after each present, the window's bounds, opacity, full-strength picture box and time. A
 * table gives each effect number its frame count, interval, and first and last opacity and bounds,
 * and the same table is run again at scale 2. Other tests cover preparing twice, reset, restarting
 * after the end, a destroyed or missing target, drawing at close time, the row wipe, the turns and
 * the blur. The fixture's callbacks count frames and note how many had been shown when the finish
 * callback ran, so every test can check that the finish follows the last frame. The last two tests
 * check the drawing layer's row blend and rotated draw, which the effects build on.
 */
#include "controls/WindowAnimation.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "DrawingTestSupport.h"
#include "drawing/DrawingSurface.h"
#include "drawing/Transforms.h"
#include "platform/ScaledWindowSystem.h"
#include "platform/offscreen/OffscreenWindowSystem.h"

using namespace std::chrono_literals;
using controls::WindowAnimation;
using drawing::Bitmap;
using platform::EventLoop;
using platform::OffscreenWindowSystem;
using platform::Rect;
using platform::WindowId;
using platform::WindowKind;

namespace {

// An opaque colour no blend with transparency can produce by accident.
constexpr std::uint32_t kPictureColour = 0xFF2080C0;
// Every literal rectangle in the effect table below is worked out from this one, so changing it
// means reworking the table.
constexpr Rect kWindowBounds{100, 100, 600, 400};

Bitmap solid(int width, int height, std::uint32_t colour) {
    Bitmap bitmap(width, height);
    drawing::testing::fill(bitmap, colour);
    return bitmap;
}

// The bounding box of the pixels that equal `colour` exactly: where the picture was drawn at
// full strength. Empty when there are none.
Rect boxOf(const std::vector<std::uint32_t>& pixels, int width, int height, std::uint32_t colour) {
    // Starts with an inverted box so the first match sets all four edges; right stays -1 only when
    // no pixel matches.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixels[static_cast<std::size_t>(y) * width + x] != colour) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    // Edges are inclusive, so one is added: a single match at (3, 5) gives {3, 5, 1, 1}.
    return {left, top, right - left + 1, bottom - top + 1};
}

// One frame as the window showed it.
struct Shown {
    Rect bounds;
    int opacity = 0;
    Rect picture;  // where the picture shows in full, in frame coordinates
    // Loop time of the frame, taken from the manual clock, so differences from the start compare
    // exactly with whole milliseconds.
    EventLoop::TimePoint at;
};

class WindowAnimationTest : public ::testing::Test {
protected:
    // Manual time: the clock moves only as the test runs the loop, which makes every recorded
    // frame time an exact multiple of the effect's interval.
    EventLoop loop{EventLoop::TimeSource::Manual};
    OffscreenWindowSystem windows{loop};
    WindowId window = windows.createWindow(WindowKind::TopLevel, kWindowBounds, "animated");
    Bitmap picture = solid(kWindowBounds.width, kWindowBounds.height, kPictureColour);
    std::vector<Shown> shown;
    // Counts every frame callback, including frames the window no longer has a picture for, unlike
    // shown.
    int framesCalledBack = 0;
    int finishedCalls = 0;
    // How many frames had been shown when the finished callback ran.
    int shownAtFinish = -1;

    // The frame callback runs after each present, so the window holds the frame just shown.
    WindowAnimation::FrameCallback recordFrame() {
        // Counts first and records only when the window still has a picture, so once it is
        // destroyed framesCalledBack keeps rising while shown stops.
        return [this](const Bitmap&) {
            ++framesCalledBack;
            const auto* p = windows.picture(window);
            if (!p) return;
            shown.push_back({windows.windowRect(window), p->opacity,
                             boxOf(p->pixels, p->width, p->height, kPictureColour), loop.now()});
        };
    }
    WindowAnimation::FinishedCallback recordFinish() {
        return [this] {
            ++finishedCalls;
            // Equal to the frame count when the finish runs after the last frame and before any
            // further one.
            shownAtFinish = static_cast<int>(shown.size());
        };
    }
    // Hands over the picture and the window's own rectangle; startNow defaults to true, so most
    // tests only need to run the loop.
    void prepare(WindowAnimation& animation, int effect, bool startNow = true) {
        animation.prepare(effect, &picture, kWindowBounds.x, kWindowBounds.y, kWindowBounds.width,
                          kWindowBounds.height, startNow, recordFinish(), recordFrame(), window);
    }
    // 0 when the window system has no picture for the window.
    int presents() const {
        const auto* p = windows.picture(window);
        return p ? p->presents : 0;
    }
};

TEST_F(WindowAnimationTest, SpringyZoomShowsThePictureGrowingIntoPlaceInTheEnlargedFrame) {
    WindowAnimation animation(windows);
    const auto started = loop.now();
    prepare(animation, 13);
    EXPECT_TRUE(animation.isRunning());
    EXPECT_EQ(presents(), 0) << "the start only sets the effect up";
    loop.runFor(1s);

    // Twenty frames at 15 ms: the first at 15 ms after the start, the last at 20 × 15 = 300 ms.
    ASSERT_EQ(shown.size(), 20u);
    // The window is grown by 40 on every side for the whole effect: 100 - 40 = 60, 600 + 80 = 680,
    // 400 + 80 = 480.
    for (const Shown& frame : shown) EXPECT_EQ(frame.bounds, (Rect{60, 60, 680, 480}));
    EXPECT_EQ(shown.front().at - started, 15ms);
    EXPECT_EQ(shown.back().at - started, 300ms);

    // 70 pixels narrower than the window, centred in the 40-pixel margin, aspect kept.
    EXPECT_EQ(shown.front().picture, (Rect{75, 63, 530, 353}));
    EXPECT_EQ(shown.front().opacity, 13);
    int widest = 0;
    for (const Shown& frame : shown) widest = std::max(widest, frame.picture.width);
    // The picture overshoots to 660 wide, 60 past its final width, before it settles at 600.
    EXPECT_EQ(widest, 660);
    EXPECT_EQ(shown.back().picture, (Rect{40, 40, 600, 400}));
    EXPECT_EQ(shown.back().opacity, 255);

    EXPECT_EQ(finishedCalls, 1);
    EXPECT_EQ(shownAtFinish, 20);
    EXPECT_TRUE(animation.isFinished());
    EXPECT_FALSE(animation.isRunning());
    // Once finished the animation holds no frame bitmap.
    EXPECT_TRUE(animation.frameBitmap().isEmpty());
}

TEST_F(WindowAnimationTest, SpringyZoomOutFadesToNothingInTwentyFramesThenReportsTheEnd) {
    WindowAnimation animation(windows);
    prepare(animation, 14);
    // What the close handling does when the animation has finished.
    animation.setFinishedCallback([&] {
        ++finishedCalls;
        shownAtFinish = static_cast<int>(shown.size());
        windows.destroyWindow(window);
    });
    const auto started = loop.now();
    loop.runFor(1s);

    ASSERT_EQ(shown.size(), 20u);
    // Effect 14 paces its frames 25 ms apart, and its opacity falls from 242 on the first to 0 on
    // the twentieth.
    EXPECT_EQ(shown.front().at - started, 25ms);
    EXPECT_EQ(shown.front().picture, (Rect{35, 36, 610, 406}));
    EXPECT_EQ(shown.front().opacity, 242);
    EXPECT_EQ(shown.back().picture, (Rect{80, 66, 520, 346}));
    EXPECT_EQ(shown.back().opacity, 0);
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_EQ(shownAtFinish, 20);
    // The window is destroyed only by the finish callback, and the twenty frames before it were
    // all recorded, so the end came after the last frame.
    EXPECT_FALSE(windows.exists(window));
}

// Every effect: how many frames it presents, at what pace, and the first and last frame's
// opacity and bounds (window at 100, 100, 600 x 400).
struct EffectCase {
    int effect;
    int frames;
    // Milliseconds between frames; the finish comes one interval after the last frame.
    int intervalMs;
    int firstOpacity;
    int lastOpacity;
    Rect firstBounds;
    Rect lastBounds;
};

constexpr Rect kAtRest = kWindowBounds;
// The window grown by 40 pixels each way, as effects 13 and 14 use it.
constexpr Rect kEnlarged{60, 60, 680, 480};
// Apart from the wipes 15 and 16, which keep full opacity, each odd effect up to 25 fades in and
// the even one after it fades out. The slides 3 to 10 move the window by 10 a frame: effect 3
// starts 100 above rest at y 0 and shows its tenth frame at y 90.
const EffectCase kEffects[] = {
    {1, 11, 15, 25, 255, kAtRest, kAtRest},
    {2, 11, 15, 230, 0, kAtRest, kAtRest},
    {3, 10, 15, 25, 250, {100, 0, 600, 400}, {100, 90, 600, 400}},
    {4, 11, 15, 230, 0, {100, 90, 600, 400}, {100, -10, 600, 400}},
    {5, 10, 15, 25, 250, {0, 100, 600, 400}, {90, 100, 600, 400}},
    {6, 11, 15, 230, 0, {90, 100, 600, 400}, {-10, 100, 600, 400}},
    {7, 10, 15, 25, 250, {200, 100, 600, 400}, {110, 100, 600, 400}},
    {8, 11, 15, 230, 0, {110, 100, 600, 400}, {210, 100, 600, 400}},
    {9, 10, 15, 25, 250, {100, 200, 600, 400}, {100, 110, 600, 400}},
    {10, 11, 15, 230, 0, {100, 110, 600, 400}, {100, 210, 600, 400}},
    {11, 8, 20, 35, 255, kAtRest, kAtRest},
    {12, 8, 20, 220, 0, kAtRest, kAtRest},
    {13, 20, 15, 13, 255, kEnlarged, kEnlarged},
    {14, 20, 25, 242, 0, kEnlarged, kEnlarged},
    {15, 9, 20, 255, 255, kAtRest, kAtRest},
    {16, 9, 30, 255, 255, kAtRest, kAtRest},
    {17, 2, 100, 130, 255, kAtRest, kAtRest},
    {18, 4, 100, 169, 0, kAtRest, kAtRest},
    {19, 5, 50, 51, 255, {76, 61, 649, 479}, kAtRest},
    {20, 5, 50, 204, 0, {94, 90, 613, 420}, {70, 51, 660, 498}},
    {21, 5, 50, 51, 255, {76, 61, 649, 479}, kAtRest},
    {22, 5, 50, 204, 0, {94, 90, 613, 420}, {70, 51, 660, 498}},
    {23, 12, 30, 21, 252, {41, -23, 719, 646}, kAtRest},
    {24, 12, 30, 234, 3, {41, -23, 719, 646}, kAtRest},
    {25, 12, 30, 21, 252, {41, -23, 719, 646}, kAtRest},
    {26, 12, 30, 234, 3, {41, -23, 719, 646}, kAtRest},
    // No frames exist for these: they end at the first tick instead of running forever.
    {27, 0, 15, 0, 0, {}, {}},
    {999, 0, 15, 0, 0, {}, {}},
    {1000, 0, 15, 0, 0, {}, {}},
};

TEST_F(WindowAnimationTest, EveryEffectEndsAfterItsFrames) {
    for (const EffectCase& c : kEffects) {
        SCOPED_TRACE("effect " + std::to_string(c.effect));
        shown.clear();
        finishedCalls = 0;
        shownAtFinish = -1;
        // One window serves every case, so its bounds go back to rest each time and presents are
        // counted from the value before.
        windows.setBounds(window, kWindowBounds);
        const int presentsBefore = presents();
        WindowAnimation animation(windows);
        const auto started = loop.now();
        std::optional<EventLoop::TimePoint> endedAt;
        prepare(animation, c.effect);
        // Replaces the fixture's finish callback so that the finishing time is noted as well.
        animation.setFinishedCallback([&] {
            ++finishedCalls;
            shownAtFinish = static_cast<int>(shown.size());
            endedAt = loop.now();
        });
        loop.runFor(3s);

        EXPECT_EQ(presents() - presentsBefore, c.frames);
        ASSERT_EQ(static_cast<int>(shown.size()), c.frames);
        EXPECT_EQ(finishedCalls, 1);
        EXPECT_EQ(shownAtFinish, c.frames);
        EXPECT_TRUE(animation.isFinished());
        EXPECT_FALSE(animation.isRunning());
        // The tick after the last frame ends the effect.
        ASSERT_TRUE(endedAt);
        // Effect 1 has 11 frames at 15 ms, so it ends at 12 × 15 = 180 ms; a frameless effect ends
        // at its first tick, 15 ms.
        EXPECT_EQ(*endedAt - started, std::chrono::milliseconds(c.intervalMs * (c.frames + 1)));
        if (c.frames == 0) {
            // An effect without frames ends with effect() back at 0.
            EXPECT_EQ(animation.effect(), 0);
            continue;
        }
        EXPECT_EQ(shown.front().opacity, c.firstOpacity);
        EXPECT_EQ(shown.back().opacity, c.lastOpacity);
        EXPECT_EQ(shown.front().bounds, c.firstBounds);
        EXPECT_EQ(shown.back().bounds, c.lastBounds);
    }
}

// At scale 2 an effect runs in the window's logical pixels with the same frames and times, and
// shows them at twice the size where twice the logical bounds are.
TEST_F(WindowAnimationTest, AtScaleTwoEveryEffectTakesItsFramesAtTwiceTheSize) {
    platform::ScaledWindowSystem scaled(windows, 2);
    const WindowId big = scaled.createWindow(WindowKind::TopLevel, kWindowBounds, "scaled");
    // A picture of logical size 600 x 400 at scale 2, so it is 1200 pixels wide.
    Bitmap fine(kWindowBounds.width, kWindowBounds.height, 2);
    drawing::testing::fill(fine, kPictureColour);
    auto twice = [](Rect r) { return Rect{2 * r.x, 2 * r.y, 2 * r.width, 2 * r.height}; };
    for (const EffectCase& c : kEffects) {
        SCOPED_TRACE("effect " + std::to_string(c.effect));
        scaled.setBounds(big, kWindowBounds);
        std::vector<Rect> bounds;
        // Told the scale, the animation works in logical pixels on the scaled system.
        WindowAnimation animation(scaled, 2);
        const auto started = loop.now();
        std::optional<EventLoop::TimePoint> endedAt;
        animation.prepare(c.effect, &fine, kWindowBounds.x, kWindowBounds.y, kWindowBounds.width,
                          kWindowBounds.height, true, [&] { endedAt = loop.now(); },
                          [&](const Bitmap& frame) {
                              EXPECT_EQ(frame.scale(), 2.0);
                              // Bounds are read from the offscreen system underneath, in device
                              // pixels, hence compared with twice the logical bounds.
                              bounds.push_back(windows.windowRect(big));
                          },
                          big);
        loop.runFor(3s);
        ASSERT_EQ(static_cast<int>(bounds.size()), c.frames);
        ASSERT_TRUE(endedAt);
        EXPECT_EQ(*endedAt - started, std::chrono::milliseconds(c.intervalMs * (c.frames + 1)));
        if (c.frames == 0) continue;
        EXPECT_EQ(bounds.front(), twice(c.firstBounds));
        EXPECT_EQ(bounds.back(), twice(c.lastBounds));
    }
    // The wipe fades logical rows: both pixel rows of one have its alpha.
    WindowAnimation wipe(scaled, 2);
    wipe.prepare(15, &fine, kWindowBounds.x, kWindowBounds.y, kWindowBounds.width,
                 kWindowBounds.height, true, {}, {}, big);
    // 20 ms is the wipe's first frame.
    loop.runFor(20ms);
    const auto* p = windows.picture(big);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->width, 1200);
    // Device column 20 is logical column 10, the column the unscaled wipe test reads.
    auto alphaAt = [&](int y) { return p->pixels[static_cast<std::size_t>(y) * p->width + 20] >> 24; };
    // Device rows 40 and 41 are logical row 20, which the unscaled wipe also blends at 16; device
    // row 92 is logical row 46, at 0 there too.
    EXPECT_EQ(alphaAt(40), 16u);
    EXPECT_EQ(alphaAt(41), 16u);
    EXPECT_EQ(alphaAt(92), 0u);
    // Lets the wipe run out while the scaled system and the picture it draws from are still in
    // scope.
    loop.runFor(1s);
}

TEST_F(WindowAnimationTest, SecondPrepareKeepsTheFirstConfiguration) {
    WindowAnimation animation(windows);
    prepare(animation, 13, false);
    const Bitmap other = solid(50, 50, 0xFF00FF00);
    WindowId otherWindow = windows.createWindow(WindowKind::TopLevel, {0, 0, 50, 50}, "other");
    int otherCalls = 0;
    // A second prepare with a different effect, picture, area, callbacks and window changes none
    // of them.
    animation.prepare(
        1, &other, 0, 0, 50, 50, true, [&] { ++otherCalls; }, [&](const Bitmap&) { ++otherCalls; },
        otherWindow);
    EXPECT_EQ(animation.effect(), 13);
    EXPECT_FALSE(animation.isRunning()) << "the second start flag is ignored too";
    EXPECT_EQ(animation.targetWindow(), window);

    // Start runs the first configuration: effect 13's twenty frames on the first window.
    animation.start();
    loop.runFor(1s);
    ASSERT_EQ(shown.size(), 20u);
    EXPECT_EQ(shown.back().picture, (Rect{40, 40, 600, 400}));
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_EQ(otherCalls, 0);
    // The other window was never presented to, and its callbacks never ran.
    EXPECT_EQ(windows.picture(otherWindow)->presents, 0);
}

TEST_F(WindowAnimationTest, PrepareRefusesEffectsBelowOneAndStartNeedsPrepare) {
    WindowAnimation animation(windows);
    // Start before any prepare does nothing.
    animation.start();
    EXPECT_FALSE(animation.isRunning());
    // Effects 0 and -3 are refused, so nothing is prepared, presented or finished.
    prepare(animation, 0);
    EXPECT_FALSE(animation.isPrepared());
    prepare(animation, -3);
    EXPECT_FALSE(animation.isPrepared());
    loop.runFor(100ms);
    EXPECT_EQ(presents(), 0);
    EXPECT_EQ(finishedCalls, 0);
}

TEST_F(WindowAnimationTest, StartAfterFinishRunsTheEffectAgainFromItsSetUp) {
    WindowAnimation animation(windows);
    prepare(animation, 14);
    loop.runFor(1s);
    ASSERT_TRUE(animation.isFinished());
    ASSERT_EQ(shown.size(), 20u);

    // Starting a finished animation clears isFinished and runs the effect again from its first
    // frame with the picture kept from prepare.
    animation.start();
    EXPECT_FALSE(animation.isFinished());
    loop.runFor(1s);
    ASSERT_EQ(shown.size(), 40u);
    // The same first frame as before: the picture was kept and the counters set up again.
    EXPECT_EQ(shown[20].opacity, shown[0].opacity);
    EXPECT_EQ(shown[20].picture, shown[0].picture);
    EXPECT_EQ(shown[39].opacity, 0);
    EXPECT_EQ(finishedCalls, 2);
}

TEST_F(WindowAnimationTest, DestroyedTargetWindowStillRunsToTheEndWithoutPresenting) {
    WindowAnimation animation(windows);
    prepare(animation, 14);
    // At 60 ms two of effect 14's 25 ms frames have been presented.
    loop.runFor(60ms);
    ASSERT_EQ(presents(), 2);
    windows.destroyWindow(window);
    // All 20 frames still call back and the finish runs once, though nothing more is presented.
    loop.runFor(1s);
    EXPECT_EQ(framesCalledBack, 20);
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_TRUE(animation.isFinished());
}

TEST_F(WindowAnimationTest, TargetWindowThatIsGoneAtPrepareIsNeverPresentedTo) {
    windows.destroyWindow(window);
    WindowAnimation animation(windows);
    prepare(animation, 1);
    // A window gone at prepare leaves the target at 0 and presenting off, yet all 11 frames of
    // effect 1 still call back.
    EXPECT_EQ(animation.targetWindow(), 0u);
    EXPECT_FALSE(animation.presentToWindow());
    loop.runFor(1s);
    EXPECT_EQ(framesCalledBack, 11);
    EXPECT_EQ(finishedCalls, 1);
}

TEST_F(WindowAnimationTest, ResetStopsTheFramesAtOnce) {
    WindowAnimation animation(windows);
    prepare(animation, 13);
    // Frames at 15, 30 and 45 ms fall within 50 ms.
    loop.runFor(50ms);
    ASSERT_EQ(shown.size(), 3u);
    // Reset stops the frames at once, unprepares the animation and clears effect and target, yet
    // keeps the callbacks.
    animation.reset();
    loop.runFor(1s);
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_EQ(presents(), 3);
    EXPECT_EQ(finishedCalls, 0);
    EXPECT_FALSE(animation.isPrepared());
    EXPECT_FALSE(animation.isRunning());
    EXPECT_FALSE(animation.isFinished());
    EXPECT_EQ(animation.effect(), 0);
    EXPECT_EQ(animation.targetWindow(), 0u);
    EXPECT_TRUE(animation.finishedCallback()) << "the callbacks stay";

    // Unprepared again: a new configuration is taken.
    prepare(animation, 1);
    loop.runFor(1s);
    EXPECT_EQ(shown.size(), 3u + 11u);
}

TEST_F(WindowAnimationTest, ResetFromInsideAFrameEndsTheEffectThere) {
    // The frame callback stands in for anything that runs on the same thread between two frames,
    // as the window timer does.
    WindowAnimation animation(windows);
    int frames = 0;
    animation.prepare(
        13, &picture, 100, 100, 600, 400, true, recordFinish(),
        [&](const Bitmap&) {
            // Resetting on the fifth frame lets no sixth frame and no finish follow.
            if (++frames == 5) animation.reset();
        },
        window);
    loop.runFor(1s);
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(presents(), 5);
    EXPECT_FALSE(animation.isPrepared());
    EXPECT_EQ(finishedCalls, 0);
}

TEST_F(WindowAnimationTest, CloseHandlingDrawsTheWindowIntoAnEmptyPicture) {
    WindowAnimation animation(windows);
    // Prepared without a picture and without starting, as a window's hide animation is.
    animation.prepare(14, nullptr, 0, 0, 10, 10, false, recordFinish(), recordFrame(), window);
    // The real rectangle, given after prepare, replaces the placeholder 0, 0, 10, 10.
    animation.setArea(100, 100, 600, 400);
    // Supplies the picture that prepare left out.
    animation.drawBitmap(picture);
    Bitmap target(600, 400);
    // The frame is 680 x 480, so this 600 x 400 bitmap receives only its top-left part.
    animation.setTargetDc(&target);
    animation.start();
    // One 25 ms tick: effect 14's first frame, as in the zoom-out test.
    loop.runFor(25ms);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].bounds, kEnlarged);
    EXPECT_EQ(shown[0].picture, (Rect{35, 36, 610, 406}));
    // The frame's top-left 600 x 400 went into the target as well.
    EXPECT_EQ(target.pixel(0, 0), 0u);
    EXPECT_EQ(target.pixel(300, 200), kPictureColour);
}

TEST_F(WindowAnimationTest, SetAreaAndSetEffectOnlyActInTheirState) {
    WindowAnimation animation(windows);
    // With nothing prepared, setArea has no effect that can be seen.
    animation.setArea(1, 2, 3, 4);
    animation.setEffect(13);
    EXPECT_EQ(animation.effect(), 13);
    EXPECT_TRUE(animation.isFinished()) << "setEffect finishes what ran before";
    prepare(animation, 2, false);
    EXPECT_EQ(animation.effect(), 2);
    animation.setEffect(5);
    EXPECT_EQ(animation.effect(), 2) << "a prepared effect is not replaced";
}

TEST_F(WindowAnimationTest, WipeFadesRowsFromTheTopAndLeavesTheRestOut) {
    WindowAnimation animation(windows);
    prepare(animation, 15);
    // 20 ms is effect 15's first frame.
    loop.runFor(20ms);
    const auto* p = windows.picture(window);
    ASSERT_NE(p, nullptr);
    auto alphaAt = [&](int y) {
        return p->pixels[static_cast<std::size_t>(y) * p->width + 10] >> 24;
    };
    // a = 30: row i (from 1) is blended at 30 - i / 400 * 255, down to the last row above 0.
    EXPECT_EQ(alphaAt(0), 29u);
    EXPECT_EQ(alphaAt(20), 16u);
    EXPECT_EQ(alphaAt(46), 0u);
    EXPECT_EQ(alphaAt(47), 0u);
    EXPECT_EQ(alphaAt(399), 0u);
    loop.runFor(1s);
    EXPECT_EQ(p->pixels.back(), kPictureColour) << "the last frame shows every row in full";
}

TEST_F(WindowAnimationTest, TurnsGoTheirWayAboutTheWindowCentre) {
    for (int effect : {23, 25}) {
        SCOPED_TRACE("effect " + std::to_string(effect));
        windows.setBounds(window, kWindowBounds);
        WindowAnimation animation(windows);
        prepare(animation, effect);
        // 30 ms is the first frame of effects 23 and 25.
        loop.runFor(30ms);
        const auto* p = windows.picture(window);
        ASSERT_NE(p, nullptr);
        const Rect bounds = windows.windowRect(window);
        // The grown window stays centred within a pixel on the resting window's centre, 100 + 300
        // = 400 and 100 + 200 = 300.
        EXPECT_NEAR(bounds.x + bounds.width / 2.0, 400, 1);
        EXPECT_NEAR(bounds.y + bounds.height / 2.0, 300, 1);
        EXPECT_EQ(p->pixels[static_cast<std::size_t>(p->height / 2) * p->width + p->width / 2],
                  kPictureColour);
        EXPECT_EQ(p->pixels[0], 0u) << "the frame's corner lies outside the turned picture";
        // The picture's top edge slants: turning counter-clockwise lifts its right end.
        int topmostX = -1;
        // Scans from the top for the first pixel with any alpha; its column shows which end of the
        // top edge is higher.
        for (int y = 0; y < p->height && topmostX < 0; ++y) {
            for (int x = 0; x < p->width; ++x) {
                if (p->pixels[static_cast<std::size_t>(y) * p->width + x] >> 24) {
                    topmostX = x;
                    break;
                }
            }
        }
        // The topmost pixel lies right of centre for effect 23 and left of it for effect 25.
        if (effect == 23) {
            EXPECT_GT(topmostX, p->width / 2);
        } else {
            EXPECT_LT(topmostX, p->width / 2);
        }
        loop.runFor(1s);
    }
}

TEST_F(WindowAnimationTest, BlurSoftensEdgesOfThePicture) {
    // Left half one colour, right half another: a blurred frame has mixtures at the border.
    drawing::testing::fill(picture, 0xFFFF0000);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 300; x < picture.width(); ++x) picture.row(y)[x] = 0xFF0000FF;
    }
    // The rows were written directly, so the bitmap is marked as changed before it is animated.
    picture.markDirty();
    WindowAnimation animation(windows);
    prepare(animation, 18);
    // 100 ms is effect 18's first frame.
    loop.runFor(100ms);
    const auto* p = windows.picture(window);
    ASSERT_NE(p, nullptr);
    int mixed = 0;
    // Thirty columns across the colour border at x 300 on row 200; at least four must be neither
    // pure colour.
    for (int x = 290; x < 320; ++x) {
        const std::uint32_t pixel = p->pixels[200u * p->width + x];
        mixed += pixel != 0xFFFF0000 && pixel != 0xFF0000FF;
    }
    EXPECT_GE(mixed, 4);
}

// The row blend and the turned draw of the drawing layer that the effects build on.
TEST(TransformsTest, BlendRowIsSourceOverWithAConstantAlpha) {
    Bitmap dest = solid(4, 2, 0xFF0000FF);
    Bitmap source(3, 2);
    source.setPixel(0, 1, 0xFFFF0000);
    source.setPixel(1, 1, 0x80800000);  // half-transparent red
    // Blends source row 1 into dest row 0 at full constant alpha.
    drawing::blendRow(dest, 0, source, 1, 255);
    EXPECT_EQ(dest.pixel(0, 0), 0xFFFF0000u);
    // The source is premultiplied: red 0x80 is added as it is, and blue 0xFF × (255 - 0x80) / 255
    // = 127 gives 0x7F.
    EXPECT_TRUE(drawing::testing::near(dest.pixel(1, 0), 0xFF80007F, 1));
    EXPECT_EQ(dest.pixel(2, 0), 0xFF0000FFu) << "transparent source leaves the pixel";
    EXPECT_EQ(dest.pixel(3, 0), 0xFF0000FFu) << "beyond the source row";
    EXPECT_EQ(dest.pixel(0, 1), 0xFF0000FFu) << "other rows untouched";

    Bitmap empty(4, 1);
    drawing::blendRow(empty, 0, source, 1, 51);
    // Constant alpha 51 scales the opaque red source: 0xFF × 51 / 255 = 0x33 for alpha and for
    // red.
    EXPECT_EQ(empty.pixel(0, 0), 0x33330000u);
    drawing::blendRow(empty, 5, source, 1, 255);  // outside: nothing, no crash
    // Same for a negative source row.
    drawing::blendRow(empty, 0, source, -1, 255);
}

TEST(TransformsTest, RotatedDrawTurnsAboutTheCentre) {
    Bitmap bar = solid(40, 10, 0xFF00FF00);
    Bitmap turned(60, 60);
    drawing::DrawingSurface surface;
    // Turns the 40 x 10 bar by 90 degrees about (30, 30), the centre of the 60 x 60 bitmap.
    drawing::drawBitmapRotated(surface.createWithGraphics(turned), bar, 30, 30, 90);
    // Upright now: 10 wide and 40 high about (30, 30).
    EXPECT_EQ(turned.pixel(30, 12), 0xFF00FF00u);
    EXPECT_EQ(turned.pixel(30, 48), 0xFF00FF00u);
    // (12, 30) is 18 left of the centre, beyond the turned bar's half-width of 5.
    EXPECT_EQ(turned.pixel(12, 30), 0u);
    // (30, 8) is 22 above the centre, beyond its half-length of 20.
    EXPECT_EQ(turned.pixel(30, 8), 0u);

    Bitmap straight(40, 10);
    // At 0 degrees about the bar's own centre (20, 5), the copy covers the target exactly.
    drawing::drawBitmapRotated(surface.createWithGraphics(straight), bar, 20, 5, 0);
    EXPECT_EQ(drawing::testing::countPixelsOtherThan(straight, 0xFF00FF00), 0);
}

}  // namespace
