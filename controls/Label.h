#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/Control.h"

namespace controls {

// The drawn text of the skinned interface, also used as a plain coloured panel: a background over
// the whole control and, on top, one text in one font with a soft halo behind the letters (see
// drawing::drawGlowText). Lets every message pass.
//
// Every setter compares with the stored value (texts by content) and marks the whole label for
// repainting only when it changed.
class Label : public framework::Control {
public:
    static constexpr const char* kKind = "FXCL_LABEL";

    // Alignment bits, applied in this order, so that a later bit wins on its axis: 5 (centre, then
    // right) aligns right. With no bit for an axis the text sits left or at the top.
    enum Alignment : std::uint32_t {
        kCenter = 1,
        kVCenter = 2,
        kRight = 4,
        kBottom = 8,
    };
    static constexpr std::uint32_t kDefaultAlignment = kCenter | kVCenter;

    // Font style bits.
    enum FontStyle : std::uint32_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeout = 8 };

    // Text from a page can be of any length (a title of a megabyte), and laying it out costs in
    // proportion. No label shows anywhere near this many characters (the largest, wrapping, holds
    // a few hundred), so only the text's start is laid out: what shows stays the same, an ellipsis
    // included, while a layout costs about a millisecond at most.
    static constexpr std::size_t kShownCharacters = 1024;
    // The start of `text` a label lays out: at most kShownCharacters characters, cut between two
    // UTF-8 sequences.
    static std::string_view shownPart(std::string_view text);

    using Control::Control;

    // Registers the label and adds it to `parent` when one is given (0: none). Values left out
    // come from the framework's default style; the alignment defaults to centred both ways. The
    // background colour 0 leaves the label transparent; a glow colour of 0 draws no halo.
    framework::ControlId create(framework::ControlId parent, int x, int y, int width, int height,
                                const std::string& text, std::optional<std::string> fontName = {},
                                std::optional<int> fontSize = {},
                                std::optional<std::uint32_t> textColor = {},
                                std::optional<std::uint32_t> glowColor = {},
                                std::uint32_t backColor = 0,
                                std::optional<std::uint32_t> alignment = {});

    // 1: the text wraps onto lines within the label's width; 0: one line, ended by an ellipsis
    // where it is too long. Any other value counts as 1.
    void setWordWrap(int wrap);
    int wordWrap() const { return wordWrap_; }
    // The text as it was set, however long.
    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    std::uint32_t textColor() const { return textColor_; }
    void setTextColor(std::uint32_t color);
    const std::string& fontName() const { return fontName_; }
    void setFontName(const std::string& name);
    int fontSize() const { return fontSize_; }
    void setFontSize(int size);
    std::uint32_t glowColor() const { return glowColor_; }
    void setGlowColor(std::uint32_t color);
    std::uint32_t fontStyle() const { return fontStyle_; }
    void setFontStyle(std::uint32_t style);
    std::uint32_t backColor() const { return backColor_; }
    void setBackColor(std::uint32_t color);
    std::uint32_t alignment() const { return alignment_; }
    void setAlignment(std::uint32_t alignment);

    void destroy();

    void paint() override;

private:
    // Stores the value and marks the label when it differs.
    template <typename T>
    void change(T& field, const T& value) {
        if (field == value) return;
        field = value;
        invalidateRect();
    }

    std::string text_;
    std::string fontName_;
    int fontSize_ = 0;
    std::uint32_t textColor_ = 0;
    std::uint32_t glowColor_ = 0;
    std::uint32_t backColor_ = 0;
    std::uint32_t alignment_ = kDefaultAlignment;
    std::uint32_t fontStyle_ = 0;
    int wordWrap_ = 1;
};

}  // namespace controls
