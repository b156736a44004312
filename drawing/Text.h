#pragma once

#include <cairo.h>

#include <cstdint>
#include <string_view>

#include "drawing/FontResource.h"
#include "drawing/RectF.h"
#include "drawing/TextFormat.h"

namespace drawing {

// Text in UTF-8 (invalid bytes show as replacement characters; the text ends at its first NUL),
// laid out in a rectangle with a font and a format (null: defaults). A layout rectangle with a
// width or height of 0 or less does not limit that direction. Glyphs are anti-aliased with
// whole-pixel (hinted) metrics.

// The box the text occupies: its position inside the layout rectangle follows the alignment, its
// size is the text's, at most the rectangle's. With a null font: the rectangle's corner, size 0.
RectF measureText(std::string_view text, const FontResource& font, const TextFormat* format,
                  RectF layout);

// Draws the text in a colour (ARGB, not premultiplied). Clipped to the layout rectangle unless the
// format says NoClip. A null font draws nothing.
void drawText(cairo_t* cr, std::string_view text, const FontResource& font,
              const TextFormat* format, RectF layout, std::uint32_t argb);

}  // namespace drawing
