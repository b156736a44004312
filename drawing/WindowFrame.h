#pragma once

#include <cairo.h>

#include <cstdint>

namespace drawing {

// The ring a skinned window draws round its client area: a soft shadow fading outwards, or,
// where nothing blends the window with what is behind it, an opaque ring in the window's own
// colour; and a thin dark line round the client area.
struct WindowFrame {
    // The whole window.
    int width = 0;
    int height = 0;
    // The client area's inset from each side.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // The ring is opaque in `color` instead of a shadow.
    bool opaque = false;
    bool shadow = true;
    bool borderLine = true;
    std::uint32_t color = 0xFF000000;

    // Paints the ring into `cr`, which covers the whole window; the client area is left alone.
    void paint(cairo_t* cr) const;

private:
    void paintShadow(cairo_t* cr) const;
};

}  // namespace drawing
