/*
 * Keeps every window in memory: a map from id to state, plus a stacking vector ordered bottom to
 * top. A presented frame is copied into the window's picture. Injected mouse, wheel and key input
 * goes to the capturing window, or else to the topmost visible top-level window under the point,
 * and is sent as messages. Mouse messages carry coordinates relative to that window. The pointer
 * state (cursor_, capture_, hovered_, moving_, buttons_) is shared by the input methods and
 * cleared for a window when it is destroyed. setBounds is the single place that sends move and
 * size messages, for present, for drag moves and for direct calls.
 */
#include "platform/offscreen/OffscreenWindowSystem.h"

#include <algorithm>
#include <cstring>

namespace platform {

using namespace msg;

OffscreenWindowSystem::OffscreenWindowSystem(EventLoop& loop, Rect screen)
    : loop_(loop), screen_(screen), workArea_(screen) {}

WindowId OffscreenWindowSystem::createWindow(WindowKind kind, Rect bounds, const std::string&) {
    // Ids start at 1 and only grow, so 0 can mean "no window" in capture_, hovered_, moving_ and
    // windowAt, and a destroyed id is never handed out again.
    WindowId id = nextWindow_++;
    // The new window starts hidden and not minimised, at the top of the stacking order; it takes
    // no input until show makes it visible.
    Window& window = windows_[id];
    window.kind = kind;
    window.bounds = bounds;
    stacking_.push_back(id);
    return id;
}

void OffscreenWindowSystem::destroyWindow(WindowId window) {
    if (!exists(window)) return;
    // Sent before the erase, while handlerOf can still find the window's handler.
    sendMessage(window, WM_DESTROY);
    windows_.erase(window);
    std::erase(stacking_, window);
    // Clearing the pointer state stops later input from being routed to an id that no longer
    // exists.
    if (capture_ == window) capture_ = 0;
    if (hovered_ == window) hovered_ = 0;
    if (moving_ == window) moving_ = 0;
}

void OffscreenWindowSystem::setMessageHandler(WindowId window, MessageHandler handler) {
    if (auto it = windows_.find(window); it != windows_.end()) it->second.handler = std::move(handler);
}

MessageHandler* OffscreenWindowSystem::handlerOf(WindowId window) {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : &it->second.handler;
}

bool OffscreenWindowSystem::present(WindowId window, const PixelView& frame, Rect bounds,
                                    std::uint8_t opacity, const Rect* changed) {
    auto it = windows_.find(window);
    // The frame may be larger than bounds; only its top-left bounds.width by bounds.height pixels
    // are copied.
    if (it == windows_.end() || !frame.pixels || frame.width < bounds.width ||
        frame.height < bounds.height || bounds.empty()) {
        return false;
    }
    // Presenting also moves and resizes the window, so WM_MOVE and WM_SIZE go out when the
    // position or size differs.
    setBounds(window, bounds);
    Picture& picture = it->second.picture;
    picture.width = bounds.width;
    picture.height = bounds.height;
    picture.opacity = opacity;
    // The picture packs rows without padding, while frame rows step by stride bytes. With width 10
    // and stride 48, row 2 starts at byte 96 of the frame and at pixel 20 of the picture, and 40
    // bytes are copied.
    picture.pixels.resize(static_cast<std::size_t>(bounds.width) * bounds.height);
    for (int y = 0; y < bounds.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(frame.pixels) +
                          static_cast<std::ptrdiff_t>(y) * frame.stride;
        std::memcpy(&picture.pixels[static_cast<std::size_t>(y) * bounds.width], row,
                    static_cast<std::size_t>(bounds.width) * 4);
    }
    ++picture.presents;
    // Without a changed rectangle, the whole picture counts as changed.
    picture.lastChanged = changed ? *changed : Rect{0, 0, bounds.width, bounds.height};
    return true;
}

WindowSystem::MutablePixelView OffscreenWindowSystem::frameBuffer(WindowId window, int width,
                                                                  int height) {
    auto it = windows_.find(window);
    // Each side is capped at 16384, which keeps width * 4 and width * height within range.
    if (it == windows_.end() || width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        return {};
    }
    Window& w = it->second;
    // The same size returns the same buffer with its old contents. Any other size gets a new
    // zero-filled vector, while earlier holders of the shared pointer keep the old one.
    const bool kept = w.buffer && w.bufferWidth == width && w.bufferHeight == height;
    if (!kept) {
        w.buffer =
            std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(width) * height);
        w.bufferWidth = width;
        w.bufferHeight = height;
    }
    return {w.buffer->data(), width, height, width * 4, w.buffer, kept};
}

void OffscreenWindowSystem::show(WindowId window) {
    auto it = windows_.find(window);
    // Showing an already visible window sends nothing, so WM_SHOWWINDOW reports real changes only.
    if (it == windows_.end() || it->second.visible) return;
    it->second.visible = true;
    sendMessage(window, WM_SHOWWINDOW, 1);
}

void OffscreenWindowSystem::hide(WindowId window) {
    auto it = windows_.find(window);
    if (it == windows_.end() || !it->second.visible) return;
    it->second.visible = false;
    sendMessage(window, WM_SHOWWINDOW, 0);
}

void OffscreenWindowSystem::minimise(WindowId window) {
    auto it = windows_.find(window);
    if (it == windows_.end() || it->second.minimised) return;
    it->second.minimised = true;
    // wParam is 1 when minimising and 0 when restoring, and the size is reported unchanged.
    sendMessage(window, WM_SIZE, 1, makePointParam(it->second.bounds.width, it->second.bounds.height));
}

void OffscreenWindowSystem::restore(WindowId window) {
    auto it = windows_.find(window);
    if (it == windows_.end() || !it->second.minimised) return;
    it->second.minimised = false;
    sendMessage(window, WM_SIZE, 0, makePointParam(it->second.bounds.width, it->second.bounds.height));
}

void OffscreenWindowSystem::activate(WindowId window) {
    auto it = windows_.find(window);
    // Hidden or minimised windows are not raised, so isActive can only ever pick a visible window.
    if (it == windows_.end() || !it->second.visible || it->second.minimised) return;
    std::erase(stacking_, window);
    stacking_.push_back(window);
}

bool OffscreenWindowSystem::isVisible(WindowId window) const {
    auto it = windows_.find(window);
    // A minimised window counts as not visible even while its visible flag is set.
    return it != windows_.end() && it->second.visible && !it->second.minimised;
}

bool OffscreenWindowSystem::isMinimised(WindowId window) const {
    auto it = windows_.find(window);
    return it != windows_.end() && it->second.minimised;
}

bool OffscreenWindowSystem::isActive(WindowId window) const {
    // The top of the stacking order holds the focus, as a window manager gives it.
    return isVisible(window) && !stacking_.empty() && stacking_.back() == window;
}

Rect OffscreenWindowSystem::windowRect(WindowId window) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? Rect{} : it->second.bounds;
}

void OffscreenWindowSystem::setBounds(WindowId window, Rect bounds) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    Rect old = it->second.bounds;
    it->second.bounds = bounds;
    if (old.x != bounds.x || old.y != bounds.y) {
        sendMessage(window, WM_MOVE, 0, makePointParam(bounds.x, bounds.y));
    }
    // Checked again because a WM_MOVE handler may have destroyed the window. Going from
    // (0,0,100,50) to (10,0,100,60) sends WM_MOVE and then WM_SIZE.
    if (exists(window) && (old.width != bounds.width || old.height != bounds.height)) {
        sendMessage(window, WM_SIZE, 0, makePointParam(bounds.width, bounds.height));
    }
}

void OffscreenWindowSystem::captureMouse(WindowId window) {
    if (exists(window)) capture_ = window;
}

void OffscreenWindowSystem::beginMove(WindowId window) {
    // A move only starts while the left button is down. With the cursor at (130,220) and the
    // window at (100,200), the grab is (30,20); a later mouseMove to (500,400) places the window
    // at (470,380).
    if (!exists(window) || !buttons_[1]) return;
    moving_ = window;
    Rect bounds = windowRect(window);
    moveGrab_ = {cursor_.x - bounds.x, cursor_.y - bounds.y};
}

CursorId OffscreenWindowSystem::standardCursor(int kind) {
    // A standard cursor's id is its kind number; kind 0 and unknown kinds give 0.
    return kind > 0 && kind < kCursorKinds ? static_cast<CursorId>(kind) : 0;
}

CursorId OffscreenWindowSystem::createImageCursor(const PixelView& image, Point) {
    if (!image.pixels || image.width <= 0 || image.height <= 0) return 0;
    // The image itself is not kept; the id is only recorded so that liveImageCursors can count it.
    CursorId id = nextCursor_++;
    madeCursors_[id] = true;
    return id;
}

void OffscreenWindowSystem::destroyCursor(CursorId cursor) { madeCursors_.erase(cursor); }

void OffscreenWindowSystem::setWindowCursor(WindowId window, CursorId cursor) {
    if (auto it = windows_.find(window); it != windows_.end()) it->second.cursor = cursor;
}

CursorId OffscreenWindowSystem::windowCursor(WindowId window) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? 0 : it->second.cursor;
}

const OffscreenWindowSystem::Picture* OffscreenWindowSystem::picture(WindowId window) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : &it->second.picture;
}

WindowId OffscreenWindowSystem::windowAt(Point p) const {
    // Searched from the top down, so the uppermost window wins. Right and bottom edges are
    // exclusive: a window at (10,10,100,50) contains (109,59) but not (110,59).
    for (auto it = stacking_.rbegin(); it != stacking_.rend(); ++it) {
        const Window& w = windows_.at(*it);
        if (w.visible && !w.minimised && w.kind == WindowKind::TopLevel && p.x >= w.bounds.x &&
            p.y >= w.bounds.y && p.x < w.bounds.x + w.bounds.width &&
            p.y < w.bounds.y + w.bounds.height) {
            return *it;
        }
    }
    return 0;
}

std::uintptr_t OffscreenWindowSystem::buttonState() const {
    // Pressed buttons combine, for example left and right together give MK_LBUTTON | MK_RBUTTON.
    return (buttons_[1] ? MK_LBUTTON : 0) | (buttons_[2] ? MK_MBUTTON : 0) |
           (buttons_[3] ? MK_RBUTTON : 0);
}

void OffscreenWindowSystem::sendMouse(std::uint32_t msg, Point screen, std::uintptr_t wParam) {
    cursor_ = screen;
    WindowId target = capture_ ? capture_ : windowAt(screen);
    // While the mouse is captured, no leave is sent, so the hovered window stays as it was.
    if (hovered_ && hovered_ != target && exists(hovered_) && !capture_) {
        WindowId left = hovered_;
        hovered_ = 0;
        sendMessage(left, WM_MOUSELEAVE);
    }
    if (!target) return;
    // Hover is announced only when the pointer is really over the target, not merely captured by
    // it.
    if (hovered_ != target && windowAt(screen) == target) {
        hovered_ = target;
        sendMessage(target, WM_MOUSEHOVER, 0, 0);
    }
    Rect b = windowRect(target);
    // With the pointer at (150,120) over a window at (100,100), the message carries (50,20).
    sendMessage(target, msg, wParam, makePointParam(screen.x - b.x, screen.y - b.y));
}

void OffscreenWindowSystem::mouseMove(Point screen) {
    if (moving_ && exists(moving_)) {
        Rect b = windowRect(moving_);
        // The window is moved before the move message is sent, so that message's coordinates are
        // relative to the new position.
        setBounds(moving_, {screen.x - moveGrab_.x, screen.y - moveGrab_.y, b.width, b.height});
    }
    sendMouse(WM_MOUSEMOVE, screen, buttonState());
}

void OffscreenWindowSystem::mouseDown(Point screen, int button) {
    if (button < 1 || button > 3) return;
    buttons_[button] = true;
    // Indexed by button number; slot 0 is never used because of the range check above.
    static constexpr std::uint32_t downs[] = {0, WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
    static constexpr std::uint32_t doubles[] = {0, WM_LBUTTONDBLCLK, WM_MBUTTONDBLCLK,
                                                WM_RBUTTONDBLCLK};
    // A press that the detector judges to be a double click sends the double-click message instead
    // of the down message.
    bool isDouble = doubleClick_.press(button, screen, loop_.now());
    sendMouse(isDouble ? doubles[button] : downs[button], screen, buttonState());
}

void OffscreenWindowSystem::mouseUp(Point screen, int button) {
    if (button < 1 || button > 3) return;
    buttons_[button] = false;
    // Releasing the left button ends any window move.
    if (button == 1) moving_ = 0;
    static constexpr std::uint32_t ups[] = {0, WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
    sendMouse(ups[button], screen, buttonState());
}

void OffscreenWindowSystem::wheel(Point screen, int delta) {
    cursor_ = screen;
    WindowId target = capture_ ? capture_ : windowAt(screen);
    if (!target) return;
    // Wheel messages carry screen coordinates, unlike the other mouse messages.
    sendMessage(target, WM_MOUSEWHEEL,
                (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(delta)) << 16) | buttonState(),
                makePointParam(screen.x, screen.y));
}

void OffscreenWindowSystem::key(std::uint32_t msg, std::uintptr_t keyCode) {
    // Keys go to the hovered window, or to whatever lies under the last cursor position, never to
    // the active window.
    WindowId target = hovered_ ? hovered_ : windowAt(cursor_);
    if (target) sendMessage(target, msg, keyCode, 1);
}

void OffscreenWindowSystem::setWorkArea(Rect area) {
    // An unchanged area sends no messages.
    if (area == workArea_) return;
    workArea_ = area;
    // A copy, because handlers may create or destroy windows and change stacking_ during the loop;
    // exists skips the ones that were destroyed.
    std::vector<WindowId> all(stacking_);
    for (WindowId w : all) {
        if (exists(w)) sendMessage(w, WM_WORKAREA_CHANGED);
    }
}

void OffscreenWindowSystem::setAlphaComposited(bool composited) {
    // Same pattern as setWorkArea: nothing for an unchanged value, and handlers run over a copy of
    // the stacking order.
    if (composited == composited_) return;
    composited_ = composited;
    std::vector<WindowId> all(stacking_);
    for (WindowId w : all) {
        if (exists(w)) sendMessage(w, WM_COMPOSITING_CHANGED, composited ? 1 : 0);
    }
}

}  // namespace platform
