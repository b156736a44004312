/*
 * Tests the offscreen window system, which simulates windows, pointer input, capture, activation
 * and presented frames on an event loop whose time moves only through runFor. Each window opened
 * through the fixture logs every message it receives. It keeps itself open on WM_CLOSE and leaves
 * all other messages to default handling. The log is cleared after showing, so each test sees only
 * its own messages.
 */
#include "platform/offscreen/OffscreenWindowSystem.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;
using namespace platform;
using namespace platform::msg;

class OffscreenTest : public ::testing::Test {
protected:
    WindowId open(Rect bounds) {
        WindowId w = ws.createWindow(WindowKind::TopLevel, bounds, "t");
        ws.setMessageHandler(w, [this](WindowId id, std::uint32_t m, std::uintptr_t wp,
                                       std::intptr_t lp) -> std::intptr_t {
            log.push_back({id, m, wp, lp});
            // Returning 0 for WM_CLOSE without default handling is what keeps the window alive;
            // the closing test removes the handler so the default can close it.
            return m == WM_CLOSE ? 0 : ws.defaultHandling(id, m, wp, lp);
        });
        ws.show(w);
        log.clear();
        return w;
    }
    std::vector<std::uint32_t> messagesTo(WindowId w) const {
        std::vector<std::uint32_t> out;
        for (auto& e : log) {
            if (e.window == w) out.push_back(e.msg);
        }
        return out;
    }

    struct Entry {
        WindowId window;
        std::uint32_t msg;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    // Manual time: each runFor(600ms) below advances the clock at once, with no real wait.
    EventLoop loop{EventLoop::TimeSource::Manual};
    OffscreenWindowSystem ws{loop};
    std::vector<Entry> log;
};

// Window b spans x 200–300, so the pointer at (250, 30) is (50, 30) in b's client coordinates.
// Crossing over sends a leave to a and a hover, then a move, to b.
TEST_F(OffscreenTest, PointerCrossesWindowsWithEnterAndLeaveAndClientCoordinates) {
    WindowId a = open({0, 0, 100, 100});
    WindowId b = open({200, 0, 100, 100});
    ws.mouseMove({10, 20});
    ws.mouseMove({250, 30});
    EXPECT_EQ(messagesTo(a), (std::vector<std::uint32_t>{WM_MOUSEHOVER, WM_MOUSEMOVE, WM_MOUSELEAVE}));
    EXPECT_EQ(messagesTo(b), (std::vector<std::uint32_t>{WM_MOUSEHOVER, WM_MOUSEMOVE}));
    EXPECT_EQ(pointParamX(log.back().lParam), 50);
    EXPECT_EQ(pointParamY(log.back().lParam), 30);
}

// While a holds the capture, a move far outside it still reaches a. Because a sits at the origin,
// its client coordinates equal the screen ones, so x reads 500.
TEST_F(OffscreenTest, CaptureKeepsMessagesOnTheCapturingWindowAndDoubleClicksNeedTimeAndPlace) {
    WindowId a = open({0, 0, 100, 100});
    ws.mouseDown({10, 10});
    ws.captureMouse(a);
    ws.mouseMove({500, 500});
    EXPECT_EQ(log.back().window, a);
    EXPECT_EQ(pointParamX(log.back().lParam), 500);
    ws.mouseUp({500, 500});
    ws.releaseCapture();

    // The wait separates the earlier press from the pair below. A second press one pixel away and
    // soon after the first is a double click; after another 600 ms it is a plain press.
    loop.runFor(600ms);
    log.clear();
    ws.mouseDown({10, 10});
    ws.mouseUp({10, 10});
    ws.mouseDown({11, 11});
    EXPECT_EQ(log.back().msg, WM_LBUTTONDBLCLK);
    ws.mouseUp({11, 11});
    loop.runFor(600ms);
    ws.mouseDown({11, 11});
    EXPECT_EQ(log.back().msg, WM_LBUTTONDOWN) << "too late for a double click";
}

// A press followed by a caption hit starts a drag. Moving by (20, 30) takes the window from (100,
// 100) to (120, 130); after the release, further moves leave it there.
TEST_F(OffscreenTest, CaptionDragMovesTheWindowWithThePointer) {
    WindowId a = open({100, 100, 200, 100});
    ws.mouseDown({150, 110});
    ws.sendMessage(a, WM_NCLBUTTONDOWN, HTCAPTION);
    ws.mouseMove({170, 140});
    EXPECT_EQ(ws.windowRect(a), (Rect{120, 130, 200, 100}));
    ws.mouseUp({170, 140});
    ws.mouseMove({400, 400});
    EXPECT_EQ(ws.windowRect(a), (Rect{120, 130, 200, 100}));
    bool moved = false;
    for (auto& e : log) moved |= e.msg == WM_MOVE && pointParamX(e.lParam) == 120;
    EXPECT_TRUE(moved);
}

// The frame is 5×3 pixels at 20 bytes per row. Presenting a 4×2 rectangle keeps a picture 4 pixels
// wide, where index 7 is the last pixel of the second row, and moves the window to (30, 40). A
// target wider than the source, a null pixel pointer or an unknown window id are refused.
TEST_F(OffscreenTest, PresentKeepsThePictureAndRefusesWhatDoesNotFit) {
    WindowId a = open({0, 0, 4, 2});
    std::vector<std::uint32_t> frame(5 * 3, 0xFF112233);
    EXPECT_TRUE(ws.present(a, {frame.data(), 5, 3, 20}, {30, 40, 4, 2}, 200));
    const auto* picture = ws.picture(a);
    EXPECT_EQ(picture->width, 4);
    EXPECT_EQ(picture->opacity, 200);
    EXPECT_EQ(picture->pixels.at(7), 0xFF112233u);
    EXPECT_EQ(ws.windowRect(a), (Rect{30, 40, 4, 2}));
    EXPECT_FALSE(ws.present(a, {frame.data(), 5, 3, 20}, {0, 0, 6, 2}, 255));
    EXPECT_FALSE(ws.present(a, {nullptr, 5, 3, 20}, {0, 0, 4, 2}, 255));
    EXPECT_FALSE(ws.present(999, {frame.data(), 5, 3, 20}, {0, 0, 4, 2}, 255));
}

TEST_F(OffscreenTest, ClosingFollowsTheHandlerAndWorkAreaChangesAreAnnounced) {
    WindowId a = open({0, 0, 10, 10});
    ws.sendMessage(a, WM_CLOSE);
    EXPECT_TRUE(ws.exists(a)) << "the handler kept the window open";
    // The work-area change reaches window a's handler as a message.
    ws.setWorkArea({0, 0, 1600, 960});
    EXPECT_EQ(log.back().msg, WM_WORKAREA_CHANGED);
    ws.setMessageHandler(a, {});
    ws.sendMessage(a, WM_CLOSE);
    EXPECT_FALSE(ws.exists(a));
    // Once closed, the id is gone: showing it and setting its bounds have no effect, and its
    // rectangle reads as empty.
    ws.show(a);
    ws.setBounds(a, {1, 1, 1, 1});
    EXPECT_EQ(ws.windowRect(a), Rect{});
}

TEST_F(OffscreenTest, ActivatingBringsAShownWindowToTheFrontOnly) {
    WindowId below = open({0, 0, 100, 100});
    WindowId above = open({50, 50, 100, 100});
    // The window that gets a click in the overlap is the one in front.
    auto frontAt = [this](Point p) {
        log.clear();
        ws.mouseMove(p);
        return log.empty() ? WindowId{0} : log.back().window;
    };
    ASSERT_EQ(frontAt({60, 60}), above);
    EXPECT_TRUE(ws.isActive(above));
    // Activating the lower window raises it, so the same overlap now hits it, and it alone is
    // active.
    ws.activate(below);
    EXPECT_EQ(frontAt({61, 61}), below);
    EXPECT_TRUE(ws.isActive(below));
    EXPECT_FALSE(ws.isActive(above));

    // A hidden or minimised window stays where it is: activating it must not show it.
    ws.hide(above);
    ws.activate(above);
    EXPECT_FALSE(ws.isVisible(above));
    ws.minimise(below);
    ws.activate(below);
    EXPECT_TRUE(ws.isMinimised(below));
    EXPECT_FALSE(ws.isActive(below));
    EXPECT_FALSE(ws.isActive(above));
}
