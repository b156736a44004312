#pragma once

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "drawing/FontResource.h"
#include "drawing/RectF.h"
#include "drawing/TextFormat.h"

namespace drawing {

// What drawGlowText drew.
struct GlowTextResult {
    bool halo = false;
    bool text = false;
};

// Draws text with a soft halo behind its letters, one pixel right of and below where drawText
// would put it. The box B of the text is measured in the layout rectangle (or given: `bounds`,
// then the text is laid out in a rectangle of B's size). With a glow colour other than 0, even
// one with alpha 0, the letters are drawn in the glow colour into a bitmap of B's size, shrunk
// to a third and stretched back over B: the shrinking and growing blur them into the halo. The
// letters themselves are then drawn in the text colour into a bitmap of their own and put
// unscaled at B's corner, rounded to whole pixels. Colours are ARGB, not premultiplied.
//
// Text smaller than a pixel draws nothing; text under about one and a half pixels draws no halo.
GlowTextResult drawGlowText(cairo_t* cr, std::string_view text, RectF layout,
                            const FontResource& font, const TextFormat* format,
                            std::uint32_t textColor, std::uint32_t glowColor,
                            std::optional<RectF> bounds = {});

}  // namespace drawing
