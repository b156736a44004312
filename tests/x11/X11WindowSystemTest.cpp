#include "platform/x11/X11WindowSystem.h"

#include <gtest/gtest.h>

#include "X11TestSupport.h"
#include "platform/x11/X11Cursors.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace platform;
using namespace platform::msg;
using x11test::screenPixel;
using x11test::xdotool;

namespace {

std::vector<std::uint32_t> solidFrame(int w, int h, std::uint32_t argb) {
    return std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, argb);
}

struct Received {
    std::uint32_t msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

class X11Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X server (DISPLAY)";
        std::string error;
        ws = X11WindowSystem::open(loop, &error);
        ASSERT_TRUE(ws) << error;
    }

    WindowId openRecordingWindow(Rect bounds) {
        WindowId w = ws->createWindow(WindowKind::TopLevel, bounds, "test");
        ws->setMessageHandler(w, [this](WindowId, std::uint32_t m, std::uintptr_t wp,
                                        std::intptr_t lp) -> std::intptr_t {
            received.push_back({m, wp, lp});
            return 0;
        });
        return w;
    }

    bool waitFor(std::uint32_t msg) {
        return loop.runFor(3s, [&] {
            for (auto& r : received) {
                if (r.msg == msg) return true;
            }
            return false;
        });
    }

    const Received* find(std::uint32_t msg) const {
        for (auto& r : received) {
            if (r.msg == msg) return &r;
        }
        return nullptr;
    }

    // A recording window that shows a dark frame, for input tests.
    WindowId openInputWindow(Rect bounds) {
        WindowId w = openRecordingWindow(bounds);
        ws->show(w);
        auto frame = solidFrame(bounds.width, bounds.height, 0xFF202020);
        ws->present(w, {frame.data(), bounds.width, bounds.height, bounds.width * 4}, bounds, 255);
        return w;
    }

    EventLoop loop;
    std::unique_ptr<X11WindowSystem> ws;
    std::vector<Received> received;
};


}  // namespace

TEST_F(X11Test, PresentedFrameReachesTheScreenWithAndWithoutSharedMemory) {
    WindowId w = openRecordingWindow({100, 100, 64, 48});
    ws->show(w);
    ASSERT_TRUE(waitFor(WM_SHOWWINDOW));
    loop.runFor(100ms);

    auto red = solidFrame(64, 48, 0xFFFF0000);
    ASSERT_TRUE(ws->present(w, {red.data(), 64, 48, 64 * 4}, {100, 100, 64, 48}, 255));
    ws->sync();
    EXPECT_EQ(screenPixel(110, 110), 0xFF0000u);

    // Only the changed rectangle is sent: the rest of the window keeps its old picture.
    auto green = solidFrame(64, 48, 0xFF00FF00);
    Rect changed{0, 0, 8, 8};
    ASSERT_TRUE(ws->present(w, {green.data(), 64, 48, 64 * 4}, {100, 100, 64, 48}, 255, &changed));
    ws->sync();
    EXPECT_EQ(screenPixel(102, 102), 0x00FF00u);
    EXPECT_EQ(screenPixel(130, 130), 0xFF0000u);

    ws->disableSharedMemory();
    EXPECT_FALSE(ws->usesSharedMemory());
    auto blue = solidFrame(64, 48, 0xFF0000FF);
    // Opacity 128 halves every premultiplied channel.
    ASSERT_TRUE(ws->present(w, {blue.data(), 64, 48, 64 * 4}, {100, 100, 64, 48}, 128));
    ws->sync();
    EXPECT_EQ(screenPixel(110, 110), 0x000080u);

    EXPECT_FALSE(ws->present(w, {blue.data(), 64, 48, 64 * 4}, {100, 100, 65, 48}, 255))
        << "a frame smaller than the bounds is refused";
}

// Without a compositing manager nothing keeps a window's pixels while it is unmapped or covered:
// the server asks for them again with Expose, and the window must answer from its last frame.
TEST_F(X11Test, LastFrameComesBackAfterMappingAndUncovering) {
    const Rect bounds{300, 200, 80, 60};
    WindowId w = openRecordingWindow(bounds);
    auto red = solidFrame(80, 60, 0xFFFF0000);
    ASSERT_TRUE(ws->present(w, {red.data(), 80, 60, 80 * 4}, bounds, 255));
    ws->show(w);
    auto screenShows = [&](int x, int y, std::uint32_t rgb) {
        std::uint32_t seen = 0;
        // A steady tick, so that the screen is looked at again while no event arrives.
        EventLoop::TimerId tick = loop.addTimer(20ms, [] {});
        bool shown = loop.runFor(5s, [&] {
            ws->sync();
            seen = screenPixel(x, y);
            return seen == rgb;
        });
        loop.killTimer(tick);
        EXPECT_TRUE(shown) << std::hex << "at " << std::dec << x << "," << y << " wanted 0x"
                           << std::hex << rgb << ", saw 0x" << seen;
        return shown;
    };
    ASSERT_TRUE(screenShows(310, 210, 0xFF0000)) << "the frame presented before mapping is lost";

    // Another client's window covers part of ours, then goes away again.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x0000FF;
    ::Window cover = XCreateWindow(other, DefaultRootWindow(other), 320, 220, 100, 100, 0,
                                   CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(other, cover);
    XSync(other, False);
    ASSERT_TRUE(screenShows(330, 230, 0x0000FF));
    XDestroyWindow(other, cover);
    XSync(other, False);
    XCloseDisplay(other);
    EXPECT_TRUE(screenShows(330, 230, 0xFF0000)) << "the uncovered part stays as it was covered";
    EXPECT_TRUE(screenShows(310, 210, 0xFF0000));

    // Hidden and shown again, the window still shows its last frame.
    ws->hide(w);
    ws->show(w);
    EXPECT_TRUE(screenShows(370, 250, 0xFF0000));
}

// A present never waits for the server to finish reading the last one: the server's answer comes
// through the loop. Frames sent back to back, or drawn into the window's buffer as soon as the
// loop says the last one was read, all reach the screen, the last one whole. A small change
// travels in the request and is never in flight; a large one is read from the shared buffer.
TEST_F(X11Test, FramesInABurstAllReachTheScreen) {
    struct Case {
        int rowsPerFrame;
        bool readInPlace;
    };
    constexpr int kWidth = 1024;
    constexpr int kFrames = 16;
    for (const Case c : {Case{1, false}, Case{20, true}}) {
        SCOPED_TRACE(c.rowsPerFrame);
        const int height = kFrames * c.rowsPerFrame;
        const Rect bounds{120, 140, kWidth, height};
        received.clear();
        WindowId w = openRecordingWindow(bounds);
        ws->show(w);
        ASSERT_TRUE(waitFor(WM_SHOWWINDOW));
        std::vector<std::uint32_t> expected(static_cast<std::size_t>(kWidth) * height,
                                            0xFF000000);
        auto band = [&](int frame) {
            const auto colour = 0xFF000000u | static_cast<std::uint32_t>(frame * 0x0B0713);
            std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(frame) * c.rowsPerFrame * kWidth,
                        c.rowsPerFrame * kWidth, colour);
            return Rect{0, frame * c.rowsPerFrame, kWidth, c.rowsPerFrame};
        };
        for (int frame = 0; frame < kFrames / 2; ++frame) {
            const Rect changed = band(frame);
            ASSERT_TRUE(ws->present(w, {expected.data(), kWidth, height, kWidth * 4}, bounds, 255,
                                    &changed));
            EXPECT_EQ(ws->presentInFlight(w), c.readInPlace && ws->usesSharedMemory()) << frame;
        }
        for (int frame = kFrames / 2; frame < kFrames; ++frame) {
            ASSERT_TRUE(loop.runFor(5s, [&] { return !ws->presentInFlight(w); }))
                << "the server's answer to the put never reached the loop";
            WindowSystem::MutablePixelView buffer = ws->frameBuffer(w, kWidth, height);
            ASSERT_TRUE(buffer.pixels);
            const Rect changed = band(frame);
            for (int row = 0; row < height; ++row) {
                std::copy_n(expected.begin() + static_cast<std::ptrdiff_t>(row) * kWidth, kWidth,
                            buffer.pixels + static_cast<std::ptrdiff_t>(row) * buffer.stride / 4);
            }
            ASSERT_TRUE(ws->present(w, {buffer.pixels, kWidth, height, buffer.stride}, bounds,
                                    255, &changed));
        }
        std::vector<std::uint32_t> wanted;
        for (std::uint32_t p : expected) wanted.push_back(p & 0xFFFFFF);
        std::vector<std::uint32_t> seen;
        EventLoop::TimerId tick = loop.addTimer(20ms, [] {});
        loop.runFor(5s, [&] {
            ws->sync();
            seen = x11test::screenArea(bounds.x, bounds.y, kWidth, height);
            return seen == wanted;
        });
        loop.killTimer(tick);
        ASSERT_EQ(seen.size(), wanted.size());
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            ASSERT_EQ(seen[i], wanted[i]) << "at " << i % kWidth << "," << i / kWidth;
        }
        ws->destroyWindow(w);
    }
}

TEST_F(X11Test, XdotoolInputArrivesAsFrameworkMessages) {
    WindowId w = openInputWindow({200, 150, 120, 80});
    ASSERT_TRUE(waitFor(WM_SHOWWINDOW));
    loop.runFor(100ms);

    xdotool("mousemove 230 170");
    ASSERT_TRUE(waitFor(WM_MOUSEMOVE));
    const Received* move = find(WM_MOUSEMOVE);
    EXPECT_EQ(pointParamX(move->lParam), 30);
    EXPECT_EQ(pointParamY(move->lParam), 20);
    EXPECT_TRUE(find(WM_MOUSEHOVER)) << "entering the window is announced";

    xdotool("click 1");
    ASSERT_TRUE(waitFor(WM_LBUTTONUP));
    const Received* down = find(WM_LBUTTONDOWN);
    ASSERT_TRUE(down);
    EXPECT_TRUE(down->wParam & MK_LBUTTON);
    EXPECT_EQ(pointParamX(down->lParam), 30);

    xdotool("click 4");
    ASSERT_TRUE(waitFor(WM_MOUSEWHEEL));
    EXPECT_EQ(static_cast<std::int16_t>(find(WM_MOUSEWHEEL)->wParam >> 16), 120);

    received.clear();
    xdotool("click --repeat 2 --delay 50 1");
    ASSERT_TRUE(waitFor(WM_LBUTTONDBLCLK));

    xdotool("key --window " + std::to_string(w) + " space");
    ASSERT_TRUE(waitFor(WM_KEYDOWN));
    EXPECT_EQ(find(WM_KEYDOWN)->wParam, 0x20u);

    xdotool("mousemove 600 600");
    ASSERT_TRUE(waitFor(WM_MOUSELEAVE));
}

// A busy program reads a burst of input at once: moves are folded to the newest, but none
// overtakes a press or release that came before it, so the press is seen where it happened.
TEST_F(X11Test, QueuedMovesNeverOvertakeAPress) {
    openInputWindow({200, 150, 120, 80});
    ASSERT_TRUE(waitFor(WM_SHOWWINDOW));
    xdotool("mousemove 210 160");
    ASSERT_TRUE(waitFor(WM_MOUSEMOVE));
    received.clear();

    // Not read meanwhile: all of it waits in the queue.
    xdotool("mousemove 230 170 mousemove 240 175 click 1 mousemove 300 210");
    ASSERT_TRUE(waitFor(WM_LBUTTONUP));
    loop.runFor(200ms);
    std::vector<Received> mouse;
    for (const Received& r : received) {
        if (r.msg == WM_MOUSEMOVE || r.msg == WM_LBUTTONDOWN || r.msg == WM_LBUTTONUP) {
            mouse.push_back(r);
        }
    }
    ASSERT_EQ(mouse.size(), 4u);
    const std::uint32_t order[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE};
    const int xs[] = {40, 40, 40, 100};
    for (std::size_t i = 0; i < mouse.size(); ++i) {
        EXPECT_EQ(mouse[i].msg, order[i]) << i;
        EXPECT_EQ(pointParamX(mouse[i].lParam), xs[i]) << i;
    }
}

TEST_F(X11Test, WindowKilledBehindTheProgramsBackIsForgotten) {
    WindowId w = openRecordingWindow({10, 10, 50, 50});
    ws->show(w);
    ASSERT_TRUE(waitFor(WM_SHOWWINDOW));
    // Another client destroys the window, as a user's "kill window" would.
    Display* other = XOpenDisplay(nullptr);
    XDestroyWindow(other, static_cast<::Window>(w));
    XCloseDisplay(other);
    ASSERT_TRUE(waitFor(WM_DESTROY));
    EXPECT_FALSE(ws->exists(w));
    auto frame = solidFrame(50, 50, 0xFFFFFFFF);
    EXPECT_FALSE(ws->present(w, {frame.data(), 50, 50, 200}, {10, 10, 50, 50}, 255));
    ws->show(w);
    ws->setBounds(w, {0, 0, 10, 10});
    loop.runFor(50ms);
}

// Where the desktop names no cursor size, the standard cursors grow with the scale; a size the
// desktop names stays.
TEST_F(X11Test, StandardCursorsTakeTheSizeTheScaleAsksFor) {
    const char* named = std::getenv("XCURSOR_SIZE");
    const std::string saved = named ? named : "";
    unsetenv("XCURSOR_SIZE");
    const int before = ws->cursorSize();
    ws->setCursorScale(2);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const bool resourceNamed = XGetDefault(d, "Xcursor", "size") || XGetDefault(d, "Xft", "dpi");
    XCloseDisplay(d);
    if (resourceNamed) {
        EXPECT_EQ(ws->cursorSize(), before) << "the server's resources name a size";
    } else {
        EXPECT_EQ(ws->cursorSize(), 2 * X11Cursors::kUsualSize);
    }
    EXPECT_NE(ws->standardCursor(14), 0u);

    setenv("XCURSOR_SIZE", "40", 1);
    std::string error;
    auto other = X11WindowSystem::open(loop, &error);
    ASSERT_TRUE(other) << error;
    other->setCursorScale(2);
    EXPECT_EQ(other->cursorSize(), 40);
    if (named) {
        setenv("XCURSOR_SIZE", saved.c_str(), 1);
    } else {
        unsetenv("XCURSOR_SIZE");
    }
}

TEST_F(X11Test, CloseRequestAndCursors) {
    WindowId w = openRecordingWindow({10, 10, 50, 50});
    for (int kind = 1; kind < kCursorKinds; ++kind) {
        EXPECT_NE(ws->standardCursor(kind), 0u) << kind;
    }
    EXPECT_EQ(ws->standardCursor(0), 0u);
    EXPECT_EQ(ws->standardCursor(99), 0u);
    std::vector<std::uint32_t> arrow(16 * 16, 0xFF000000);
    CursorId made = ws->createImageCursor({arrow.data(), 16, 16, 64}, {0, 0});
    EXPECT_NE(made, 0u);
    ws->setWindowCursor(w, made);
    ws->setWindowCursor(w, 0);
    ws->destroyCursor(made);

    // With no handler stopping it, WM_CLOSE destroys the window.
    ws->setMessageHandler(w, {});
    ws->sendMessage(w, WM_CLOSE);
    EXPECT_FALSE(ws->exists(w));
}

TEST_F(X11Test, ResourcesAreTheOnesTheServerKeepsForItsClients) {
    // As xrdb leaves them on the root window, for connections opened from then on.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Atom property = XInternAtom(other, "RESOURCE_MANAGER", False);
    const std::string resources = "Xft.dpi:\t192\n*background:\tgrey\nXft.antialias: 1\n";
    XChangeProperty(other, DefaultRootWindow(other), property, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    XSync(other, False);
    std::string error;
    const auto later = X11WindowSystem::open(loop, &error);
    XDeleteProperty(other, DefaultRootWindow(other), property);
    XCloseDisplay(other);
    ASSERT_TRUE(later) << error;
    EXPECT_EQ(later->resource("Xft.dpi"), "192");
    EXPECT_EQ(later->resource("Xft.antialias"), "1");
    EXPECT_EQ(later->resource("Xft.background"), "grey");
    EXPECT_EQ(later->resource("Xft.hintstyle"), "");
    EXPECT_EQ(later->resource(""), "");
}
