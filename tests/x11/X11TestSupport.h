#pragma once

// Helpers of the tests that run against a real X server. Include after GoogleTest: Xlib's macros
// (None, Bool, Status) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace x11test {

// What another client sees in a rectangle of the screen, read through a connection of its own:
// row by row, each pixel as 0xRRGGBB; empty when the display cannot be opened.
inline std::vector<std::uint32_t> screenArea(int x, int y, int width, int height) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return {};
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    std::vector<std::uint32_t> pixels;
    if (image) {
        pixels.reserve(static_cast<std::size_t>(width) * height);
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)) &
                                 0xFFFFFF);
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return pixels;
}

// One pixel of what another client sees, as 0xRRGGBB.
inline std::uint32_t screenPixel(int x, int y) {
    const std::vector<std::uint32_t> pixels = screenArea(x, y, 1, 1);
    return pixels.empty() ? 0xDEADBEEF : pixels.front();
}

// Sends input as a user would, through the XTEST extension.
inline void xdotool(const std::string& args) {
    ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
}

}  // namespace x11test
