/*
 * Checks the limits, copying and clearing of Bitmap, and the lifecycle of DrawingSurface. The
 * surface can be opened with or without a target, switched to another bitmap, released repeatedly
 * and cleared, and its target can outlive the bitmap it came from. clearBitmap clears within a
 * clip, and drawing leaves premultiplied pixels.
 */
#include "drawing/DrawingSurface.h"

#include <gtest/gtest.h>

#include <climits>

#include "DrawingTestSupport.h"
#include "drawing/Painting.h"

namespace drawing {
namespace {

using testing::countPixelsOtherThan;
using testing::fill;

constexpr std::uint32_t kOpaqueBlue = 0xFF0000FF;

// The pixels of an 8 x 8 drawing target that differ from `value`; all 64 when there is none.
int countTargetPixelsOtherThan(cairo_surface_t* target, std::uint32_t value) {
    if (!target || cairo_image_surface_get_width(target) != 8 ||
        cairo_image_surface_get_height(target) != 8) {
        return 64;
    }
    // Pending drawing is flushed so the data holds it.
    cairo_surface_flush(target);
    const std::uint8_t* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    int n = 0;
    for (int y = 0; y < 8; ++y) {
        // Rows are reached through the stride, which may be wider than 8 × 4 bytes.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < 8; ++x) n += row[x] != value;
    }
    return n;
}

TEST(DrawingSurfaceTest, BitmapSizesOutsideTheLimitsGiveAnEmptyBitmap) {
    struct Case {
        int width, height;
        bool empty;
    };
    // A side of kMaxSide is allowed on its own, but kMaxSide × kMaxSide is refused for its area.
    // Zero, negative and INT_MIN or INT_MAX sizes all give an empty bitmap.
    const Case cases[] = {
        {1, 1, false},
        {1189, 599, false},
        {Bitmap::kMaxSide, 1, false},
        {0, 5, true},
        {5, 0, true},
        {-1, 5, true},
        {5, -1, true},
        {INT_MIN, INT_MIN, true},
        {Bitmap::kMaxSide + 1, 1, true},
        {INT_MAX, INT_MAX, true},
        {Bitmap::kMaxSide, Bitmap::kMaxSide, true},  // area too big
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        const Bitmap bitmap(c.width, c.height);
        EXPECT_EQ(bitmap.isEmpty(), c.empty);
        if (c.empty) {
            EXPECT_EQ(bitmap.width(), 0);
            EXPECT_EQ(bitmap.data(), nullptr);
            // Reading a pixel of an empty bitmap gives 0.
            EXPECT_EQ(bitmap.pixel(0, 0), 0u);
        } else {
            EXPECT_EQ(bitmap.width(), c.width);
            EXPECT_EQ(bitmap.stride(), c.width * 4);
            EXPECT_EQ(bitmap.pixel(c.width - 1, c.height - 1), 0u);  // born transparent
        }
    }
}

TEST(DrawingSurfaceTest, BitmapCopyAndClear) {
    Bitmap bitmap(3, 2);
    fill(bitmap, kOpaqueBlue);
    // The copy has its own pixels, so clearing the original leaves the copy blue.
    const Bitmap copy = bitmap.copy();
    bitmap.clear();
    EXPECT_EQ(countPixelsOtherThan(bitmap, 0), 0);
    EXPECT_EQ(countPixelsOtherThan(copy, kOpaqueBlue), 0);
    EXPECT_TRUE(Bitmap().copy().isEmpty());
    // Columns −1 and 3 both lie outside the 3-wide bitmap.
    bitmap.setPixel(-1, 0, kOpaqueBlue);  // outside: ignored
    bitmap.setPixel(3, 0, kOpaqueBlue);
    EXPECT_EQ(countPixelsOtherThan(bitmap, 0), 0);
}

TEST(DrawingSurfaceTest, ReleaseIsHarmlessWhenNeverCreatedAndWhenRepeated) {
    DrawingSurface surface;
    surface.release();
    surface.release();
    EXPECT_FALSE(surface.isOpen());
    EXPECT_EQ(surface.dc(), nullptr);
    EXPECT_EQ(surface.graphics(), nullptr);
    // A surface that is not open returns nullptr from selectObject and createGraphics.
    EXPECT_EQ(surface.selectObject(Bitmap(2, 2)), nullptr);  // not open: nothing selected
    EXPECT_EQ(surface.createGraphics(), nullptr);
}

TEST(DrawingSurfaceTest, CreateWithReleasesWhatTheSurfaceHeld) {
    Bitmap first(4, 4), second(4, 4);
    DrawingSurface surface;
    ASSERT_NE(surface.createWithGraphics(first), nullptr);
    EXPECT_EQ(surface.dc(), first.surface());
    // Switching targets drops the graphics made for the old one, so createGraphics makes a fresh
    // one that draws on `second`.
    EXPECT_EQ(surface.createWith(second), second.surface());
    EXPECT_EQ(surface.graphics(), nullptr);  // the old graphics went with the old target
    fillRect(surface.createGraphics(), {0, 0, 4, 4}, kOpaqueBlue);
    EXPECT_EQ(countPixelsOtherThan(first, 0), 0);
    EXPECT_EQ(countPixelsOtherThan(second, kOpaqueBlue), 0);
}

TEST(DrawingSurfaceTest, TheTargetOutlivesTheBitmapItCameFrom) {
    DrawingSurface surface;
    {
        Bitmap temporary(8, 8);
        // The surface keeps the pixels after `temporary` is destroyed, so dc() is still an 8 x 8
        // target.
        surface.createWithGraphics(temporary);
    }
    fillRect(surface.graphics(), {0, 0, 8, 8}, kOpaqueBlue);  // draws into the kept pixels
    EXPECT_EQ(countTargetPixelsOtherThan(surface.dc(), kOpaqueBlue), 0);
    // clear zeroes the whole held target.
    surface.clear();
    EXPECT_EQ(countTargetPixelsOtherThan(surface.dc(), 0), 0);
    surface.release();
}

TEST(DrawingSurfaceTest, ClearWithoutASelectedBitmapDoesNothing) {
    DrawingSurface surface;
    // create opens the surface without a target, so there is nothing for clear to touch and dc()
    // stays null.
    surface.create();
    surface.clear();
    EXPECT_EQ(surface.dc(), nullptr);
    EXPECT_TRUE(surface.isOpen());
}

TEST(DrawingSurfaceTest, TransparentClearTouchesOnlyTheClip) {
    Region twoSquares(RectI{0, 0, 2, 2});
    twoSquares.unite(RectI{6, 4, 2, 2});
    struct Case {
        const char* name;
        const Region* clip;
        DrawingSurface::Combine combine;
        int clearedPixels;
    };
    const Region empty;
    // The bitmap is 10 x 8, so the whole bitmap is 80 pixels and the two 2 x 2 squares are 8. An
    // empty region clears nothing.
    const Case cases[] = {
        {"no clip", nullptr, DrawingSurface::Combine::Replace, 80},
        {"region", &twoSquares, DrawingSurface::Combine::Replace, 8},
        {"empty region", &empty, DrawingSurface::Combine::Replace, 0},
        // A fresh graphics is unclipped; the union with it is the whole bitmap.
        {"union", &twoSquares, DrawingSurface::Combine::Union, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap(10, 8);
        fill(bitmap, kOpaqueBlue);
        DrawingSurface surface;
        surface.clearBitmap(bitmap, c.clip, c.combine);
        // clearBitmap leaves the surface closed afterwards.
        EXPECT_FALSE(surface.isOpen());
        EXPECT_EQ(countPixelsOtherThan(bitmap, kOpaqueBlue), c.clearedPixels);
        EXPECT_EQ(countPixelsOtherThan(bitmap, 0), 80 - c.clearedPixels);  // cleared = all zero
        // Positions are checked only for the region case, where exactly the two squares were
        // cleared.
        if (c.clip == &twoSquares && c.clearedPixels == 8) {
            EXPECT_EQ(bitmap.pixel(1, 1), 0u);
            EXPECT_EQ(bitmap.pixel(7, 5), 0u);
            EXPECT_EQ(bitmap.pixel(2, 2), kOpaqueBlue);
        }
    }
}

TEST(DrawingSurfaceTest, ClearLeavesTheSurfacesGraphicsAsItWas) {
    Bitmap bitmap(10, 10);
    DrawingSurface surface;
    cairo_t* cr = surface.createWithGraphics(bitmap);
    fill(bitmap, kOpaqueBlue);
    cairo_rectangle(cr, 0, 0, 5, 10);
    cairo_clip(cr);
    surface.clear();
    // clear is not limited by the held clip, yet the clip survives it: the fill after it covers
    // only the 5 x 10 left half, which is 50 pixels.
    EXPECT_EQ(countPixelsOtherThan(bitmap, 0), 0);  // the held clip did not restrict the clear
    fillRect(cr, {0, 0, 10, 10}, kOpaqueBlue);      // and still restricts the held graphics
    EXPECT_EQ(countPixelsOtherThan(bitmap, 0), 50);
}

TEST(DrawingSurfaceTest, DrawingLeavesPremultipliedPixels) {
    Bitmap bitmap(4, 4);
    DrawingSurface surface;
    cairo_t* cr = surface.createWithGraphics(bitmap);
    fillRect(cr, {0, 0, 2, 4}, 0x80FF0000);  // half-transparent red
    fillRect(cr, {2, 0, 2, 4}, 0xFF336699);
    const std::uint32_t half = bitmap.pixel(0, 0);
    // Half-transparent red, premultiplied, is about 0x80 in both alpha and red. One unit of
    // rounding is allowed.
    EXPECT_TRUE(testing::near(half, 0x80800000, 1)) << std::hex << half;
    EXPECT_EQ((half >> 16) & 0xFF, half >> 24);  // red equals alpha: premultiplied
    EXPECT_EQ(bitmap.pixel(3, 3), 0xFF336699u);
}

}  // namespace
}  // namespace drawing
