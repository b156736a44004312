#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <span>

#include "drawing/Bitmap.h"
#include "drawing/RectF.h"
#include "drawing/Region.h"

namespace drawing {

// Thin drawing helpers on a cairo_t. Colours are ARGB values (alpha in the top byte, colour not
// premultiplied), as the rest of the player writes them. Each helper leaves the cairo_t's state
// (source, operator, path, clip) as it found it, except those that say they change it; such
// changes last until the StateSaver scope around them ends.

// Makes the colour the source of `cr`.
void setSourceArgb(cairo_t* cr, std::uint32_t argb);

// Fills the rectangle with the colour, source-over.
void fillRect(cairo_t* cr, RectF rect, std::uint32_t argb);

// Draws the `source` part of the bitmap (in its logical units, which are its pixels at scale 1;
// clipped to the bitmap) into `dest`, scaled
// when the sizes differ, source-over with a constant alpha (255 = as it is). An empty bitmap,
// source or destination draws nothing. Unscaled draws at whole-pixel positions take Cairo's
// direct compositing path.
void drawBitmap(cairo_t* cr, const Bitmap& bitmap, RectF dest, RectF source,
                std::uint8_t alpha = 255);
// The whole bitmap at its natural (logical) size with its top-left corner at (x, y).
void drawBitmap(cairo_t* cr, const Bitmap& bitmap, float x, float y, std::uint8_t alpha = 255);

// How a two-colour gradient runs across its rectangle: from the left edge to the right, from the
// top to the bottom, from the top-left corner to the bottom-right, from the top-right corner to
// the bottom-left.
enum class GradientMode { Horizontal = 0, Vertical = 1, ForwardDiagonal = 2, BackwardDiagonal = 3 };

// Fills the rectangle with a linear gradient from `from` to `to`. The gradient is laid out on the
// rectangle as on a unit square stretched to it, so a diagonal gradient reaches its end colours
// exactly at the corners and has its middle along the other diagonal, whatever the shape.
void fillLinearGradient(cairo_t* cr, RectF rect, std::uint32_t from, std::uint32_t to,
                        GradientMode mode);

// How addRoundedRectangle treats the radius: limited to half the shorter side (a negative one
// counting as 0), or taken by its magnitude as it is, so that arcs beyond half a side cross (the
// window frame relies on that for the numbers it passes; an empty rectangle then still adds its
// path, and a radius of almost 0 a plain rectangle).
enum class RadiusLimit { HalfShorterSide, None };

// Adds a closed rounded rectangle to the current path as a sub-path of four quarter arcs of the
// radius: top-left from 180 degrees, top-right from 270, bottom-right from 0, bottom-left from
// 90, each sweeping 90 degrees.
void addRoundedRectangle(cairo_t* cr, RectF rect, float radius,
                         RadiusLimit limit = RadiusLimit::HalfShorterSide);

// Strokes the outline of a rounded rectangle (addRoundedRectangle) with a line of the width.
void strokeRoundedRect(cairo_t* cr, RectF rect, float radius, RadiusLimit limit, float lineWidth,
                       std::uint32_t argb);
// Strokes the outline of the rectangle with a line of the width centred on it.
void strokeRect(cairo_t* cr, RectF rect, float lineWidth, std::uint32_t argb);

// A straight line from (x0, y0) to (x1, y1), and how its ends look.
struct LineF {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
enum class LineCap { Butt, Round };
// Strokes the lines as one path, so where they cross is painted once.
void strokeLines(cairo_t* cr, std::span<const LineF> lines, float lineWidth, std::uint32_t argb,
                 LineCap cap);

// Fills the part of `outer` that lies outside `inner` (a frame round it).
void fillFrame(cairo_t* cr, RectF outer, RectF inner, std::uint32_t argb);
// Makes the rectangle transparent.
void clearRect(cairo_t* cr, RectF rect);
// Makes every pixel inside the current clip transparent.
void clearClip(cairo_t* cr);

// Changes the state: intersects the clip with the region (an empty region clips everything
// away).
void clipToRegion(cairo_t* cr, const Region& region);
// Changes the state: intersects the clip with the ring between two rounded rectangles
// (addRoundedRectangle), the one inside the other.
void clipToRoundedRing(cairo_t* cr, RectF outer, RectF inner, float radius, RadiusLimit limit);
// Changes the state: edges of shapes anti-aliased, or whole pixels only.
void setAntialias(cairo_t* cr, bool on);

// Runs `draw` on a layer of its own, then paints the layer source-over: what the drawing clears
// leaves holes in the layer only, not in what lies beneath it.
void drawInLayer(cairo_t* cr, const std::function<void()>& draw);

// Whether the graphics went into an error state, in which it draws nothing any more.
bool graphicsFailed(cairo_t* cr);

}  // namespace drawing
