/*
 * Exercises TipWindow, a hover tooltip, on an offscreen window system whose event loop has a
 * manual clock, so each runFor advances time exactly and repeatably. A fixture shows one top-level
 * host window at screen (100,100). The tests move the pointer, attach a tip area in client
 * coordinates, and check when the popup shows, where it sits, what it paints, and when it hides or
 * is destroyed. Further tests check that a spent or sleeping tip stops waking the loop until the
 * pointer leaves, that the tip goes away with its owner, and that controls reach a tip held by a
 * FrameworkContext, including on a skinned window through real input routing.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "DrawingTestSupport.h"
#include "SkinWindowTestSupport.h"
#include "controls/TipWindow.h"
#include "drawing/Image.h"
#include "framework/Control.h"
#include "framework/FrameworkContext.h"
#include "framework/PicButton.h"
#include "platform/offscreen/OffscreenWindowSystem.h"

using namespace std::chrono_literals;
using controls::TipWindow;
using platform::EventLoop;
using platform::OffscreenWindowSystem;
namespace msg = platform::msg;

namespace {

// Each test gets a fresh loop, window system, host and tip. Members are built in declaration
// order, so the loop exists before the window system built on it, and the tip is built last, on
// top of windows.
class TooltipTest : public ::testing::Test {
protected:
    // The host is shown so that pointer moves over it reach the tip; its client origin at screen
    // (100,100) is what pointAt adds.
    TooltipTest() {
        owner = windows.createWindow(platform::WindowKind::TopLevel, {100, 100, 300, 200}, "host");
        windows.show(owner);
    }
    // Moves the pointer to a point of the host window's client area.
    void pointAt(int x, int y) { windows.mouseMove({100 + x, 100 + y}); }

    // Manual time: nothing runs until the test calls runFor, so the delays asserted below are
    // simulated milliseconds, not wall-clock time.
    EventLoop loop{EventLoop::TimeSource::Manual};
    OffscreenWindowSystem windows{loop};
    platform::WindowId owner = 0;
    TipWindow tip{windows};
};

}  // namespace

TEST_F(TooltipTest, ShowsAfterARestInsideTheAreaAndHidesOutside) {
    pointAt(20, 20);
    // The area {10,10,30,20} spans client x 10 to 39 and y 10 to 29, so the pointer at (20,20) is
    // inside it; a maximum width of 0 leaves the text unwrapped, as MaximumWidthWrapsTheText
    // compares.
    tip.attachTip(owner, "下一首", {10, 10, 30, 20}, 0);
    // The popup window exists as soon as the tip is attached, but stays hidden until the pointer
    // has rested.
    const platform::WindowId popup = tip.popup();
    ASSERT_NE(popup, 0u);
    EXPECT_FALSE(windows.isVisible(popup));

    // Moving inside keeps the tip from showing; resting shows it.
    for (int i = 0; i < 5; ++i) {
        loop.runFor(300ms);
        pointAt(21 + i % 2, 20);
    }
    EXPECT_FALSE(tip.isShowing());
    // 600 ms of stillness is enough; QuietOnceSpentUntilThePointerLeaves shows that 400 ms is not,
    // so the delay lies between them.
    loop.runFor(600ms);
    ASSERT_TRUE(tip.isShowing());
    EXPECT_TRUE(windows.isVisible(popup));

    // Below the pointer, a bordered light face with dark text on it.
    const platform::Rect bounds = windows.windowRect(popup);
    // The last pass of the loop, i = 4, moved to 21 + 4 % 2 = 21, which is screen x 121.
    EXPECT_EQ(bounds.x, 100 + 21);  // the last position the pointer rested at
    EXPECT_EQ(bounds.y, 100 + 20 + TipWindow::kCursorOffset);
    const auto* picture = windows.picture(popup);
    ASSERT_NE(picture, nullptr);
    // The face must be wider than both paddings so that index width + 1, one row down and one
    // column in, lands on the face and not on the border.
    ASSERT_GT(picture->width, 2 * TipWindow::kPadding);
    // Pixel 0 is the top-left corner, which lies on the border.
    EXPECT_EQ(picture->pixels[0], TipWindow::kBorderColor);
    EXPECT_EQ(picture->pixels[picture->width + 1], TipWindow::kFaceColor);
    // Any pixel that is neither face nor border counts as text, so more than ten of them shows
    // that glyphs were drawn.
    int textPixels = 0;
    for (std::uint32_t p : picture->pixels)
        textPixels += p != TipWindow::kFaceColor && p != TipWindow::kBorderColor;
    EXPECT_GT(textPixels, 10);

    // Leaving the area hides the tip within 100 ms of loop time.
    pointAt(200, 150);
    loop.runFor(100ms);
    EXPECT_FALSE(tip.isShowing());
    EXPECT_FALSE(windows.isVisible(popup));
}

TEST_F(TooltipTest, TheNextAttachReplacesTheTip) {
    pointAt(20, 20);
    tip.attachTip(owner, "first", {10, 10, 30, 20}, 0);
    const platform::WindowId first = tip.popup();
    loop.runFor(600ms);
    ASSERT_TRUE(tip.isShowing());

    // Attaching again destroys the old popup at once and starts the new tip hidden, even though
    // the first tip was showing.
    tip.attachTip(owner, "second", {100, 10, 30, 20}, 0);
    EXPECT_FALSE(windows.exists(first));
    EXPECT_NE(tip.popup(), first);
    EXPECT_FALSE(tip.isShowing());
    // The pointer is still over the first rectangle, which has no tip any more.
    loop.runFor(1s);
    EXPECT_FALSE(tip.isShowing());
    // Client (110,20) lies inside the new area, x 100 to 129; text() reports the new text without
    // waiting for the tip to show.
    pointAt(110, 20);
    EXPECT_EQ(tip.text(), "second");
}

TEST_F(TooltipTest, SleepsAfterTheMouseLeftUntilWokenAgain) {
    pointAt(20, 20);
    tip.attachTip(owner, "tip", {10, 10, 30, 20}, 0);
    // The pointer leaves the area before the tip could show.
    pointAt(200, 150);
    loop.runFor(100ms);  // noticed the pointer left: stops polling
    // Moving back through the window system alone does not wake the sleeping tip, so a full second
    // of rest shows nothing.
    pointAt(20, 20);
    loop.runFor(1s);
    EXPECT_FALSE(tip.isShowing());
    // The wake-up count measures the loop's activity; an unchanged count over 10 s means no timer
    // is left armed.
    const auto wakeups = loop.wakeups();
    loop.runFor(10s);
    EXPECT_EQ(loop.wakeups(), wakeups);  // nothing left to wake the loop

    // A move the input routing relays wakes it (a move outside the area does not).
    tip.relayEvent(owner, msg::WM_MOUSEMOVE, 200, 150);
    loop.runFor(1s);
    EXPECT_FALSE(tip.isShowing());
    tip.relayEvent(owner, msg::WM_MOUSEMOVE, 20, 20);
    loop.runFor(600ms);
    EXPECT_TRUE(tip.isShowing());
}

TEST_F(TooltipTest, PopsDownOnItsOwnAndOnAPress) {
    pointAt(20, 20);
    tip.attachTip(owner, "tip", {10, 10, 30, 20}, 0);
    loop.runFor(600ms);
    ASSERT_TRUE(tip.isShowing());
    // Within five more seconds after showing, the tip hides by itself.
    loop.runFor(5s);
    EXPECT_FALSE(tip.isShowing());
    loop.runFor(2s);  // resting on does not bring it back
    EXPECT_FALSE(tip.isShowing());

    // Attaching the same text and area again clears the spent state, so the tip shows after the
    // usual rest.
    tip.attachTip(owner, "tip", {10, 10, 30, 20}, 0);
    loop.runFor(600ms);
    ASSERT_TRUE(tip.isShowing());
    // A left-button press relayed from the owner hides the tip at once, without running the loop.
    tip.relayEvent(owner, msg::WM_LBUTTONDOWN, 20, 20);
    EXPECT_FALSE(tip.isShowing());
    loop.runFor(1s);
    EXPECT_FALSE(tip.isShowing());
    tip.relayEvent(tip.owner() + 1, msg::WM_MOUSEMOVE, 20, 20);  // another window: ignored
}

TEST_F(TooltipTest, QuietOnceSpentUntilThePointerLeaves) {
    // There are three ways to spend a tip: timing out, a press while it shows, or a press during
    // the first 200 ms, before it could show.
    enum class Spend { PopsOnItsOwn, PressWhileShowing, PressBeforeShowing };
    struct Case {
        const char* name;
        Spend spend;
        std::uint32_t leave;  // what tells that the pointer left
        int leaveX, leaveY;
    };
    // Each case pairs a way of spending with a way of leaving: a move to client (200,150), outside
    // the area, or a mouse-leave message whose coordinates the case sets to 0,0.
    const Case cases[] = {
        {"popped on its own, then a move out of the area", Spend::PopsOnItsOwn, msg::WM_MOUSEMOVE,
         200, 150},
        {"a press hid it, then the pointer left the window", Spend::PressWhileShowing,
         msg::WM_MOUSELEAVE, 0, 0},
        {"a press before it showed, then a move out of the area", Spend::PressBeforeShowing,
         msg::WM_MOUSEMOVE, 200, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pointAt(20, 20);
        // Each pass attaches again and ends with closeTip, so no pass inherits the popup or state
        // of the one before.
        tip.attachTip(owner, "tip", {10, 10, 30, 20}, 0);
        if (c.spend == Spend::PressBeforeShowing) {
            loop.runFor(200ms);
        } else {
            loop.runFor(600ms);
            ASSERT_TRUE(tip.isShowing());
        }
        if (c.spend == Spend::PopsOnItsOwn) {
            loop.runFor(5s);
        } else {
            tip.relayEvent(owner, msg::WM_LBUTTONDOWN, 20, 20);
        }
        EXPECT_FALSE(tip.isShowing());

        // Resting or moving inside, the spent tip neither shows nor wakes the loop.
        const auto wakeups = loop.wakeups();
        loop.runFor(10s);
        // The pointer moves within the area both in the window system and through relayEvent;
        // neither revives a spent tip.
        pointAt(25, 22);
        tip.relayEvent(owner, msg::WM_MOUSEMOVE, 25, 22);
        loop.runFor(10s);
        EXPECT_EQ(loop.wakeups(), wakeups);
        EXPECT_FALSE(tip.isShowing());

        // Once the pointer has left, coming back shows it again after the rest.
        pointAt(c.leaveX, c.leaveY);
        // Leaving only clears the spent state and must not arm a timer, which the unchanged count
        // just after checks.
        tip.relayEvent(owner, c.leave, c.leaveX, c.leaveY);
        loop.runFor(1s);
        EXPECT_EQ(loop.wakeups(), wakeups);
        pointAt(20, 20);
        tip.relayEvent(owner, msg::WM_MOUSEMOVE, 20, 20);
        // Coming back restarts the rest: 400 ms is too short, and 600 ms in total is enough.
        loop.runFor(400ms);
        EXPECT_FALSE(tip.isShowing());
        loop.runFor(200ms);
        EXPECT_TRUE(tip.isShowing());
        tip.closeTip();
    }
}

TEST_F(TooltipTest, GoesWithItsOwnerAndWithCloseTip) {
    pointAt(20, 20);
    tip.attachTip(owner, "tip", {10, 10, 30, 20}, 0);
    const platform::WindowId popup = tip.popup();
    // Destroying the owner window takes the popup with it. After the loop runs, the tip reports no
    // popup and the popup window is gone.
    windows.destroyWindow(owner);
    loop.runFor(100ms);
    EXPECT_EQ(tip.popup(), 0u);
    EXPECT_FALSE(windows.exists(popup));

    const platform::WindowId other =
        windows.createWindow(platform::WindowKind::TopLevel, {0, 0, 50, 50}, "w");
    windows.show(other);
    tip.attachTip(other, "tip", {0, 0, 50, 50}, 0);
    const platform::WindowId second = tip.popup();
    // The second closeTip finds no popup, and the checks after it still hold.
    tip.closeTip();
    tip.closeTip();
    EXPECT_FALSE(windows.exists(second));
    EXPECT_EQ(tip.popup(), 0u);
}

TEST_F(TooltipTest, MaximumWidthWrapsTheText) {
    // The spaces between the four repeated words give the wrapper places to break the line.
    const std::string text = "播放[空格键] 播放[空格键] 播放[空格键] 播放[空格键]";
    // Attaches, rests, measures and closes, so each call starts with no popup.
    auto shownSize = [&](int maxWidth) {
        pointAt(20, 20);
        tip.attachTip(owner, text, {10, 10, 30, 20}, maxWidth);
        loop.runFor(600ms);
        EXPECT_TRUE(tip.isShowing());
        const platform::Rect r = windows.windowRect(tip.popup());
        tip.closeTip();
        return r;
    };
    const platform::Rect wide = shownSize(0);
    const platform::Rect narrow = shownSize(60);
    // The narrow popup is at most the 60-pixel text width plus padding on both sides plus two more
    // pixels. Wrapping onto more lines makes it taller than the unwrapped one.
    EXPECT_LE(narrow.width, 60 + 2 * TipWindow::kPadding + 2);
    EXPECT_GT(narrow.height, wide.height);
}

TEST_F(TooltipTest, ControlsReachTheTipThroughTheFramework) {
    framework::FrameworkContext context(windows);
    // The context owns the tip, and controls find it through context.tip().
    context.setTip(std::make_unique<TipWindow>(windows));
    framework::Control window, button;
    // A window control at (100,100) with 6-pixel padding holds a 32 x 23 button at (20,30).
    window.registerControl(100, 100, 300, 200, framework::kWindowKind);
    window.setPadding(6, 6, 6, 6);
    button.registerControl(20, 30, 32, 23, "FXCL_PICBUTTON");
    window.addChild(button.id());
    button.showTip(owner, "关闭", 0, 0);
    auto* tipWindow = static_cast<TipWindow*>(context.tip());
    // The area is the button's rectangle shifted by the window's padding, (20 + 6, 30 + 6) =
    // (26,36), with its size unchanged.
    EXPECT_EQ(tipWindow->area(), (platform::Rect{26, 36, 32, 23}));
    // (30,40) lies inside that area, which spans x 26 to 57 and y 36 to 58.
    pointAt(30, 40);
    tipWindow->relayEvent(owner, msg::WM_MOUSEMOVE, 30, 40);
    loop.runFor(600ms);
    EXPECT_TRUE(tipWindow->isShowing());
    // hideTip closes the popup rather than only hiding it, since popup() then returns 0.
    button.hideTip();
    EXPECT_EQ(tipWindow->popup(), 0u);
}

namespace {

// The real tip on a skinned window, reached through the input routing as the player's buttons
// reach it.
class TipOnAWindowTest : public skintest::SkinWindowFixture {
protected:
    void SetUp() override {
        attach();
        // The raw pointer is kept before ownership passes to the context, which holds the tip from
        // then on.
        auto owned = std::make_unique<TipWindow>(windows);
        tip = owned.get();
        context.setTip(std::move(owned));
        // An 8 x 8 mid-grey bitmap serves as the face of both buttons.
        drawing::Bitmap bitmap(8, 8);
        drawing::testing::fill(bitmap, 0xFF808080);
        face = drawing::Image::fromBitmap(std::move(bitmap));
        // A 40 x 20 button at client (100, 100), and one beside it with no tip.
        button.create(window.id(), 100, 100, 40, 20, &face, nullptr, nullptr, "播放");
        silent.create(window.id(), 200, 100, 40, 20, &face);
        settle();
    }

    drawing::Image face;
    framework::PicButton button{context};
    framework::PicButton silent{context};
    TipWindow* tip = nullptr;
};

}  // namespace

TEST_F(TipOnAWindowTest, APointerRestingAnywhereWakesNothingOnceTheTipIsDone) {
    struct Case {
        const char* name;
        platform::Point path[2];  // client points the pointer moves through; it rests on the last
        bool click;
        bool tipShows;
    };
    // The pointer rests on the button until its tip shows and times out, clicks the button so the
    // tip never shows, rests on the window body, or rests on the tipless button after passing over
    // the one with a tip.
    const Case cases[] = {
        {"on the button, its tip shown and popped", {{300, 300}, {120, 110}}, false, true},
        {"on the button, clicked", {{300, 300}, {120, 110}}, true, false},
        {"on the window's body", {{120, 110}, {300, 300}}, false, false},
        {"on a button without a tip, after one with a tip", {{120, 110}, {220, 110}}, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool showed = false;
        // Each point gets 100 ms of loop time, so the routing sees the pointer there before the
        // next move.
        for (const platform::Point& at : c.path) {
            windows.mouseMove(screen(at.x, at.y));
            loop.runFor(100ms);
        }
        const platform::Point rest = screen(c.path[1].x, c.path[1].y);
        if (c.click) {
            windows.mouseDown(rest);
            windows.mouseUp(rest);
        }
        // The predicate always returns false, so the run lasts the full 10 s while recording
        // whether the tip showed at any moment.
        loop.runFor(10s, [&] {
            showed |= tip->isShowing();
            return false;
        });
        EXPECT_EQ(showed, c.tipShows);
        EXPECT_FALSE(tip->isShowing());

        // Once the tip is done, a further minute of rest must not wake the loop, and the pointer
        // must still be where it rested.
        const auto wakeups = loop.wakeups();
        loop.runFor(60s);
        EXPECT_EQ(loop.wakeups(), wakeups);
        EXPECT_EQ(windows.cursorPosition(), rest);
    }
}
