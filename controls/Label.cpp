/*
 * Stores a label's text and look and paints them: a background fill over the whole control, then
 * the text through a font and text format built anew on every paint, with the alignment bits
 * mapped onto the format. create sets every value, taking each one left out from the framework's
 * default style, and the setters repaint only on change.
 */
#include "controls/Label.h"

#include "drawing/FontResource.h"
#include "drawing/GlowText.h"
#include "drawing/Painting.h"
#include "drawing/TextFormat.h"
#include "framework/FrameworkContext.h"

namespace controls {

framework::ControlId Label::create(framework::ControlId parent, int x, int y, int width, int height,
                                   const std::string& text, std::optional<std::string> fontName,
                                   std::optional<int> fontSize,
                                   std::optional<std::uint32_t> textColor,
                                   std::optional<std::uint32_t> glowColor, std::uint32_t backColor,
                                   std::optional<std::uint32_t> alignment) {
    const framework::ControlId id = registerControl(x, y, width, height, kKind);
    // Without an id the stored values stay as they were and nothing is painted.
    if (!id) return 0;
    if (parent) addChild(id, parent);
    const framework::DefaultStyle& style = context()->defaultStyle();
    text_ = text;
    fontName_ = fontName.value_or(style.fontName);
    fontSize_ = fontSize.value_or(style.fontSize);
    textColor_ = textColor.value_or(style.textColor);
    glowColor_ = glowColor.value_or(style.glowColor);
    backColor_ = backColor;
    alignment_ = alignment.value_or(kDefaultAlignment);
    // Style and wrapping are reset on every create, so a label created again loses bold and
    // no-wrap.
    fontStyle_ = 0;
    wordWrap_ = 1;
    invalidateRect();
    return id;
}

std::string_view Label::shownPart(std::string_view text) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes (10xxxxxx) belong to the character before them.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Only lead bytes are counted. For a 2000-character text, the 1025th lead byte finds 1024
        // already counted and cuts before it, keeping 1024 whole characters with their
        // continuation bytes. A text of 1024 characters or fewer comes back whole.
        if (characters == kShownCharacters) return text.substr(0, i);
        ++characters;
    }
    return text;
}

void Label::setWordWrap(int wrap) {
    // Normalised before comparing, so setting 2 after 1 causes no repaint.
    change(wordWrap_, wrap != 0 ? 1 : 0);
}

void Label::setText(const std::string& text) {
    change(text_, text);
}

void Label::setTextColor(std::uint32_t color) {
    change(textColor_, color);
}

void Label::setFontName(const std::string& name) {
    change(fontName_, name);
}

void Label::setFontSize(int size) {
    change(fontSize_, size);
}

void Label::setGlowColor(std::uint32_t color) {
    change(glowColor_, color);
}

void Label::setFontStyle(std::uint32_t style) {
    change(fontStyle_, style);
}

void Label::setBackColor(std::uint32_t color) {
    change(backColor_, color);
}

void Label::setAlignment(std::uint32_t alignment) {
    change(alignment_, alignment);
}

void Label::destroy() {
    unregisterControl();
}

void Label::paint() {
    auto* cr = contentGraphics();
    if (!cr) return;
    const drawing::RectF area{0, 0, static_cast<float>(width()), static_cast<float>(height())};
    drawing::fillRect(cr, area, backColor_);
    // The fill comes before this check, so a label without text still paints as a coloured panel.
    if (text_.empty()) return;

    drawing::FontResource font;
    font.create(fontName_, static_cast<float>(fontSize_), static_cast<int>(fontStyle_));
    drawing::TextFormat format;
    // Wrapped text needs no trimming; a single line is cut with an ellipsis at the label's edge.
    if (wordWrap_) {
        format.create(drawing::TextFormat::MeasureTrailingSpaces);
    } else {
        format.create(drawing::TextFormat::MeasureTrailingSpaces | drawing::TextFormat::NoWrap);
        format.setTrimming(drawing::TextFormat::TrimEllipsisCharacter);
    }
    if (alignment_ & kCenter) format.setAlign(drawing::TextFormat::Center);
    if (alignment_ & kVCenter) format.setLineAlign(drawing::TextFormat::Center);
    if (alignment_ & kRight) format.setAlign(drawing::TextFormat::Far);
    if (alignment_ & kBottom) format.setLineAlign(drawing::TextFormat::Far);
    // text() still returns the whole string; only the part shown is laid out here.
    drawing::drawGlowText(cr, shownPart(text_), area, font, &format, textColor_, glowColor_);
}

}  // namespace controls
