#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <string_view>

#include "drawing/FontResource.h"
#include "drawing/Handles.h"
#include "drawing/RectF.h"
#include "drawing/TextFormat.h"

namespace drawing {

// Text shaped and laid out once for a layout rectangle, as measureText and drawText lay it out,
// then measured and drawn as often as needed without shaping it again. Drawn into a rectangle of
// the width it was laid out for, it gives the pixels drawText gives there; the rectangle's
// position and height may differ from draw to draw (the height places the text vertically and
// clips it, as in drawText).
//
// Laid out in the font system's fixed context, for targets drawn without a transformation (the
// controls' buffers and bitmaps); text on a scaled or turned target goes through drawText, which
// hints the glyphs for that target. A null layout (default, or made with a null font) measures
// as an empty box at the rectangle's corner and draws nothing. Move-only; user-interface thread.
class TextLayout {
public:
    TextLayout() = default;
    TextLayout(std::string_view text, const FontResource& font, const TextFormat* format,
               RectF layout);
    // The same in a given context (drawText's, set up for its target just before).
    TextLayout(PangoContext* context, std::string_view text, const FontResource& font,
               const TextFormat* format, RectF layout);
    TextLayout(TextLayout&&) noexcept = default;
    TextLayout& operator=(TextLayout&&) noexcept = default;

    bool isNull() const { return !layout_; }
    // The box the text occupies in the rectangle it was laid out for: measureText's answer.
    RectF box() const { return box_; }
    // The pixels a draw into `layout` may touch before clipping (glyphs can reach beyond the
    // box); empty for a null layout.
    RectF inkBox(RectF layout) const;
    // Draws the text in a colour (ARGB, not premultiplied) into `layout`, whose width must be the
    // one the text was laid out for.
    void draw(cairo_t* cr, RectF layout, std::uint32_t argb) const;

private:
    // Where the layout's origin goes, relative to the corner of the rectangle.
    float originY(float layoutHeight) const;

    GObjectHandle<PangoLayout> layout_;
    RectF box_;
    int flags_ = 0;
    int lineAlign_ = TextFormat::Near;
    float originX_ = 0;
    PangoRectangle logical_{};  // pixels, relative to the layout's origin
    PangoRectangle ink_{};
};

}  // namespace drawing
