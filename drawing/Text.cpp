/*
 * Entry points that build a TextLayout and either return its box or draw it.
 */
#include "drawing/Text.h"

#include <pango/pangocairo.h>

#include "drawing/FontSystem.h"
#include "drawing/TextLayout.h"

namespace drawing {

RectF measureText(std::string_view text, const FontResource& font, const TextFormat* format,
                  RectF layout) {
    return TextLayout(text, font, format, layout).box();
}

void drawText(cairo_t* cr, std::string_view text, const FontResource& font,
              const TextFormat* format, RectF layout, std::uint32_t argb) {
    if (!cr || font.isNull()) return;
    PangoContext* context = FontSystem::instance().context();
    // The shared context takes the cairo_t's transformation and font options before the layout is
    // made, so the text is laid out for this target.
    pango_cairo_update_context(cr, context);
    TextLayout(context, text, font, format, layout).draw(cr, layout, argb);
}

}  // namespace drawing
