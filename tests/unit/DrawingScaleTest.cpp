/*
 * Checks bitmaps that carry a display scale: their pixel sizes, how logical rectangles map to
 * pixels, drawing in logical units, and copying between bitmaps of equal or different scale. It
 * also checks that transformColors keeps the scale.
 */
#include <gtest/gtest.h>

#include "DrawingTestSupport.h"
#include "drawing/Bitmap.h"
#include "drawing/Blend.h"
#include "drawing/ColorMatrix.h"
#include "drawing/DrawingSurface.h"
#include "drawing/Painting.h"
#include "drawing/Transforms.h"

using namespace drawing;

TEST(DrawingScaleTest, ABitmapAtAScaleHasItsLogicalSizeTimesTheScaleInPixels) {
    struct Case {
        int width, height;
        double scale;
        int pixelsWide, pixelsHigh;
    };
    const Case cases[] = {
        {10, 7, 1, 10, 7},      {1201, 611, 2, 2402, 1222}, {101, 51, 1.5, 152, 77},
        {3, 3, 1.25, 4, 4},     {4, 8, 1.75, 7, 14},        {5, 1, 3, 15, 3},
    };
    for (const Case& c : cases) {
        const Bitmap b(c.width, c.height, c.scale);
        EXPECT_EQ(b.width(), c.pixelsWide) << c.scale;
        EXPECT_EQ(b.height(), c.pixelsHigh) << c.scale;
        EXPECT_EQ(b.scale(), c.scale);
        // The logical width comes back from the pixels, 152 / 1.5 = 101.33, not from the 101 that
        // was asked for.
        EXPECT_FLOAT_EQ(b.logicalWidth(), static_cast<float>(c.pixelsWide / c.scale));
        EXPECT_EQ(b.copy().scale(), c.scale) << "a copy keeps the scale";
    }
    // At scale 2, this asks for 18000 x 18000 pixels.
    EXPECT_TRUE(Bitmap(9000, 9000, 2).isEmpty()) << "the pixels are what the limit counts";
}

TEST(DrawingScaleTest, LogicalRectanglesBecomePixelsByRoundingTheirEdges) {
    struct Case {
        double scale;
        RectI logical;
        RectI pixels;
    };
    // Each edge is rounded separately, with halves rounding up, so the same logical width can give
    // different pixel widths. At 1.5, {1, 0, 3, 1} spans 1.5..6, which becomes 2..6 (width 4). {4,
    // 1, 3, 1} spans 6..10.5, which becomes 6..11 (width 5).
    const Case cases[] = {
        {1, {3, 4, 5, 6}, {3, 4, 5, 6}},     {2, {3, 4, 5, 6}, {6, 8, 10, 12}},
        {1.5, {1, 0, 3, 1}, {2, 0, 4, 2}},   {1.5, {4, 1, 3, 1}, {6, 2, 5, 1}},
        {1.25, {1, 1, 1, 1}, {1, 1, 2, 2}},  {1.75, {2, 3, 1, 2}, {4, 5, 1, 4}},
    };
    for (const Case& c : cases) {
        const Bitmap b(20, 20, c.scale);
        EXPECT_EQ(b.toPixels(c.logical), c.pixels) << c.scale;
    }
}

TEST(DrawingScaleTest, DrawingInLogicalUnitsLandsOnThePixelsTheScaleGives) {
    Bitmap target(10, 10, 2);
    DrawingSurface surface;
    cairo_t* cr = surface.createWithGraphics(target);
    // At scale 2, the logical rectangle {1, 2, 3, 4} covers pixel columns 2 to 7 and rows 4 to 11,
    // which is 6 × 8 pixels.
    fillRect(cr, {1, 2, 3, 4}, 0xFF112233);
    // The drawing is flushed before the pixels are read back directly.
    target.flush();
    EXPECT_EQ(target.pixel(2, 4), 0xFF112233u);
    EXPECT_EQ(target.pixel(7, 11), 0xFF112233u);
    EXPECT_EQ(target.pixel(1, 4), 0u);
    EXPECT_EQ(target.pixel(8, 11), 0u);
    EXPECT_EQ(target.pixel(7, 12), 0u);
    EXPECT_EQ(drawing::testing::countPixelsOtherThan(target, 0), 6 * 8);
}

TEST(DrawingScaleTest, ABitmapDrawnOntoOneOfItsScaleIsCopiedPixelForPixel) {
    for (double scale : {1.0, 2.0, 3.0}) {
        Bitmap source(4, 3, scale);
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                // Each pixel gets a distinct opaque value built from its x and y.
                source.row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(y * 256 + x * 8);
            }
        }
        // The rows were written directly, so the bitmap is marked dirty before it is drawn from.
        source.markDirty();
        for (std::uint8_t alpha : {std::uint8_t{255}, std::uint8_t{128}}) {
            Bitmap target(10, 10, scale);
            drawing::testing::fill(target, 0xFF808080u);
            DrawingSurface surface;
            drawBitmap(surface.createWithGraphics(target), source, 3, 2, alpha);
            target.flush();
            // The logical position (3, 2) times the scale gives the pixel offset of the copy.
            const int dx = static_cast<int>(3 * scale);
            const int dy = static_cast<int>(2 * scale);
            for (int y = 0; y < source.height(); ++y) {
                for (int x = 0; x < source.width(); ++x) {
                    std::uint32_t want = 0xFF808080u;
                    const std::uint32_t from = source.pixel(x, y);
                    // The expected pixel comes from the scalar blend of the same two pixels, and
                    // the drawn pixel must equal it exactly.
                    blendOver(&want, &from, 1, alpha, BlendKernel::Scalar);
                    ASSERT_EQ(target.pixel(dx + x, dy + y), want) << scale << " " << x << "," << y;
                }
            }
            EXPECT_EQ(target.pixel(dx - 1, dy), 0xFF808080u);
            EXPECT_EQ(target.pixel(dx + source.width(), dy), 0xFF808080u);
        }
    }
}

TEST(DrawingScaleTest, PicturesAtScaleOneAreEnlargedThroughTheScale) {
    Bitmap picture(2, 2);
    drawing::testing::fill(picture, 0xFF0000FFu);
    picture.setPixel(1, 1, 0xFFFF0000u);
    Bitmap target(4, 4, 2);
    DrawingSurface surface;
    // The 2 x 2 picture at scale 1 fills the 2 x 2 logical destination, which is 4 x 4 pixels at
    // scale 2.
    drawBitmap(surface.createWithGraphics(target), picture, {0, 0, 2, 2}, {0, 0, 2, 2});
    target.flush();
    EXPECT_EQ(target.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(target.pixel(3, 3), 0xFFFF0000u) << "the picture's pixel covers 2 x 2 pixels";
    EXPECT_EQ(target.pixel(4, 4), 0u) << "nothing beyond the logical destination";

    Bitmap fine(2, 2, 2);
    drawing::testing::fill(fine, 0xFF00FF00u);
    // A brightness of −1 takes every colour to black. The result keeps scale 2 and its 4-pixel
    // width.
    const Bitmap changed = transformColors(fine, fine.bounds(), ColorMatrix::brightness(-1));
    EXPECT_EQ(changed.scale(), 2.0);
    EXPECT_EQ(changed.width(), 4);
    EXPECT_EQ(changed.pixel(3, 3), 0xFF000000u);
}
