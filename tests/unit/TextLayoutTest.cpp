/*
 * Checks that a TextLayout measures and draws exactly as measureText and drawText do for the same
 * text, font, format and width, wherever it is then drawn, and that its ink box covers every drawn
 * pixel. A null font must give an empty layout that draws nothing. drawGlowText must place the
 * letters one pixel down and right with a halo in the glow colour, and must report which parts it
 * drew when the bounds are too small or too large. The fixture initialises drawing once for the
 * suite and draws each case into a fresh bitmap of its own.
 */
#include "drawing/TextLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DrawingTestSupport.h"
#include "drawing/DrawingSurface.h"
#include "drawing/GlowText.h"
#include "drawing/Initialise.h"
#include "drawing/Text.h"

namespace drawing {
namespace {

using testing::countPixelsOtherThan;

class TextLayoutTest : public ::testing::Test {
protected:
    // Drawing is initialised once for the whole suite, before any font is created.
    static void SetUpTestSuite() { initialise(); }

    // Draws into a new bitmap of the given size through a cairo context made for it by a
    // DrawingSurface, and returns the bitmap.
    static Bitmap drawn(const std::function<void(cairo_t*)>& draw, int width = 120,
                        int height = 90) {
        Bitmap bitmap(width, height);
        DrawingSurface surface;
        draw(surface.createWithGraphics(bitmap));
        return bitmap;
    }

    static void expectSamePixels(const Bitmap& a, const Bitmap& b) {
        ASSERT_EQ(a.width(), b.width());
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                // ASSERT stops at the first differing pixel, so a mismatch reports one position
                // instead of thousands.
                ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << x << "," << y;
            }
        }
    }

    // The box of the pixels that are not transparent; empty when there are none.
    static RectI inkOf(const Bitmap& b) {
        // The bounds start inverted, so the first inked pixel sets all four. A right edge still
        // below 0 means nothing was inked.
        int left = b.width(), top = b.height(), right = -1, bottom = -1;
        for (int y = 0; y < b.height(); ++y) {
            for (int x = 0; x < b.width(); ++x) {
                // Any nonzero pixel counts as ink.
                if (!b.pixel(x, y)) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        return right < 0 ? RectI{} : RectI{left, top, right - left + 1, bottom - top + 1};
    }
};

TEST_F(TextLayoutTest, DrawsAndMeasuresAsDrawTextAtAnyPositionAndHeight) {
    FontResource font;
    ASSERT_NE(font.create("微软雅黑", 14), nullptr);
    TextFormat centred;
    centred.create();
    centred.setAlign(TextFormat::Center);
    centred.setLineAlign(TextFormat::Far);
    TextFormat ellipsis;
    ellipsis.create(TextFormat::NoWrap);
    ellipsis.setTrimming(TextFormat::TrimEllipsisCharacter);
    TextFormat unwrapped;
    unwrapped.create(TextFormat::NoWrap);
    unwrapped.setAlign(TextFormat::Far);
    struct Case {
        const char* name;
        const TextFormat* format;
        RectF laidOutIn;  // only the width must match where it is drawn
        RectF drawnIn;
    };
    const Case cases[] = {
        {"default, wraps, taller when laid out", nullptr, {0, 0, 100, 390}, {7, -9, 100, 60}},
        {"default, unlimited height", nullptr, {0, 0, 100, 0}, {3, 20, 100, 0}},
        {"centred, bottom", &centred, {5, 5, 100, 80}, {10, 4, 100, 80}},
        {"ellipsis", &ellipsis, {0, 0, 70, 20}, {12, 30, 70, 20}},
        {"unwrapped right", &unwrapped, {0, 0, 90, 30}, {1, 1, 90, 30}},
    };
    const std::string text = "那是外婆拄着杖 将我手轻轻挽";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextLayout layout(text, font, c.format, c.laidOutIn);
        // The layout's box must equal measureText's result for the rectangle it was laid out in.
        EXPECT_EQ(layout.box(), measureText(text, font, c.format, c.laidOutIn));
        const Bitmap expected =
            drawn([&](cairo_t* cr) { drawText(cr, text, font, c.format, c.drawnIn, 0xC8FFFFFF); });
        const Bitmap actual = drawn([&](cairo_t* cr) { layout.draw(cr, c.drawnIn, 0xC8FFFFFF); });
        // The reference must have drawn something, or matching it would prove nothing.
        ASSERT_GT(countPixelsOtherThan(expected, 0), 0);
        expectSamePixels(actual, expected);

        const RectI ink = inkOf(actual);
        const RectF inkBox = layout.inkBox(c.drawnIn);
        // The ink box may be larger than the pixels actually drawn, but it must enclose them.
        EXPECT_LE(inkBox.x, ink.x);
        EXPECT_LE(inkBox.y, ink.y);
        EXPECT_GE(inkBox.x + inkBox.width, ink.x + ink.width);
        EXPECT_GE(inkBox.y + inkBox.height, ink.y + ink.height);
    }
}

TEST_F(TextLayoutTest, ANullFontGivesAnEmptyLayoutThatDrawsNothing) {
    const FontResource none;
    const TextLayout layout("字", none, nullptr, {4, 5, 50, 50});
    EXPECT_TRUE(layout.isNull());
    // A null layout keeps the rectangle's origin with zero size.
    EXPECT_EQ(layout.box(), (RectF{4, 5, 0, 0}));
    const Bitmap b = drawn([&](cairo_t* cr) { layout.draw(cr, {0, 0, 50, 50}, 0xFFFFFFFF); });
    EXPECT_EQ(countPixelsOtherThan(b, 0), 0);
}

TEST_F(TextLayoutTest, GlowTextPutsTheLettersOnePixelFurtherOnWithAHaloAround) {
    FontResource font;
    ASSERT_NE(font.create("微软雅黑", 24), nullptr);
    TextFormat format;
    format.create(TextFormat::MeasureTrailingSpaces);
    format.setAlign(TextFormat::Center);
    format.setLineAlign(TextFormat::Center);
    const RectF area{0, 0, 120, 60};
    const std::string text = "漫音行歌";
    const Bitmap plain =
        drawn([&](cairo_t* cr) { drawText(cr, text, font, &format, area, 0xFFFFFFFF); }, 120, 60);
    const RectI plainInk = inkOf(plain);

    struct Case {
        std::uint32_t glow;
        bool halo;
    };
    // Zero glow gives no halo; any nonzero glow reports a halo, even fully transparent white,
    // whose halo cannot be seen.
    const Case cases[] = {{0, false}, {0x00FFFFFF, true}, {0xFFFF0000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.glow);
        GlowTextResult result;
        const Bitmap glowing = drawn(
            [&](cairo_t* cr) {
                result = drawGlowText(cr, text, area, font, &format, 0xFFFFFFFF, c.glow);
            },
            120, 60);
        EXPECT_TRUE(result.text);
        EXPECT_EQ(result.halo, c.halo);
        // The top byte of the glow colour is its alpha.
        if (!(c.glow >> 24)) {
            // An invisible halo: exactly the letters, moved by one pixel.
            for (int y = 0; y < 59; ++y) {
                for (int x = 0; x < 119; ++x) {
                    ASSERT_EQ(glowing.pixel(x + 1, y + 1), plain.pixel(x, y)) << x << "," << y;
                }
            }
            continue;
        }
        // Red shows round the letters, outside where they are.
        const RectI ink = inkOf(glowing);
        // The ink must start left of the letters' own moved left edge, so the halo reaches outside
        // them.
        EXPECT_LT(ink.x, plainInk.x + 1);
        int reddish = 0;
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 120; ++x) {
                const std::uint32_t p = glowing.pixel(x, y);
                // A pixel is reddish when the byte at bits 16–23 exceeds the lowest byte by more
                // than 40; the white letters have equal bytes and so never count.
                reddish += ((p >> 16) & 0xFF) > (p & 0xFF) + 40;
            }
        }
        EXPECT_GT(reddish, 100);
    }
}

TEST_F(TextLayoutTest, GlowTextTooSmallForBitmapsDrawsNothing) {
    FontResource font;
    ASSERT_NE(font.create("微软雅黑", 24), nullptr);
    struct Case {
        RectF bounds;
        bool halo;
        bool text;
    };
    // The last argument bounds the glow bitmap. Under 1 pixel wide or tall draws nothing; 1.2 wide
    // draws the text without a halo; 1e9 wide is too large and draws nothing; 30 x 30 draws both.
    const Case cases[] = {
        {{0, 0, 0.5f, 20}, false, false}, {{0, 0, 20, 0.9f}, false, false},
        {{0, 0, 1.2f, 20}, false, true},  // a third of it rounds to no pixel
        {{0, 0, 1e9f, 20}, false, false}, {{0, 0, 30, 30}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bounds.width << " x " << c.bounds.height);
        GlowTextResult result;
        drawn([&](cairo_t* cr) {
            result = drawGlowText(cr, "字", {0, 0, 100, 100}, font, nullptr, 0xFFFFFFFF, 0xFF000000,
                                  c.bounds);
        });
        EXPECT_EQ(result.halo, c.halo);
        EXPECT_EQ(result.text, c.text);
    }
}

}  // namespace
}  // namespace drawing
