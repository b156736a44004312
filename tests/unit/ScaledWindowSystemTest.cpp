/*
 * Checks ScaledWindowSystem, which wraps another window system with a scale factor. Rectangles are
 * converted between logical and device pixels by rounding each edge. Windows are created on the
 * wrapped OffscreenWindowSystem in device pixels while the wrapper reports logical ones, pointer
 * positions reaching handlers arrive in logical pixels, and frames are presented at device size.
 * Each test builds its ScaledWindowSystem over the fixture's `device`, so what it did can be read
 * back from the unscaled side. open() creates, hooks and shows a window, leaving `seen` with only
 * the messages that arrive afterwards.
 */
#include "platform/ScaledWindowSystem.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/offscreen/OffscreenWindowSystem.h"

using namespace platform;
using namespace platform::msg;

namespace {

class ScaledWindowSystemTest : public ::testing::Test {
protected:
    WindowId open(ScaledWindowSystem& scaled, Rect bounds) {
        const WindowId w = scaled.createWindow(WindowKind::TopLevel, bounds, "t");
        // Records each message with its lParam so tests can read pointer positions back with
        // pointParamX and pointParamY, and answers every message with 1.
        scaled.setMessageHandler(w, [this](WindowId, std::uint32_t m, std::uintptr_t,
                                           std::intptr_t lp) -> std::intptr_t {
            seen.push_back({m, lp});
            return 1;
        });
        scaled.show(w);
        // Showing may already deliver messages; clearing here keeps them out of each test's
        // expectations.
        seen.clear();
        return w;
    }

    struct Seen {
        std::uint32_t msg;
        std::intptr_t lParam;
    };
    EventLoop loop{EventLoop::TimeSource::Manual};
    OffscreenWindowSystem device{loop};
    std::vector<Seen> seen;
};

}  // namespace

TEST_F(ScaledWindowSystemTest, RectanglesRoundTheirEdgesAndComeBackUnchanged) {
    struct Case {
        double scale;
        Rect logical;
        Rect device;
    };
    // Each edge is scaled and rounded on its own, with halves going up, and width and height are
    // the differences of the rounded edges. At 1.75, {-3, 7, 10, 5} has edges -5.25 -> -5 and
    // 12.25 -> 12 across (width 17), and 12.25 -> 12 and 21 down (height 9).
    const Case cases[] = {
        {2, {50, 50, 1200, 610}, {100, 100, 2400, 1220}},
        {1.5, {1, 1, 3, 3}, {2, 2, 4, 4}},    // edges 1.5 -> 2 and 6 -> 6
        {1.5, {4, 0, 3, 1}, {6, 0, 5, 2}},    // edges 6 and 10.5 -> 11
        {1.25, {1, 2, 1, 2}, {1, 3, 2, 2}},   // 1.25 -> 1, 2.5 -> 3 ; 2.5 -> 3, 5 -> 5
        {1.75, {-3, 7, 10, 5}, {-5, 12, 17, 9}},
        {3, {-1, 0, 1, 1}, {-3, 0, 3, 3}},
    };
    for (const Case& c : cases) {
        ScaledWindowSystem scaled(device, c.scale);
        EXPECT_EQ(scaled.toDevice(c.logical), c.device) << c.scale;
        // toLogical must undo toDevice exactly for these rectangles, whatever the rounding did to
        // their sizes.
        EXPECT_EQ(scaled.toLogical(c.device), c.logical) << c.scale;
    }
}

TEST_F(ScaledWindowSystemTest, NeighbouringRectanglesMeetInDevicePixels) {
    for (double scale : {1.25, 1.5, 1.75}) {
        ScaledWindowSystem scaled(device, scale);
        for (int x = 0; x < 20; ++x) {
            // The left rectangle's right edge and the right one's left edge are the same logical
            // value, so rounding edges rather than sizes puts them on the same device column: at
            // 1.5 and x = 1, both come to 6.
            const Rect left = scaled.toDevice({x, 0, 3, 1});
            const Rect right = scaled.toDevice({x + 3, 0, 5, 1});
            EXPECT_EQ(left.x + left.width, right.x) << scale << " at " << x;
        }
    }
}

TEST_F(ScaledWindowSystemTest, WindowsLiveInDevicePixelsAndReportLogicalOnes) {
    ScaledWindowSystem scaled(device, 2);
    const WindowId w = open(scaled, {50, 40, 300, 200});
    EXPECT_EQ(device.windowRect(w), (Rect{100, 80, 600, 400}));
    EXPECT_EQ(scaled.windowRect(w), (Rect{50, 40, 300, 200}));
    scaled.setBounds(w, {10, 20, 30, 40});
    EXPECT_EQ(device.windowRect(w), (Rect{20, 40, 60, 80}));
    // A logical screen of 800 x 500 at scale 2 means the device screen is 1600 x 1000.
    EXPECT_EQ(scaled.screenRect(), (Rect{0, 0, 800, 500}));
    device.setWorkArea({0, 31, 1600, 969});
    // The device work area runs from 31 to 1000 down; its top 15.5 is raised to 16 and its bottom
    // 500 is kept, leaving a height of 484.
    EXPECT_EQ(scaled.workArea(), (Rect{0, 16, 800, 484})) << "only whole logical pixels inside";
}

TEST_F(ScaledWindowSystemTest, ANewWindowTooLargeForTheScreenIsPlacedOnTheWorkArea) {
    device.setWorkArea({0, 30, 1600, 970});
    struct Case {
        double scale;
        Rect logical;
        Rect device;
    };
    // The work area runs from 30 to 1000. At 1.5 the third window would span 750..1950 by
    // 450..1050, so it is shifted to end at 1600 and 1000, giving 400, 400. The second, 2400 x
    // 1220 at scale 2, is larger than the screen and goes to the work area's corner at its own
    // size.
    const Case cases[] = {
        {2, {50, 50, 700, 400}, {100, 100, 1400, 800}},    // fits where it is asked for
        {2, {50, 50, 1200, 610}, {0, 30, 2400, 1220}},     // larger than the screen
        {1.5, {500, 300, 800, 400}, {400, 400, 1200, 600}},  // moved back onto it
    };
    for (const Case& c : cases) {
        ScaledWindowSystem scaled(device, c.scale);
        const WindowId w = scaled.createWindow(WindowKind::TopLevel, c.logical, "t");
        EXPECT_EQ(device.windowRect(w), c.device) << c.scale;
        const WindowId tip = scaled.createWindow(WindowKind::Popup, c.logical, "tip");
        EXPECT_EQ(device.windowRect(tip), scaled.toDevice(c.logical)) << "popups go where asked";
    }
}

TEST_F(ScaledWindowSystemTest, PointerMessagesArriveInLogicalPixels) {
    ScaledWindowSystem scaled(device, 2);
    const WindowId w = open(scaled, {50, 40, 300, 200});
    // The window's device origin is (100, 80). Device pixel (21, 41) lies in logical pixel (10,
    // 20), because 10.5 and 20.5 go down.
    device.mouseMove({100 + 21, 80 + 41});  // device pixel (21, 41) of the window
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().msg, WM_MOUSEMOVE);
    EXPECT_EQ(pointParamX(seen.back().lParam), 10);
    EXPECT_EQ(pointParamY(seen.back().lParam), 20);
    // The cursor at device (121, 121) is halved and rounded down the same way: 60.5 -> 60.
    EXPECT_EQ(scaled.cursorPosition(), (Point{60, 60}));
    // The wheel point is converted as a screen point: (301, 201) halves to (150, 100) and is not
    // made relative to the window.
    device.wheel({301, 201}, 120);
    EXPECT_EQ(seen.back().msg, WM_MOUSEWHEEL);
    EXPECT_EQ(pointParamX(seen.back().lParam), 150) << "wheel positions are screen positions";
    EXPECT_EQ(pointParamY(seen.back().lParam), 100);
    // Messages sent through the scaled system are logical already.
    scaled.sendMessage(w, WM_MOUSEMOVE, 0, makePointParam(7, 9));
    EXPECT_EQ(pointParamX(seen.back().lParam), 7);
    EXPECT_EQ(pointParamY(seen.back().lParam), 9);
}

TEST_F(ScaledWindowSystemTest, FramesArePresentedInDevicePixelsWhereTheLogicalBoundsAre) {
    ScaledWindowSystem scaled(device, 1.5);
    const WindowId w = open(scaled, {10, 10, 101, 51});
    // The 102 x 52 logical buffer that is asked for is allocated at 1.5 times each side, 153 x 78.
    const WindowSystem::MutablePixelView buffer = scaled.frameBuffer(w, 102, 52);
    EXPECT_EQ(buffer.width, 153);
    EXPECT_EQ(buffer.height, 78);
    ASSERT_NE(buffer.pixels, nullptr);
    const PixelView frame{buffer.pixels, buffer.width, buffer.height, buffer.stride};
    ASSERT_TRUE(scaled.present(w, frame, {10, 10, 101, 51}, 255));
    // The logical bounds passed to present decide the device rect. Across, the edges are 15 and
    // 166.5 -> 167; down, they are 15 and 91.5 -> 92. So the shown picture is 152 wide, one less
    // than the buffer.
    EXPECT_EQ(device.windowRect(w), (Rect{15, 15, 152, 77}));
    EXPECT_EQ(device.picture(w)->width, 152);
    const Rect changed{3, 3, 1, 1};
    ASSERT_TRUE(scaled.present(w, frame, {10, 10, 101, 51}, 255, &changed));
    // The changed logical rect 3..4 scales to 4.5..6 and is widened outward to whole device
    // pixels, 4..6.
    EXPECT_EQ(device.picture(w)->lastChanged, (Rect{4, 4, 2, 2})) << "whole pixels around it";
}

TEST_F(ScaledWindowSystemTest, HandlersLeaveTheWindowsThatOutliveTheScaledSystem) {
    WindowId w = 0;
    {
        ScaledWindowSystem scaled(device, 2);
        w = open(scaled, {0, 0, 10, 10});
    }
    device.mouseMove({4, 4});  // would reach a handler of the gone system
    // Destroying the scaled system took its handlers off the device window, which itself stays.
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(device.exists(w));
}
