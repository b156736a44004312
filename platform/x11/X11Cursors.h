#pragma once

#include <map>

#include "platform/WindowSystem.h"

namespace platform {

class X11Connection;

// The cursors of one display: the standard ones, made once and shared until the end, and cursors
// made from pictures, which belong to whoever asked for them.
class X11Cursors {
public:
    explicit X11Cursors(X11Connection& x) : x_(x) {}
    ~X11Cursors();
    X11Cursors(const X11Cursors&) = delete;
    X11Cursors& operator=(const X11Cursors&) = delete;

    // 0 for kind 0 and for kinds the framework does not know.
    CursorId standard(int kind);
    // 0 for an empty picture or one larger than 256 pixels a side.
    CursorId fromImage(const PixelView& image, Point hotSpot);
    // A standard cursor stays: other windows may still show it.
    void destroy(CursorId cursor);
    // Where the desktop names no cursor size (XCURSOR_SIZE, the Xcursor.size resource, or
    // Xft.dpi, from which the cursor library derives one), the standard cursors are loaded at
    // kUsualSize times the scale instead of the library's guess from the screen's height.
    static constexpr int kUsualSize = 24;
    void setScale(double scale);
    int size() const;

private:
    X11Connection& x_;
    std::map<int, CursorId> standard_;
};

}  // namespace platform
