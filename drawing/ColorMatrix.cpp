/*
 * Builds 5 x 5 colour matrices and applies them to pixels. apply maps one straight ARGB colour
 * through the matrix. transformColors clips an area to the bitmap and copies it, then passes each
 * pixel through unpremultiply, apply and premultiply. drawBitmap finds the whole pixels a source
 * rectangle touches, transforms only those, and draws the copy with the source shifted to match.
 */
#include "drawing/ColorMatrix.h"

#include <algorithm>
#include <cmath>

#include "drawing/Painting.h"

namespace drawing {

ColorMatrix ColorMatrix::identity() {
    ColorMatrix matrix;
    for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1;
    return matrix;
}

ColorMatrix ColorMatrix::brightness(float offset) {
    ColorMatrix matrix = identity();
    for (int channel = 0; channel < 3; ++channel) matrix.m[4][channel] = offset;
    return matrix;
}

std::uint32_t ColorMatrix::apply(std::uint32_t argb) const {
    // In the order of the row vector: red, green, blue, alpha.
    const float in[4] = {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f,
                         (argb & 0xFF) / 255.0f, (argb >> 24) / 255.0f};
    constexpr int kShift[4] = {16, 8, 0, 24};
    // Example: brightness(0.2) on 0xFF808080 gives red 128/255 + 0.2 ≈ 0.702, which times 255
    // rounds to 179. The result is 0xFFB3B3B3, and alpha stays 1, so 0xFF.
    std::uint32_t out = 0;
    for (int column = 0; column < 4; ++column) {
        float value = m[4][column];
        for (int row = 0; row < 4; ++row) value += in[row] * m[row][column];
        const auto step =
            static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
        out |= step << kShift[column];
    }
    return out;
}

Bitmap transformColors(const Bitmap& bitmap, RectI area, const ColorMatrix& matrix) {
    const int x0 = std::max(area.x, 0);
    const int y0 = std::max(area.y, 0);
    // The sum is taken in long long so that a large x plus width cannot overflow int. Example:
    // area {-5, 3, 20, 10} on a 10 x 10 bitmap gives x 0..10 and y 3..10, so a copy of {0, 3, 10,
    // 7}.
    const int x1 = std::min(static_cast<long long>(area.x) + area.width,
                            static_cast<long long>(bitmap.width()));
    const int y1 = std::min(static_cast<long long>(area.y) + area.height,
                            static_cast<long long>(bitmap.height()));
    if (bitmap.isEmpty() || x1 <= x0 || y1 <= y0) return {};
    Bitmap out = bitmap.copyArea({x0, y0, x1 - x0, y1 - y0});
    if (out.isEmpty()) return out;
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = out.row(y - y0);
        for (int x = 0; x < x1 - x0; ++x) row[x] = premultiply(matrix.apply(unpremultiply(row[x])));
    }
    out.markDirty();
    return out;
}

void drawBitmap(cairo_t* cr, const Bitmap& bitmap, RectF dest, RectF source,
                const ColorMatrix& matrix, std::uint8_t alpha) {
    if (!cr || bitmap.isEmpty() || source.isEmpty() || !std::isfinite(source.x) ||
        !std::isfinite(source.y)) {
        return;
    }
    // Only the whole pixels the source touches go through the matrix.
    const double scale = bitmap.scale();
    // The source times the bitmap's scale gives pixel coordinates. Example: scale 2, source x 1.3
    // and width 2 give left floor(2.6) = 2 and right ceil(6.6) = 7, which is five pixels. The copy
    // is then drawn from x 1.3 - 2 / 2 = 0.3.
    const double left =
        std::clamp(std::floor(source.x * scale), 0.0, static_cast<double>(bitmap.width()));
    const double top =
        std::clamp(std::floor(source.y * scale), 0.0, static_cast<double>(bitmap.height()));
    const double right = std::clamp(std::ceil((source.x + source.width) * scale), left,
                                    static_cast<double>(bitmap.width()));
    const double bottom = std::clamp(std::ceil((source.y + source.height) * scale), top,
                                     static_cast<double>(bitmap.height()));
    const RectI area{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                     static_cast<int>(bottom - top)};
    const Bitmap changed = transformColors(bitmap, area, matrix);
    drawBitmap(cr, changed, dest,
               {static_cast<float>(source.x - left / scale),
                static_cast<float>(source.y - top / scale), source.width, source.height},
               alpha);
}

}  // namespace drawing
