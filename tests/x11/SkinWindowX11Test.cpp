/*
 * Runs a SkinWindow against a real X server and checks the results on screen, using xdotool for
 * input and a second connection to read pixels and window geometry. Each test opens its own event
 * loop, window system and framework context, creates a top-level window, attaches the SkinWindow
 * to it and installs the window animations before playing any effect. The tests then wait on the
 * loop until a condition holds, calling sync first so that requests reach the server before a
 * pixel is read. They cover showing, hovering, pressing, dragging and closing, doubled device
 * bounds at scale 2, quick bursts of changes, and a window destroyed by another client.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/WindowAnimationEffect.h"
#include "framework/CaptionImages.h"
#include "framework/FrameworkContext.h"
#include "framework/SkinWindow.h"
#include "platform/CursorKinds.h"
#include "platform/x11/X11WindowSystem.h"
#include "X11TestSupport.h"

using namespace std::chrono_literals;
using framework::SkinWindow;
using platform::Rect;
namespace msg = platform::msg;
using x11test::screenPixel;
using x11test::xdotool;

namespace {

// Logical bounds of the form in the tests at scale 1, so the same values are also its screen
// position in pixels.
constexpr Rect kForm{200, 150, 400, 300};
// Screen reads return 0xRRGGBB, so every comparison masks this value with 0xFFFFFF.
constexpr std::uint32_t kBackground = 0xFF336699;
// Effects and fades last a few hundred milliseconds; a loaded two-core machine can take several
// times as long to show their end.
constexpr auto kSettle = 10s;

// Where the server has the window, asked through another connection.
Rect serverRect(platform::WindowId window) {
    // A separate connection reports what the server holds, not what this program's window system
    // has recorded.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return {};
    XWindowAttributes a{};
    Rect r;
    if (XGetWindowAttributes(d, static_cast<::Window>(window), &a)) {
        int x = 0, y = 0;
        ::Window child;
        // Converts the window's origin to root coordinates, so the result is the position on
        // screen and not relative to the parent.
        XTranslateCoordinates(d, static_cast<::Window>(window), DefaultRootWindow(d), 0, 0, &x, &y,
                              &child);
        r = {x, y, a.width, a.height};
    }
    XCloseDisplay(d);
    return r;
}

}  // namespace

TEST(SkinWindowX11Test, ShowsHoversClicksDragsAndClosesThroughItsEffects) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X server (DISPLAY)";
    platform::EventLoop loop;
    std::string error;
    auto windows = platform::X11WindowSystem::open(loop, &error);
    ASSERT_TRUE(windows) << error;
    framework::FrameworkContext context(*windows);
    const platform::WindowId form =
        windows->createWindow(platform::WindowKind::TopLevel, kForm, "skin window test");
    ASSERT_NE(form, 0u);

    SkinWindow window(context);
    std::vector<std::uint32_t> seen;
    SkinWindow::AttachOptions options;
    options.captionFlags = SkinWindow::kCaptionClose | SkinWindow::kCaptionMinimize;
    options.backgroundColor = kBackground;
    options.callback = [&](platform::WindowId, framework::ControlId, std::uint32_t m,
                           std::uintptr_t, std::intptr_t) {
        seen.push_back(m);
        return 1;
    };
    ASSERT_NE(window.attach(form, options), 0);
    controls::installWindowAnimations(window);
    window.setDragByBody(true);

    // Shown through effect 13, then rendered normally.
    windows->show(form);
    window.playWindowAnimation(13, false);
    ASSERT_TRUE(window.showEffect()->isRunning());
    // Waits for the show effect to finish preparing, then keeps polling below until the background
    // shows at a point inside the body.
    ASSERT_TRUE(loop.runFor(kSettle, [&] { return !window.showEffect()->isPrepared(); }));
    loop.runFor(kSettle, [&] {
        windows->sync();
        return screenPixel(kForm.x + 200, kForm.y + 200) == (kBackground & 0xFFFFFF);
    });
    EXPECT_EQ(serverRect(form), kForm);
    EXPECT_EQ(screenPixel(kForm.x + 200, kForm.y + 200), kBackground & 0xFFFFFF);
    // Checks one pixel on the left edge and one at the top-left corner of the frame.
    if (!windows->alphaComposited()) {
        // No compositing manager (Xvfb): the frame ring must not show black.
        EXPECT_EQ(screenPixel(kForm.x + 1, kForm.y + 150), kBackground & 0xFFFFFF);
        EXPECT_EQ(screenPixel(kForm.x, kForm.y), kBackground & 0xFFFFFF);
    }

    // Dragged by its body.
    xdotool("mousemove " + std::to_string(kForm.x + 150) + " " + std::to_string(kForm.y + 200));
    loop.runFor(100ms);
    xdotool("mousedown 1");
    loop.runFor(100ms);
    xdotool("mousemove " + std::to_string(kForm.x + 210) + " " + std::to_string(kForm.y + 240));
    loop.runFor(150ms);
    xdotool("mouseup 1");
    // After that drag, the expected bounds are {260, 190, 400, 300}.
    const Rect moved{kForm.x + 60, kForm.y + 40, kForm.width, kForm.height};
    loop.runFor(kSettle, [&] {
        windows->sync();
        return serverRect(form) == moved;
    });
    EXPECT_EQ(serverRect(form), moved);
    // The SkinWindow's own position must match the position the server reports.
    EXPECT_EQ(window.x(), moved.x);
    EXPECT_EQ(window.y(), moved.y);

    // The close button in its normal, hover and down looks; a corner pixel away from the glyph.
    const int closeLeft = moved.x + 6 + window.captionButtonPosition("Button1", "x");
    const int closeTop = moved.y + 6;
    const int probeX = closeLeft + 2;
    const int probeY = closeTop + 2;
    EXPECT_EQ(screenPixel(probeX, probeY), kBackground & 0xFFFFFF);
    // Moves the pointer to a point inside the button, 16 px right of and 11 px below its corner.
    xdotool("mousemove " + std::to_string(closeLeft + 16) + " " + std::to_string(closeTop + 11));
    ASSERT_TRUE(loop.runFor(kSettle, [&] { return window.closeButton().isHovered(); }));
    // The cross-fade.
    loop.runFor(kSettle, [&] {
        windows->sync();
        return screenPixel(probeX, probeY) == (framework::kCloseHoverColor & 0xFFFFFF);
    });
    EXPECT_EQ(screenPixel(probeX, probeY), framework::kCloseHoverColor & 0xFFFFFF);

    xdotool("mousedown 1");
    // The test expects state 2 once the press has reached the button.
    ASSERT_TRUE(loop.runFor(kSettle, [&] { return window.closeButton().state() == 2; }));
    loop.runFor(kSettle, [&] {
        windows->sync();
        return screenPixel(probeX, probeY) == (framework::kCloseDownColor & 0xFFFFFF);
    });
    EXPECT_EQ(screenPixel(probeX, probeY), framework::kCloseDownColor & 0xFFFFFF);
    // A press alone does not close the window; the close only happens on release.
    EXPECT_TRUE(windows->exists(form));

    // The click closes the window through effect 14: it lives until the effect has ended.
    window.playWindowAnimation(14, true);
    // The time is taken before the release, so the measured span covers the whole hide effect.
    const auto released = loop.now();
    xdotool("mouseup 1");
    ASSERT_TRUE(loop.runFor(kSettle, [&] { return window.hideEffect()->isRunning(); }));
    EXPECT_TRUE(windows->exists(form));
    ASSERT_TRUE(loop.runFor(kSettle, [&] { return !windows->exists(form); }));
    // Twenty frames of 25 ms give a lower bound of 500 ms.
    EXPECT_GE(loop.now() - released, 20 * 25ms) << "twenty frames of 25 ms";
    EXPECT_EQ(window.id(), 0) << "the window's destruction detached it";
    int clicks = 0;
    // The count covers every message since attach, including the drag's press and release, and
    // must still come to exactly one click.
    for (std::uint32_t m : seen) clicks += m == framework::FXM_CLICK;
    EXPECT_EQ(clicks, 1);
}

// At scale 2 the server holds the window at twice its logical bounds, the effects play there,
// and the real pointer at a button's logical centre hovers, presses and clicks it.
TEST(SkinWindowX11Test, AtScaleTwoTheWindowIsTwiceAsLargeOnTheServerAndTheButtonsAnswerThePointer) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X server (DISPLAY)";
    platform::EventLoop loop;
    std::string error;
    auto windows = platform::X11WindowSystem::open(loop, &error);
    ASSERT_TRUE(windows) << error;
    // Scale 2 makes every logical coordinate double on the server.
    framework::FrameworkContext context(*windows, {.osVersionText = {}, .idSeed = {}, .scale = 2});
    constexpr Rect kLogical{100, 75, 400, 300};
    // kLogical doubled: {100, 75, 400, 300} becomes {200, 150, 800, 600}.
    constexpr Rect kDevice{200, 150, 800, 600};
    const platform::WindowId form = context.windows().createWindow(
        platform::WindowKind::TopLevel, kLogical, "skin window at scale 2");
    SkinWindow window(context);
    int clicks = 0;
    SkinWindow::AttachOptions options;
    options.captionFlags = SkinWindow::kCaptionClose | SkinWindow::kCaptionMinimize;
    options.backgroundColor = kBackground;
    options.callback = [&](platform::WindowId, framework::ControlId, std::uint32_t m,
                           std::uintptr_t, std::intptr_t) {
        clicks += m == framework::FXM_CLICK;
        return 1;
    };
    ASSERT_NE(window.attach(form, options), 0);
    controls::installWindowAnimations(window);
    context.windows().show(form);
    window.playWindowAnimation(13, false);
    ASSERT_TRUE(loop.runFor(kSettle, [&] { return !window.showEffect()->isPrepared(); }));
    loop.runFor(kSettle, [&] {
        windows->sync();
        // Probes (980, 730), which is 20 device pixels in from the bottom-right corner.
        return screenPixel(kDevice.x + 780, kDevice.y + 580) == (kBackground & 0xFFFFFF);
    });
    EXPECT_EQ(serverRect(form), kDevice);
    // Position and size stay logical on the SkinWindow even though the server holds doubled
    // values.
    EXPECT_EQ(window.x(), kLogical.x);
    EXPECT_EQ(window.width(), kLogical.width);
    EXPECT_EQ(screenPixel(kDevice.x + 780, kDevice.y + 580), kBackground & 0xFFFFFF);

    // Logical offset within the window of the point inside the close button that the first test
    // used.
    const int closeX = 6 + window.captionButtonPosition("Button1", "x") + 16;
    const int closeY = 6 + 11;
    // Turns a logical coordinate into the device coordinate xdotool needs, so 156 becomes "312".
    const auto device = [](int v) { return std::to_string(2 * v); };
    xdotool("mousemove " + device(kLogical.x + closeX) + " " + device(kLogical.y + closeY));
    ASSERT_TRUE(loop.runFor(kSettle, [&] { return window.closeButton().isHovered(); }));
    // The hover look fills the button's 64 x 46 pixels.
    const int left = kDevice.x + 2 * (6 + window.captionButtonPosition("Button1", "x"));
    loop.runFor(kSettle, [&] {
        windows->sync();
        return screenPixel(left + 1, kDevice.y + 13) == (framework::kCloseHoverColor & 0xFFFFFF);
    });
    EXPECT_EQ(screenPixel(left + 1, kDevice.y + 13), framework::kCloseHoverColor & 0xFFFFFF);
    // Columns 1 and 62 and rows 13 and 56 all lie inside the 64 × 46 box; the probe at left − 1
    // lies just outside it.
    EXPECT_EQ(screenPixel(left + 62, kDevice.y + 12 + 44),
              framework::kCloseHoverColor & 0xFFFFFF);
    EXPECT_EQ(screenPixel(left - 1, kDevice.y + 13), kBackground & 0xFFFFFF);

    // The close effect is chosen before the press so the release closes the window through it.
    window.playWindowAnimation(14, true);
    xdotool("mousedown 1");
    ASSERT_TRUE(loop.runFor(kSettle, [&] { return window.closeButton().state() == 2; }));
    xdotool("mouseup 1");
    ASSERT_TRUE(loop.runFor(kSettle, [&] { return !windows->exists(form); }));
    EXPECT_EQ(clicks, 1);
}

// Changes that come faster than the server reads frames: the window waits for the server's
// answer instead of waiting inside its present, and what changed meanwhile still reaches the
// screen, the last change whole.
TEST(SkinWindowX11Test, ChangesFasterThanFramesEndOnTheScreen) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X server (DISPLAY)";
    platform::EventLoop loop;
    std::string error;
    auto windows = platform::X11WindowSystem::open(loop, &error);
    ASSERT_TRUE(windows) << error;
    framework::FrameworkContext context(*windows);
    const platform::WindowId form =
        windows->createWindow(platform::WindowKind::TopLevel, kForm, "skin window burst");
    SkinWindow window(context);
    SkinWindow::AttachOptions options;
    options.backgroundColor = kBackground;
    ASSERT_NE(window.attach(form, options), 0);
    controls::installWindowAnimations(window);
    windows->show(form);
    // The show effect's frames go through the window's buffer first.
    window.playWindowAnimation(13, false);
    // Returns once the show effect is no longer prepared; the colour changes only start after
    // that.
    ASSERT_TRUE(loop.runFor(kSettle, [&] { return !window.showEffect()->isPrepared(); }));

    // A change every millisecond: most of them come while a frame is on its way.
    int changes = 0;
    constexpr int kChanges = 60;
    // Example: i = 60 gives 60 × 0x030507 = 0xB52DA4. Every i up to 60 stays below 0x1000000, so
    // the opaque alpha byte is kept.
    const auto colourOf = [](int i) { return 0xFF000000u | static_cast<std::uint32_t>(i * 0x030507); };
    // A 1 ms timer makes the changes arrive faster than the server can read frames.
    platform::EventLoop::TimerId ticker = loop.addTimer(1ms, [&] {
        if (changes < kChanges) window.setBackgroundColor(colourOf(++changes));
    });
    ASSERT_TRUE(loop.runFor(kSettle, [&] { return changes == kChanges; }));
    loop.killTimer(ticker);
    const std::uint32_t last = colourOf(kChanges) & 0xFFFFFF;
    // The probed 100 × 60 area at (350, 270) must show only the last colour.
    const std::vector<std::uint32_t> wanted(100 * 60, last);
    std::vector<std::uint32_t> seen;
    // A timer that does nothing, so the loop wakes and checks the screen again even when no event
    // arrives.
    platform::EventLoop::TimerId tick = loop.addTimer(20ms, [] {});
    loop.runFor(kSettle, [&] {
        windows->sync();
        seen = x11test::screenArea(kForm.x + 150, kForm.y + 120, 100, 60);
        return seen == wanted;
    });
    loop.killTimer(tick);
    EXPECT_EQ(seen, wanted) << std::hex << "the last colour 0x" << last << " is not shown whole";
    // All of the window, ring and caption button included, is the picture the window composed.
    const drawing::Bitmap* picture = window.composedBitmap(window.id());
    ASSERT_TRUE(picture && !picture->isEmpty());
    seen = x11test::screenArea(kForm.x, kForm.y, kForm.width, kForm.height);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kForm.width * kForm.height));
    int wrong = 0;
    for (int y = 0; y < kForm.height; ++y) {
        for (int x = 0; x < kForm.width; ++x) {
            wrong += seen[static_cast<std::size_t>(y) * kForm.width + x] !=
                     (picture->pixel(x, y) & 0xFFFFFF);
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels unlike the window's picture";
    // After the burst, no present is still waiting for the server and the window has no render
    // timer armed.
    EXPECT_FALSE(windows->presentInFlight(form));
    EXPECT_FALSE(window.renderTimerArmed()) << "nothing left to do";
}

TEST(SkinWindowX11Test, WindowDestroyedByAnotherClientLeavesOperationsHarmless) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X server (DISPLAY)";
    platform::EventLoop loop;
    std::string error;
    auto windows = platform::X11WindowSystem::open(loop, &error);
    ASSERT_TRUE(windows) << error;
    framework::FrameworkContext context(*windows);
    const platform::WindowId form =
        windows->createWindow(platform::WindowKind::TopLevel, kForm, "skin window victim");
    SkinWindow window(context);
    SkinWindow::AttachOptions options;
    // The test uses a caption flag value of 7.
    options.captionFlags = 7;
    ASSERT_NE(window.attach(form, options), 0);
    controls::installWindowAnimations(window);
    windows->show(form);
    // Gives the window time to map before another client destroys it.
    loop.runFor(200ms);

    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, static_cast<::Window>(form));
    // Waits until the server has processed the destroy before the connection closes.
    XSync(other, False);
    XCloseDisplay(other);
    ASSERT_TRUE(loop.runFor(kSettle, [&] { return !windows->exists(form); }));
    EXPECT_EQ(window.id(), 0) << "the destruction detached the window";

    // Each call below runs on a detached window; the loop then runs for 200 ms after them.
    window.setBounds(0, 0, 100, 100);
    window.showWindow(3);
    window.setOpacity(20);
    window.present();
    window.playWindowAnimation(13, false);
    window.setCursor(platform::kCursorTextBeam);
    loop.runFor(200ms);
    // A detached window reports a show state of -1 and has no render timer armed, even after the
    // calls above.
    EXPECT_EQ(window.showState(), -1);
    EXPECT_FALSE(window.renderTimerArmed());
}
