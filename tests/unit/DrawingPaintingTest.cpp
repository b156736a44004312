/*
 * Checks the painting helpers on Cairo-backed bitmaps. drawBitmap is tested against a reference
 * source-over blend with constant alpha, against clips, transforms and groups, and with source and
 * destination rectangles, including how it samples when shrinking. blendOver is checked to equal
 * Cairo bit for bit in every available kernel. The tests also cover gradients, rounded rectangles
 * and polygons.
 */
#include "drawing/Painting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "DrawingTestSupport.h"
#include "drawing/Blend.h"
#include "drawing/DrawingSurface.h"
#include "drawing/Shapes.h"

namespace drawing {
namespace {

using testing::fill;
using testing::near;

// Source-over of premultiplied pixels with a constant alpha, as the compositor defines it.
std::uint32_t blend(std::uint32_t src, std::uint32_t dst, int alpha) {
    // The source is premultiplied, so every channel, alpha included, is scaled by k. The
    // destination keeps 1 − srcA × k. For an opaque source at alpha 204, k is 0.8 and the
    // destination keeps 0.2.
    const double k = alpha / 255.0;
    const double srcA = (src >> 24) / 255.0 * k;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double s = ((src >> shift) & 0xFF) * k;
        const double d = (dst >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(std::lround(s + d * (1 - srcA))) << shift;
    }
    return out;
}

TEST(DrawingPaintingTest, BitmapsBlendSourceOverWithAConstantAlpha) {
    Bitmap source(16, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            // x × 17 over x = 0..15 covers alpha 0 to 255 in steps of 17.
            const std::uint32_t a = x * 17;  // 0 .. 255 across the row
            source.setPixel(x, y, premultiply((a << 24) | 0x00C08040));
        }
    }
    for (int alpha : {255, 204, 1}) {
        SCOPED_TRACE(alpha);
        Bitmap target(16, 8);
        // The target is prefilled so the destination term of the blend is tested as well.
        fill(target, 0xFF204060);  // existing content, not a fresh clear
        DrawingSurface surface;
        drawBitmap(surface.createWithGraphics(target), source, 0, 0, alpha);
        for (int x = 0; x < 16; ++x) {
            const std::uint32_t want = blend(source.pixel(x, 3), 0xFF204060, alpha);
            // A difference of one is allowed for rounding between this double-precision reference
            // and the drawn pixels.
            EXPECT_TRUE(near(target.pixel(x, 3), want, 1))
                << "x=" << x << std::hex << " got " << target.pixel(x, 3) << " want " << want;
        }
    }
}

// The direct blend must give exactly Cairo's pixels, with every kernel the processor runs, in the
// vector body and in the tail.
TEST(DrawingPaintingTest, DirectBlendMatchesCairoExactly) {
    // Row y is blended over 37 − y pixels, so the nine rows give nine different lengths and tail
    // sizes.
    std::mt19937 random(7);
    Bitmap source(37, 9), target(37, 9);
    for (Bitmap* b : {&source, &target}) {
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 37; ++x) {
                b->row(y)[x] = premultiply(random());
            }
            // Transparent runs, which the kernels skip, in the body and in the tail.
            if (b == &source && y % 3 == 0) std::fill(b->row(y) + y, b->row(y) + 37, 0u);
        }
        b->markDirty();
    }
    for (int alpha : {0, 1, 127, 204, 255}) {
        SCOPED_TRACE(alpha);
        // The Cairo reference is drawn once per alpha, on a copy, so every kernel is compared with
        // the same pixels.
        Bitmap byCairo = target.copy();
        DrawingSurface surface;
        cairo_t* cr = surface.createWithGraphics(byCairo);
        cairo_set_source_surface(cr, source.surface(), 0, 0);
        // Dividing by 255 maps the byte alpha that blendOver takes onto Cairo's 0 to 1 paint
        // alpha.
        cairo_paint_with_alpha(cr, alpha / 255.0);
        cairo_surface_flush(byCairo.surface());

        for (BlendKernel kernel : {BlendKernel::Scalar, BlendKernel::Avx2, BlendKernel::Avx512}) {
            // Kernels the processor cannot run are skipped, so the test passes on any machine.
            if (!blendKernelAvailable(kernel)) continue;
            SCOPED_TRACE(static_cast<int>(kernel));
            Bitmap direct = target.copy();
            for (int y = 0; y < 9; ++y) {
                blendOver(direct.row(y), source.row(y), 37 - y, static_cast<std::uint8_t>(alpha),
                          kernel);
            }
            for (int y = 0; y < 9; ++y) {
                for (int x = 0; x < 37 - y; ++x) {
                    ASSERT_EQ(direct.pixel(x, y), byCairo.pixel(x, y)) << x << "," << y;
                }
                // Pixels past the length given to blendOver must keep the target's values.
                for (int x = 37 - y; x < 37; ++x) {
                    ASSERT_EQ(direct.pixel(x, y), target.pixel(x, y));
                }
            }
        }
    }
}

TEST(DrawingPaintingTest, BitmapsFollowTheTransformAndTheClip) {
    Bitmap source(6, 6);
    fill(source, 0xFFFF0000);
    struct Case {
        const char* name;
        void (*prepare)(cairo_t*);
        int painted;
        std::pair<int, int> inside, outside;
    };
    // Translated by (3, 2), the 6 x 6 source covers columns 3 to 8 and rows 2 to 7, which is 36
    // pixels. The two clip rectangles let through 2 × 2 at the origin and 2 × 2 at (4, 4), which
    // is 8 pixels. A painted count of −1 means the count is not checked.
    const Case cases[] = {
        {"translated", [](cairo_t* cr) { cairo_translate(cr, 3, 2); }, 36, {8, 7}, {2, 2}},
        {"two clip rectangles",
         [](cairo_t* cr) {
             cairo_rectangle(cr, 0, 0, 2, 2);
             cairo_rectangle(cr, 4, 4, 5, 5);
             cairo_clip(cr);
         },
         8,
         {5, 5},
         {2, 2}},
        {"round clip",  // not rectangles: Cairo's own path draws
         [](cairo_t* cr) {
             // An end angle of 7 radians passes 2π, so the arc is a full circle.
             cairo_arc(cr, 3, 3, 2, 0, 7);
             cairo_clip(cr);
         },
         -1,
         {3, 3},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap target(10, 10);
        DrawingSurface surface;
        cairo_t* cr = surface.createWithGraphics(target);
        c.prepare(cr);
        drawBitmap(cr, source, 0, 0, 255);
        if (c.painted >= 0) {
            EXPECT_EQ(testing::countPixelsOtherThan(target, 0), c.painted);
        }
        EXPECT_EQ(target.pixel(c.inside.first, c.inside.second), 0xFFFF0000u);
        EXPECT_EQ(target.pixel(c.outside.first, c.outside.second), 0u);
    }
}

TEST(DrawingPaintingTest, BitmapsDrawIntoGroups) {
    Bitmap source(4, 4);
    fill(source, 0xFF00FF00);
    Bitmap target(10, 10);
    DrawingSurface surface;
    cairo_t* cr = surface.createWithGraphics(target);
    cairo_rectangle(cr, 2, 2, 6, 6);
    cairo_clip(cr);
    cairo_push_group(cr);  // an intermediate surface with a device offset
    // The 4 x 4 source at (1, 1) meets the clip only in columns and rows 2 to 4, which is 9
    // pixels. (1, 1) falls outside the clip, and (5, 5) falls past the source.
    drawBitmap(cr, source, 1, 1, 255);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    EXPECT_EQ(target.pixel(1, 1), 0u);
    EXPECT_EQ(target.pixel(2, 2), 0xFF00FF00u);
    EXPECT_EQ(target.pixel(4, 4), 0xFF00FF00u);
    EXPECT_EQ(target.pixel(5, 5), 0u);
    EXPECT_EQ(testing::countPixelsOtherThan(target, 0), 9);
}

TEST(DrawingPaintingTest, BitmapSourceAndDestinationRectangles) {
    Bitmap source(4, 4);
    fill(source, 0xFF0000FF);
    source.setPixel(3, 3, 0xFFFF0000);
    struct Case {
        const char* name;
        RectF dest, src;
        int paintedPixels;
        int redX, redY;  // where the red source pixel lands; -1: not drawn
    };
    // The red source pixel (3, 3) moves with each case: it lands at dest + (3 − src) × dest/src,
    // for example (3 − 2) × 2 = 2..3 in "source beyond the bitmap". There, only the 2 x 2 real
    // source pixels are painted, giving 16 pixels instead of 64, so the part of the source
    // rectangle outside the bitmap adds nothing.
    const Case cases[] = {
        {"natural size", {2, 2, 4, 4}, {0, 0, 4, 4}, 16, 5, 5},
        {"part of the source", {0, 0, 2, 2}, {2, 2, 2, 2}, 4, 1, 1},
        {"scaled twice", {0, 0, 8, 8}, {0, 0, 4, 4}, 64, 7, 7},
        {"source beyond the bitmap", {0, 0, 8, 8}, {2, 2, 4, 4}, 16, 3, 3},
        {"source outside", {0, 0, 4, 4}, {4, 0, 4, 4}, 0, -1, -1},
        {"empty destination", {0, 0, 0, 4}, {0, 0, 4, 4}, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap target(10, 10);
        DrawingSurface surface;
        drawBitmap(surface.createWithGraphics(target), source, c.dest, c.src);
        EXPECT_EQ(testing::countPixelsOtherThan(target, 0), c.paintedPixels);
        if (c.redX >= 0) {
            EXPECT_EQ(target.pixel(c.redX, c.redY), 0xFFFF0000u);
        }
    }
}

// Shrunk to half size or less, every destination pixel averages the source pixels it covers; a
// milder shrink samples the two nearest pixels, so a destination pixel whose centre falls on a
// source pixel's centre takes that pixel as it is.
TEST(DrawingPaintingTest, ShrinkingAveragesOnlyBelowHalfSize) {
    // Alternating white and black columns make any averaging show up as grey.
    Bitmap stripes(30, 1);
    for (int x = 0; x < stripes.width(); ++x) {
        stripes.setPixel(x, 0, x % 2 == 0 ? 0xFFFFFFFF : 0xFF000000);
    }
    struct Case {
        int width;
        bool pureColours;  // some destination pixel is plain white or black
    };
    // 18 of 30 is a 0.6 shrink, so some pixels keep a pure colour. 12 of 30 is 0.4, below half, so
    // every pixel is an average.
    for (const Case c : {Case{18, true}, Case{12, false}}) {
        SCOPED_TRACE(c.width);
        Bitmap target(c.width, 1);
        DrawingSurface surface;
        drawBitmap(surface.createWithGraphics(target), stripes,
                   {0, 0, static_cast<float>(c.width), 1}, {0, 0, 30, 1});
        int pure = 0;
        for (int x = 0; x < c.width; ++x) {
            // The stripes are grey, so the low (blue) byte stands for all three colour channels.
            const std::uint32_t grey = target.pixel(x, 0) & 0xFF;
            pure += grey == 0 || grey == 0xFF;
        }
        EXPECT_EQ(pure > 0, c.pureColours) << pure;
    }
}

TEST(DrawingPaintingTest, GradientRunsFromTheFirstColourToTheSecond) {
    Bitmap target(100, 20);
    DrawingSurface surface;
    cairo_t* cr = surface.createWithGraphics(target);
    // The top band runs red to blue from left to right. The bottom band runs black to white from
    // top to bottom.
    fillLinearGradient(cr, {0, 0, 100, 10}, 0xFFFF0000, 0xFF0000FF, GradientMode::Horizontal);
    fillLinearGradient(cr, {0, 10, 100, 10}, 0xFF000000, 0xFFFFFFFF, GradientMode::Vertical);
    EXPECT_TRUE(near(target.pixel(0, 5), 0xFFFF0000, 4));
    EXPECT_TRUE(near(target.pixel(99, 5), 0xFF0000FF, 4));
    // Halfway along, red and blue are each about half, 0x7F.
    EXPECT_TRUE(near(target.pixel(50, 5), 0xFF7F007F, 4));
    // The tolerance is wider here because the first and last rows of the vertical band sample half
    // a pixel in from the ends.
    EXPECT_TRUE(near(target.pixel(50, 10), 0xFF000000, 16));
    EXPECT_TRUE(near(target.pixel(50, 19), 0xFFFFFFFF, 16));
}

TEST(DrawingPaintingTest, RoundedRectangleLeavesTheCornersOut) {
    Bitmap target(40, 30);
    DrawingSurface surface;
    cairo_t* cr = surface.createWithGraphics(target);
    addRoundedRectangle(cr, {0, 0, 40, 30}, 8);
    setSourceArgb(cr, 0xFFFFFFFF);
    cairo_fill(cr);
    // With a radius of 8, each corner pixel lies outside the rounded corner. (8, 8) is the corner
    // circle's centre, so it is inside.
    for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 29}, {39, 29}}) {
        EXPECT_EQ(target.pixel(x, y), 0u) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{20, 0}, {0, 15}, {20, 15}, {8, 8}}) {
        EXPECT_EQ(target.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
    }
}

TEST(DrawingPaintingTest, PolygonFillsInsideItsPointsOnly) {
    Bitmap target(20, 20);
    DrawingSurface surface;
    cairo_t* cr = surface.createWithGraphics(target);
    // A triangle with its right angle at the top left.
    const PointF triangle[] = {{0, 0}, {20, 0}, {0, 20}};
    fillPolygon(cr, triangle, 0x80FF0000);
    // The colour is given straight and comes back premultiplied. (17, 17) lies past the
    // hypotenuse, where x + y = 20.
    EXPECT_EQ(target.pixel(2, 2), premultiply(0x80FF0000));
    EXPECT_EQ(target.pixel(17, 17), 0u);
    EXPECT_FALSE(cairo_has_current_point(cr)) << "no path left behind";

    Bitmap untouched(20, 20);
    DrawingSurface otherSurface;
    cairo_t* other = otherSurface.createWithGraphics(untouched);
    const PointF line[] = {{0, 0}, {20, 20}};
    // Two points enclose no area, so nothing is filled.
    fillPolygon(other, line, 0xFFFFFFFF);
    EXPECT_EQ(testing::countPixelsOtherThan(untouched, 0), 0);
}

}  // namespace
}  // namespace drawing
