/*
 * Draws the twelve caption-button pictures in code and hands them out as cached PNG bytes. lookOf
 * derives a glyph, width and background from an enum value's number: index / 3 picks the glyph and
 * index % 3 picks transparent, hover or down. drawCaptionImage paints the background, then the
 * glyph on a layer of its own, into a bitmap at the requested scale. captionImagePng encodes all
 * twelve for a scale on the first request and keeps them in a static map for the rest of the
 * process.
 */
#include "framework/CaptionImages.h"

#include <array>
#include <map>
#include <vector>

#include "drawing/Handles.h"
#include "drawing/Image.h"
#include "drawing/Painting.h"

namespace framework {

namespace {

enum class Glyph { Cross, Window, TwoWindows, Bar };

// A window outline: one-pixel sides with a two-pixel title bar, its top-left corner at (x, y).
void windowOutline(cairo_t* cr, float x, float y, float width, float height) {
    // The top edge is two pixels tall to form the title bar; the corners are painted twice in the
    // same opaque colour.
    drawing::fillRect(cr, {x, y, width, 2}, kCaptionGlyphColor);
    drawing::fillRect(cr, {x, y + height - 1, width, 1}, kCaptionGlyphColor);
    drawing::fillRect(cr, {x, y, 1, height}, kCaptionGlyphColor);
    drawing::fillRect(cr, {x + width - 1, y, 1, height}, kCaptionGlyphColor);
}

void drawGlyph(cairo_t* cr, Glyph glyph, int width, int height) {
    // Whole-pixel centre (the odd height rounds down), so that straight lines stay crisp.
    const float cx = static_cast<float>(width / 2);
    // For the 23-pixel height this is 11; the 30- and 32-pixel widths give 15 and 16.
    const float cy = static_cast<float>(height / 2);
    switch (glyph) {
        case Glyph::Cross: {
            // Each stroke runs 9 pixels across and 9 down, from corner to corner, with round caps.
            const float arm = 4.5f;
            const drawing::LineF strokes[] = {{cx - arm, cy - arm, cx + arm, cy + arm},
                                              {cx + arm, cy - arm, cx - arm, cy + arm}};
            drawing::strokeLines(cr, strokes, 1.5f, kCaptionGlyphColor, drawing::LineCap::Round);
            return;
        }
        case Glyph::Window:
            windowOutline(cr, cx - 5, cy - 5, 10, 9);
            return;
        case Glyph::TwoWindows: {
            // The window behind shows only above and right of the one in front.
            const float fx = cx - 6, fy = cy - 3;
            // Example at centre (15, 11): the front window sits at (9, 8); the back one, 3 right
            // and 3 up at (12, 5), is drawn first, then the front's rectangle is cleared and its
            // outline drawn over it.
            windowOutline(cr, fx + 3, fy - 3, 9, 8);
            drawing::clearRect(cr, {fx, fy, 9, 8});
            windowOutline(cr, fx, fy, 9, 8);
            return;
        }
        case Glyph::Bar:
            // A 10 x 2 bar whose top edge is 2 pixels below the centre.
            drawing::fillRect(cr, {cx - 5, cy + 2, 10, 2}, kCaptionGlyphColor);
            return;
    }
}

struct Look {
    Glyph glyph;
    int width;
    std::uint32_t background;  // 0: transparent
};

Look lookOf(CaptionImage which) {
    const int index = static_cast<int>(which);
    static constexpr Glyph glyphs[] = {Glyph::Cross, Glyph::Window, Glyph::TwoWindows, Glyph::Bar};
    // Example: MinimizeHover is 10, so 10 / 3 = 3 picks Bar and 10 % 3 = 1 picks the caption hover
    // colour at a width of 30.
    const Glyph glyph = glyphs[index / 3];
    const bool close = glyph == Glyph::Cross;
    // Slot 0, the normal picture, has no background, and drawCaptionImage skips the fill for it.
    const std::uint32_t backgrounds[3] = {0, close ? kCloseHoverColor : kCaptionHoverColor,
                                          close ? kCloseDownColor : kCaptionDownColor};
    return {glyph, close ? kCloseButtonWidth : kCaptionButtonWidth, backgrounds[index % 3]};
}

}  // namespace

drawing::Bitmap drawCaptionImage(CaptionImage which, double scale) {
    const Look look = lookOf(which);
    drawing::Bitmap picture(look.width, kCaptionButtonHeight, scale);
    // A size the bitmap does not allow leaves it empty, and it is returned undrawn.
    if (picture.isEmpty()) return picture;
    drawing::CairoContext cr = picture.newGraphics();
    if (look.background) {
        drawing::fillRect(
            cr.get(),
            {0, 0, static_cast<float>(look.width), static_cast<float>(kCaptionButtonHeight)},
            look.background);
    }
    // The glyph is drawn on a layer of its own: the restore glyph clears part of itself, which
    // must not punch a hole into the background.
    drawing::drawInLayer(
        cr.get(), [&] { drawGlyph(cr.get(), look.glyph, look.width, kCaptionButtonHeight); });
    // The drawing context is released and the bitmap flushed before the picture is handed out.
    cr.reset();
    picture.flush();
    return picture;
}

std::span<const std::uint8_t> captionImagePng(CaptionImage which, double scale) {
    using Encoded = std::array<std::vector<std::uint8_t>, kCaptionImageCount>;
    // Keyed by the exact scale value; each new scale draws and encodes all twelve pictures once,
    // and entries are never removed.
    static std::map<double, Encoded> byScale;
    const int index = static_cast<int>(which);
    // An out-of-range value gives an empty span without drawing anything.
    if (index < 0 || index >= kCaptionImageCount) return {};
    auto it = byScale.find(scale);
    if (it == byScale.end()) {
        Encoded all;
        for (int i = 0; i < kCaptionImageCount; ++i) {
            all[i] =
                drawing::Image::fromBitmap(drawCaptionImage(static_cast<CaptionImage>(i), scale))
                    .encode(drawing::ImageFormat::Png);
        }
        it = byScale.emplace(scale, std::move(all)).first;
    }
    // The span points into the map's vector; map nodes do not move when other scales are added, so
    // it stays valid.
    return it->second[index];
}

}  // namespace framework
