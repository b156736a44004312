#pragma once

#include <map>
#include <vector>

#include "platform/DoubleClickDetector.h"
#include "platform/WindowSystem.h"

namespace platform {

// Windows that live in memory: a presented frame is kept as the window's picture, input is
// injected by the caller in screen coordinates and reaches the window under the pointer (or the
// capturing one) the way the X11 backend delivers it. Used by unit tests and by the screenshot
// mode when there is no display.
class OffscreenWindowSystem final : public WindowSystem {
public:
    explicit OffscreenWindowSystem(EventLoop& loop, Rect screen = {0, 0, 1600, 1000});

    EventLoop& loop() override { return loop_; }
    WindowId createWindow(WindowKind kind, Rect bounds, const std::string& title) override;
    void destroyWindow(WindowId window) override;
    bool exists(WindowId window) const override { return windows_.count(window) != 0; }
    void setMessageHandler(WindowId window, MessageHandler handler) override;
    bool present(WindowId window, const PixelView& frame, Rect bounds, std::uint8_t opacity,
                 const Rect* changed = nullptr) override;
    MutablePixelView frameBuffer(WindowId window, int width, int height) override;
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
    Rect screenRect() const override { return screen_; }
    bool alphaComposited() const override { return composited_; }
    Point cursorPosition() const override { return cursor_; }
    void captureMouse(WindowId window) override;
    void releaseCapture() override { capture_ = 0; }
    WindowId captureWindow() const override { return capture_; }
    void beginMove(WindowId window) override;
    CursorId standardCursor(int kind) override;
    CursorId createImageCursor(const PixelView& image, Point hotSpot) override;
    void destroyCursor(CursorId cursor) override;
    void setWindowCursor(WindowId window, CursorId cursor) override;

    // Injected input, in screen coordinates.
    void mouseMove(Point screen);
    void mouseDown(Point screen, int button = 1);
    void mouseUp(Point screen, int button = 1);
    void wheel(Point screen, int delta);
    void key(std::uint32_t msg, std::uintptr_t keyCode);

    void setWorkArea(Rect area);
    void setAlphaComposited(bool composited);

    // What the window shows: the last presented frame (premultiplied ARGB, row after row) with
    // the opacity it was presented with, and how many presents there were.
    struct Picture {
        std::vector<std::uint32_t> pixels;
        int width = 0;
        int height = 0;
        std::uint8_t opacity = 255;
        int presents = 0;
        Rect lastChanged;
    };
    const Picture* picture(WindowId window) const;
    CursorId windowCursor(WindowId window) const;
    // Image cursors made and not destroyed yet.
    std::size_t liveImageCursors() const { return madeCursors_.size(); }

protected:
    MessageHandler* handlerOf(WindowId window) override;

private:
    struct Window {
        WindowKind kind;
        Rect bounds;
        bool visible = false;
        bool minimised = false;
        CursorId cursor = 0;
        MessageHandler handler;
        Picture picture;
        // Replaced, not resized, so that a picture drawn in the old one stays valid.
        std::shared_ptr<std::vector<std::uint32_t>> buffer;
        int bufferWidth = 0;
        int bufferHeight = 0;
    };

    WindowId windowAt(Point screen) const;
    void sendMouse(std::uint32_t msg, Point screen, std::uintptr_t wParam);
    std::uintptr_t buttonState() const;

    EventLoop& loop_;
    Rect screen_;
    Rect workArea_;
    bool composited_ = true;
    std::map<WindowId, Window> windows_;
    std::vector<WindowId> stacking_;  // bottom to top
    WindowId nextWindow_ = 1;
    CursorId nextCursor_ = 100;
    std::map<CursorId, bool> madeCursors_;
    Point cursor_;
    WindowId capture_ = 0;
    WindowId hovered_ = 0;
    WindowId moving_ = 0;
    Point moveGrab_;
    bool buttons_[4] = {};
    DoubleClickDetector doubleClick_;
};

}  // namespace platform
