#include "platform/x11/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform {

namespace {

int trappedErrors = 0;

int countError(Display*, XErrorEvent*) {
    ++trappedErrors;
    return 0;
}

std::function<void()>& lostHandler() {
    static std::function<void()> handler;
    return handler;
}

int connectionLost(Display*) {
    // Xlib does not allow this handler to return; nothing can be drawn any more anyway.
    static const char line[] = "岚栖FM: lost the connection to the X server; exiting\n";
    [[maybe_unused]] ssize_t written = write(2, line, sizeof line - 1);
    // Taken out first: a handler that loses the connection again must not run twice.
    if (std::function<void()> handler = std::exchange(lostHandler(), nullptr)) handler();
    _exit(1);
}

}  // namespace

void X11Connection::setLostHandler(std::function<void()> handler) {
    lostHandler() = std::move(handler);
}

std::unique_ptr<X11Connection> X11Connection::open(std::string* error) {
    const char* name = std::getenv("DISPLAY");
    Display* display = XOpenDisplay(nullptr);
    // A busy server's listen queue overflows and connecting fails with EAGAIN for a moment (seen
    // with Xvfb while other clients connect); that is worth a few more tries, a missing display
    // is not.
    for (int attempt = 0; !display && name && *name && attempt < 20; ++attempt) {
        usleep(50'000);
        display = XOpenDisplay(nullptr);
    }
    if (!display) {
        if (error) {
            *error = name && *name ? "cannot open the X display named by DISPLAY (" +
                                         std::string(name) + ")"
                                   : "no X display: DISPLAY is not set";
        }
        return nullptr;
    }
    XSetErrorHandler(countError);
    XSetIOErrorHandler(connectionLost);

    std::unique_ptr<X11Connection> x(new X11Connection);
    x->display_ = display;
    x->screen_ = DefaultScreen(display);
    x->root_ = RootWindow(display, x->screen_);
    XVisualInfo info;
    if (XMatchVisualInfo(display, x->screen_, 32, TrueColor, &info)) {
        x->visual_ = info.visual;
        x->depth_ = 32;
        x->colormap_ = XCreateColormap(display, x->root_, info.visual, AllocNone);
        x->ownColormap_ = true;
    } else {
        // No ARGB visual: alpha shows over black, which the framework handles as "not composited".
        x->visual_ = DefaultVisual(display, x->screen_);
        x->depth_ = DefaultDepth(display, x->screen_);
        x->colormap_ = DefaultColormap(display, x->screen_);
    }
    int eventBase, errorBase;
    if (XFixesQueryExtension(display, &eventBase, &errorBase)) x->xfixesEventBase_ = eventBase;
    x->shmUsable_ = XShmQueryExtension(display);
    return x;
}

X11Connection::~X11Connection() {
    if (!display_) return;
    if (ownColormap_) XFreeColormap(display_, colormap_);
    XCloseDisplay(display_);
}

Atom X11Connection::atom(const char* name) {
    auto it = atoms_.find(name);
    if (it != atoms_.end()) return it->second;
    Atom a = XInternAtom(display_, name, False);
    atoms_.emplace(name, a);
    return a;
}

std::vector<long> X11Connection::cardinalProperty(::Window window, const char* name) {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display_, window, atom(name), 0, 64, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Format-32 properties come back as longs whatever the machine's long size.
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data) XFree(data);
    return values;
}

void X11Connection::setUtf8Property(::Window window, const char* name, const std::string& value) {
    XChangeProperty(display_, window, atom(name), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.data()),
                    static_cast<int>(value.size()));
}

bool X11Connection::windowManagerRunning() {
    std::vector<long> check = cardinalProperty(root_, "_NET_SUPPORTING_WM_CHECK");
    if (!check.empty() && check[0]) return true;
    // Any client that redirects the root's substructure is a window manager.
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, root_, &attributes);
    return (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

bool X11Connection::windowManagerSupports(const char* atomName) {
    if (!windowManagerRunning()) return false;
    Atom wanted = atom(atomName);
    for (long a : cardinalProperty(root_, "_NET_SUPPORTED")) {
        if (static_cast<Atom>(a) == wanted) return true;
    }
    return false;
}

bool X11Connection::trapErrors(const std::function<void()>& requests) {
    XSync(display_, False);
    int before = trappedErrors;
    requests();
    XSync(display_, False);
    return trappedErrors == before;
}

}  // namespace platform
