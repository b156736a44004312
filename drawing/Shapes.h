#pragma once

#include <cairo.h>

#include <cstdint>
#include <span>

#include "drawing/PointF.h"
#include "drawing/RectF.h"

namespace drawing {

// Fills a rounded rectangle (see addRoundedRectangle) with an ARGB colour, anti-aliased,
// source-over. Leaves the cairo_t's state as it found it.
void fillRoundedRect(cairo_t* cr, RectF rect, float radius, std::uint32_t argb);

// Fills the polygon through the points (closed back to the first) with an ARGB colour,
// anti-aliased, source-over. Fewer than three points fill nothing. Leaves the cairo_t's state as
// it found it.
void fillPolygon(cairo_t* cr, std::span<const PointF> points, std::uint32_t argb);

}  // namespace drawing
