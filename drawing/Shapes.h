#pragma once

#include <cairo.h>

#include <cstdint>
#include <span>

#include "drawing/PointF.h"

namespace drawing {

// Fills the polygon through the points (closed back to the first) with an ARGB colour,
// anti-aliased, source-over. Fewer than three points fill nothing. Leaves the cairo_t's state as
// it found it.
void fillPolygon(cairo_t* cr, std::span<const PointF> points, std::uint32_t argb);

}  // namespace drawing
