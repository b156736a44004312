#include "drawing/Transforms.h"

#include <algorithm>
#include <numbers>

#include "drawing/DrawingSurface.h"
#include "drawing/Painting.h"

namespace drawing {

namespace {

// a * b / 255, rounded to nearest, for 8-bit values.
std::uint32_t multiply255(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Every channel of a premultiplied pixel scaled by k / 255, which keeps it premultiplied.
std::uint32_t scalePixel(std::uint32_t p, std::uint32_t k) {
    return multiply255(p >> 24, k) << 24 | multiply255((p >> 16) & 0xFF, k) << 16 |
           multiply255((p >> 8) & 0xFF, k) << 8 | multiply255(p & 0xFF, k);
}

}  // namespace

void drawBitmapRotated(cairo_t* cr, const Bitmap& bitmap, double centreX, double centreY,
                       double degrees, std::uint8_t alpha) {
    if (!cr || bitmap.isEmpty() || alpha == 0) return;
    const double w = bitmap.logicalWidth();
    const double h = bitmap.logicalHeight();
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_translate(cr, centreX, centreY);
    cairo_rotate(cr, degrees * std::numbers::pi / 180.0);
    cairo_translate(cr, -w / 2, -h / 2);
    cairo_set_source_surface(cr, bitmap.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // The picture's own edge comes from the anti-aliased rectangle below; padding keeps bilinear
    // sampling from fading the border pixels a second time.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_rectangle(cr, 0, 0, w, h);
    if (alpha == 255) {
        cairo_fill(cr);
    } else {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha / 255.0);
    }
    cairo_restore(cr);
}

Bitmap scaledCopy(const Bitmap& bitmap, int width, int height) {
    if (bitmap.isEmpty() || !Bitmap::sizeAllowed(width, height)) return {};
    Bitmap result(width, height);
    if (result.isEmpty()) return {};
    DrawingSurface surface;
    const float w = bitmap.logicalWidth();
    const float h = bitmap.logicalHeight();
    // drawBitmap interpolates bilinearly down to half size and when growing, and averages over
    // the source pixels that fall into one destination pixel below.
    drawBitmap(surface.createWithGraphics(result), bitmap,
               {0, 0, static_cast<float>(width), static_cast<float>(height)}, {0, 0, w, h});
    return result;
}

void blendRow(Bitmap& dest, int destY, const Bitmap& source, int sourceY, std::uint8_t alpha) {
    if (dest.isEmpty() || source.isEmpty() || alpha == 0) return;
    if (destY < 0 || destY >= dest.height() || sourceY < 0 || sourceY >= source.height()) return;
    const int n = std::min(dest.width(), source.width());
    const std::uint32_t* from = source.row(sourceY);
    std::uint32_t* to = dest.row(destY);
    for (int x = 0; x < n; ++x) {
        std::uint32_t s = from[x];
        if (alpha != 255) s = scalePixel(s, alpha);
        const std::uint32_t sa = s >> 24;
        if (sa == 0) continue;
        to[x] = sa == 255 ? s : s + scalePixel(to[x], 255 - sa);
    }
    dest.markDirty();
}

}  // namespace drawing
