#pragma once

#include <cairo.h>

#include <cstdint>

#include "drawing/Bitmap.h"
#include "drawing/RectF.h"

namespace drawing {

// Drawing helpers for pictures that move, turn and change size between frames (the window
// animations). Like the helpers of Painting.h, each leaves the cairo_t's state as it found it.

// Draws the whole bitmap turned by `degrees` about its own centre and placed with that centre at
// (centreX, centreY), source-over with a constant alpha. Positive angles turn clockwise on the
// screen (y grows downward). Pixels are sampled bilinearly and the edges of the turned picture
// are anti-aliased, so a slanted border does not show stairs.
void drawBitmapRotated(cairo_t* cr, const Bitmap& bitmap, double centreX, double centreY,
                       double degrees, std::uint8_t alpha = 255);

// The bitmap scaled to width x height pixels at scale 1, shrinking with an averaging filter (so
// detail is smoothed away rather than skipped) and growing bilinearly. Empty when the bitmap is
// empty or the size is not allowed.
Bitmap scaledCopy(const Bitmap& bitmap, int width, int height);

// Blends pixel row `sourceY` of `source` onto pixel row `destY` of `dest`, pixel for pixel from the left
// edge, source-over with a constant alpha on premultiplied pixels. Rows outside either bitmap
// draw nothing; only the width both bitmaps have is blended.
void blendRow(Bitmap& dest, int destY, const Bitmap& source, int sourceY, std::uint8_t alpha);

}  // namespace drawing
