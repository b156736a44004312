#include "drawing/Text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <string>

#include "drawing/FontSystem.h"
#include "drawing/Painting.h"

namespace drawing {

namespace {

struct PlacedLayout {
    GObjectHandle<PangoLayout> layout;
    float dx = 0;  // where the layout's origin goes, relative to the layout rectangle
    float dy = 0;
    PangoRectangle extents{};  // logical extents in pixels, relative to the layout's origin
};

std::string prepareText(std::string_view text, int flags) {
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

PlacedLayout placeLayout(PangoContext* context, std::string_view text, const FontResource& font,
                         const TextFormat* format, RectF rect) {
    const int flags = format ? format->flags() : 0;
    const int align = format ? format->align() : TextFormat::Near;
    const int lineAlign = format ? format->lineAlign() : TextFormat::Near;
    const int trimming = format ? format->trimming() : TextFormat::TrimCharacter;

    PlacedLayout placed;
    placed.layout.reset(pango_layout_new(context));
    PangoLayout* layout = placed.layout.get();
    pango_layout_set_font_description(layout, font.font());
    const std::string prepared = prepareText(text, flags);
    pango_layout_set_text(layout, prepared.c_str(), static_cast<int>(prepared.size()));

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
    const bool noWrap = flags & TextFormat::NoWrap;
    // Pango wraps whenever it has a width and no ellipsis; an unwrapped line is laid out without a
    // width and aligned by hand below.
    const bool pangoWidth = limitWidth && (!noWrap || ellipsize != PANGO_ELLIPSIZE_NONE);
    if (pangoWidth) {
        pango_layout_set_width(layout, static_cast<int>(rect.width * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, pangoAlignment(align));
        pango_layout_set_ellipsize(layout, ellipsize);
        if (ellipsize != PANGO_ELLIPSIZE_NONE && rect.height > 0 && !noWrap) {
            // The last line that fits ends in the ellipsis.
            pango_layout_set_height(layout, static_cast<int>(rect.height * PANGO_SCALE));
        }
    } else {
        pango_layout_set_alignment(layout, pangoAlignment(align));
    }

    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    placed.extents = logical;
    if (limitWidth && !pangoWidth) {
        placed.dx = alignedOffset(align, rect.width, static_cast<float>(logical.width));
    }
    if (rect.height > 0) {
        placed.dy = alignedOffset(lineAlign, rect.height, static_cast<float>(logical.height));
    }
    return placed;
}

}  // namespace

RectF measureText(std::string_view text, const FontResource& font, const TextFormat* format,
                  RectF layout) {
    if (font.isNull()) return {layout.x, layout.y, 0, 0};
    PangoContext* context = FontSystem::instance().context();
    // Measure as on an untransformed surface, whatever the last drawing used.
    pango_context_set_matrix(context, nullptr);
    const PlacedLayout placed = placeLayout(context, text, font, format, layout);
    RectF box{layout.x + placed.dx + placed.extents.x, layout.y + placed.dy + placed.extents.y,
              static_cast<float>(placed.extents.width), static_cast<float>(placed.extents.height)};
    if (layout.width > 0) box.width = std::min(box.width, layout.width);
    if (layout.height > 0) box.height = std::min(box.height, layout.height);
    if (box.width <= 0 || box.height <= 0) box.width = box.height = 0;
    return box;
}

void drawText(cairo_t* cr, std::string_view text, const FontResource& font,
              const TextFormat* format, RectF layout, std::uint32_t argb) {
    if (!cr || font.isNull()) return;
    PangoContext* context = FontSystem::instance().context();
    pango_cairo_update_context(cr, context);
    const PlacedLayout placed = placeLayout(context, text, font, format, layout);
    const int flags = format ? format->flags() : 0;

    cairo_save(cr);
    if (!(flags & TextFormat::NoClip) && layout.width > 0 && layout.height > 0) {
        cairo_rectangle(cr, layout.x, layout.y, layout.width, layout.height);
        cairo_clip(cr);
    }
    setSourceArgb(cr, argb);
    cairo_move_to(cr, layout.x + placed.dx, layout.y + placed.dy);
    pango_cairo_show_layout(cr, placed.layout.get());
    cairo_restore(cr);
}

}  // namespace drawing
