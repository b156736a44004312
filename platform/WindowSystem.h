#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/EventLoop.h"
#include "platform/Messages.h"

namespace platform {

// The windowing system as the framework sees it. `x11/` is the real backend; `offscreen/` keeps
// windows as memory frames with injected input, for tests and for screenshots without a display.
// 0 is never a valid window or cursor.
using WindowId = std::uint64_t;
using CursorId = std::uint64_t;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
    bool empty() const { return width <= 0 || height <= 0; }
};

// A premultiplied ARGB32 frame (the layered-window pixel format) borrowed for one call.
struct PixelView {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // in bytes
};

// Receives every message of a window, already translated to the framework's message numbers
// (see Messages.h): mouse positions are window-relative in lParam (x low word, y high word, both
// signed 16-bit), as the routing code expects. Returns the message's result.
using MessageHandler =
    std::function<std::intptr_t(WindowId, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)>;

enum class WindowKind {
    TopLevel,  // undecorated, 32-bit ARGB where the server offers it
    Popup,     // override-redirect, for tooltips; never takes the focus
};

// The standard cursors by the numbers the framework uses: 0 none (the window's normal cursor),
// 1 arrow, 2 cross, 3 text beam, 4 wait, 5 help, 6 arrow with hourglass, 7 forbidden, 8 four-way
// size, 9 NE-SW size, 10 N-S size, 11 NW-SE size, 12 W-E size, 13 up arrow, 14 hand.
constexpr int kCursorKinds = 15;

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    virtual EventLoop& loop() = 0;

    virtual WindowId createWindow(WindowKind kind, Rect bounds, const std::string& title) = 0;
    // Sends WM_DESTROY to the handler first, then forgets the window. Unknown ids do nothing.
    virtual void destroyWindow(WindowId window) = 0;
    virtual bool exists(WindowId window) const = 0;

    // Installs the handler that receives the window's messages (replacing any earlier one).
    virtual void setMessageHandler(WindowId window, MessageHandler handler) = 0;
    // What a window does with a message nobody stopped: WM_CLOSE destroys it, a non-client left
    // press on the caption (0xA1 with code 2) moves it with the pointer, WM_SYSCOMMAND minimise,
    // maximise and restore do so. Everything else answers 0.
    std::intptr_t defaultHandling(WindowId window, std::uint32_t msg, std::uintptr_t wParam,
                                  std::intptr_t lParam);
    // Delivers a message to the window's handler now, or later through the loop.
    std::intptr_t sendMessage(WindowId window, std::uint32_t msg, std::uintptr_t wParam = 0,
                              std::intptr_t lParam = 0);
    void postMessage(WindowId window, std::uint32_t msg, std::uintptr_t wParam = 0,
                     std::intptr_t lParam = 0);

    // Shows `frame` as the whole window, placed at `bounds` (which also moves and resizes the
    // window), with every pixel's alpha scaled by `opacity`. Only `changed` (in frame
    // coordinates) needs to reach the screen when it is given and the bounds did not change.
    // Returns false when the window is gone or the frame does not fit the bounds.
    virtual bool present(WindowId window, const PixelView& frame, Rect bounds, std::uint8_t opacity,
                         const Rect* changed = nullptr) = 0;
    // A buffer of the window's own, of the given size, that a frame can be drawn into directly:
    // presenting it at opacity 255 then copies nothing (with MIT-SHM the server reads it in
    // place). It is safe to write as soon as this returns. The window uses it until the next
    // call with another size or until the window goes; the pixels stay valid for as long as
    // `keeper` is held. Null pixels for an unknown window.
    struct MutablePixelView {
        std::uint32_t* pixels = nullptr;
        int width = 0;
        int height = 0;
        int stride = 0;
        std::shared_ptr<void> keeper;
        // Whether the buffer still holds what was drawn into it through the last view: it is the
        // same buffer, and no other frame was presented into it since.
        bool kept = false;
    };
    virtual MutablePixelView frameBuffer(WindowId window, int width, int height) = 0;
    // Whether the display may still be reading the window's buffer for the last present. Until
    // it is done, the next present or frameBuffer call waits for it; the loop wakes when it is.
    virtual bool presentInFlight(WindowId window) const {
        (void)window;
        return false;
    }

    virtual void show(WindowId window) = 0;
    virtual void hide(WindowId window) = 0;
    virtual void minimise(WindowId window) = 0;
    virtual void restore(WindowId window) = 0;
    // Brings a shown window in front of the others and asks for the keyboard focus, as a user
    // choosing it would: a later start of the program raises the running one this way.
    virtual void activate(WindowId window) = 0;
    virtual bool isVisible(WindowId window) const = 0;
    virtual bool isMinimised(WindowId window) const = 0;
    // Whether the window is shown and has the keyboard focus: the one the user works in.
    virtual bool isActive(WindowId window) const = 0;
    // Screen rectangle of the window; empty for an unknown window.
    virtual Rect windowRect(WindowId window) const = 0;
    virtual void setBounds(WindowId window, Rect bounds) = 0;

    // The area a maximised window covers. A change is announced to every window as message
    // WM_WORKAREA_CHANGED.
    virtual Rect workArea() const = 0;
    virtual Rect screenRect() const = 0;
    // A setting the desktop keeps for programs on the display by its full name ("Xft.dpi"), as
    // text; empty where it is not set or the backend has no such settings.
    virtual std::string resource(std::string_view name) const {
        (void)name;
        return {};
    }
    // Whether transparent pixels really show what is behind the window (a compositing manager
    // runs). A change is announced to every window as WM_COMPOSITING_CHANGED.
    virtual bool alphaComposited() const = 0;

    // Called when the connection to the display is lost, just before the process ends (it
    // cannot go on without one): the last chance to end child processes and remove files.
    // Nothing can be shown any more, and the call never returns to the code it interrupted.
    // An empty handler removes it. A backend that cannot lose its display never calls it.
    virtual void setConnectionLostHandler(std::function<void()> handler) { (void)handler; }

    virtual Point cursorPosition() const = 0;
    virtual void captureMouse(WindowId window) = 0;
    virtual void releaseCapture() = 0;
    virtual WindowId captureWindow() const = 0;

    // Lets the window manager move the window with the pointer, or moves it by the pointer's
    // motion until the left button is released when there is no window manager to ask.
    virtual void beginMove(WindowId window) = 0;

    // Cursors: standard ones by kind (0 gives 0: the window's normal cursor), or made from
    // premultiplied ARGB pixels with a hot spot. The made ones belong to the caller, who
    // destroys them.
    virtual CursorId standardCursor(int kind) = 0;
    // The standard cursors for a desktop at the scale: the cursor size the desktop asks for, or,
    // where it asks for none, the usual one times the scale. Called before any cursor is made.
    virtual void setCursorScale(double scale) { (void)scale; }
    virtual CursorId createImageCursor(const PixelView& image, Point hotSpot) = 0;
    virtual void destroyCursor(CursorId cursor) = 0;
    // 0 puts back the window's normal (arrow) cursor.
    virtual void setWindowCursor(WindowId window, CursorId cursor) = 0;

protected:
    virtual MessageHandler* handlerOf(WindowId window) = 0;
};

// The process's window system: X11 when a display is reachable, offscreen otherwise (or when
// asked for). Returns null with `error` set when the display named by DISPLAY cannot be opened.
std::unique_ptr<WindowSystem> openWindowSystem(EventLoop& loop, bool offscreen, std::string* error);

}  // namespace platform
