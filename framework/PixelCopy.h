#pragma once

#include <cstdint>
#include <optional>

#include "drawing/Bitmap.h"
#include "drawing/RectF.h"
#include "drawing/Region.h"

namespace framework {

// Direct pixel moves between premultiplied bitmaps, for the compose step: replacing an area of a
// bitmap by another bitmap's pixels is one memcpy per row, where clearing and then blending
// through Cairo would touch every pixel twice (and a blend with constant alpha straight after a
// clear takes a slow path in Cairo).
//
// Regions, rectangles and positions are logical pixels, as everywhere in the compose step; each
// becomes the device pixels of the bitmap it applies to (Bitmap::toPixels: edges rounded to the
// nearest pixel edge, so neighbouring areas meet without a seam). The bitmaps of one compose
// share one scale.

// Replaces the pixels of `dst` inside `region` by those of `src` at the same place, scaled by
// `alpha` (255: a plain copy). Pixels of the region outside `src` become transparent.
void copyPixels(drawing::Bitmap& dst, const drawing::Bitmap& src, const drawing::Region& region,
                int alpha = 255);
// Sets the pixels of `dst` inside `region` to `colour` (premultiplied).
void fillPixels(drawing::Bitmap& dst, const drawing::Region& region, std::uint32_t colour);
// The colour every pixel of `src` inside `rect` has, when they all have one and every pixel
// outside the rectangle is transparent; none otherwise.
std::optional<std::uint32_t> uniformColour(const drawing::Bitmap& src, drawing::RectI rect);
// Makes the pixels of `dst` inside `region` transparent.
void clearPixels(drawing::Bitmap& dst, const drawing::Region& region);
// Copies the `area` of `src` to (dx, dy) in `dst`, clipped to both bitmaps.
void blitPixels(drawing::Bitmap& dst, int dx, int dy, const drawing::Bitmap& src,
                drawing::RectI area);
// Blends `src` placed at (dx, dy) over `dst` inside `region` (dst coordinates): source-over with
// the constant alpha and the source's own alpha, rounded as Cairo rounds. Null region: all of
// the placed source.
void blendPixels(drawing::Bitmap& dst, const drawing::Bitmap& src, int dx, int dy, int alpha,
                 const drawing::Region* region);
// Every pixel premultiplied-scaled by alpha / 255, rounded to nearest.
std::uint32_t scalePixel(std::uint32_t premultiplied, unsigned alpha);

}  // namespace framework
