/*
 * Moves premultiplied 32-bit pixels directly in bitmap memory. forEachRow turns each rectangle of
 * a logical region into device-pixel spans clipped to the bitmap and hands every row span to a
 * callback; copyPixels, fillPixels and clearPixels are such callbacks, while blendPixels and
 * blitPixels clip a placed source themselves. Every writer takes data() before touching memory and
 * calls markDirty() once it has written.
 */
#include "framework/PixelCopy.h"

#include <algorithm>
#include <cstring>

#include "drawing/Blend.h"

namespace framework {

namespace {

// Calls fn(row, y, x0, x1) for every row of every region rectangle, with x1 exclusive. Rectangles
// that overlap visit their shared pixels more than once; none of the callbacks here reads what it
// writes.
template <typename RowFn>
void forEachRow(drawing::Bitmap& dst, const drawing::Region& region, RowFn&& fn) {
    if (dst.isEmpty()) return;
    const int width = dst.width();
    const int height = dst.height();
    const int n = region.rectCount();
    // An empty region returns before data(), so nothing is flushed and nothing is marked dirty.
    if (n == 0) return;
    std::uint8_t* base = dst.data();  // flushes pending Cairo drawing
    const int stride = dst.stride();
    for (int i = 0; i < n; ++i) {
        const drawing::RectI r = dst.toPixels(region.rect(i));
        const int x0 = std::max(r.x, 0);
        const int y0 = std::max(r.y, 0);
        const int x1 = std::min(r.x + r.width, width);
        const int y1 = std::min(r.y + r.height, height);
        // Example: a rectangle at x -5, width 10, in a 100-wide bitmap clips to x0 0, x1 5; a
        // rectangle wholly off the bitmap is skipped.
        if (x1 <= x0 || y1 <= y0) continue;
        for (int y = y0; y < y1; ++y) {
            fn(reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * stride), y,
               x0, x1);
        }
    }
    dst.markDirty();
}

}  // namespace

// Red and blue sit in alternate bytes, and alpha and green are shifted down into the same places,
// so each 16-bit lane holds one channel product. The largest lane value, 255*255+128+254, stays
// below 65536, so no carry crosses lanes. Example: channel 255 at alpha 128 gives 32768, plus
// 32768>>8 = 128 gives 32896, and >>8 gives 128.
std::uint32_t scalePixel(std::uint32_t p, unsigned alpha) {
    // Both halves at once, each channel c * a / 255 rounded (the usual exact trick).
    std::uint32_t rb = (p & 0x00FF00FFu) * alpha + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    std::uint32_t ag = ((p >> 8) & 0x00FF00FFu) * alpha + 0x00800080u;
    // This result already sits in the high byte of each lane, where alpha and green belong, so the
    // mask takes the place of a shift back.
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

void copyPixels(drawing::Bitmap& dst, const drawing::Bitmap& src, const drawing::Region& region,
                int alpha) {
    // Alpha is clamped, so a negative value clears the area and a value above 255 copies it.
    const unsigned a = static_cast<unsigned>(std::clamp(alpha, 0, 255));
    const std::uint8_t* srcBase = src.isEmpty() ? nullptr : src.data();
    const int srcStride = src.stride();
    const int srcWidth = src.width();
    const int srcHeight = src.height();
    forEachRow(dst, region, [&](std::uint32_t* row, int y, int x0, int x1) {
        // sx1 is where source pixels end on this row. It equals x0 when there is no source or the
        // row lies below it, and then the whole span goes to the transparent fill. Example: a span
        // 0..100 over a 60-wide source copies 0..60 and zeroes 60..100.
        const int sx1 = srcBase && y < srcHeight ? std::min(x1, srcWidth) : x0;
        if (sx1 > x0) {
            const auto* srow = reinterpret_cast<const std::uint32_t*>(
                srcBase + static_cast<std::ptrdiff_t>(y) * srcStride);
            // Alpha 255 and 0 skip per-pixel work; scalePixel would give the same bytes at either
            // value.
            if (a == 255) {
                std::memcpy(row + x0, srow + x0, static_cast<std::size_t>(sx1 - x0) * 4);
            } else if (a == 0) {
                std::memset(row + x0, 0, static_cast<std::size_t>(sx1 - x0) * 4);
            } else {
                for (int x = x0; x < sx1; ++x) row[x] = scalePixel(srow[x], a);
            }
        }
        if (sx1 < x1)
            std::memset(row + std::max(sx1, x0), 0,
                        static_cast<std::size_t>(x1 - std::max(sx1, x0)) * 4);
    });
}

void fillPixels(drawing::Bitmap& dst, const drawing::Region& region, std::uint32_t colour) {
    forEachRow(dst, region, [colour](std::uint32_t* row, int, int x0, int x1) {
        std::fill(row + x0, row + x1, colour);
    });
}

// Scans the whole bitmap, not just the area. Pixels inside must equal the area's top-left pixel
// and pixels outside must be 0. An area that reaches past any edge gives none rather than being
// clipped.
std::optional<std::uint32_t> uniformColour(const drawing::Bitmap& src, drawing::RectI area) {
    const drawing::RectI rect = src.toPixels(area);
    if (src.isEmpty() || rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
        rect.x + rect.width > src.width() || rect.y + rect.height > src.height()) {
        return std::nullopt;
    }
    const std::uint32_t colour = src.row(rect.y)[rect.x];
    for (int y = 0; y < src.height(); ++y) {
        const std::uint32_t* row = src.row(y);
        const bool crosses = y >= rect.y && y < rect.y + rect.height;
        for (int x = 0; x < src.width(); ++x) {
            const bool inside = crosses && x >= rect.x && x < rect.x + rect.width;
            if (row[x] != (inside ? colour : 0u)) return std::nullopt;
        }
    }
    return colour;
}

void clearPixels(drawing::Bitmap& dst, const drawing::Region& region) {
    forEachRow(dst, region, [](std::uint32_t* row, int, int x0, int x1) {
        std::memset(row + x0, 0, static_cast<std::size_t>(x1 - x0) * 4);
    });
}

// dx and dy are turned into device pixels, and px0..px1 is the placed source clipped to dst. Each
// region rectangle is then clipped to that as well, so srow + (x0 - dx) always lies inside the
// source row.
void blendPixels(drawing::Bitmap& dst, const drawing::Bitmap& src, int dx, int dy, int alpha,
                 const drawing::Region* region) {
    if (dst.isEmpty() || src.isEmpty() || alpha <= 0) return;
    // A non-positive alpha has already returned; anything above 255 is capped.
    const auto a = static_cast<std::uint8_t>(std::min(alpha, 255));
    dx = dst.toPixels(dx);
    dy = dst.toPixels(dy);
    // The placed source, clipped to the destination.
    const int px0 = std::max(dx, 0);
    const int py0 = std::max(dy, 0);
    const int px1 = std::min(dx + src.width(), dst.width());
    const int py1 = std::min(dy + src.height(), dst.height());
    if (px1 <= px0 || py1 <= py0) return;
    std::uint8_t* d = dst.data();
    const std::uint8_t* s = src.data();
    const int dstStride = dst.stride();
    const int srcStride = src.stride();
    auto blendRect = [&](int x0, int y0, int x1, int y1) {
        x0 = std::max(x0, px0);
        y0 = std::max(y0, py0);
        x1 = std::min(x1, px1);
        y1 = std::min(y1, py1);
        if (x1 <= x0 || y1 <= y0) return;
        for (int y = y0; y < y1; ++y) {
            auto* drow =
                reinterpret_cast<std::uint32_t*>(d + static_cast<std::ptrdiff_t>(y) * dstStride);
            const auto* srow = reinterpret_cast<const std::uint32_t*>(
                s + static_cast<std::ptrdiff_t>(y - dy) * srcStride);
            drawing::blendOver(drow + x0, srow + (x0 - dx), x1 - x0, a);
        }
    };
    if (!region) {
        blendRect(px0, py0, px1, py1);
    } else {
        for (int i = 0, n = region->rectCount(); i < n; ++i) {
            const drawing::RectI r = dst.toPixels(region->rect(i));
            blendRect(r.x, r.y, r.x + r.width, r.y + r.height);
        }
    }
    dst.markDirty();
}

// The area is clipped to the source first, and tx and ty move by what was cut from its left and
// top. A target that still starts below zero cuts the same amount from the source start. Example:
// an area at x -3 placed at dx 10 gives sx0 0 and tx 13.
void blitPixels(drawing::Bitmap& dst, int dx, int dy, const drawing::Bitmap& src,
                drawing::RectI logicalArea) {
    if (dst.isEmpty() || src.isEmpty()) return;
    const drawing::RectI area = src.toPixels(logicalArea);
    dx = dst.toPixels(dx);
    dy = dst.toPixels(dy);
    // Clip the source area to the source, then the destination to the destination.
    int sx0 = std::max(area.x, 0);
    int sy0 = std::max(area.y, 0);
    int sx1 = std::min(area.x + area.width, src.width());
    int sy1 = std::min(area.y + area.height, src.height());
    int tx = dx + (sx0 - area.x);
    int ty = dy + (sy0 - area.y);
    if (tx < 0) {
        sx0 -= tx;
        tx = 0;
    }
    if (ty < 0) {
        sy0 -= ty;
        ty = 0;
    }
    // The right and bottom edges are cut so that the copy ends at the destination's edge.
    sx1 = std::min(sx1, sx0 + dst.width() - tx);
    sy1 = std::min(sy1, sy0 + dst.height() - ty);
    if (sx1 <= sx0 || sy1 <= sy0) return;
    std::uint8_t* d = dst.data();
    const std::uint8_t* s = src.data();
    for (int y = sy0; y < sy1; ++y) {
        std::memcpy(d + static_cast<std::ptrdiff_t>(ty + y - sy0) * dst.stride() + tx * 4,
                    s + static_cast<std::ptrdiff_t>(y) * src.stride() + sx0 * 4,
                    static_cast<std::size_t>(sx1 - sx0) * 4);
    }
    dst.markDirty();
}

}  // namespace framework
