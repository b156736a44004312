#include "ScreenReader.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace e2etest {

ScreenReader::ScreenReader(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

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
    if (x1 == x0 || y1 == y0) return {};
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x0, y0,
                              static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                              AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(x1 - x0) * (y1 - y0));
    for (int y = 0; y < y1 - y0; ++y) {
        for (int x = 0; x < x1 - x0; ++x) {
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return {x1 - x0, y1 - y0, std::move(pixels)};
}

int ScreenReader::mappedWindows() {
    if (!display_) return 0;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        return 0;
    }
    int mapped = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
            ++mapped;
        }
    }
    if (children) XFree(children);
    return mapped;
}

}  // namespace e2etest
