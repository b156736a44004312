#pragma once

#include <pango/pango.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "drawing/Handles.h"

namespace drawing {

// A font for drawing and measuring text: a family, an em height in pixels and style bits, held as
// a PangoFontDescription. A font is null when its family is not installed (and no alias of the
// player maps it to an installed one); text drawn with a null font draws nothing.
// Move-only; release() (also run by the destructor) forgets the font.
class FontResource {
public:
    enum Style : int { Regular = 0, Bold = 1, Italic = 2, Underline = 4, Strikeout = 8 };

    static constexpr std::string_view kDefaultFamily = "宋体";
    static constexpr float kDefaultSize = 12;
    // The family and size of the interface's default font; fonts.conf maps the family.
    static constexpr std::string_view kDefaultUiFamily = "Lanqi UI";
    static constexpr float kDefaultUiSize = 12;

    FontResource() = default;
    ~FontResource() { release(); }
    FontResource(FontResource&&) noexcept = default;
    FontResource& operator=(FontResource&&) noexcept = default;

    // Releases, then makes the font; returns it or null. Sizes are pixels; a size that is not
    // positive (or not a number) gives null. An empty family gives null.
    const PangoFontDescription* create(std::string_view family = kDefaultFamily,
                                       float size = kDefaultSize, int style = Regular);
    // A font from a font file's first family, regular style; null when the file holds no font.
    const PangoFontDescription* createFromFile(const std::string& path, float size = kDefaultSize);
    // The same for the bytes of a font file.
    const PangoFontDescription* createFromMemory(std::span<const std::uint8_t> bytes,
                                                 float size = kDefaultSize);
    // The interface's default font.
    const PangoFontDescription* createDefault();

    const PangoFontDescription* font() const { return font_.get(); }
    bool isNull() const { return !font_; }
    const std::string& family() const { return family_; }  // as asked for
    // The family of the font that text in this font is drawn with, after fontconfig's aliases;
    // empty for a null font.
    std::string loadedFamily() const;
    float size() const { return size_; }
    int style() const { return style_; }

    void release();

private:
    PangoFontDescriptionHandle font_;
    std::string family_;
    float size_ = 0;
    int style_ = 0;
};

}  // namespace drawing
