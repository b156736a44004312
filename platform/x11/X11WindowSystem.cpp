/*
 * Runs the window system on an X server: windows_ maps each WindowId, which is the X window id
 * itself, to its Window record, and each public method looks that record up and returns quietly
 * when it is gone. Pictures reach the screen through each window's X11Frame: frameBuffer lends the
 * frame's pixels for drawing, and present either sends them as they are or first copies and fades
 * the caller's pixels into them. A method that sends a message looks the window up again
 * afterwards, since the handler may destroy it. The constructor wires X event reading into the
 * event loop.
 */
#include "platform/x11/X11WindowSystem.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Cursors.h"
#include "platform/x11/X11Window.h"

namespace platform {

using namespace msg;

// Premultiplied pixels fade by scaling all four channels alike: x * opacity / 255, rounded.
// Written byte by byte in 16-bit arithmetic so that the compiler turns it into vector code (g++
// needs asking at -O2, where its cheapest cost model leaves a loop with a tail alone): a window
// animation fades every frame it presents, 3.6 times faster so.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
#endif
static void fadeRow(const std::uint8_t* __restrict src, std::uint8_t* __restrict dst,
                    std::size_t bytes, std::uint8_t opacity) {
    // Example: byte 200 at opacity 128 gives t = 25728, t >> 8 = 100, and (25728 + 100) >> 8 =
    // 100, matching 200 * 128 / 255 = 100.4 rounded. The largest t, 255 * 255 + 128 = 65153, still
    // fits in 16 bits.
    for (std::size_t i = 0; i < bytes; ++i) {
        std::uint16_t t = static_cast<std::uint16_t>(src[i] * opacity + 128);
        dst[i] = static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
    }
}

// When no connection can be made, returns null, leaving error to X11Connection::open.
std::unique_ptr<X11WindowSystem> X11WindowSystem::open(EventLoop& loop, std::string* error) {
    auto connection = X11Connection::open(error);
    if (!connection) return nullptr;
    return std::unique_ptr<X11WindowSystem>(new X11WindowSystem(loop, std::move(connection)));
}

X11WindowSystem::X11WindowSystem(EventLoop& loop, std::unique_ptr<X11Connection> connection)
    : loop_(loop), x_(std::move(connection)), cursors_(std::make_unique<X11Cursors>(*x_)) {
    Display* d = x_->display();
    // Root property changes are what bring _NET_WORKAREA updates to handleDisplayEvent.
    XSelectInput(d, x_->root(), PropertyChangeMask);
    if (x_->hasXFixes()) {
        // Ownership changes of the compositing manager's selection arrive as XFixes events, so a
        // compositor starting, exiting or closing its window is noticed.
        XFixesSelectSelectionInput(d, x_->root(), x_->atom("_NET_WM_CM_S0"),
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    }
    // Read once here so that the first change reported later has a value to be compared against.
    readWorkArea();
    readCompositing();
    // The descriptor wakes the loop only for bytes still on the socket. The prepare hook also
    // handles events Xlib has already read into its queue, for example during an XSync, and
    // flushes requests buffered since, before the loop sleeps.
    watch_ = loop_.watchFd(ConnectionNumber(d), POLLIN, [this](short) { drainEvents(); });
    loop_.addPrepareHook([this] {
        bool handled = drainEvents();
        XFlush(x_->display());
        return handled;
    });
}

X11WindowSystem::~X11WindowSystem() {
    loop_.unwatchFd(watch_);
    // Ids are copied because destroyWindow erases entries from windows_.
    std::vector<WindowId> all;
    for (auto& [id, w] : windows_) all.push_back(id);
    for (WindowId id : all) {
        Window* w = find(id);
        w->handler = nullptr;  // no messages into a half-destroyed program
        destroyWindow(id);
    }
}

X11WindowSystem::Window* X11WindowSystem::find(WindowId window) {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second.get();
}

const X11WindowSystem::Window* X11WindowSystem::find(WindowId window) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second.get();
}

MessageHandler* X11WindowSystem::handlerOf(WindowId window) {
    Window* w = find(window);
    return w ? &w->handler : nullptr;
}

WindowId X11WindowSystem::createWindow(WindowKind kind, Rect bounds, const std::string& title) {
    Display* d = x_->display();
    // X windows cannot be zero-sized, so each side is clamped to 1..16384, as setBounds also does.
    bounds.width = std::clamp(bounds.width, 1, 16384);
    bounds.height = std::clamp(bounds.height, 1, 16384);
    XSetWindowAttributes attributes{};
    // A depth-32 window needs its own colormap and a border pixel, or the server answers BadMatch.
    attributes.colormap = x_->colormap();
    attributes.border_pixel = 0;
    attributes.background_pixmap = None;
    // Popups bypass the window manager: it neither frames nor places them.
    attributes.override_redirect = kind == WindowKind::Popup;
    attributes.event_mask = ExposureMask | StructureNotifyMask | PointerMotionMask |
                            ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                            LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask |
                            PropertyChangeMask;
    ::Window xid = XCreateWindow(d, x_->root(), bounds.x, bounds.y, bounds.width, bounds.height, 0,
                                 x_->depth(), InputOutput, x_->visual(),
                                 CWColormap | CWBorderPixel | CWBackPixmap | CWOverrideRedirect |
                                     CWEventMask,
                                 &attributes);
    if (!xid) return 0;
    x_->setUtf8Property(xid, "_NET_WM_NAME", title);
    XStoreName(d, xid, title.c_str());
    Atom deleteWindow = x_->atom("WM_DELETE_WINDOW");
    XSetWMProtocols(d, xid, &deleteWindow, 1);
    if (kind == WindowKind::TopLevel) {
        // The player draws its own frame: ask the window manager for no decorations.
        long hints[5] = {2 /* decorations flag */, 0, 0, 0, 0};
        XChangeProperty(d, xid, x_->atom("_MOTIF_WM_HINTS"), x_->atom("_MOTIF_WM_HINTS"), 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
        XSizeHints size{};
        // USPosition asks the window manager to keep the position given rather than choose one.
        size.flags = PPosition | USPosition;
        size.x = bounds.x;
        size.y = bounds.y;
        XSetWMNormalHints(d, xid, &size);
    } else {
        // Every kind other than TopLevel is typed as a tooltip.
        Atom tooltip = x_->atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
        XChangeProperty(d, xid, x_->atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&tooltip), 1);
    }
    auto window = std::make_unique<Window>();
    window->xid = xid;
    window->kind = kind;
    window->bounds = bounds;
    window->gc = XCreateGC(d, xid, 0, nullptr);
    // The X id doubles as the WindowId, so an event's window field finds its record directly.
    WindowId id = xid;
    windows_[id] = std::move(window);
    return id;
}

void X11WindowSystem::destroyWindow(WindowId window) {
    Window* w = find(window);
    if (!w) return;
    // WM_DESTROY goes out while the window is still registered, so the handler can still use it.
    sendMessage(window, WM_DESTROY);
    w = find(window);  // the handler may have destroyed it already
    if (!w) return;
    ::Window xid = w->xid;
    // The frame goes first: its destructor detaches a shared segment from the server before the
    // memory is released.
    w->frame.reset();
    XFreeGC(x_->display(), w->gc);
    forgetWindow(window);
    // The window may already be gone on the server's side (killed by another client).
    x_->trapErrors([&] { XDestroyWindow(x_->display(), xid); });
}

void X11WindowSystem::forgetWindow(WindowId window) {
    windows_.erase(window);
    if (capture_ == window) releaseCapture();
    if (moving_ == window) moving_ = 0;
}

void X11WindowSystem::setMessageHandler(WindowId window, MessageHandler handler) {
    if (Window* w = find(window)) w->handler = std::move(handler);
}

bool X11WindowSystem::present(WindowId window, const PixelView& frame, Rect bounds,
                              std::uint8_t opacity, const Rect* changed) {
    Window* w = find(window);
    if (!w || !frame.pixels || bounds.empty() || frame.width < bounds.width ||
        frame.height < bounds.height) {
        return false;
    }
    // Measured against the bounds from before setBounds changes them.
    bool resized = bounds.width != w->bounds.width || bounds.height != w->bounds.height;
    setBounds(window, bounds);
    // setBounds sends messages whose handler may destroy the window.
    w = find(window);
    if (!w) return false;
    if (!w->frame || !w->frame->fits(bounds.width, bounds.height)) {
        // The caller drew into a buffer lent for a size the frame no longer fits; that is not a
        // picture for these bounds, so it is refused rather than copied.
        if (w->frame && frame.pixels == w->frame->pixels()) return false;  // stale buffer
        if (!ensureFrame(*w, bounds.width, bounds.height)) return false;
        resized = true;
    }
    Rect area{0, 0, bounds.width, bounds.height};
    // After a resize or a new frame the whole window is sent; otherwise only the changed part,
    // clipped: {-5,10,20,20} on a 100x100 window gives {0,10,15,20}, and a part wholly outside
    // returns true with nothing sent.
    if (changed && !resized) {
        int x0 = std::max(changed->x, 0), y0 = std::max(changed->y, 0);
        int x1 = std::min(changed->x + changed->width, bounds.width);
        int y1 = std::min(changed->y + changed->height, bounds.height);
        if (x1 <= x0 || y1 <= y0) return true;
        area = {x0, y0, x1 - x0, y1 - y0};
    }
    X11Frame& out = *w->frame;
    // The caller drew straight into the frame at full opacity, so nothing is copied.
    if (frame.pixels == out.pixels() && opacity == 255) {
        // Drawn straight into the window's buffer: nothing to copy.
        out.put(w->xid, w->gc, area);
        w->framePresented = true;
        return true;
    }
    // Copying now would overwrite pixels the server may still be reading from a shared segment.
    out.waitUntilServerIsDone();
    // The frame no longer holds what the caller last drew through frameBuffer, so the next loan
    // reports it as not kept.
    w->bufferLent = false;
    // Copied row by row because the caller's stride and the frame's may differ, and only the
    // columns of area are touched.
    for (int y = area.y; y < area.y + area.height; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(
                              reinterpret_cast<const std::uint8_t*>(frame.pixels) +
                              static_cast<std::ptrdiff_t>(y) * frame.stride) +
                          area.x;
        auto* dst = reinterpret_cast<std::uint32_t*>(out.row(y)) + area.x;
        if (opacity == 255) {
            std::memcpy(dst, src, static_cast<std::size_t>(area.width) * 4);
            continue;
        }
        fadeRow(reinterpret_cast<const std::uint8_t*>(src), reinterpret_cast<std::uint8_t*>(dst),
                static_cast<std::size_t>(area.width) * 4, opacity);
    }
    out.put(w->xid, w->gc, area);
    w->framePresented = true;
    return true;
}

bool X11WindowSystem::ensureFrame(Window& w, int width, int height) {
    // fits accepts a frame up to kSpare pixels larger, so small size changes reuse the frame.
    if (w.frame && w.frame->fits(width, height)) return true;
    w.frame.reset();
    w.framePresented = false;
    w.bufferLent = false;
    w.frame = std::make_unique<X11Frame>(*x_, x_->visual(), x_->depth(), width, height,
                                         x_->sharedMemoryUsable());
    // A frame that could not get its memory is dropped, and the caller sees false.
    if (!w.frame->valid()) w.frame.reset();
    return w.frame != nullptr;
}

WindowSystem::MutablePixelView X11WindowSystem::frameBuffer(WindowId window, int width,
                                                            int height) {
    Window* w = find(window);
    if (!w || width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        !ensureFrame(*w, width, height)) {
        return {};
    }
    // The caller writes into these pixels at once, so the server must be done reading the last
    // put.
    w->frame->waitUntilServerIsDone();
    // The caller draws the next frame into it from now on.
    w->framePresented = false;
    // kept tells the caller whether the buffer still holds its own last drawing untouched, so it
    // may redraw only what changed; a new frame or a copying present clears it.
    const bool kept = w->bufferLent;
    w->bufferLent = true;
    return {w->frame->pixels(), width, height, w->frame->stride(), w->frame->memory(), kept};
}

bool X11WindowSystem::presentInFlight(WindowId window) const {
    const Window* w = find(window);
    return w && w->frame && w->frame->inFlight();
}

void X11WindowSystem::show(WindowId window) {
    Window* w = find(window);
    // visibleWanted makes show a no-op when repeated and records the wish even while the window is
    // minimised.
    if (!w || w->visibleWanted) return;
    w->visibleWanted = true;
    XMapRaised(x_->display(), w->xid);
    // Top-level windows are moved to their stored position again after mapping, in case a window
    // manager placed them elsewhere.
    if (w->kind == WindowKind::TopLevel) XMoveWindow(x_->display(), w->xid, w->bounds.x, w->bounds.y);
    sendMessage(window, WM_SHOWWINDOW, 1);
}

void X11WindowSystem::hide(WindowId window) {
    Window* w = find(window);
    if (!w || !w->visibleWanted) return;
    w->visibleWanted = false;
    XUnmapWindow(x_->display(), w->xid);
    sendMessage(window, WM_SHOWWINDOW, 0);
}

void X11WindowSystem::minimise(WindowId window) {
    Window* w = find(window);
    if (!w || w->minimised) return;
    w->minimised = true;
    // Without a window manager iconifying does nothing, so the window is simply unmapped.
    if (x_->windowManagerRunning()) {
        XIconifyWindow(x_->display(), w->xid, x_->screen());
    } else {
        XUnmapWindow(x_->display(), w->xid);
    }
    // wParam 1 marks the window minimised; restore and a re-map send 0.
    sendMessage(window, WM_SIZE, 1, makePointParam(w->bounds.width, w->bounds.height));
}

void X11WindowSystem::restore(WindowId window) {
    Window* w = find(window);
    if (!w || !w->minimised) return;
    w->minimised = false;
    // A window hidden while minimised stays unmapped when restored.
    if (w->visibleWanted) XMapRaised(x_->display(), w->xid);
    sendMessage(window, WM_SIZE, 0, makePointParam(w->bounds.width, w->bounds.height));
}

void X11WindowSystem::activate(WindowId window) {
    Window* w = find(window);
    if (!w || !w->visibleWanted || w->minimised) return;
    Display* d = x_->display();
    XRaiseWindow(d, w->xid);
    if (!x_->windowManagerSupports("_NET_ACTIVE_WINDOW")) return;
    // A window manager decides the stacking and the focus itself; it only honours a request.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w->xid;
    e.xclient.message_type = x_->atom("_NET_ACTIVE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // source: a normal application
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, x_->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

bool X11WindowSystem::isVisible(WindowId window) const {
    const Window* w = find(window);
    return w && w->visibleWanted && !w->minimised;
}

bool X11WindowSystem::isMinimised(WindowId window) const {
    const Window* w = find(window);
    return w && w->minimised;
}

bool X11WindowSystem::isActive(WindowId window) const {
    // isVisible has proven that the window exists, so the lookup below finds it.
    if (!isVisible(window)) return false;
    // Asked of the server each time: focus events are not followed, and this is asked seldom.
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(x_->display(), &focus, &revert);
    return focus == find(window)->xid;
}

Rect X11WindowSystem::windowRect(WindowId window) const {
    const Window* w = find(window);
    return w ? w->bounds : Rect{};
}

void X11WindowSystem::setBounds(WindowId window, Rect bounds) {
    Window* w = find(window);
    if (!w) return;
    bounds.width = std::clamp(bounds.width, 1, 16384);
    bounds.height = std::clamp(bounds.height, 1, 16384);
    Rect old = w->bounds;
    // Unchanged bounds send nothing and issue no request.
    if (old == bounds) return;
    // Stored before the request, so the ConfigureNotify that follows, when the server applied the
    // bounds as asked, matches and sends no second WM_MOVE or WM_SIZE.
    w->bounds = bounds;
    XMoveResizeWindow(x_->display(), w->xid, bounds.x, bounds.y, static_cast<unsigned>(bounds.width),
                      static_cast<unsigned>(bounds.height));
    if (old.x != bounds.x || old.y != bounds.y) {
        sendMessage(window, WM_MOVE, 0, makePointParam(bounds.x, bounds.y));
    }
    // The WM_MOVE handler may have destroyed the window.
    if (exists(window) && (old.width != bounds.width || old.height != bounds.height)) {
        sendMessage(window, WM_SIZE, 0, makePointParam(bounds.width, bounds.height));
    }
}

Rect X11WindowSystem::screenRect() const {
    Display* d = x_->display();
    return {0, 0, DisplayWidth(d, x_->screen()), DisplayHeight(d, x_->screen())};
}

std::string X11WindowSystem::resource(std::string_view name) const {
    // Null when no resources are set, which gives an empty string.
    const char* resources = XResourceManagerString(x_->display());
    if (!resources) return {};
    XrmInitialize();
    // The unique_ptr destroys the parsed database on every return path.
    const std::unique_ptr<std::remove_pointer_t<XrmDatabase>, decltype(&XrmDestroyDatabase)>
        database(XrmGetStringDatabase(resources), &XrmDestroyDatabase);
    if (!database) return {};
    // The name serves as its own class: a setting made for the class alone ("Xft.Dpi") is not
    // one the desktop writes.
    const std::string fullName(name);
    char* type = nullptr;
    XrmValue value{};
    if (!XrmGetResource(database.get(), fullName.c_str(), fullName.c_str(), &type, &value) ||
        !value.addr) {
        return {};
    }
    // The value is copied into the string before the database is destroyed.
    return value.addr;
}

void X11WindowSystem::setConnectionLostHandler(std::function<void()> handler) {
    X11Connection::setLostHandler(std::move(handler));
}

Point X11WindowSystem::cursorPosition() const {
    ::Window rootReturn, childReturn;
    int rootX = 0, rootY = 0, winX, winY;
    unsigned mask;
    XQueryPointer(x_->display(), x_->root(), &rootReturn, &childReturn, &rootX, &rootY, &winX,
                  &winY, &mask);
    return {rootX, rootY};
}

void X11WindowSystem::captureMouse(WindowId window) {
    Window* w = find(window);
    if (!w) return;
    // With owner_events False every pointer event goes to this window, even outside it, until the
    // grab is released.
    int status = XGrabPointer(x_->display(), w->xid, False,
                              ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                              GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    // capture_ is set only when the grab succeeded.
    if (status == GrabSuccess) capture_ = window;
}

void X11WindowSystem::releaseCapture() {
    if (!capture_) return;
    capture_ = 0;
    XUngrabPointer(x_->display(), CurrentTime);
}

bool X11WindowSystem::windowManagerCanMove() const {
    return x_->windowManagerSupports("_NET_WM_MOVERESIZE");
}

void X11WindowSystem::beginMove(WindowId window) {
    Window* w = find(window);
    if (!w) return;
    Point p = cursorPosition();
    if (windowManagerCanMove()) {
        // The window manager only takes over a pointer nobody holds.
        XUngrabPointer(x_->display(), CurrentTime);
        capture_ = 0;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w->xid;
        e.xclient.message_type = x_->atom("_NET_WM_MOVERESIZE");
        e.xclient.format = 32;
        // The request gives the pointer's root position, action 8 (move), the button that drives
        // it and the source.
        e.xclient.data.l[0] = p.x;
        e.xclient.data.l[1] = p.y;
        e.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
        e.xclient.data.l[3] = Button1;
        e.xclient.data.l[4] = 1;  // source: a normal application
        XSendEvent(x_->display(), x_->root(), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        return;
    }
    // The manual move records the pointer's offset from the window corner: pointer at (300,200)
    // and window at (250,180) give (50,20).
    moving_ = window;
    moveGrab_ = {p.x - w->bounds.x, p.y - w->bounds.y};
}

CursorId X11WindowSystem::standardCursor(int kind) { return cursors_->standard(kind); }

void X11WindowSystem::setCursorScale(double scale) { cursors_->setScale(scale); }

int X11WindowSystem::cursorSize() const { return cursors_->size(); }

CursorId X11WindowSystem::createImageCursor(const PixelView& image, Point hotSpot) {
    return cursors_->fromImage(image, hotSpot);
}

void X11WindowSystem::destroyCursor(CursorId cursor) { cursors_->destroy(cursor); }

void X11WindowSystem::setWindowCursor(WindowId window, CursorId cursor) {
    Window* w = find(window);
    if (!w) return;
    if (cursor) {
        XDefineCursor(x_->display(), w->xid, cursor);
    } else {
        XUndefineCursor(x_->display(), w->xid);
    }
}

bool X11WindowSystem::usesSharedMemory() const { return x_->sharedMemoryUsable(); }

// Frames are dropped so that the next ensureFrame builds them without shared memory; until then an
// expose has no picture to repaint.
void X11WindowSystem::disableSharedMemory() {
    x_->refuseSharedMemory();
    for (auto& [id, w] : windows_) {
        w->frame.reset();
        w->bufferLent = false;
    }
}

void X11WindowSystem::sync() { XSync(x_->display(), False); }

void X11WindowSystem::readWorkArea() {
    Rect screen = screenRect();
    std::vector<long> values = x_->cardinalProperty(x_->root(), "_NET_WORKAREA");
    // Only the first four values are read; a missing or zero-sized area falls back to the whole
    // screen.
    workArea_ = values.size() >= 4 && values[2] > 0 && values[3] > 0
                    ? Rect{static_cast<int>(values[0]), static_cast<int>(values[1]),
                           static_cast<int>(values[2]), static_cast<int>(values[3])}
                    : screen;
}

void X11WindowSystem::readCompositing() {
    // Counts as composited only with a depth-32 visual and an owner of the compositing manager's
    // selection.
    composited_ = x_->depth() == 32 &&
                  XGetSelectionOwner(x_->display(), x_->atom("_NET_WM_CM_S0")) != None;
}

}  // namespace platform
