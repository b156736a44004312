#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>

#include "drawing/Handles.h"
#include "drawing/RectF.h"

namespace drawing {

// A picture in memory: a Cairo image surface in CAIRO_FORMAT_ARGB32, which is premultiplied ARGB
// in native byte order, exactly what a layered window presents. A pixel value is 0xAARRGGBB with
// the colour already multiplied by alpha.
//
// A bitmap has a scale: the number of its pixels per unit of the coordinates drawn in (the
// desktop's scale for what ends up in a window, 1 for decoded pictures). Its pixels are the
// logical size times the scale, rounded up, and Cairo's device scale is set on its surface, so
// that drawing into it and drawing it elsewhere both go by the logical size while its pixels
// carry the detail. width(), height(), row() and pixel() are pixels; logicalWidth() and
// logicalHeight() are the units a drawing into it or of it goes by. At scale 1 they agree.
//
// Sizes are capped so that a bad width or height from outside can never turn into a giant
// allocation: a side of zero, below zero or above kMaxSide, or an area above kMaxPixels, gives an
// empty bitmap. Move-only; copy() makes an independent copy.
class Bitmap {
public:
    static constexpr int kMaxSide = 16384;
    static constexpr std::int64_t kMaxPixels = 64 * 1024 * 1024;  // 256 MiB of pixels

    static bool sizeAllowed(std::int64_t width, std::int64_t height) {
        return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
               width * height <= kMaxPixels;
    }

    Bitmap() = default;
    // A transparent bitmap of the size, or an empty one when the size is not allowed or memory
    // runs out. With a scale, the size is logical and the pixels are that size times the scale,
    // rounded up (see pixelsFor).
    Bitmap(int width, int height);
    Bitmap(int logicalWidth, int logicalHeight, double scale);

    // A bitmap over pixels someone else owns (a window's frame buffer), which `keeper` keeps
    // valid for as long as the bitmap or anything drawing into it lives. Its pixels are not
    // counted in liveBytes. Empty when the size or the stride does not suit.
    // `width` and `height` are pixels; `scale` is as for the constructor.
    static Bitmap wrap(std::uint32_t* pixels, int width, int height, int stride,
                       std::shared_ptr<void> keeper, double scale = 1);

    Bitmap(Bitmap&&) noexcept = default;
    Bitmap& operator=(Bitmap&&) noexcept = default;

    bool isEmpty() const { return !surface_; }
    // Whether the pixels belong to someone else (see wrap).
    bool borrowed() const;
    int width() const;
    int height() const;
    int stride() const;  // bytes per row
    RectI bounds() const { return {0, 0, width(), height()}; }
    double scale() const;
    // The size in the units drawing goes by: the pixels divided by the scale.
    float logicalWidth() const;
    float logicalHeight() const;
    // A rectangle of logical units as the pixels it covers: each edge rounded to the nearest
    // pixel edge, so that rectangles which share an edge share it in pixels too, with neither a
    // gap nor an overlap between them. At scale 1 the rectangle itself.
    RectI toPixels(RectI logical) const;
    // One logical coordinate as a pixel edge, by the same rule.
    int toPixels(int logical) const;

    // Direct pixel access. Call markDirty() after writing through data() while a cairo_t draws
    // into the same bitmap.
    std::uint8_t* data();
    const std::uint8_t* data() const;
    std::uint32_t* row(int y) { return reinterpret_cast<std::uint32_t*>(data() + y * stride()); }
    const std::uint32_t* row(int y) const {
        return reinterpret_cast<const std::uint32_t*>(data() + y * stride());
    }
    void markDirty();
    // Finishes what graphics drew into the bitmap, so that data() shows it.
    void flush();
    // A new graphics that draws into the bitmap; null for an empty bitmap.
    CairoContext newGraphics();

    // Premultiplied ARGB at (x, y); 0 outside the bitmap.
    std::uint32_t pixel(int x, int y) const;
    // Writes a premultiplied value; outside the bitmap nothing happens.
    void setPixel(int x, int y, std::uint32_t premultipliedArgb);

    // Every pixel to 0 (fully transparent).
    void clear();
    Bitmap copy() const;
    // A copy of the part of `area` (pixels) that lies inside the bitmap, at the same scale; empty
    // when they do not meet.
    Bitmap copyArea(RectI area) const;

    // The Cairo surface, borrowed; null for an empty bitmap.
    cairo_surface_t* surface() const { return surface_.get(); }

    // The pixel bytes of every bitmap alive in the process, for accounting where memory goes.
    static std::int64_t liveBytes();

private:
    CairoSurface surface_;
};

// The pixels a logical length takes at the scale: rounded up, so that a drawing of that length
// fits.
int pixelsFor(int logicalLength, double scale);
// A logical coordinate as a pixel edge at the scale, rounded to the nearest.
int pixelEdge(int logical, double scale);

// Conversions between straight (non-premultiplied) and premultiplied ARGB, rounding to nearest
// so that premultiply(unpremultiply(p)) == p for every valid premultiplied p.
std::uint32_t premultiply(std::uint32_t argb);
std::uint32_t unpremultiply(std::uint32_t premultipliedArgb);

}  // namespace drawing
