#include "framework/InputRouter.h"

#include <algorithm>

#include "framework/Control.h"
#include "framework/ControlRecord.h"
#include "framework/FrameworkContext.h"
#include "framework/SkinWindow.h"
#include "platform/CursorKinds.h"
#include "platform/Messages.h"

namespace framework {

using namespace platform::msg;

namespace {

// The tree cannot hold cycles (addChild refuses them); the limit only keeps a damaged tree from
// exhausting the stack.
constexpr int kMaxDepth = 256;

bool isKey(std::uint32_t msg) {
    return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR || msg == WM_IME_KEYLAST;
}

// Focus changes and the window's own enter and leave are never passed on to a control.
bool isFocusOrCrossing(std::uint32_t msg) {
    return msg == WM_SETFOCUS || msg == WM_KILLFOCUS || msg == WM_MOUSEHOVER ||
           msg == WM_MOUSELEAVE;
}

bool isButtonOrMove(std::uint32_t msg) {
    return msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK;
}

bool carriesPosition(std::uint32_t msg) {
    return isButtonOrMove(msg) || msg == WM_MOUSEWHEEL;
}

// Where on the screen a pointer message happened: wheel messages carry screen coordinates, the
// others coordinates in the window.
platform::Point screenPointOf(const platform::WindowSystem& windows, platform::WindowId hwnd,
                              std::uint32_t msg, std::intptr_t lParam) {
    const platform::Point at{pointParamX(lParam), pointParamY(lParam)};
    if (msg == WM_MOUSEWHEEL) return at;
    const platform::Rect window = windows.windowRect(hwnd);
    return {window.x + at.x, window.y + at.y};
}

// The system size command of a sizing edge: SC_SIZE plus the edge's code, which is its place in
// SizingEdge.
int sizeCommand(SizingEdge edge) {
    return edge == SizingEdge::NoEdge ? 0 : static_cast<int>(SC_SIZE) + static_cast<int>(edge);
}

// The top-level window of the control, when it is a skinned window.
ControlId windowOf(Control& control, ControlId id) {
    const ControlId root = control.rootWindowOf(id);
    return root > 0 && control.kind(root) == kWindowKind && control.windowHandle(root) >= 0 ? root
                                                                                            : 0;
}

}  // namespace

void requestFocus(Control& control, ControlId id) {
    const ControlId target = id == kSelf ? control.id() : id;
    if (const ControlId window = windowOf(control, target)) {
        control.sendEvent(window, 0, FXM_SETFOCUS, static_cast<std::uintptr_t>(target));
    }
}

void clearFocus(Control& control, ControlId id) {
    if (const ControlId window = windowOf(control, id)) {
        control.sendEvent(window, 0, FXM_KILLFOCUS);
    }
}

ControlRecord* InputRouter::find(ControlId id) const {
    if (id == 0) return nullptr;
    FrameworkContext* ctx = window_.context();
    return ctx ? ctx->registry().find(id) : nullptr;
}

bool InputRouter::holdsCapture(platform::WindowId hwnd) const {
    FrameworkContext* ctx = window_.context();
    return hwnd != 0 && ctx && ctx->windows().captureWindow() == hwnd;
}

int InputRouter::send(ControlId id, platform::WindowId hwnd, std::uint32_t msg,
                      std::uintptr_t wParam, std::intptr_t lParam) {
    const ControlRecord* rec = find(id);
    if (!rec) return -1;
    EventEntry entry = rec->eventEntry;  // the call may unregister the control
    return entry ? entry(hwnd, id, msg, wParam, lParam) : 1;
}

std::intptr_t InputRouter::hostWindowProc(platform::WindowId hwnd, std::uint32_t msg,
                                          std::uintptr_t wParam, std::intptr_t lParam) {
    const ControlId self = window_.id();
    ControlRecord* w = find(self);
    if (!w) return 0;
    FrameworkContext* ctx = window_.context();
    const bool topLevel = w->kind == kWindowKind && w->parentId == 0;

    // The tip wakes up on moves inside its rectangle and goes away on a press; a move out of it
    // or out of the window ends its wait, so that it need not watch the pointer itself.
    if ((isButtonOrMove(msg) || msg == WM_MOUSELEAVE) && ctx->tip()) {
        ctx->tip()->relayEvent(hwnd, msg, pointParamX(lParam), pointParamY(lParam));
        if (!(w = find(self))) return 0;
    }

    if (carriesPosition(msg) && topLevel && !w->sizingActive) {
        // Every pointer message finds its control where it happened. The hover of the last move
        // may be stale: the controls under a still pointer change (a cover slides away, a panel
        // slides in), and a press or a wheel turn can come before the move that led there was
        // seen.
        const platform::Point at = screenPointOf(ctx->windows(), hwnd, msg, lParam);
        setHoverControl(hwnd, hitTest(at.x, at.y));
        if (!(w = find(self))) return 0;
    }
    if (topLevel && w->sizingActive) {
        // Over a sizing border no control is under the pointer.
        setHoverControl(hwnd, 0);
        if (!find(self)) return 0;
    }
    if (topLevel) {
        const ControlId pressed = pressedId_;
        routeToPressed(pressed, hwnd, msg, wParam, lParam);
        if (!find(self)) return 0;
        // The click of a control that keeps the focus away gave the press back to the control
        // under the pointer: that control must not get this release a second time below.
        if (pressed != 0 && pressedId_ != pressed && hoverId_ == pressedId_) {
            return window_.dispatchMessage(hwnd, self, msg, wParam, lParam);
        }
    }
    if (msg == WM_LBUTTONUP && holdsCapture(hwnd)) {
        ctx->windows().releaseCapture();
        return window_.dispatchMessage(hwnd, self, msg, wParam, lParam);
    }
    if (msg == WM_LBUTTONDOWN) {
        setPressedControl(hwnd, hoverId_);
        if (!find(self)) return 0;
    }
    const ControlId hover = hoverId_;
    if (const ControlRecord* h = find(hover);
        h && !isFocusOrCrossing(msg) && h->hovered && (!holdsCapture(hwnd) || h->captured)) {
        if (send(hover, hwnd, msg, wParam, lParam) == 0) return 0;
        if (!find(self)) return 0;
    }
    if (msg == WM_MOUSELEAVE) {
        setHoverControl(hwnd, 0);
        if (!find(self)) return 0;
    }
    return window_.dispatchMessage(hwnd, self, msg, wParam, lParam);
}

ControlId InputRouter::hitTest(int x, int y, ControlId container, int originX, int originY,
                               int depth) const {
    const ControlId self = window_.id();
    if (container == 0) container = self;
    const ControlRecord* rec = find(container);
    if (!rec || depth > kMaxDepth) return 0;
    const ControlId own = container != self ? container : 0;
    if (rec->childIds.empty()) return own;
    const long long clientX = static_cast<long long>(originX) + rec->x + rec->padding.left;
    const long long clientY = static_cast<long long>(originY) + rec->y + rec->padding.top;
    const long long px = x - clientX;
    const long long py = y - clientY;
    const std::size_t count = rec->childIds.size();
    ControlId winner = 0;
    for (std::size_t i = count; i-- > 0;) {
        if (rec->childIds.size() != count) break;
        const ControlRecord* child = find(rec->childIds[i]);
        if (!child || !child->visible || child->alpha <= 0 || child->disabled || !child->shown) {
            continue;
        }
        if (child->x <= px && px < static_cast<long long>(child->x) + child->width &&
            child->y <= py && py < static_cast<long long>(child->y) + child->height) {
            winner = child->id;
            break;
        }
    }
    if (!winner) return own;
    return hitTest(x, y, winner, static_cast<int>(clientX), static_cast<int>(clientY), depth + 1);
}

void InputRouter::setHoverControl(platform::WindowId hwnd, ControlId id) {
    if (ControlRecord* rec = find(id); rec && !rec->hovered) {
        if (!holdsCapture(hwnd) || rec->captured) {
            rec->hovered = true;
            send(id, hwnd, WM_MOUSEHOVER);
        }
    }
    const ControlId previous = hoverId_;
    if (previous != id) {
        if (ControlRecord* old = find(previous); old && old->hovered) {
            old->hovered = false;
            send(previous, hwnd, WM_MOUSELEAVE);
        }
    }
    hoverId_ = id;
}

void InputRouter::setPressedControl(platform::WindowId hwnd, ControlId id) {
    bool keepingFocus = false;
    if (ControlRecord* rec = find(id)) {
        if (id == focusReturnId_) focusReturnId_ = 0;
        if (!rec->pressed) {
            rec->pressed = true;
            if (!rec->keepsFocus) send(id, hwnd, WM_SETFOCUS);
        }
        rec = find(id);
        if (rec && rec->keepsFocus) {
            // The focus stays where it was, to come back there after the click.
            const ControlRecord* back = find(focusReturnId_);
            if (!(back && back->keepsFocus)) focusReturnId_ = pressedId_;
            keepingFocus = true;
        }
    }
    const ControlId old = pressedId_;
    if (old != id && !keepingFocus) {
        if (ControlRecord* oldRec = find(old); oldRec && oldRec->pressed) {
            oldRec->pressed = false;
            if (!oldRec->keepsFocus) {
                send(old, hwnd, WM_KILLFOCUS);
            } else {
                // A focus-keeping control released outside itself: the focus it kept away goes.
                const ControlId back = focusReturnId_;
                if (ControlRecord* backRec = find(back); backRec && backRec->pressed) {
                    backRec->pressed = false;
                    send(back, hwnd, WM_KILLFOCUS);
                }
                focusReturnId_ = 0;
            }
        }
    }
    pressedId_ = id;
}

int InputRouter::routeToPressed(ControlId pressed, platform::WindowId hwnd, std::uint32_t msg,
                                std::uintptr_t wParam, std::intptr_t lParam) {
    ControlRecord* rec = find(pressed);
    if (!rec || !rec->pressed) return 1;
    if (isKey(msg)) {
        // The hovered control gets the key from the window procedure; the pressed one only when
        // it is another control.
        if (rec->hovered) return 1;
        return send(pressed, hwnd, msg, wParam, lParam);
    }
    int result = 1;
    if (rec->captured && !isFocusOrCrossing(msg)) {
        if (msg == WM_LBUTTONUP) {
            rec->captured = false;
            if (holdsCapture(hwnd)) window_.context()->windows().releaseCapture();
        }
        // While it holds the capture it gets the mouse also outside itself.
        if (!rec->hovered) result = send(pressed, hwnd, msg, wParam, lParam);
        rec = find(pressed);
        if (!rec) return result;
    }
    if (rec->hovered && msg == WM_LBUTTONUP) {
        send(pressed, hwnd, FXM_CLICK, 0, 0);
        rec = find(pressed);
        if (rec && rec->keepsFocus) {
            rec->pressed = false;
            pressedId_ = focusReturnId_;
            focusReturnId_ = 0;
        }
    }
    return result;
}

void InputRouter::abandonSizing() {
    if (!sizing_.sizing) return;
    FrameworkContext* ctx = window_.context();
    if (ctx && holdsCapture(window_.hwnd())) ctx->windows().releaseCapture();
    sizing_ = {};
}

void InputRouter::captureMouse(platform::WindowId hwnd, ControlId id) {
    ControlRecord* rec = find(id);
    if (!rec) return;
    rec->captured = true;
    window_.context()->windows().captureMouse(hwnd);
}

int InputRouter::trackSizing(platform::WindowId hwnd, std::uint32_t msg) {
    const ControlId self = window_.id();
    ControlRecord* rec = find(self);
    FrameworkContext* ctx = window_.context();
    if (!rec || !ctx) return 0;
    if (window_.isMaximized() || rec->disabled) {
        // No sizing borders: a sizing cursor left from before must not stay.
        if (sizingCursorActive_) {
            sizingCursorActive_ = false;
            window_.restoreCursor();
            window_.setSizingActive(false);
        }
        return 0;
    }
    BorderSizing& state = sizing_;
    if (msg == WM_NCHITTEST || msg == WM_NCMOUSEMOVE || msg == WM_NCLBUTTONUP ||
        msg == WM_LBUTTONUP) {
        state.pressOutside = false;
    }
    if (state.pressOutside || (holdsCapture(hwnd) && !state.sizing)) return 0;

    platform::WindowSystem& windows = ctx->windows();
    const platform::Rect r = windows.windowRect(hwnd);
    const int left = r.x, top = r.y, right = r.x + r.width, bottom = r.y + r.height;
    const platform::Point p = windows.cursorPosition();
    const int s = window_.shadowSize();
    const SkinWindow::Size minimum = window_.minimumClientSize();
    const int minWidth = minimum.width + 2 * s;
    const int minHeight = minimum.height + 2 * s;

    if (state.sizing) {
        if (msg == WM_MOUSEMOVE) {
            int newLeft = left, newTop = top, newRight = right, newBottom = bottom;
            using enum SizingEdge;
            const SizingEdge e = state.edge;
            const int px = p.x - state.grabX;
            const int py = p.y - state.grabY;
            // The dragged edge follows the pointer but stops where the window would become
            // smaller than its minimum: the opposite edge never moves.
            if (e == Left || e == TopLeft || e == BottomLeft) {
                newLeft = std::min(px, right - minWidth);
            }
            if (e == Right || e == TopRight || e == BottomRight) {
                newRight = std::max(px, left + minWidth);
            }
            if (e == Top || e == TopLeft || e == TopRight) newTop = std::min(py, bottom - minHeight);
            if (e == Bottom || e == BottomLeft || e == BottomRight) {
                newBottom = std::max(py, top + minHeight);
            }
            const int newWidth = newRight - newLeft;
            const int newHeight = newBottom - newTop;
            if (newWidth != rec->width || newHeight != rec->height) {
                window_.setBounds(newLeft, newTop, newWidth, newHeight);
            }
        } else if (msg == WM_LBUTTONUP || msg == WM_NCLBUTTONUP) {
            if (holdsCapture(hwnd)) windows.releaseCapture();
            state.sizing = false;
            state.edge = SizingEdge::NoEdge;
        }
        return state.command;
    }

    // Zones and cursors follow the pointer; other messages (paints, moves of the window) leave
    // them as the last pointer message set them.
    const bool press = msg == WM_LBUTTONDOWN || msg == WM_NCLBUTTONDOWN;
    if (msg != WM_MOUSEMOVE && !press && msg != WM_SETCURSOR) return 0;
    if (r.empty()) return 0;

    const bool wasActive = sizingCursorActive_;
    sizingCursorActive_ = false;
    state.edge = SizingEdge::NoEdge;
    state.grabX = state.grabY = 0;
    state.command = 0;
    const int dx = p.x - left, dy = p.y - top, dr = right - p.x, db = bottom - p.y;
    const auto within = [](int d, int limit) { return d >= 0 && d <= limit; };
    const bool sideBand = dy > s + 3 && db > s + 3;
    const bool topBand = dx > s + 3 && dr > s + 3;
    const int corner = s + 3;
    struct Zone {
        bool hit;
        int cursor;
        SizingEdge edge;
    };
    // Later zones win where they overlap: the corners over the sides.
    const Zone zones[] = {
        {sideBand && within(dx, s), platform::kCursorSizeWE, SizingEdge::Left},
        {sideBand && within(dr, s), platform::kCursorSizeWE, SizingEdge::Right},
        {topBand && within(dy, s), platform::kCursorSizeNS, SizingEdge::Top},
        {topBand && db >= 0 && db < s, platform::kCursorSizeNS, SizingEdge::Bottom},
        {within(dx, corner) && within(dy, corner), platform::kCursorSizeNwSe, SizingEdge::TopLeft},
        {within(dx, corner) && within(db, corner), platform::kCursorSizeNeSw,
         SizingEdge::BottomLeft},
        {within(dr, corner) && within(dy, corner), platform::kCursorSizeNeSw, SizingEdge::TopRight},
        {within(dr, corner) && within(db, corner), platform::kCursorSizeNwSe,
         SizingEdge::BottomRight},
    };
    int cursorKind = platform::kCursorNone;
    SizingEdge edge = SizingEdge::NoEdge;
    for (const Zone& zone : zones) {
        if (!zone.hit) continue;
        cursorKind = zone.cursor;
        edge = zone.edge;
    }

    if (cursorKind) {
        window_.showSizingCursor(cursorKind);
        sizingCursorActive_ = true;
    } else if (wasActive) {
        window_.restoreCursor();
    }

    if (press && edge != SizingEdge::NoEdge) {
        state.edge = edge;
        state.command = sizeCommand(edge);
        switch (edge) {
            case SizingEdge::Left:
            case SizingEdge::Top:
            case SizingEdge::TopLeft:
                state.grabX = dx;
                state.grabY = dy;
                break;
            case SizingEdge::BottomLeft:
                state.grabX = dx;
                state.grabY = p.y - bottom;
                break;
            case SizingEdge::TopRight:
                state.grabX = p.x - right;
                state.grabY = dy;
                break;
            default:
                state.grabX = p.x - right;
                state.grabY = p.y - bottom;
                break;
        }
        windows.captureMouse(hwnd);
        state.sizing = true;
    } else if (press) {
        state.pressOutside = true;
    }
    window_.setSizingActive(sizingCursorActive_);
    return state.command;
}

}  // namespace framework
