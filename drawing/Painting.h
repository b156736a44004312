#pragma once

#include <cairo.h>

#include <cstdint>

#include "drawing/Bitmap.h"
#include "drawing/RectF.h"

namespace drawing {

// Thin drawing helpers on a cairo_t. Colours are ARGB values (alpha in the top byte, colour not
// premultiplied), as the rest of the player writes them. Each helper leaves the cairo_t's state
// (source, operator, path, clip) as it found it.

// Makes the colour the source of `cr`.
void setSourceArgb(cairo_t* cr, std::uint32_t argb);

// Fills the rectangle with the colour, source-over.
void fillRect(cairo_t* cr, RectF rect, std::uint32_t argb);

// Draws the `source` pixels of the bitmap (pixels; clipped to the bitmap) into `dest`, scaled
// when the sizes differ, source-over with a constant alpha (255 = as it is). An empty bitmap,
// source or destination draws nothing. Unscaled draws at whole-pixel positions take Cairo's
// direct compositing path.
void drawBitmap(cairo_t* cr, const Bitmap& bitmap, RectF dest, RectF source,
                std::uint8_t alpha = 255);
// The whole bitmap at its natural size with its top-left corner at (x, y).
void drawBitmap(cairo_t* cr, const Bitmap& bitmap, float x, float y, std::uint8_t alpha = 255);

// How a two-colour gradient runs across its rectangle: from the left edge to the right, from the
// top to the bottom, from the top-left corner to the bottom-right, from the top-right corner to
// the bottom-left.
enum class GradientMode { Horizontal = 0, Vertical = 1, ForwardDiagonal = 2, BackwardDiagonal = 3 };

// Fills the rectangle with a linear gradient from `from` to `to`.
void fillLinearGradient(cairo_t* cr, RectF rect, std::uint32_t from, std::uint32_t to,
                        GradientMode mode);

// Adds a closed rounded rectangle to the current path: four quarter arcs of the radius (limited
// to half the shorter side), starting at the top-left corner and going clockwise.
void addRoundedRectangle(cairo_t* cr, RectF rect, float radius);

}  // namespace drawing
