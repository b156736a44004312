#include "framework/CaptionImages.h"

#include <array>
#include <vector>

#include "drawing/Handles.h"
#include "drawing/Image.h"
#include "drawing/Painting.h"

namespace framework {

namespace {

enum class Glyph { Cross, Window, TwoWindows, Bar };

// A window outline: sides of a pixel times `s` with a title bar of two, its top-left corner at
// (x, y).
void windowOutline(cairo_t* cr, float x, float y, float width, float height, float s) {
    drawing::fillRect(cr, {x, y, width, 2 * s}, kCaptionGlyphColor);
    drawing::fillRect(cr, {x, y + height - s, width, s}, kCaptionGlyphColor);
    drawing::fillRect(cr, {x, y, s, height}, kCaptionGlyphColor);
    drawing::fillRect(cr, {x + width - s, y, s, height}, kCaptionGlyphColor);
}

// The glyph of a button `width` x `height`, every length `s` times as large.
void drawGlyph(cairo_t* cr, Glyph glyph, int width, int height, float s) {
    // Whole-pixel centre (the odd height rounds down), so that straight lines stay crisp.
    const float cx = static_cast<float>(width / 2) * s;
    const float cy = static_cast<float>(height / 2) * s;
    switch (glyph) {
        case Glyph::Cross: {
            const float arm = 4.5f * s;
            const drawing::LineF strokes[] = {{cx - arm, cy - arm, cx + arm, cy + arm},
                                              {cx + arm, cy - arm, cx - arm, cy + arm}};
            drawing::strokeLines(cr, strokes, 1.5f * s, kCaptionGlyphColor,
                                 drawing::LineCap::Round);
            return;
        }
        case Glyph::Window:
            windowOutline(cr, cx - 5 * s, cy - 5 * s, 10 * s, 9 * s, s);
            return;
        case Glyph::TwoWindows: {
            // The window behind shows only above and right of the one in front.
            const float fx = cx - 6 * s, fy = cy - 3 * s;
            windowOutline(cr, fx + 3 * s, fy - 3 * s, 9 * s, 8 * s, s);
            drawing::clearRect(cr, {fx, fy, 9 * s, 8 * s});
            windowOutline(cr, fx, fy, 9 * s, 8 * s, s);
            return;
        }
        case Glyph::Bar:
            drawing::fillRect(cr, {cx - 5 * s, cy + 2 * s, 10 * s, 2 * s}, kCaptionGlyphColor);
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
    const Glyph glyph = glyphs[index / 3];
    const bool close = glyph == Glyph::Cross;
    const std::uint32_t backgrounds[3] = {0, close ? kCloseHoverColor : kCaptionHoverColor,
                                          close ? kCloseDownColor : kCaptionDownColor};
    return {glyph, close ? kCloseButtonWidth : kCaptionButtonWidth, backgrounds[index % 3]};
}

}  // namespace

drawing::Bitmap drawCaptionImage(CaptionImage which, int pictureScale) {
    const Look look = lookOf(which);
    drawing::Bitmap picture(look.width * pictureScale, kCaptionButtonHeight * pictureScale);
    if (picture.isEmpty()) return picture;
    drawing::CairoContext cr = picture.newGraphics();
    if (look.background) {
        drawing::fillRect(
            cr.get(),
            {0, 0, static_cast<float>(picture.width()), static_cast<float>(picture.height())},
            look.background);
    }
    // The glyph is drawn on a layer of its own: the restore glyph clears part of itself, which
    // must not punch a hole into the background.
    drawing::drawInLayer(cr.get(), [&] {
        drawGlyph(cr.get(), look.glyph, look.width, kCaptionButtonHeight,
                  static_cast<float>(pictureScale));
    });
    cr.reset();
    picture.flush();
    return picture;
}

std::span<const std::uint8_t> captionImagePng(CaptionImage which, int pictureScale) {
    using Encoded = std::array<std::vector<std::uint8_t>, kCaptionImageCount>;
    auto encodeAll = [](int scale) {
        Encoded all;
        for (int i = 0; i < kCaptionImageCount; ++i) {
            all[i] =
                drawing::Image::fromBitmap(drawCaptionImage(static_cast<CaptionImage>(i), scale))
                    .encode(drawing::ImageFormat::Png);
        }
        return all;
    };
    const int index = static_cast<int>(which);
    if (index < 0 || index >= kCaptionImageCount) return {};
    if (pictureScale == 1) {
        static const Encoded once = encodeAll(1);
        return once[index];
    }
    if (pictureScale == 2) {
        static const Encoded twice = encodeAll(2);
        return twice[index];
    }
    return {};
}

}  // namespace framework
