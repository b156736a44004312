/*
 * Reads an X server's screen and top-level windows through a connection the object opens itself
 * and closes on destruction. Without that connection, each method returns an empty result or does
 * nothing. grab copies a screen area into a ScreenPicture. windows lists the viewable children of
 * the root window with their _NET_WM_PID and _NET_WM_NAME properties, and mappedWindows counts
 * them. askToClose sends the request that a window manager would send.
 */
#include "ScreenReader.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

namespace e2etest {

namespace {

// Other clients' windows come and go between the list and the look at each of them: a window
// gone meanwhile is no failure (Xlib's own handler would end the test program).
int ignoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

ScreenReader::ScreenReader(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    // Xlib keeps one error handler per process, so this handler covers every connection and is
    // installed even when the open failed.
    XSetErrorHandler(ignoreError);
}

ScreenReader::~ScreenReader() {
    if (display_) XCloseDisplay(display_);
}

ScreenPicture ScreenReader::grab(platform::Rect area) {
    if (!display_) return {};
    const int screen = DefaultScreen(display_);
    const int x0 = std::clamp(area.x, 0, DisplayWidth(display_, screen));
    const int y0 = std::clamp(area.y, 0, DisplayHeight(display_, screen));
    const int x1 = std::clamp(area.x + area.width, x0, DisplayWidth(display_, screen));
    const int y1 = std::clamp(area.y + area.height, y0, DisplayHeight(display_, screen));
    // An area that clips to nothing returns an empty picture without a round trip to the server.
    if (x1 == x0 || y1 == y0) return {};
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x0, y0,
                              static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                              AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(x1 - x0) * (y1 - y0));
    for (int y = 0; y < y1 - y0; ++y) {
        for (int x = 0; x < x1 - x0; ++x) {
            // The mask keeps the 24 colour bits, so pixels compare as 0xRRGGBB.
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return {x1 - x0, y1 - y0, std::move(pixels)};
}

int ScreenReader::mappedWindows() {
    return static_cast<int>(windows().size());
}

std::vector<ScreenReader::Window> ScreenReader::windows() {
    std::vector<Window> found;
    if (!display_) return found;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    // The returned children are the root's direct children, and their array is freed at the end.
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        return found;
    }
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    const Atom nameAtom = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    // Reads one property of the window's, as bytes.
    const auto property = [&](::Window window, Atom name, Atom type) {
        Atom actualType = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string bytes;
        // The length 1024 counts 32-bit units. A missing or differently typed property yields no
        // items and so empty bytes.
        if (XGetWindowProperty(display_, window, name, 0, 1024, False, type, &actualType, &format,
                               &items, &after, &data) == Success &&
            data) {
            // Xlib hands 32-bit items over as longs.
            bytes.assign(reinterpret_cast<const char*>(data),
                         items * (format == 32 ? sizeof(long) : format / 8));
        }
        if (data) XFree(data);
        return bytes;
    };
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window that vanished since the list fails here and is skipped, as are windows that are
        // not viewable.
        if (!XGetWindowAttributes(display_, children[i], &attributes) ||
            attributes.map_state != IsViewable) {
            continue;
        }
        Window window;
        window.id = children[i];
        const std::string pid = property(children[i], pidAtom, XA_CARDINAL);
        // Only a whole first item is read, the client's process id. Shorter data leaves pid at 0.
        if (pid.size() >= sizeof(long)) {
            long value = 0;
            std::memcpy(&value, pid.data(), sizeof value);
            window.pid = static_cast<int>(value);
        }
        window.title = property(children[i], nameAtom, utf8);
        found.push_back(window);
    }
    if (children) XFree(children);
    return found;
}

void ScreenReader::askToClose(unsigned long window) {
    if (!display_) return;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    // With no event mask, the event goes to the client that created the window. XSync waits until
    // the server has handled the request.
    XSendEvent(display_, window, False, NoEventMask, &message);
    XSync(display_, False);
}

}  // namespace e2etest
