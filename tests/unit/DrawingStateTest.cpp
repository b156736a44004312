/*
 * Checks drawing-state helpers. StateSaver undoes clip, operator and path changes. Region unites,
 * subtracts and reports overlap. The clearing, frame, layer and line helpers touch only their own
 * pixels.
 */
#include <gtest/gtest.h>

#include "DrawingTestSupport.h"
#include "drawing/DrawingSurface.h"
#include "drawing/Painting.h"
#include "drawing/Region.h"
#include "drawing/StateSaver.h"

namespace drawing {
namespace {

using testing::countPixelsOtherThan;
using testing::fill;

constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

TEST(DrawingStateTest, StateSaverUndoesClipOperatorAndPath) {
    Bitmap target(10, 10);
    DrawingSurface surface;
    cairo_t* cr = surface.createWithGraphics(target);
    {
        // Once `saved` goes out of scope, the test expects that neither the clip, the operator nor
        // the pending path remains.
        StateSaver saved(cr);
        clipToRegion(cr, Region({0, 0, 2, 2}));
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_rectangle(cr, 0, 0, 5, 5);
    }
    EXPECT_FALSE(cairo_has_current_point(cr)) << "no path leaks out";
    fillRect(cr, {0, 0, 10, 10}, kRed);
    surface.release();
    EXPECT_EQ(countPixelsOtherThan(target, kRed), 0) << "clip and operator undone";
}

TEST(DrawingStateTest, RegionRectanglesOverlapAndSubtraction) {
    Region region({0, 0, 10, 10});
    region.unite({20, 0, 5, 5});
    // Taking away the top half leaves two rectangles, listed with the one whose top is higher
    // first.
    region.subtract(Region({0, 0, 10, 5}));
    ASSERT_EQ(region.rectCount(), 2);
    EXPECT_EQ(region.rect(0), (RectI{20, 0, 5, 5}));
    EXPECT_EQ(region.rect(1), (RectI{0, 5, 10, 5}));
    const struct {
        RectI rect;
        Region::Overlap expected;
    } cases[] = {
        {{2, 6, 3, 3}, Region::Overlap::In},
        {{2, 2, 3, 6}, Region::Overlap::Part},
        {{11, 0, 5, 5}, Region::Overlap::Out},
    };
    for (const auto& c : cases) EXPECT_EQ(region.overlap(c.rect), c.expected);
}

TEST(DrawingStateTest, ClearingAndFramesTouchOnlyTheirPixels) {
    Bitmap target(10, 10);
    fill(target, kWhite);
    DrawingSurface surface;
    cairo_t* cr = surface.createWithGraphics(target);
    {
        StateSaver saved(cr);
        Region two({0, 0, 2, 2});
        two.unite({8, 8, 2, 2});
        clipToRegion(cr, two);
        // Only the two 2 x 2 squares of the clip are cleared, which is 8 pixels.
        clearClip(cr);
    }
    EXPECT_EQ(countPixelsOtherThan(target, kWhite), 8);
    clearRect(cr, {4, 4, 1, 1});
    EXPECT_EQ(target.pixel(4, 4), 0u);

    // The frame is the outer rectangle minus the inner one, so the pixel cleared at (4, 4) stays
    // cleared.
    fillFrame(cr, {0, 0, 10, 10}, {1, 1, 8, 8}, kRed);
    surface.release();
    EXPECT_EQ(target.pixel(0, 5), kRed);
    EXPECT_EQ(target.pixel(9, 9), kRed);
    EXPECT_EQ(target.pixel(4, 4), 0u) << "inside the frame nothing changed";
}

TEST(DrawingStateTest, LayersKeepTheirHolesAndCrossingLinesPaintOnce) {
    Bitmap target(20, 20);
    fill(target, kRed);
    DrawingSurface surface;
    cairo_t* cr = surface.createWithGraphics(target);
    // The clear inside the layer makes a hole in the layer only. When the layer is composited, the
    // red beneath shows through.
    drawInLayer(cr, [&] {
        fillRect(cr, {0, 0, 10, 10}, kWhite);
        clearRect(cr, {2, 2, 2, 2});
    });
    EXPECT_EQ(target.pixel(0, 0), kWhite);
    EXPECT_EQ(target.pixel(2, 2), kRed) << "the hole is in the layer only";

    Bitmap lines(20, 20);
    cairo_t* lr = surface.createWithGraphics(lines);
    // Lines on the half-pixel centre rows and columns with width 1 cover exactly pixel row 10 and
    // column 10. The shared pixel must carry the same 0x80 alpha as a single line, not a doubled
    // one.
    const LineF cross[] = {{0, 10.5f, 20, 10.5f}, {10.5f, 0, 10.5f, 20}};
    setAntialias(lr, false);
    strokeLines(lr, cross, 1, 0x80000000, LineCap::Butt);
    surface.release();
    EXPECT_EQ(lines.pixel(10, 10), lines.pixel(3, 10));
    EXPECT_EQ(lines.pixel(3, 10) >> 24, 0x80u);
}

}  // namespace
}  // namespace drawing
