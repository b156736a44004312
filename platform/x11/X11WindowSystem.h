#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/DoubleClickDetector.h"
#include "platform/WindowSystem.h"

namespace platform {

class X11Connection;
class X11Cursors;

// The real backend: Xlib over one display connection, registered with the event loop. Windows use
// a 32-bit ARGB visual when the server has one, so a compositing manager shows per-pixel alpha;
// frames go to the server through MIT-SHM, or plain XPutImage where shared memory is refused.
class X11WindowSystem final : public WindowSystem {
public:
    // Null with `error` set when the display cannot be opened.
    static std::unique_ptr<X11WindowSystem> open(EventLoop& loop, std::string* error);
    ~X11WindowSystem() override;

    EventLoop& loop() override { return loop_; }
    WindowId createWindow(WindowKind kind, Rect bounds, const std::string& title) override;
    void destroyWindow(WindowId window) override;
    bool exists(WindowId window) const override { return windows_.count(window) != 0; }
    void setMessageHandler(WindowId window, MessageHandler handler) override;
    bool present(WindowId window, const PixelView& frame, Rect bounds, std::uint8_t opacity,
                 const Rect* changed = nullptr) override;
    MutablePixelView frameBuffer(WindowId window, int width, int height) override;
    bool presentInFlight(WindowId window) const override;
    void show(WindowId window) override;
    void hide(WindowId window) override;
    void minimise(WindowId window) override;
    void restore(WindowId window) override;
    void activate(WindowId window) override;
    bool isVisible(WindowId window) const override;
    bool isMinimised(WindowId window) const override;
    bool isActive(WindowId window) const override;
    Rect windowRect(WindowId window) const override;
    void setBounds(WindowId window, Rect bounds) override;
    Rect workArea() const override { return workArea_; }
    Rect screenRect() const override;
    // From the resources the X server keeps for its clients (RESOURCE_MANAGER, as xrdb loads
    // them) when the connection was opened.
    std::string resource(std::string_view name) const override;
    bool alphaComposited() const override { return composited_; }
    void setConnectionLostHandler(std::function<void()> handler) override;
    Point cursorPosition() const override;
    void captureMouse(WindowId window) override;
    void releaseCapture() override;
    WindowId captureWindow() const override { return capture_; }
    void beginMove(WindowId window) override;
    CursorId standardCursor(int kind) override;
    void setCursorScale(double scale) override;
    // The size in pixels the standard cursors are loaded at.
    int cursorSize() const;
    CursorId createImageCursor(const PixelView& image, Point hotSpot) override;
    void destroyCursor(CursorId cursor) override;
    void setWindowCursor(WindowId window, CursorId cursor) override;

    // Whether frames go through shared memory (false after the server refused it).
    bool usesSharedMemory() const;
    // For benchmarks: send frames with plain XPutImage from now on.
    void disableSharedMemory();
    // Waits until the server has handled every request sent so far.
    void sync();

protected:
    MessageHandler* handlerOf(WindowId window) override;

private:
    struct Window;

    X11WindowSystem(EventLoop& loop, std::unique_ptr<X11Connection> connection);

    // Event translation (X11Events.cpp): the server's events become the framework's messages.
    // The events are XEvents, passed untyped so that this header needs no Xlib.
    bool drainEvents();
    void handleEvent(void* event);
    void handleDisplayEvent(void* event);
    void handlePointerEvent(void* event, WindowId id);
    void handleKeyEvent(void* event, WindowId id);
    void handleStructureEvent(void* event, WindowId id);
    void sendToAll(std::uint32_t msg, std::uintptr_t wParam);
    void sendMouse(WindowId window, std::uint32_t msg, std::uintptr_t wParam, int x, int y);

    Window* find(WindowId window);
    const Window* find(WindowId window) const;
    void readWorkArea();
    void readCompositing();
    void forgetWindow(WindowId window);
    bool ensureFrame(Window& w, int width, int height);
    bool windowManagerCanMove() const;

    EventLoop& loop_;
    std::unique_ptr<X11Connection> x_;
    std::map<WindowId, std::unique_ptr<Window>> windows_;
    std::unique_ptr<X11Cursors> cursors_;
    Rect workArea_;
    bool composited_ = false;
    WindowId capture_ = 0;
    WindowId moving_ = 0;
    Point moveGrab_;
    DoubleClickDetector doubleClick_;
    EventLoop::WatchId watch_ = 0;
};

}  // namespace platform
