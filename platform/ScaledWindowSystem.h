#pragma once

#include <map>

#include "platform/WindowSystem.h"

namespace platform {

// The window system as seen at a desktop scale: everything the framework passes in or reads back
// (bounds, positions, the work area, the pointer, the positions and sizes messages carry) is in
// logical pixels, while the system below works in device pixels, logical x scale. Frames are
// the exception: their pixels are device pixels already (a bitmap at the scale), so present takes
// them as they are and only converts where they go, and frameBuffer hands out a buffer of the
// device size for a logical one.
//
// Rectangles become device pixels with their edges rounded to the nearest device pixel (so that
// a window's edges stay where its logical edges are), and come back the same way; the pointer
// is divided and rounded down (a device pixel lies in one logical pixel), the work area and the
// screen shrink to the logical pixels wholly inside them. A new top-level window is kept on the
// work area (in device pixels, as the system reports it).
class ScaledWindowSystem final : public WindowSystem {
public:
    // Also sizes the standard cursors of `device` for the scale.
    ScaledWindowSystem(WindowSystem& device, double scale);
    // Takes its handlers off the windows that outlive it.
    ~ScaledWindowSystem() override;
    ScaledWindowSystem(const ScaledWindowSystem&) = delete;
    ScaledWindowSystem& operator=(const ScaledWindowSystem&) = delete;

    double scale() const { return scale_; }
    WindowSystem& device() const { return device_; }

    Rect toDevice(Rect logical) const;
    Rect toLogical(Rect device) const;
    Point pointToLogical(Point device) const;
    // Converts what a message carries in lParam (a position or a size) from device pixels.
    std::intptr_t paramToLogical(std::uint32_t msg, std::intptr_t lParam) const;

    EventLoop& loop() override { return device_.loop(); }
    WindowId createWindow(WindowKind kind, Rect bounds, const std::string& title) override;
    void destroyWindow(WindowId window) override;
    bool exists(WindowId window) const override { return device_.exists(window); }
    void setMessageHandler(WindowId window, MessageHandler handler) override;
    bool present(WindowId window, const PixelView& frame, Rect bounds, std::uint8_t opacity,
                 const Rect* changed = nullptr) override;
    MutablePixelView frameBuffer(WindowId window, int width, int height) override;
    bool presentInFlight(WindowId window) const override {
        return device_.presentInFlight(window);
    }
    void show(WindowId window) override { device_.show(window); }
    void hide(WindowId window) override { device_.hide(window); }
    void minimise(WindowId window) override { device_.minimise(window); }
    void restore(WindowId window) override { device_.restore(window); }
    void activate(WindowId window) override { device_.activate(window); }
    bool isVisible(WindowId window) const override { return device_.isVisible(window); }
    bool isMinimised(WindowId window) const override { return device_.isMinimised(window); }
    bool isActive(WindowId window) const override { return device_.isActive(window); }
    Rect windowRect(WindowId window) const override;
    void setBounds(WindowId window, Rect bounds) override;
    Rect workArea() const override { return inside(device_.workArea()); }
    Rect screenRect() const override { return inside(device_.screenRect()); }
    bool alphaComposited() const override { return device_.alphaComposited(); }
    void setConnectionLostHandler(std::function<void()> handler) override {
        device_.setConnectionLostHandler(std::move(handler));
    }
    Point cursorPosition() const override { return pointToLogical(device_.cursorPosition()); }
    void captureMouse(WindowId window) override { device_.captureMouse(window); }
    void releaseCapture() override { device_.releaseCapture(); }
    WindowId captureWindow() const override { return device_.captureWindow(); }
    void beginMove(WindowId window) override { device_.beginMove(window); }
    CursorId standardCursor(int kind) override { return device_.standardCursor(kind); }
    void setCursorScale(double scale) override { device_.setCursorScale(scale); }
    // The image is in device pixels (drawn at the scale), and so is the hot spot.
    CursorId createImageCursor(const PixelView& image, Point hotSpot) override {
        return device_.createImageCursor(image, hotSpot);
    }
    void destroyCursor(CursorId cursor) override { device_.destroyCursor(cursor); }
    void setWindowCursor(WindowId window, CursorId cursor) override {
        device_.setWindowCursor(window, cursor);
    }

protected:
    // The logical handler: messages sent through this object reach it as they are, those of the
    // system below through the converting one installed there.
    MessageHandler* handlerOf(WindowId window) override;

private:
    Rect inside(Rect device) const;

    WindowSystem& device_;
    double scale_;
    std::map<WindowId, MessageHandler> handlers_;
};

}  // namespace platform
