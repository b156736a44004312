/*
 * Checks ColorMatrix brightness and identity on single colours, and their use through
 * transformColors and drawBitmap. Bitmaps hold premultiplied pixels, while apply takes a straight
 * colour.
 */
#include "drawing/ColorMatrix.h"

#include <gtest/gtest.h>

#include <random>

#include "DrawingTestSupport.h"
#include "drawing/DrawingSurface.h"

namespace drawing {
namespace {

TEST(DrawingColorMatrixTest, BrightnessMovesColourAndKeepsAlpha) {
    const struct {
        const char* name;
        float offset;
        std::uint32_t straight;
        std::uint32_t expected;
    } cases[] = {
        {"white to 70 % grey", -0.3f, 0xFFFFFFFF, 0xFFB3B3B3},
        {"half-transparent white", -0.3f, 0x80FFFFFF, 0x80B3B3B3},
        {"black stays black", -0.3f, 0xFF000000, 0xFF000000},
        {"black lightened", 0.3f, 0xFF000000, 0xFF4D4D4D},
        {"white stays white", 0.3f, 0xFFFFFFFF, 0xFFFFFFFF},
        {"transparent", -0.3f, 0x00000000, 0x00000000},
        {"no offset", 0.0f, 0xC0306090, 0xC0306090},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColorMatrix::brightness(c.offset).apply(c.straight), c.expected);
    }
}

TEST(DrawingColorMatrixTest, TheIdentityKeepsEveryPixel) {
    Bitmap bitmap(16, 16);
    std::mt19937 random(7);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) bitmap.setPixel(x, y, premultiply(random()));
    }
    // The identity must give back every premultiplied pixel exactly, with no rounding drift on the
    // way.
    const Bitmap same = transformColors(bitmap, bitmap.bounds(), ColorMatrix::identity());
    ASSERT_EQ(same.width(), 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) EXPECT_EQ(same.pixel(x, y), bitmap.pixel(x, y));
    }
    // A rectangle starting at x = 16 lies wholly outside the 16-wide bitmap. The one at x = −2
    // keeps only columns 0 and 1.
    EXPECT_TRUE(transformColors(bitmap, {16, 0, 4, 4}, ColorMatrix::identity()).isEmpty());
    EXPECT_EQ(transformColors(bitmap, {-2, 14, 4, 4}, ColorMatrix::identity()).width(), 2)
        << "clipped to the bitmap";
}

TEST(DrawingColorMatrixTest, DrawingThroughTheMatrixChangesOnlyTheDrawnPixels) {
    Bitmap white(8, 8);
    testing::fill(white, 0xFFFFFFFF);
    Bitmap target(10, 10);
    DrawingSurface surface;
    // The right half of the picture at (1, 1), darkened.
    drawBitmap(surface.createWithGraphics(target), white, {1, 1, 4, 8}, {4, 0, 4, 8},
               ColorMatrix::brightness(-0.3f));
    surface.release();
    EXPECT_EQ(target.pixel(1, 1), 0xFFB3B3B3u);
    EXPECT_EQ(target.pixel(4, 8), 0xFFB3B3B3u);
    EXPECT_EQ(target.pixel(5, 1), 0u);
    EXPECT_EQ(target.pixel(0, 0), 0u);
    EXPECT_EQ(white.pixel(0, 0), 0xFFFFFFFFu) << "the picture itself is untouched";
}

}  // namespace
}  // namespace drawing
