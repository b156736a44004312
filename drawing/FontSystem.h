#pragma once

#include <pango/pango.h>

#include "drawing/Handles.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace drawing {

// The process's fonts: the fontconfig configuration with the player's aliases, the Pango font map
// over it and the one Pango context that lays out all text. User-interface thread only.
class FontSystem {
public:
    static FontSystem& instance();

    // The context for layouts drawn at once. Its matrix and font options are set for each
    // target by the text routines.
    PangoContext* context() const { return context_.get(); }
    // The context for measuring and for layouts kept and drawn many times (TextLayout): set up
    // once for targets without a transformation and never changed afterwards, because every
    // change of a context makes Pango lay out again every layout made in it.
    PangoContext* fixedContext() const { return fixedContext_.get(); }
    PangoFontMap* fontMap() const { return fontMap_.get(); }

    // The installed family that a request for `family` resolves to: the family itself when it is
    // installed, else a family that the player's aliases (or another rule that puts a family in
    // front of it) map it to. Nothing for an empty or unknown name: Pango would quietly substitute
    // some other font, which is not what a caller asking for a missing family expects. Answers
    // are remembered until fonts are added: asking fontconfig costs more than drawing a label.
    std::optional<std::string> resolveFamily(std::string_view family) const;
    bool isInstalled(std::string_view family) const;

    // Adds a font file to the application's fonts and returns its first family; nothing when the
    // file holds no font.
    std::optional<std::string> addFontFile(const std::string& path);
    // The same for font bytes in memory. The bytes are kept in an anonymous in-memory file
    // (memfd) for the rest of the process, because fontconfig, FreeType and HarfBuzz all open
    // fonts by path; identical bytes are added once.
    std::optional<std::string> addFontBytes(std::span<const std::uint8_t> bytes);

    // Lets go of the glyphs drawn so far and of the fonts that no kept layout holds. Text drawn
    // afterwards is rasterised again, to the same pixels; a layout kept across the call is laid
    // out again when it is next measured or drawn. Without it the glyphs of every character ever
    // drawn stay until about sixteen thousand of them are held, a few kilobytes each.
    void releaseGlyphs();
    // Takes the pages that FreeType and HarfBuzz have read from the font files out of the
    // process's memory. The files stay mapped and the pages stay in the system's file cache, so
    // reading a glyph later costs a page fault, not a disk read. Both libraries map each font file
    // and keep every page they have touched, so that a few hundred characters of Chinese held
    // megabytes of pages.
    static void releaseFontPages();

private:
    FontSystem();
    ~FontSystem() = delete;  // lives until the process ends, like the font caches below it

    // resolveFamily without remembering.
    std::optional<std::string> lookUpFamily(std::string_view family) const;
    void fontsChanged();

    GObjectHandle<PangoFontMap> fontMap_;
    GObjectHandle<PangoContext> context_;
    GObjectHandle<PangoContext> fixedContext_;
    mutable std::map<std::string, std::optional<std::string>, std::less<>> resolved_;
};

}  // namespace drawing
