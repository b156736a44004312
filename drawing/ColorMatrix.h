#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>

#include "drawing/Bitmap.h"
#include "drawing/RectF.h"

namespace drawing {

// A 5 x 5 colour matrix over straight (not premultiplied) colour with channels in 0..1: a pixel
// is the row vector (r, g, b, a, 1) times the matrix, so rows 0 to 3 mix the channels and row 4
// adds constant offsets. The fifth column is ignored. Results are clamped to 0..1.
struct ColorMatrix {
    std::array<std::array<float, 5>, 5> m{};

    static ColorMatrix identity();
    // The identity with `offset` added to red, green and blue (below 0 darkens, above 0
    // lightens); alpha stays as it is.
    static ColorMatrix brightness(float offset);

    // A straight ARGB colour through the matrix, each channel rounded to the nearest step.
    std::uint32_t apply(std::uint32_t argb) const;
    bool operator==(const ColorMatrix&) const = default;
};

// The pixels of `area` (clipped to the bitmap) through the matrix, as a new bitmap of that size;
// empty when the area lies outside the bitmap.
Bitmap transformColors(const Bitmap& bitmap, RectI area, const ColorMatrix& matrix);

// drawBitmap (Painting.h) of the bitmap's pixels after they went through the matrix.
void drawBitmap(cairo_t* cr, const Bitmap& bitmap, RectF dest, RectF source,
                const ColorMatrix& matrix, std::uint8_t alpha = 255);

}  // namespace drawing
