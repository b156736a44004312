/*
 * Turns a family, a pixel size and style bits into a PangoFontDescription. create checks the size
 * and asks FontSystem whether the family resolves to an installed one. It then records what was
 * asked for and builds the description. The file and memory variants first register the font with
 * FontSystem and pass its first family to create. loadedFamily loads the description through the
 * shared font map to report the family actually used.
 */
#include "drawing/FontResource.h"

#include <cmath>
#include <optional>

#include "drawing/FontSystem.h"

namespace drawing {

namespace {

// Pango sizes are integers in 1/1024 pixel; beyond this an em is meaningless for the player.
constexpr float kMaxSize = 4096;

PangoFontDescriptionHandle makeFont(const std::string& family, float size, int style) {
    PangoFontDescriptionHandle font(pango_font_description_new());
    pango_font_description_set_family(font.get(), family.c_str());
    // The size is the em height in pixels, as an absolute (device unit) size.
    pango_font_description_set_absolute_size(font.get(), size * PANGO_SCALE);
    // Only Bold and Italic reach the description; Underline and Strikeout stay only in the stored
    // style bits.
    pango_font_description_set_weight(
        font.get(), (style & FontResource::Bold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(
        font.get(), (style & FontResource::Italic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return font;
}

bool sizeAllowed(float size) {
    // NaN and infinity fail isfinite, and 0 and negatives fail the second test. 4096 passes, while
    // 4096.5 does not.
    return std::isfinite(size) && size > 0 && size <= kMaxSize;
}

}  // namespace

const PangoFontDescription* FontResource::create(std::string_view family, float size, int style) {
    // Releasing first means any failure below leaves a null font with an empty family, size 0 and
    // style 0.
    release();
    if (!sizeAllowed(size)) return nullptr;
    if (!FontSystem::instance().resolveFamily(family)) return nullptr;
    family_.assign(family);
    size_ = size;
    // Unknown bits are dropped: style 0x13 keeps only Bold and Italic, giving 0x3.
    style_ = style & (Bold | Italic | Underline | Strikeout);
    // Pango gets the name as asked for; the same fontconfig rules that resolveFamily followed
    // lead it to the same installed family.
    font_ = makeFont(family_, size_, style_);
    return font_.get();
}

const PangoFontDescription* FontResource::createFromFile(const std::string& path, float size) {
    release();
    // The size is checked before the file is added, so a bad size registers no font.
    if (!sizeAllowed(size)) return nullptr;
    const std::optional<std::string> family = FontSystem::instance().addFontFile(path);
    if (!family) return nullptr;
    return create(*family, size, Regular);
}

const PangoFontDescription* FontResource::createFromMemory(std::span<const std::uint8_t> bytes,
                                                           float size) {
    release();
    if (!sizeAllowed(size)) return nullptr;
    const std::optional<std::string> family = FontSystem::instance().addFontBytes(bytes);
    if (!family) return nullptr;
    return create(*family, size, Regular);
}

const PangoFontDescription* FontResource::createDefault() {
    return create(kDefaultUiFamily, kDefaultUiSize, Regular);
}

std::string FontResource::loadedFamily() const {
    if (!font_) return {};
    const FontSystem& fonts = FontSystem::instance();
    GObjectHandle<PangoFont> loaded(
        pango_font_map_load_font(fonts.fontMap(), fonts.context(), font_.get()));
    if (!loaded) return {};
    PangoFontDescriptionHandle description(pango_font_describe(loaded.get()));
    const char* family = pango_font_description_get_family(description.get());
    return family ? family : "";
}

void FontResource::release() {
    font_.reset();
    family_.clear();
    size_ = 0;
    style_ = 0;
}

}  // namespace drawing
