#include "platform/x11/X11WindowSystem.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Keys.h"

namespace platform {

using namespace msg;

// The pixels of one window on their way to the server: a shared-memory XImage when the server
// accepts MIT-SHM, else an ordinary one. Rebuilt when the window's size changes.
class X11Frame {
public:
    X11Frame(X11Connection& x, Visual* visual, int depth, int width, int height, bool tryShm)
        : x_(x), width_(width), height_(height) {
        if (tryShm) makeShared(visual, depth);
        if (!image_) {
            std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
            auto* plain = new (std::nothrow) std::uint8_t[bytes]();
            if (!plain) return;
            memory_ = std::shared_ptr<void>(
                plain, [](void* p) { delete[] static_cast<std::uint8_t*>(p); });
            image_ = XCreateImage(x.display(), visual, depth, ZPixmap, 0,
                                  static_cast<char*>(memory_.get()), width, height, 32, 0);
        }
    }
    ~X11Frame() {
        if (!image_) return;
        if (shared_) {
            // The server must be done with the segment before it goes; our side of it stays
            // mapped while a picture drawn in it is still held.
            XShmDetach(x_.display(), &shmInfo_);
            XSync(x_.display(), False);
        }
        image_->data = nullptr;  // the memory is ours (memory_), not Xlib's
        XDestroyImage(image_);
    }
    X11Frame(const X11Frame&) = delete;
    X11Frame& operator=(const X11Frame&) = delete;

    // The framework's pictures are a column and a row larger than their window: a frame of that
    // size fits the window too, and only the window's part of it is sent.
    bool fits(int width, int height) const {
        return (width_ == width || width_ == width + 1) &&
               (height_ == height || height_ == height + 1);
    }
    int width() const { return width_; }
    int height() const { return height_; }
    bool shared() const { return shared_; }
    bool valid() const { return image_ != nullptr; }

    int stride() const { return image_->bytes_per_line; }
    std::uint32_t* pixels() { return reinterpret_cast<std::uint32_t*>(image_->data); }
    // Keeps the pixels valid for as long as it is held, after the frame itself is gone.
    const std::shared_ptr<void>& memory() const { return memory_; }

    std::uint8_t* row(int y) {
        return reinterpret_cast<std::uint8_t*>(image_->data) +
               static_cast<std::ptrdiff_t>(y) * image_->bytes_per_line;
    }

    // Whether the server may still be reading a shared segment's pixels for the last put. Each
    // put through the segment asks for a completion event: reading it (or anything the server
    // sent after it) tells that the server has handled the put, and its arrival wakes the loop.
    bool inFlight() const {
        return inFlight_ &&
               static_cast<long>(LastKnownRequestProcessed(x_.display()) - putSerial_) < 0;
    }

    // Before the pixels are written again while the last put may still be in flight: waits for
    // the server. The window's own rendering waits for the completion in the loop instead.
    void waitUntilServerIsDone() {
        if (inFlight()) XSync(x_.display(), False);
        inFlight_ = false;
    }

    void put(Drawable target, GC gc, Rect area) {
        // A small area travels in the request itself, copied out at once: it leaves nothing in
        // flight, so its completion does not wake the loop a second time for every frame of a
        // small animation.
        const bool small = static_cast<long long>(area.width) * area.height * 4 <= kSmallPutBytes;
        if (shared_ && !small) {
            putSerial_ = NextRequest(x_.display());
            XShmPutImage(x_.display(), target, gc, image_, area.x, area.y, area.x, area.y,
                         area.width, area.height, True);
            inFlight_ = true;
        } else {
            XPutImage(x_.display(), target, gc, image_, area.x, area.y, area.x, area.y, area.width,
                      area.height);
        }
    }

private:
    static constexpr long long kSmallPutBytes = 64 * 1024;

    void makeShared(Visual* visual, int depth) {
        XImage* image = XShmCreateImage(x_.display(), visual, depth, ZPixmap, nullptr, &shmInfo_,
                                        width_, height_);
        if (!image) return;
        shmInfo_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height_,
                                IPC_CREAT | 0600);
        if (shmInfo_.shmid < 0) {
            XDestroyImage(image);
            return;
        }
        shmInfo_.shmaddr = image->data = static_cast<char*>(shmat(shmInfo_.shmid, nullptr, 0));
        // Marked for removal at once: the segment lives until both sides detach, and never
        // outlives the process.
        shmctl(shmInfo_.shmid, IPC_RMID, nullptr);
        if (shmInfo_.shmaddr == reinterpret_cast<char*>(-1)) {
            image->data = nullptr;
            XDestroyImage(image);
            return;
        }
        memory_ = std::shared_ptr<void>(shmInfo_.shmaddr, [](void* p) { shmdt(p); });
        shmInfo_.readOnly = True;
        // Attaching fails with BadAccess when the server lives in another IPC namespace; the
        // connection's error trap turns that into a plain failure.
        bool attached = x_.trapErrors([&] {
            XShmAttach(x_.display(), &shmInfo_);
            XSync(x_.display(), False);
        });
        if (!attached) {
            memory_.reset();
            image->data = nullptr;
            XDestroyImage(image);
            x_.refuseSharedMemory();
            return;
        }
        image_ = image;
        shared_ = true;
    }

    X11Connection& x_;
    int width_;
    int height_;
    XImage* image_ = nullptr;
    bool shared_ = false;
    bool inFlight_ = false;
    unsigned long putSerial_ = 0;
    XShmSegmentInfo shmInfo_{};
    std::shared_ptr<void> memory_;
};

// Premultiplied pixels fade by scaling all four channels alike: x * opacity / 255, rounded.
// Written byte by byte in 16-bit arithmetic so that the compiler turns it into vector code (g++
// needs asking at -O2, where its cheapest cost model leaves a loop with a tail alone): a window
// animation fades every frame it presents, 3.6 times faster so.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
#endif
static void fadeRow(const std::uint8_t* __restrict src, std::uint8_t* __restrict dst,
                    std::size_t bytes, std::uint8_t opacity) {
    for (std::size_t i = 0; i < bytes; ++i) {
        std::uint16_t t = static_cast<std::uint16_t>(src[i] * opacity + 128);
        dst[i] = static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
    }
}

struct X11WindowSystem::Window {
    ::Window xid = 0;
    WindowKind kind = WindowKind::TopLevel;
    Rect bounds;
    bool mapped = false;
    bool visibleWanted = false;
    bool minimised = false;
    GC gc = nullptr;
    MessageHandler handler;
    // Keeps the last presented picture: nothing else does without a compositing manager, and
    // the server asks for it again on every Expose (after mapping, after being uncovered).
    std::unique_ptr<X11Frame> frame;
    // Whether `frame` holds that picture, rather than a buffer being drawn or not yet drawn.
    bool framePresented = false;
    // Whether `frame` holds what was last drawn into it through frameBuffer, untouched since.
    bool bufferLent = false;
};

std::unique_ptr<X11WindowSystem> X11WindowSystem::open(EventLoop& loop, std::string* error) {
    auto connection = X11Connection::open(error);
    if (!connection) return nullptr;
    return std::unique_ptr<X11WindowSystem>(new X11WindowSystem(loop, std::move(connection)));
}

X11WindowSystem::X11WindowSystem(EventLoop& loop, std::unique_ptr<X11Connection> connection)
    : loop_(loop), x_(std::move(connection)) {
    Display* d = x_->display();
    XSelectInput(d, x_->root(), PropertyChangeMask);
    if (x_->hasXFixes()) {
        XFixesSelectSelectionInput(d, x_->root(), x_->atom("_NET_WM_CM_S0"),
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    }
    readWorkArea();
    readCompositing();
    watch_ = loop_.watchFd(ConnectionNumber(d), POLLIN, [this](short) { drainEvents(); });
    loop_.addPrepareHook([this] {
        bool handled = drainEvents();
        XFlush(x_->display());
        return handled;
    });
}

X11WindowSystem::~X11WindowSystem() {
    loop_.unwatchFd(watch_);
    std::vector<WindowId> all;
    for (auto& [id, w] : windows_) all.push_back(id);
    for (WindowId id : all) {
        Window* w = find(id);
        w->handler = nullptr;  // no messages into a half-destroyed program
        destroyWindow(id);
    }
    for (auto& [kind, cursor] : standardCursors_) XFreeCursor(x_->display(), cursor);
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
    bounds.width = std::clamp(bounds.width, 1, 16384);
    bounds.height = std::clamp(bounds.height, 1, 16384);
    XSetWindowAttributes attributes{};
    // A depth-32 window needs its own colormap and a border pixel, or the server answers BadMatch.
    attributes.colormap = x_->colormap();
    attributes.border_pixel = 0;
    attributes.background_pixmap = None;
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
        size.flags = PPosition | USPosition;
        size.x = bounds.x;
        size.y = bounds.y;
        XSetWMNormalHints(d, xid, &size);
    } else {
        Atom tooltip = x_->atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
        XChangeProperty(d, xid, x_->atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&tooltip), 1);
    }
    auto window = std::make_unique<Window>();
    window->xid = xid;
    window->kind = kind;
    window->bounds = bounds;
    window->gc = XCreateGC(d, xid, 0, nullptr);
    WindowId id = xid;
    windows_[id] = std::move(window);
    return id;
}

void X11WindowSystem::destroyWindow(WindowId window) {
    Window* w = find(window);
    if (!w) return;
    sendMessage(window, WM_DESTROY);
    w = find(window);  // the handler may have destroyed it already
    if (!w) return;
    ::Window xid = w->xid;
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
    bool resized = bounds.width != w->bounds.width || bounds.height != w->bounds.height;
    setBounds(window, bounds);
    w = find(window);
    if (!w) return false;
    if (!w->frame || !w->frame->fits(bounds.width, bounds.height)) {
        if (w->frame && frame.pixels == w->frame->pixels()) return false;  // stale buffer
        if (!ensureFrame(*w, bounds.width, bounds.height)) return false;
        resized = true;
    }
    Rect area{0, 0, bounds.width, bounds.height};
    if (changed && !resized) {
        int x0 = std::max(changed->x, 0), y0 = std::max(changed->y, 0);
        int x1 = std::min(changed->x + changed->width, bounds.width);
        int y1 = std::min(changed->y + changed->height, bounds.height);
        if (x1 <= x0 || y1 <= y0) return true;
        area = {x0, y0, x1 - x0, y1 - y0};
    }
    X11Frame& out = *w->frame;
    if (frame.pixels == out.pixels() && opacity == 255) {
        // Drawn straight into the window's buffer: nothing to copy.
        out.put(w->xid, w->gc, area);
        w->framePresented = true;
        return true;
    }
    out.waitUntilServerIsDone();
    w->bufferLent = false;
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
    if (w.frame && w.frame->fits(width, height)) return true;
    w.frame.reset();
    w.framePresented = false;
    w.bufferLent = false;
    w.frame = std::make_unique<X11Frame>(*x_, x_->visual(), x_->depth(), width, height,
                                         x_->sharedMemoryUsable());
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
    w->frame->waitUntilServerIsDone();
    // The caller draws the next frame into it from now on.
    w->framePresented = false;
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
    if (!w || w->visibleWanted) return;
    w->visibleWanted = true;
    XMapRaised(x_->display(), w->xid);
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
    sendMessage(window, WM_SIZE, 1, makePointParam(w->bounds.width, w->bounds.height));
}

void X11WindowSystem::restore(WindowId window) {
    Window* w = find(window);
    if (!w || !w->minimised) return;
    w->minimised = false;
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
    if (old == bounds) return;
    w->bounds = bounds;
    XMoveResizeWindow(x_->display(), w->xid, bounds.x, bounds.y, static_cast<unsigned>(bounds.width),
                      static_cast<unsigned>(bounds.height));
    if (old.x != bounds.x || old.y != bounds.y) {
        sendMessage(window, WM_MOVE, 0, makePointParam(bounds.x, bounds.y));
    }
    if (exists(window) && (old.width != bounds.width || old.height != bounds.height)) {
        sendMessage(window, WM_SIZE, 0, makePointParam(bounds.width, bounds.height));
    }
}

Rect X11WindowSystem::screenRect() const {
    Display* d = x_->display();
    return {0, 0, DisplayWidth(d, x_->screen()), DisplayHeight(d, x_->screen())};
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
    int status = XGrabPointer(x_->display(), w->xid, False,
                              ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                              GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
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
        e.xclient.data.l[0] = p.x;
        e.xclient.data.l[1] = p.y;
        e.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
        e.xclient.data.l[3] = Button1;
        e.xclient.data.l[4] = 1;  // source: a normal application
        XSendEvent(x_->display(), x_->root(), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        return;
    }
    moving_ = window;
    moveGrab_ = {p.x - w->bounds.x, p.y - w->bounds.y};
}

CursorId X11WindowSystem::standardCursor(int kind) {
    if (kind <= 0 || kind >= kCursorKinds) return 0;
    if (auto it = standardCursors_.find(kind); it != standardCursors_.end()) return it->second;
    struct Shape {
        const char* themeName;
        unsigned fontShape;
    };
    static constexpr Shape shapes[kCursorKinds] = {
        {nullptr, 0},
        {"left_ptr", XC_left_ptr},
        {"crosshair", XC_crosshair},
        {"xterm", XC_xterm},
        {"watch", XC_watch},
        {"question_arrow", XC_question_arrow},
        {"left_ptr_watch", XC_watch},
        {"not-allowed", XC_X_cursor},
        {"fleur", XC_fleur},
        {"bottom_left_corner", XC_bottom_left_corner},
        {"sb_v_double_arrow", XC_sb_v_double_arrow},
        {"bottom_right_corner", XC_bottom_right_corner},
        {"sb_h_double_arrow", XC_sb_h_double_arrow},
        {"sb_up_arrow", XC_sb_up_arrow},
        {"hand2", XC_hand2},
    };
    // A theme gives the nicer cursor; without one installed the cursor font always answers.
    Cursor cursor = XcursorLibraryLoadCursor(x_->display(), shapes[kind].themeName);
    if (!cursor) cursor = XCreateFontCursor(x_->display(), shapes[kind].fontShape);
    standardCursors_[kind] = cursor;
    return cursor;
}

CursorId X11WindowSystem::createImageCursor(const PixelView& image, Point hotSpot) {
    if (!image.pixels || image.width <= 0 || image.height <= 0 || image.width > 256 ||
        image.height > 256) {
        return 0;
    }
    XcursorImage* cursorImage = XcursorImageCreate(image.width, image.height);
    if (!cursorImage) return 0;
    cursorImage->xhot = static_cast<XcursorDim>(std::clamp(hotSpot.x, 0, image.width - 1));
    cursorImage->yhot = static_cast<XcursorDim>(std::clamp(hotSpot.y, 0, image.height - 1));
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(cursorImage->pixels + static_cast<std::ptrdiff_t>(y) * image.width,
                    reinterpret_cast<const std::uint8_t*>(image.pixels) +
                        static_cast<std::ptrdiff_t>(y) * image.stride,
                    static_cast<std::size_t>(image.width) * 4);
    }
    Cursor cursor = XcursorImageLoadCursor(x_->display(), cursorImage);
    XcursorImageDestroy(cursorImage);
    return cursor;
}

void X11WindowSystem::destroyCursor(CursorId cursor) {
    if (!cursor) return;
    for (auto& [kind, standard] : standardCursors_) {
        if (standard == cursor) return;  // shared, freed at exit
    }
    XFreeCursor(x_->display(), cursor);
}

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
    workArea_ = values.size() >= 4 && values[2] > 0 && values[3] > 0
                    ? Rect{static_cast<int>(values[0]), static_cast<int>(values[1]),
                           static_cast<int>(values[2]), static_cast<int>(values[3])}
                    : screen;
}

void X11WindowSystem::readCompositing() {
    composited_ = x_->depth() == 32 &&
                  XGetSelectionOwner(x_->display(), x_->atom("_NET_WM_CM_S0")) != None;
}

void X11WindowSystem::sendToAll(std::uint32_t msg, std::uintptr_t wParam) {
    std::vector<WindowId> all;
    for (auto& [id, w] : windows_) all.push_back(id);
    for (WindowId id : all) {
        if (exists(id)) sendMessage(id, msg, wParam);
    }
}

void X11WindowSystem::sendMouse(WindowId window, std::uint32_t msg, std::uintptr_t wParam, int x,
                                int y) {
    sendMessage(window, msg, wParam, makePointParam(x, y));
}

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

static std::uintptr_t mouseKeyState(unsigned state) {
    return (state & Button1Mask ? MK_LBUTTON : 0) | (state & Button2Mask ? MK_MBUTTON : 0) |
           (state & Button3Mask ? MK_RBUTTON : 0) | (state & ShiftMask ? MK_SHIFT : 0) |
           (state & ControlMask ? MK_CONTROL : 0);
}

void X11WindowSystem::handleEvent(void* raw) {
    XEvent& e = *static_cast<XEvent*>(raw);
    Display* d = x_->display();

    if (x_->hasXFixes() && e.type == x_->xfixesEventBase() + XFixesSelectionNotify) {
        bool was = composited_;
        readCompositing();
        if (was != composited_) sendToAll(WM_COMPOSITING_CHANGED, composited_ ? 1 : 0);
        return;
    }
    if (e.xany.window == x_->root()) {
        if (e.type == PropertyNotify && e.xproperty.atom == x_->atom("_NET_WORKAREA")) {
            Rect old = workArea_;
            readWorkArea();
            if (!(old == workArea_)) sendToAll(WM_WORKAREA_CHANGED, 0);
        }
        return;
    }

    WindowId id = e.xany.window;
    Window* w = find(id);
    if (!w) return;

    switch (e.type) {
        case MotionNotify: {
            // Only the newest position of a burst matters; but a move never overtakes a press or
            // a release that came before it.
            XEvent next;
            while (XEventsQueued(d, QueuedAfterReading) > 0) {
                XPeekEvent(d, &next);
                if (next.type != MotionNotify || next.xmotion.window != e.xmotion.window) break;
                XNextEvent(d, &e);
            }
            if (moving_ == id) {
                setBounds(id, {e.xmotion.x_root - moveGrab_.x, e.xmotion.y_root - moveGrab_.y,
                               w->bounds.width, w->bounds.height});
                if (!find(id)) return;
            }
            sendMouse(id, WM_MOUSEMOVE, mouseKeyState(e.xmotion.state), e.xmotion.x, e.xmotion.y);
            return;
        }
        case ButtonPress: {
            unsigned button = e.xbutton.button;
            std::uintptr_t state = mouseKeyState(e.xbutton.state);
            if (button == Button4 || button == Button5) {
                std::uintptr_t delta = static_cast<std::uint16_t>(button == Button4 ? 120 : -120);
                sendMessage(id, WM_MOUSEWHEEL, (delta << 16) | state,
                            makePointParam(e.xbutton.x_root, e.xbutton.y_root));
                return;
            }
            static constexpr std::uint32_t downs[] = {0, WM_LBUTTONDOWN, WM_MBUTTONDOWN,
                                                      WM_RBUTTONDOWN};
            static constexpr std::uint32_t doubles[] = {0, WM_LBUTTONDBLCLK, WM_MBUTTONDBLCLK,
                                                        WM_RBUTTONDBLCLK};
            if (button > 3) return;
            static constexpr std::uintptr_t masks[] = {0, MK_LBUTTON, MK_MBUTTON, MK_RBUTTON};
            bool isDouble =
                doubleClick_.press(static_cast<int>(button), {e.xbutton.x_root, e.xbutton.y_root},
                                   loop_.now());
            sendMouse(id, isDouble ? doubles[button] : downs[button], state | masks[button],
                      e.xbutton.x, e.xbutton.y);
            return;
        }
        case ButtonRelease: {
            unsigned button = e.xbutton.button;
            if (button > 3) return;
            if (button == Button1) moving_ = 0;
            static constexpr std::uint32_t ups[] = {0, WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
            static constexpr std::uintptr_t masks[] = {0, MK_LBUTTON, MK_MBUTTON, MK_RBUTTON};
            sendMouse(id, ups[button], mouseKeyState(e.xbutton.state) & ~masks[button], e.xbutton.x,
                      e.xbutton.y);
            if (button == Button1 && capture_ == id) releaseCapture();
            return;
        }
        case EnterNotify:
            if (e.xcrossing.mode == NotifyNormal) sendMessage(id, WM_MOUSEHOVER);
            return;
        case LeaveNotify:
            // Grabs also produce crossing events; only a real departure of the pointer counts.
            if (e.xcrossing.mode == NotifyNormal) sendMessage(id, WM_MOUSELEAVE);
            return;
        case KeyPress:
        case KeyRelease: {
            KeySym sym = XLookupKeysym(&e.xkey, 0);
            std::uintptr_t vk = virtualKeyOf(sym);
            if (!vk) return;
            sendMessage(id, e.type == KeyPress ? WM_KEYDOWN : WM_KEYUP, vk, 1);
            if (e.type == KeyPress) {
                char text[8] = {};
                KeySym ignored;
                if (XLookupString(&e.xkey, text, sizeof text, &ignored, nullptr) == 1 &&
                    find(id)) {
                    sendMessage(id, WM_CHAR, static_cast<unsigned char>(text[0]), 1);
                }
            }
            return;
        }
        case ConfigureNotify: {
            // With a reparenting window manager the event's position is relative to the frame;
            // ask the server where the window really is.
            int x = e.xconfigure.x, y = e.xconfigure.y;
            ::Window child;
            if (!e.xconfigure.send_event) {
                XTranslateCoordinates(d, w->xid, x_->root(), 0, 0, &x, &y, &child);
            }
            Rect now{x, y, e.xconfigure.width, e.xconfigure.height};
            Rect old = w->bounds;
            if (now == old) return;
            w->bounds = now;
            if (old.x != now.x || old.y != now.y) {
                sendMessage(id, WM_MOVE, 0, makePointParam(now.x, now.y));
            }
            if (find(id) && (old.width != now.width || old.height != now.height)) {
                sendMessage(id, WM_SIZE, 0, makePointParam(now.width, now.height));
            }
            return;
        }
        case Expose: {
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
            if (w->minimised) {
                w->minimised = false;
                sendMessage(id, WM_SIZE, 0, makePointParam(w->bounds.width, w->bounds.height));
            }
            return;
        case UnmapNotify:
            w->mapped = false;
            return;
        case ClientMessage:
            if (static_cast<Atom>(e.xclient.data.l[0]) == x_->atom("WM_DELETE_WINDOW")) {
                sendMessage(id, WM_CLOSE);
            }
            return;
        case DestroyNotify:
            // Destroyed behind the program's back: tell the handler, then forget it.
            sendMessage(id, WM_DESTROY);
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

}  // namespace platform
