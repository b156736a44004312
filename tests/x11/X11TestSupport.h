#pragma once

// Helpers of the tests that run against a real X server. Include after GoogleTest: Xlib's macros
// (None, Bool, Status) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace x11test {

// What another client sees on the screen: one pixel as 0xRRGGBB, read through a connection of
// its own.
inline std::uint32_t screenPixel(int x, int y) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0xDEADBEEF;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    const std::uint32_t value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    XCloseDisplay(d);
    return value;
}

// Sends input as a user would, through the XTEST extension.
inline void xdotool(const std::string& args) {
    ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
}

}  // namespace x11test
