#include "drawing/GlowText.h"

#include <cmath>

#include "drawing/Bitmap.h"
#include "drawing/DrawingSurface.h"
#include "drawing/Painting.h"
#include "drawing/TextLayout.h"
#include "drawing/Transforms.h"

namespace drawing {

namespace {

// The letters of the laid-out text in one colour, in a bitmap of the given size.
Bitmap lettersBitmap(const TextLayout& laid, RectF at, int width, int height, double scale,
                     std::uint32_t argb) {
    Bitmap bitmap(width, height, scale);
    DrawingSurface surface;
    laid.draw(surface.createWithGraphics(bitmap), at, argb);
    return bitmap;
}

}  // namespace

GlowTextResult drawGlowText(cairo_t* cr, std::string_view text, RectF layout,
                            const FontResource& font, const TextFormat* format,
                            std::uint32_t textColor, std::uint32_t glowColor,
                            std::optional<RectF> bounds) {
    GlowTextResult drawn;
    if (!cr) return drawn;
    // The text laid out once and drawn into both bitmaps where B's corner is their origin. A
    // measured box keeps the layout of the layout rectangle, moved by the box's corner, so the
    // letters come out exactly as drawText puts them there; a given box gets a layout of its own.
    TextLayout laid;
    RectF at;
    RectF box;
    if (bounds) {
        box = *bounds;
        at = {0, 0, box.width, box.height};
        laid = TextLayout(text, font, format, at);
    } else {
        laid = TextLayout(text, font, format, layout);
        box = laid.box();
        at = {layout.x - box.x, layout.y - box.y, layout.width, layout.height};
    }
    box.x += 1;
    box.y += 1;
    if (!std::isfinite(box.width) || !std::isfinite(box.height)) return drawn;
    const auto width = static_cast<std::int64_t>(box.width);
    const auto height = static_cast<std::int64_t>(box.height);
    if (!Bitmap::sizeAllowed(width, height)) return drawn;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // The letters take as many pixels per unit as the target has: on a window at twice the scale
    // they are rendered at twice the size, not enlarged.
    double scale = 1, scaleY = 1;
    cairo_surface_get_device_scale(cairo_get_group_target(cr), &scale, &scaleY);

    if (glowColor != 0) {
        const Bitmap glow = lettersBitmap(laid, at, w, h, scale, glowColor);
        const int w3 = static_cast<int>(std::lround(box.width / 3));
        const int h3 = static_cast<int>(std::lround(box.height / 3));
        // The halo is blurred in logical units, as at scale 1, whatever the scale: its look is
        // the same, only enlarged smoothly.
        const Bitmap small = scaledCopy(glow, w3, h3);
        if (!small.isEmpty()) {
            drawBitmap(cr, small, box, {0, 0, small.logicalWidth(), small.logicalHeight()});
            drawn.halo = true;
        }
    }

    const Bitmap letters = lettersBitmap(laid, at, w, h, scale, textColor);
    if (letters.isEmpty()) return drawn;
    drawBitmap(cr, letters, std::round(box.x), std::round(box.y));
    drawn.text = true;
    return drawn;
}

}  // namespace drawing
