/*
 * Builds a Pango layout from text, font and format, measures it once in the constructor and later
 * draws it at offsets from a rectangle. The constructor cleans the text, adds underline or
 * strikeout, chooses width, wrapping, height and ellipsis from the trimming and flags, then stores
 * the ink and logical pixel extents. originX_ holds a horizontal offset computed by hand only when
 * Pango was given no width, while originY works out the vertical one from lineAlign_ on each call.
 * originX_ is fixed for the constructor's rectangle width, so inkBox and draw keep that offset
 * whatever rectangle they get.
 */
#include "drawing/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <string>

#include "drawing/FontSystem.h"
#include "drawing/Painting.h"

namespace drawing {

namespace {

std::string prepareText(std::string_view text, int flags) {
    // Cuts at the first NUL; g_utf8_make_valid then returns a new string, freed below, with
    // invalid bytes replaced.
    text = text.substr(0, text.find('\0'));
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    if (!(flags & TextFormat::MeasureTrailingSpaces)) {
        // Trailing spaces take no room and do not shift centred or far-aligned text.
        result.erase(result.find_last_not_of(' ') + 1);
    }
    return result;
}

PangoAlignment pangoAlignment(int align) {
    switch (align) {
        case TextFormat::Center:
            return PANGO_ALIGN_CENTER;
        case TextFormat::Far:
            return PANGO_ALIGN_RIGHT;
        default:
            return PANGO_ALIGN_LEFT;
    }
}

// Example: room 100 and used 40 give 30 for Center and 60 for Far; used above room gives a
// negative offset.
float alignedOffset(int align, float room, float used) {
    switch (align) {
        case TextFormat::Center:
            return (room - used) / 2;
        case TextFormat::Far:
            return room - used;
        default:
            return 0;
    }
}

}  // namespace

TextLayout::TextLayout(std::string_view text, const FontResource& font, const TextFormat* format,
                       RectF layout)
    : TextLayout(FontSystem::instance().fixedContext(), text, font, format, layout) {}

TextLayout::TextLayout(PangoContext* context, std::string_view text, const FontResource& font,
                       const TextFormat* format, RectF rect) {
    // The rectangle's corner with size 0 is what a null font leaves as the box.
    box_ = {rect.x, rect.y, 0, 0};
    if (font.isNull()) return;
    flags_ = format ? format->flags() : 0;
    const int align = format ? format->align() : TextFormat::Near;
    lineAlign_ = format ? format->lineAlign() : TextFormat::Near;
    const int trimming = format ? format->trimming() : TextFormat::TrimCharacter;

    layout_.reset(pango_layout_new(context));
    PangoLayout* layout = layout_.get();
    pango_layout_set_font_description(layout, font.font());
    const std::string prepared = prepareText(text, flags_);
    pango_layout_set_text(layout, prepared.c_str(), static_cast<int>(prepared.size()));

    // Each style applies to the whole text, as an attribute with no range set.
    if (font.style() & (FontResource::Underline | FontResource::Strikeout)) {
        PangoAttrListHandle attributes(pango_attr_list_new());
        if (font.style() & FontResource::Underline) {
            pango_attr_list_insert(attributes.get(),
                                   pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        }
        if (font.style() & FontResource::Strikeout) {
            pango_attr_list_insert(attributes.get(), pango_attr_strikethrough_new(TRUE));
        }
        pango_layout_set_attributes(layout, attributes.get());
    }

    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    if (trimming == TextFormat::TrimEllipsisCharacter || trimming == TextFormat::TrimEllipsisWord) {
        ellipsize = PANGO_ELLIPSIZE_END;
    } else if (trimming == TextFormat::TrimEllipsisPath) {
        ellipsize = PANGO_ELLIPSIZE_MIDDLE;
    }
    const bool limitWidth = rect.width > 0;
    const bool noWrap = flags_ & TextFormat::NoWrap;
    // Pango wraps whenever it has a width and no ellipsis; an unwrapped line is laid out without a
    // width and aligned by hand below.
    const bool pangoWidth = limitWidth && (!noWrap || ellipsize != PANGO_ELLIPSIZE_NONE);
    pango_layout_set_alignment(layout, pangoAlignment(align));
    if (pangoWidth) {
        // Pango measures in PANGO_SCALE units per pixel, so a 100 px width becomes 100 times
        // PANGO_SCALE.
        pango_layout_set_width(layout, static_cast<int>(rect.width * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_ellipsize(layout, ellipsize);
        // With NoWrap no height is set, so the single line is ellipsized at the width only.
        if (ellipsize != PANGO_ELLIPSIZE_NONE && rect.height > 0 && !noWrap) {
            // The last line that fits ends in the ellipsis.
            pango_layout_set_height(layout, static_cast<int>(rect.height * PANGO_SCALE));
        }
    }

    // ink_ covers the drawn glyphs and logical_ the line boxes, both in pixels from the layout's
    // origin.
    pango_layout_get_pixel_extents(layout, &ink_, &logical_);
    // Pango aligns only within a width it has, so unwrapped text is shifted here: Center in 200 px
    // with a 150 px line moves it 25 px.
    if (limitWidth && !pangoWidth) {
        originX_ = alignedOffset(align, rect.width, static_cast<float>(logical_.width));
    }
    RectF box{rect.x + originX_ + logical_.x, rect.y + originY(rect.height) + logical_.y,
              static_cast<float>(logical_.width), static_cast<float>(logical_.height)};
    // The size is capped only in the directions the rectangle limits.
    if (rect.width > 0) box.width = std::min(box.width, rect.width);
    if (rect.height > 0) box.height = std::min(box.height, rect.height);
    // An empty result keeps its computed corner but has size 0.
    if (box.width <= 0 || box.height <= 0) box.width = box.height = 0;
    box_ = box;
}

float TextLayout::originY(float layoutHeight) const {
    // A rectangle without height gives no vertical alignment.
    if (layoutHeight <= 0) return 0;
    return alignedOffset(lineAlign_, layoutHeight, static_cast<float>(logical_.height));
}

RectF TextLayout::inkBox(RectF layout) const {
    // Without a layout, the same corner with size 0 as box.
    if (!layout_) return {layout.x, layout.y, 0, 0};
    return {layout.x + originX_ + ink_.x, layout.y + originY(layout.height) + ink_.y,
            static_cast<float>(ink_.width), static_cast<float>(ink_.height)};
}

void TextLayout::draw(cairo_t* cr, RectF layout, std::uint32_t argb) const {
    if (!cr || !layout_) return;
    cairo_save(cr);
    // Clipping needs both sides positive; a rectangle unlimited in either direction draws
    // unclipped.
    if (!(flags_ & TextFormat::NoClip) && layout.width > 0 && layout.height > 0) {
        cairo_rectangle(cr, layout.x, layout.y, layout.width, layout.height);
        cairo_clip(cr);
    }
    setSourceArgb(cr, argb);
    // pango_cairo_show_layout draws from the current point, so this sets the layout's top-left.
    cairo_move_to(cr, layout.x + originX_, layout.y + originY(layout.height));
    pango_cairo_show_layout(cr, layout_.get());
    // The restore undoes the clip and source set above.
    cairo_restore(cr);
}

}  // namespace drawing
