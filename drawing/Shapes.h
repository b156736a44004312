#pragma once

#include <cairo.h>

#include <cstdint>

#include "drawing/RectF.h"

namespace drawing {

// Fills a rounded rectangle (see addRoundedRectangle) with an ARGB colour, anti-aliased,
// source-over. Leaves the cairo_t's state as it found it.
void fillRoundedRect(cairo_t* cr, RectF rect, float radius, std::uint32_t argb);

}  // namespace drawing
