/*
 * Turns queued X events into the framework's window messages. drainEvents empties Xlib's queue.
 * handleEvent sends root-window and compositing-selection events to handleDisplayEvent, drops
 * events for windows not in windows_, and splits the rest among the pointer, key and structure
 * handlers, each of which reports through sendMessage. A message handler can destroy its window,
 * so after a send the code looks the window up again before touching it. The pointer path shares
 * moving_, moveGrab_ and capture_ with the methods that start a manual move or a pointer grab.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <vector>

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Keys.h"
#include "platform/x11/X11Window.h"
#include "platform/x11/X11WindowSystem.h"

namespace platform {

using namespace msg;

namespace {

// Translates X's button and modifier state into the MK_ bits carried in a mouse message's wParam:
// Button1, 2 and 3 become left, middle and right, and X modifiers other than Shift and Control are
// dropped.
std::uintptr_t mouseKeyState(unsigned state) {
    return (state & Button1Mask ? MK_LBUTTON : 0) | (state & Button2Mask ? MK_MBUTTON : 0) |
           (state & Button3Mask ? MK_RBUTTON : 0) | (state & ShiftMask ? MK_SHIFT : 0) |
           (state & ControlMask ? MK_CONTROL : 0);
}

// Indexed by X button number 1 to 3; slot 0 is padding, so the button number is used as the index
// directly.
constexpr std::uintptr_t kButtonMasks[] = {0, MK_LBUTTON, MK_MBUTTON, MK_RBUTTON};

}  // namespace

// Handles every event Xlib holds or can read without blocking, and returns whether there was any,
// which the loop's prepare hook passes on.
bool X11WindowSystem::drainEvents() {
    Display* d = x_->display();
    bool handled = false;
    while (XPending(d)) {
        XEvent event;
        XNextEvent(d, &event);
        handleEvent(&event);
        handled = true;
    }
    return handled;
}

void X11WindowSystem::handleEvent(void* raw) {
    const XEvent& e = *static_cast<XEvent*>(raw);
    // Both kinds are routed before the window lookup below, since neither is about one entry of
    // windows_.
    if ((x_->hasXFixes() && e.type == x_->xfixesEventBase() + XFixesSelectionNotify) ||
        e.xany.window == x_->root()) {
        handleDisplayEvent(raw);
        return;
    }
    const WindowId id = e.xany.window;
    // Events for a window that was forgotten or never created here are dropped, so every handler
    // below can assume the window exists on entry.
    if (!find(id)) return;
    switch (e.type) {
        case MotionNotify:
        case ButtonPress:
        case ButtonRelease:
        case EnterNotify:
        case LeaveNotify:
            handlePointerEvent(raw, id);
            return;
        case KeyPress:
        case KeyRelease:
            handleKeyEvent(raw, id);
            return;
        // Configure, expose, map, unmap, client-message and destroy events go here; anything else
        // reaches that switch's default and is ignored.
        default:
            handleStructureEvent(raw, id);
            return;
    }
}

// The root window's and the compositing manager's events: they concern every window.
void X11WindowSystem::handleDisplayEvent(void* raw) {
    const XEvent& e = *static_cast<XEvent*>(raw);
    if (x_->hasXFixes() && e.type == x_->xfixesEventBase() + XFixesSelectionNotify) {
        // The state before the re-read is kept so that a selection change that leaves compositing
        // as it was sends nothing; wParam is 1 when composited.
        bool was = composited_;
        readCompositing();
        if (was != composited_) sendToAll(WM_COMPOSITING_CHANGED, composited_ ? 1 : 0);
        return;
    }
    // The constructor selects property changes on the root, but only the work area matters, and
    // only a real change of it is announced.
    if (e.type == PropertyNotify && e.xproperty.atom == x_->atom("_NET_WORKAREA")) {
        Rect old = workArea_;
        readWorkArea();
        if (!(old == workArea_)) sendToAll(WM_WORKAREA_CHANGED, 0);
    }
}

void X11WindowSystem::handlePointerEvent(void* raw, WindowId id) {
    XEvent& e = *static_cast<XEvent*>(raw);
    switch (e.type) {
        case MotionNotify: {
            // Only the newest position of a burst matters; but a move never overtakes a press or
            // a release that came before it.
            Display* d = x_->display();
            XEvent next;
            // Each later motion for the same window overwrites e in place; the first event of any
            // other kind stops the loop and stays queued.
            while (XEventsQueued(d, QueuedAfterReading) > 0) {
                XPeekEvent(d, &next);
                if (next.type != MotionNotify || next.xmotion.window != e.xmotion.window) break;
                XNextEvent(d, &e);
            }
            // A manual move from beginMove: the window's corner follows the root position minus
            // the grab offset, so with a grab of (50,20) and the pointer at (400,260) the window
            // goes to (350,240), keeping its size.
            if (moving_ == id) {
                const Rect bounds = find(id)->bounds;
                setBounds(id, {e.xmotion.x_root - moveGrab_.x, e.xmotion.y_root - moveGrab_.y,
                               bounds.width, bounds.height});
                // setBounds sends WM_MOVE and WM_SIZE, and their handler may have destroyed the
                // window.
                if (!find(id)) return;
            }
            sendMouse(id, WM_MOUSEMOVE, mouseKeyState(e.xmotion.state), e.xmotion.x, e.xmotion.y);
            return;
        }
        case ButtonPress: {
            unsigned button = e.xbutton.button;
            std::uintptr_t state = mouseKeyState(e.xbutton.state);
            if (button == Button4 || button == Button5) {
                // Button4 scrolls by +120 and Button5 by -120; the cast to 16 bits keeps -120 as
                // 0xFF88, so it fills only the high half, and Button5 with Shift gives (0xFF88 <<
                // 16) | MK_SHIFT. The position sent is in root coordinates, unlike the other mouse
                // messages.
                std::uintptr_t delta = static_cast<std::uint16_t>(button == Button4 ? 120 : -120);
                sendMessage(id, WM_MOUSEWHEEL, (delta << 16) | state,
                            makePointParam(e.xbutton.x_root, e.xbutton.y_root));
                return;
            }
            static constexpr std::uint32_t downs[] = {0, WM_LBUTTONDOWN, WM_MBUTTONDOWN,
                                                      WM_RBUTTONDOWN};
            static constexpr std::uint32_t doubles[] = {0, WM_LBUTTONDBLCLK, WM_MBUTTONDBLCLK,
                                                        WM_RBUTTONDBLCLK};
            // Buttons above 3 that are not the wheel are ignored.
            if (button > 3) return;
            // doubleClick_ judges from the button, the root position and the loop's clock whether
            // this press completes a double click.
            bool isDouble =
                doubleClick_.press(static_cast<int>(button), {e.xbutton.x_root, e.xbutton.y_root},
                                   loop_.now());
            // X reports the state from just before the event, so the pressed button's own bit is
            // added here.
            sendMouse(id, isDouble ? doubles[button] : downs[button], state | kButtonMasks[button],
                      e.xbutton.x, e.xbutton.y);
            return;
        }
        case ButtonRelease: {
            unsigned button = e.xbutton.button;
            if (button > 3) return;
            // Releasing the left button ends a manual move started by beginMove.
            if (button == Button1) moving_ = 0;
            static constexpr std::uint32_t ups[] = {0, WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
            // The state still holds the released button, so its bit is removed before sending.
            sendMouse(id, ups[button], mouseKeyState(e.xbutton.state) & ~kButtonMasks[button],
                      e.xbutton.x, e.xbutton.y);
            // The capture is released after WM_LBUTTONUP, so its handler still runs while the grab
            // is held.
            if (button == Button1 && capture_ == id) releaseCapture();
            return;
        }
        case EnterNotify:
            // As with leaving, only a normal crossing counts; crossings caused by grabs are
            // ignored.
            if (e.xcrossing.mode == NotifyNormal) sendMessage(id, WM_MOUSEHOVER);
            return;
        case LeaveNotify:
            // Grabs also produce crossing events; only a real departure of the pointer counts.
            if (e.xcrossing.mode == NotifyNormal) sendMessage(id, WM_MOUSELEAVE);
            return;
        default:
            return;
    }
}

void X11WindowSystem::handleKeyEvent(void* raw, WindowId id) {
    XEvent& e = *static_cast<XEvent*>(raw);
    // Index 0 gives the unshifted keysym, so a letter key reports one virtual key whether or not
    // Shift is down.
    KeySym sym = XLookupKeysym(&e.xkey, 0);
    std::uintptr_t vk = virtualKeyOf(sym);
    // A key with no virtual-key code sends neither a key nor a character message.
    if (!vk) return;
    sendMessage(id, e.type == KeyPress ? WM_KEYDOWN : WM_KEYUP, vk, 1);
    if (e.type != KeyPress) return;
    char text[8] = {};
    KeySym ignored;
    // Only a one-byte result becomes WM_CHAR; empty or longer text sends nothing. The window is
    // looked up again because the WM_KEYDOWN handler may have destroyed it.
    if (XLookupString(&e.xkey, text, sizeof text, &ignored, nullptr) == 1 && find(id)) {
        sendMessage(id, WM_CHAR, static_cast<unsigned char>(text[0]), 1);
    }
}

void X11WindowSystem::handleStructureEvent(void* raw, WindowId id) {
    const XEvent& e = *static_cast<XEvent*>(raw);
    Display* d = x_->display();
    Window* w = find(id);
    switch (e.type) {
        case ConfigureNotify: {
            // With a reparenting window manager the event's position is relative to the frame;
            // ask the server where the window really is.
            int x = e.xconfigure.x, y = e.xconfigure.y;
            ::Window child;
            // A synthetic ConfigureNotify sent by a window manager already carries root
            // coordinates; a real one is corrected by translating the window's own (0,0) to the
            // root.
            if (!e.xconfigure.send_event) {
                XTranslateCoordinates(d, w->xid, x_->root(), 0, 0, &x, &y, &child);
            }
            Rect now{x, y, e.xconfigure.width, e.xconfigure.height};
            Rect old = w->bounds;
            // When the event only confirms bounds that setBounds already stored, nothing is sent
            // again.
            if (now == old) return;
            w->bounds = now;
            if (old.x != now.x || old.y != now.y) {
                sendMessage(id, WM_MOVE, 0, makePointParam(now.x, now.y));
            }
            // The WM_MOVE handler may have destroyed the window, so it is looked up again before
            // WM_SIZE.
            if (find(id) && (old.width != now.width || old.height != now.height)) {
                sendMessage(id, WM_SIZE, 0, makePointParam(now.width, now.height));
            }
            return;
        }
        case Expose: {
            // Until a picture has been presented there is nothing to repaint; the window's
            // background of None leaves the area as it is.
            if (!w->frame || !w->framePresented) return;
            // A window is exposed in a handful of rectangles at most: each goes as it comes.
            const int x0 = std::max(e.xexpose.x, 0), y0 = std::max(e.xexpose.y, 0);
            const int x1 = std::min(e.xexpose.x + e.xexpose.width, w->frame->width());
            const int y1 = std::min(e.xexpose.y + e.xexpose.height, w->frame->height());
            if (x1 > x0 && y1 > y0) w->frame->put(w->xid, w->gc, {x0, y0, x1 - x0, y1 - y0});
            return;
        }
        case MapNotify:
            w->mapped = true;
            // A minimised window mapped again has been restored from outside, so the handler gets
            // the same WM_SIZE with wParam 0 that restore sends.
            if (w->minimised) {
                w->minimised = false;
                sendMessage(id, WM_SIZE, 0, makePointParam(w->bounds.width, w->bounds.height));
            }
            return;
        case UnmapNotify:
            w->mapped = false;
            return;
        case ClientMessage:
            // WM_DELETE_WINDOW is the only protocol registered in createWindow; a close request
            // becomes WM_CLOSE, and closing is left to the handler.
            if (static_cast<Atom>(e.xclient.data.l[0]) == x_->atom("WM_DELETE_WINDOW")) {
                sendMessage(id, WM_CLOSE);
            }
            return;
        case DestroyNotify:
            // Destroyed behind the program's back: tell the handler, then forget it.
            sendMessage(id, WM_DESTROY);
            // Looked up again because the handler may have called destroyWindow already. Frame and
            // GC are released before forgetWindow erases the record, and no XDestroyWindow
            // follows, since the server has destroyed the window itself.
            if (Window* gone = find(id)) {
                gone->frame.reset();
                XFreeGC(d, gone->gc);
                forgetWindow(id);
            }
            return;
        default:
            return;
    }
}

void X11WindowSystem::sendToAll(std::uint32_t msg, std::uintptr_t wParam) {
    // The ids are copied first because a handler may create or destroy windows and change windows_
    // mid-loop; exists skips any that an earlier handler destroyed.
    std::vector<WindowId> all;
    for (auto& [id, w] : windows_) all.push_back(id);
    for (WindowId id : all) {
        if (exists(id)) sendMessage(id, msg, wParam);
    }
}

// Packs window-relative coordinates into lParam, as every mouse message except the wheel expects.
void X11WindowSystem::sendMouse(WindowId window, std::uint32_t msg, std::uintptr_t wParam, int x,
                                int y) {
    sendMessage(window, msg, wParam, makePointParam(x, y));
}

}  // namespace platform
