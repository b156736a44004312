#pragma once

#include <cairo.h>

namespace drawing {

// A scope of drawing-state changes on a graphics: source, operator, clip, fill rule, line
// settings, anti-aliasing and transformation changed inside it are undone when it ends. The path
// is no part of that state; the scope starts and ends with an empty one, so that a path never
// leaks into or out of it. A null graphics is allowed and does nothing.
class StateSaver {
public:
    explicit StateSaver(cairo_t* cr);
    ~StateSaver();
    StateSaver(const StateSaver&) = delete;
    StateSaver& operator=(const StateSaver&) = delete;

private:
    cairo_t* cr_;
};

}  // namespace drawing
