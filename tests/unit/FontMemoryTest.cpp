/*
 * Checks that the font system can let go of its cached glyphs and of the memory pages of its font
 * files without changing a single drawn pixel, and how the framework's memory tidy schedules those
 * two steps. Text is drawn into bitmaps either directly or through a kept TextLayout, then
 * compared pixel by pixel after each release. A FinishWatch attaches user data to the cairo scaled
 * font behind a FontResource, so a test can tell when cairo has destroyed that font.
 * residentFontKilobytes reads the process's memory map to see whether font file pages are still
 * resident. The tidy tests drive time by hand on an event loop, one kLaterMs step at a time.
 */
#include <gtest/gtest.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "drawing/Bitmap.h"
#include "drawing/DrawingSurface.h"
#include "drawing/FontResource.h"
#include "drawing/FontSystem.h"
#include "drawing/Initialise.h"
#include "drawing/Text.h"
#include "drawing/TextLayout.h"
#include "framework/MemoryTidy.h"
#include "platform/EventLoop.h"

namespace drawing {
namespace {

// Every bitmap and layout uses this area; drawn() turns its width and height into a 270 x 120
// bitmap.
constexpr RectF kArea{0, 0, 270, 120};

// Lines of characters no other test draws, so that their glyphs are drawn here first.
std::string charactersFrom(char32_t first, int count) {
    // With count 40, newlines go after the 12th, 24th and 36th characters, which gives three full
    // lines and a fourth line of four characters.
    std::string text;
    for (int i = 0; i < count; ++i) {
        char bytes[6];
        // g_unichar_to_utf8 writes at most six bytes and returns how many it wrote, so only those
        // bytes are appended.
        text.append(bytes, g_unichar_to_utf8(static_cast<gunichar>(first + i), bytes));
        if (i % 12 == 11) text += '\n';
    }
    return text;
}

// How much of the font files' mappings is in the process's memory, in kilobytes.
long residentFontKilobytes() {
    // Linux only: each mapping in smaps starts with a header line that names its file, and its Rss
    // line follows a few lines later.
    std::ifstream smaps("/proc/self/smaps");
    long kilobytes = 0;
    bool fontFile = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.find(".ttc") != std::string::npos || line.find(".ttf") != std::string::npos ||
            line.find(".otf") != std::string::npos) {
            // The flag marks the current mapping as a font file until that mapping's Rss line is
            // read.
            fontFile = true;
        } else if (line.rfind("Rss:", 0) == 0) {
            // substr(4) leaves something like "   1234 kB"; stol skips the leading spaces and
            // stops at the unit, which yields the kilobytes.
            if (fontFile) kilobytes += std::stol(line.substr(4));
            // Resetting here means a later mapping is counted only if its own header names a font
            // file.
            fontFile = false;
        }
    }
    return kilobytes;
}

// Whether cairo has finished the scaled font that draws `font` in the font system's fixed
// context: told by the font's user data, which cairo destroys with it.
class FinishWatch {
public:
    explicit FinishWatch(const FontResource& font) {
        // The font is loaded through the same font map and fixed context the font system draws
        // with, so the watch sees the scaled font that drawing uses.
        PangoFont* loaded = pango_font_map_load_font(
            FontSystem::instance().fontMap(), FontSystem::instance().fixedContext(), font.font());
        scaled_ = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(loaded));
        // cairo calls the destroy function with the flag's address when it destroys the scaled
        // font, and that sets finished_.
        cairo_scaled_font_set_user_data(scaled_, &key_, &finished_,
                                        [](void* flag) { *static_cast<bool*>(flag) = true; });
        // The watch keeps no reference of its own, so it does not keep the font alive and cannot
        // hide a release.
        g_object_unref(loaded);
    }
    // A font not finished yet is still there, held or held over: it must not tell a watch gone.
    ~FinishWatch() {
        if (!finished_) cairo_scaled_font_set_user_data(scaled_, &key_, nullptr, nullptr);
    }
    FinishWatch(const FinishWatch&) = delete;
    FinishWatch& operator=(const FinishWatch&) = delete;

    bool finished() const { return finished_; }

private:
    // Only the key's address matters. Being inline static, one key serves every watch.
    static inline cairo_user_data_key_t key_;
    cairo_scaled_font_t* scaled_ = nullptr;
    bool finished_ = false;
};

class FontMemoryTest : public ::testing::Test {
protected:
    // Runs once, before any test in the suite draws.
    static void SetUpTestSuite() { initialise(); }

    // When a kept layout is given, it is drawn opaque white and text and font are ignored.
    // Otherwise drawText draws the text with alpha 0xC8.
    static Bitmap drawn(const std::string& text, const FontResource& font,
                        const TextLayout* kept = nullptr) {
        Bitmap bitmap(static_cast<int>(kArea.width), static_cast<int>(kArea.height));
        DrawingSurface surface;
        cairo_t* cr = surface.createWithGraphics(bitmap);
        if (kept) {
            kept->draw(cr, kArea, 0xFFFFFFFF);
        } else {
            drawText(cr, text, font, nullptr, kArea, 0xC8FFFFFF);
        }
        return bitmap;
    }
};

// Walks a's size only, so both bitmaps must come from the same kArea.
void expectSamePixels(const Bitmap& a, const Bitmap& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(FontMemoryTest, TextDrawnAfterLettingGoOfGlyphsAndPagesHasTheSamePixels) {
    struct Case {
        const char* family;
        float size;
        std::string text;
    };
    const Case cases[] = {
        {"微软雅黑", 14, charactersFrom(U'\u6000', 40)},
        {"微软雅黑", 22, charactersFrom(U'\u6000', 40)},
        {"宋体", 12, "换台 Next ⏵ 0:42"},
        {"Lanqi UI", 12, "Albums & artists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.size));
        FontResource font;
        ASSERT_NE(font.create(c.family, c.size), nullptr);
        // Made before any release, so it tests whether a layout survives the font system letting
        // go underneath it.
        const TextLayout kept(c.text, font, nullptr, kArea);
        const Bitmap before = drawn(c.text, font);
        const Bitmap keptBefore = drawn(c.text, font, &kept);
        ASSERT_GT(before.width(), 0);

        FontSystem::instance().releaseGlyphs();
        expectSamePixels(drawn(c.text, font), before);
        expectSamePixels(drawn(c.text, font, &kept), keptBefore);

        FontSystem::releaseFontPages();
        expectSamePixels(drawn(c.text, font), before);
        // A layout made after the pages went must draw exactly like the one kept from before.
        const TextLayout made(c.text, font, nullptr, kArea);
        expectSamePixels(drawn(c.text, font, &made), keptBefore);
    }
}

TEST_F(FontMemoryTest, LettingGoOfGlyphsFinishesEveryFontThatNoKeptLayoutHolds) {
    FontResource font;
    ASSERT_NE(font.create("微软雅黑", 17), nullptr);
    const std::string text = charactersFrom(U'\u6100', 60);
    drawn(text, font);
    // Made after a first draw, so the font map already holds the scaled font being watched.
    const FinishWatch watch(font);
    auto layout = std::make_unique<TextLayout>(text, font, nullptr, kArea);
    drawn(text, font, layout.get());

    // Nobody but the font system's caches and the kept layout holds the font now.
    FontSystem::instance().releaseGlyphs();
    EXPECT_FALSE(watch.finished()) << "the kept layout's font went";
    // The kept layout still measures exactly as a fresh measurement does.
    EXPECT_EQ(layout->box(), measureText(text, font, nullptr, kArea));

    layout.reset();
    EXPECT_FALSE(watch.finished()) << "a font let go of is held over for reuse";
    // A second release finds the font held over and unused, and finishes it.
    FontSystem::instance().releaseGlyphs();
    EXPECT_TRUE(watch.finished());
}

TEST_F(FontMemoryTest, LettingGoOfFontPagesTakesTheFontFilesOutOfMemory) {
    FontResource font;
    ASSERT_NE(font.create("微软雅黑", 15), nullptr);
    // 120 fresh characters make sure some pages of the font file are read in. The ASSERT_GT below
    // guards against a zero that would make the later check meaningless.
    drawn(charactersFrom(U'\u6200', 120), font);
    ASSERT_GT(residentFontKilobytes(), 0);
    FontSystem::releaseFontPages();
    EXPECT_EQ(residentFontKilobytes(), 0);
}

// textReplaced lets go of glyphs at once and leaves pages pending. The pages go only after two
// kLaterMs steps.
TEST_F(FontMemoryTest, ATidyLetsGoOfGlyphsAtOnceAndOfPagesInLaterSteps) {
    platform::EventLoop loop(platform::EventLoop::TimeSource::Manual);
    framework::MemoryTidy tidy(loop);
    FontResource font;
    ASSERT_NE(font.create("微软雅黑", 19), nullptr);
    const std::string text = charactersFrom(U'\u6300', 60);
    drawn(text, font);
    const FinishWatch watch(font);

    tidy.textReplaced();
    EXPECT_TRUE(watch.finished());
    ASSERT_TRUE(tidy.pending());
    // The new text is drawn before the pages go.
    drawn(charactersFrom(U'\u6340', 60), font);
    ASSERT_GT(residentFontKilobytes(), 0);
    // One step is not enough: the tidy is still pending and the pages stay.
    loop.runFor(std::chrono::milliseconds(framework::MemoryTidy::kLaterMs));
    EXPECT_TRUE(tidy.pending());
    EXPECT_GT(residentFontKilobytes(), 0);
    loop.runFor(std::chrono::milliseconds(framework::MemoryTidy::kLaterMs));
    EXPECT_FALSE(tidy.pending());
    EXPECT_EQ(residentFontKilobytes(), 0);

    // Another song: the same again.
    tidy.textReplaced();
    EXPECT_TRUE(tidy.pending());
    // Two intervals run in one go reach the same end as two separate steps.
    loop.runFor(2 * std::chrono::milliseconds(framework::MemoryTidy::kLaterMs));
    EXPECT_FALSE(tidy.pending());
}

TEST_F(FontMemoryTest, TextAddedHasOnlyThePagesGoInALaterStep) {
    platform::EventLoop loop(platform::EventLoop::TimeSource::Manual);
    framework::MemoryTidy tidy(loop);
    FontResource font;
    ASSERT_NE(font.create("微软雅黑", 21), nullptr);
    drawn(charactersFrom(U'\u6400', 60), font);
    const FinishWatch watch(font);

    // Two calls still leave a single pending tidy, which finishes after one step, and the glyphs
    // are kept.
    tidy.textAdded();
    tidy.textAdded();
    ASSERT_TRUE(tidy.pending());
    EXPECT_GT(residentFontKilobytes(), 0);
    loop.runFor(std::chrono::milliseconds(framework::MemoryTidy::kLaterMs));
    EXPECT_FALSE(tidy.pending());
    EXPECT_EQ(residentFontKilobytes(), 0);
    EXPECT_FALSE(watch.finished()) << "the glyphs went with text that was only added";
}

}  // namespace
}  // namespace drawing
