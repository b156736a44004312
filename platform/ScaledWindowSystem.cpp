/*
 * Presents a device-pixel window system in logical pixels by converting every rectangle, point and
 * message position that crosses it, and keeps the framework's handlers itself. Each window gets a
 * converting handler on the device system; it turns device lParams into logical ones and then
 * routes through this object's own sendMessage, which finds the logical handler through handlerOf.
 * Rectangles round each edge on its own, so neighbouring rectangles still share edges. The
 * converting handlers hold this object, so it takes them off the device windows before it goes.
 */
#include "platform/ScaledWindowSystem.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

int nearest(double v) {
    return static_cast<int>(std::lround(v));
}

}  // namespace

ScaledWindowSystem::ScaledWindowSystem(WindowSystem& device, double scale)
    : device_(device), scale_(scale) {
    // The cursors have to be sized before any are made, so this comes first.
    device_.setCursorScale(scale);
}

ScaledWindowSystem::~ScaledWindowSystem() {
    // A converting handler left on a surviving window would call into this object after it is
    // gone.
    for (const auto& [window, handler] : handlers_) {
        if (device_.exists(window)) device_.setMessageHandler(window, nullptr);
    }
}

// Both edges are rounded, and the width is their difference: at scale 1.5, logical x 1 width 1
// gives device 2..3, and x 2 width 1 gives 3..5 (4.5 rounds up), so the two still meet.
Rect ScaledWindowSystem::toDevice(Rect logical) const {
    const int x0 = nearest(logical.x * scale_);
    const int y0 = nearest(logical.y * scale_);
    return {x0, y0, nearest((static_cast<double>(logical.x) + logical.width) * scale_) - x0,
            nearest((static_cast<double>(logical.y) + logical.height) * scale_) - y0};
}

Rect ScaledWindowSystem::toLogical(Rect device) const {
    const int x0 = nearest(device.x / scale_);
    const int y0 = nearest(device.y / scale_);
    return {x0, y0, nearest((static_cast<double>(device.x) + device.width) / scale_) - x0,
            nearest((static_cast<double>(device.y) + device.height) / scale_) - y0};
}

Rect ScaledWindowSystem::inside(Rect device) const {
    // The start rounds up and the end rounds down, so only logical pixels wholly inside are kept:
    // device x 1 width 10 at 1.5 gives logical 1..7. The 1e-9 keeps an exact quotient such as 1920
    // / 1.5 from losing a pixel to floating-point error.
    const int x0 = static_cast<int>(std::ceil(device.x / scale_ - 1e-9));
    const int y0 = static_cast<int>(std::ceil(device.y / scale_ - 1e-9));
    const int x1 =
        static_cast<int>(std::floor((static_cast<double>(device.x) + device.width) / scale_ + 1e-9));
    const int y1 = static_cast<int>(
        std::floor((static_cast<double>(device.y) + device.height) / scale_ + 1e-9));
    return {x0, y0, x1 - x0, y1 - y0};
}

Point ScaledWindowSystem::pointToLogical(Point device) const {
    // Rounding down rather than truncating sends negative positions the right way: device -1 at
    // 1.5 becomes -1, not 0.
    return {static_cast<int>(std::floor(device.x / scale_)),
            static_cast<int>(std::floor(device.y / scale_))};
}

std::intptr_t ScaledWindowSystem::paramToLogical(std::uint32_t message,
                                                 std::intptr_t lParam) const {
    using namespace msg;
    const Point device{pointParamX(lParam), pointParamY(lParam)};
    // Mouse, non-client mouse and hit-test messages carry a pointer position; the wheel delta is
    // in wParam and stays as it is.
    if ((message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) ||
        (message >= WM_NCMOUSEMOVE && message <= WM_NCLBUTTONUP) || message == WM_NCHITTEST) {
        const Point p = pointToLogical(device);
        return makePointParam(p.x, p.y);
    }
    if (message == WM_MOVE || message == WM_SIZE) {
        // Window positions and sizes are edges, so they round to the nearest pixel the way
        // toDevice does.
        return makePointParam(nearest(device.x / scale_), nearest(device.y / scale_));
    }
    return lParam;
}

WindowId ScaledWindowSystem::createWindow(WindowKind kind, Rect bounds, const std::string& title) {
    Rect device = toDevice(bounds);
    const Rect area = device_.workArea();
    if (kind == WindowKind::TopLevel && !area.empty()) {
        // Scaled up, a window placed for a larger screen may reach past this one: it is moved
        // back onto the work area, its top-left corner first where it does not fit at all.
        device.x = std::max(area.x, std::min(device.x, area.x + area.width - device.width));
        device.y = std::max(area.y, std::min(device.y, area.y + area.height - device.height));
    }
    return device_.createWindow(kind, device, title);
}

void ScaledWindowSystem::destroyWindow(WindowId window) {
    device_.destroyWindow(window);
    // When WM_DESTROY already took the handler out, this erase does nothing.
    handlers_.erase(window);
}

void ScaledWindowSystem::setMessageHandler(WindowId window, MessageHandler handler) {
    if (!device_.exists(window)) return;
    if (!handler) {
        handlers_.erase(window);
        device_.setMessageHandler(window, nullptr);
        return;
    }
    handlers_[window] = std::move(handler);
    // The lambda finds the logical handler by id on every message, so a later replacement takes
    // effect without installing a new lambda.
    device_.setMessageHandler(window, [this](WindowId w, std::uint32_t message,
                                             std::uintptr_t wParam, std::intptr_t lParam) {
        const std::intptr_t logical = paramToLogical(message, lParam);
        if (message == msg::WM_DESTROY) {
            // The last message: the handler goes with the window, also while it runs.
            auto it = handlers_.find(w);
            if (it == handlers_.end()) return std::intptr_t{0};
            // The handler is moved into a local and erased before it runs, so it stays alive
            // during the call, and nothing routes to it again. A window without a handler gets 0
            // here, without default handling.
            MessageHandler last = std::move(it->second);
            handlers_.erase(it);
            return last ? last(w, message, wParam, logical) : std::intptr_t{0};
        }
        return sendMessage(w, message, wParam, logical);
    });
}

MessageHandler* ScaledWindowSystem::handlerOf(WindowId window) {
    auto it = handlers_.find(window);
    return it == handlers_.end() ? nullptr : &it->second;
}

bool ScaledWindowSystem::present(WindowId window, const PixelView& frame, Rect bounds,
                                 std::uint8_t opacity, const Rect* changed) {
    const Rect device = toDevice(bounds);
    if (!changed) return device_.present(window, frame, device, opacity);
    // Whole device pixels around the changed part.
    const int x0 = static_cast<int>(std::floor(changed->x * scale_));
    const int y0 = static_cast<int>(std::floor(changed->y * scale_));
    const int x1 =
        static_cast<int>(std::ceil((static_cast<double>(changed->x) + changed->width) * scale_));
    const int y1 =
        static_cast<int>(std::ceil((static_cast<double>(changed->y) + changed->height) * scale_));
    const Rect part{x0, y0, x1 - x0, y1 - y0};
    return device_.present(window, frame, device, opacity, &part);
}

WindowSystem::MutablePixelView ScaledWindowSystem::frameBuffer(WindowId window, int width,
                                                               int height) {
    // The size rounds up, so 101 x 1.5 gives 152; the 1e-9 keeps an exact 150 from becoming 151.
    return device_.frameBuffer(window, static_cast<int>(std::ceil(width * scale_ - 1e-9)),
                               static_cast<int>(std::ceil(height * scale_ - 1e-9)));
}

Rect ScaledWindowSystem::windowRect(WindowId window) const {
    const Rect device = device_.windowRect(window);
    // An unknown window stays empty instead of being converted.
    return device.empty() ? Rect{} : toLogical(device);
}

void ScaledWindowSystem::setBounds(WindowId window, Rect bounds) {
    device_.setBounds(window, toDevice(bounds));
}

}  // namespace platform
