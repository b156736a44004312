/*
 * Checks the pixels that the fixture's SkinWindow presents through the offscreen window system: a
 * soft shadow ring six pixels deep, a black border line at alpha 150 on its inner edge, and the
 * client background inside. It also checks how the ring and the window's opacity follow whether
 * alpha compositing is on, how the frame and shadow settings change the padding, and gradient and
 * picture backgrounds. Pixels are read with shownPixel() after settle() has let the window
 * repaint.
 */
#include "DrawingTestSupport.h"
#include "SkinWindowTestSupport.h"
#include "drawing/Image.h"

using namespace skintest;
using framework::SkinWindow;

namespace {

class SkinWindowPaintTest : public SkinWindowFixture {};

int alphaOf(std::uint32_t pixel) {
    // Alpha is the top byte of the ARGB pixel.
    return static_cast<int>(pixel >> 24);
}

constexpr std::uint32_t kBackground = 0xFF204060;

}  // namespace

TEST_F(SkinWindowPaintTest, ShadowRingBorderLineAndClientBackground) {
    attach();
    settle();
    // Left edge, halfway down: the shadow darkens towards the client, then the border line.
    const int outer = alphaOf(shownPixel(0, 200));
    const int inner = alphaOf(shownPixel(4, 200));
    EXPECT_GT(outer, 0);
    EXPECT_LT(outer, 20);
    EXPECT_GT(inner, outer);
    EXPECT_LT(inner, 150);
    EXPECT_EQ(shownPixel(5, 200), 0x96000000u) << "black at alpha 150";
    EXPECT_EQ(shownPixel(594, 200), 0x96000000u);
    EXPECT_EQ(shownPixel(300, 5), 0x96000000u);
    EXPECT_EQ(shownPixel(300, 394), 0x96000000u);
    // The client area starts 6 pixels in on each side; in the 600 x 400 window its last pixel is
    // (593, 393).
    EXPECT_EQ(shownPixel(6, 200), kBackground);
    EXPECT_EQ(shownPixel(593, 393), kBackground);
    EXPECT_LT(alphaOf(shownPixel(0, 0)), 20) << "soft corners";

    window.setBorderLine(false);
    settle();
    // Without the line, pixel 5 shows the shadow's gradient instead.
    EXPECT_NE(shownPixel(5, 200), 0x96000000u);
    EXPECT_LT(alphaOf(shownPixel(5, 200)), 150);
}

TEST_F(SkinWindowPaintTest, WithoutACompositorTheRingIsOpaqueAndFollowsTheCompositor) {
    attach();
    settle();
    ASSERT_LT(alphaOf(shownPixel(0, 0)), 255);

    windows.setAlphaComposited(false);
    settle();
    for (Point p : {Point{0, 0}, Point{599, 399}, Point{2, 200}, Point{300, 1}}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(shownPixel(p.x, p.y), kBackground) << "the ring in the window's colour";
    }
    EXPECT_EQ(alphaOf(shownPixel(5, 200)), 255) << "the border line darkens the opaque ring";
    EXPECT_NE(shownPixel(5, 200), kBackground);
    // Turning compositing off repaints the whole 600 x 400 window.
    EXPECT_EQ(shown().lastChanged, (Rect{0, 0, 600, 400}));

    window.setOpacity(100);
    EXPECT_EQ(shown().opacity, 255) << "a lower opacity would only darken the window";

    windows.setAlphaComposited(true);
    settle();
    EXPECT_LT(alphaOf(shownPixel(0, 0)), 20);
    // The opacity set while compositing was off takes effect once it returns.
    EXPECT_EQ(shown().opacity, 100);
}

TEST_F(SkinWindowPaintTest, FrameSettingsSetThePaddingAndTheLook) {
    attach();
    window.setShadow(false);
    settle();
    // Without a shadow, the padding shrinks to the border line's one pixel on each side.
    EXPECT_EQ(window.padding(), (framework::Padding{1, 1, 1, 1}));
    EXPECT_EQ(window.maximizeMargins(), (SkinWindow::Margins{-1, -1, 1, 1}));
    EXPECT_EQ(shownPixel(0, 200), 0x96000000u) << "only the border line is left of the ring";
    EXPECT_EQ(shownPixel(1, 200), kBackground);

    window.setFrame(false);
    settle();
    EXPECT_EQ(window.padding(), (framework::Padding{0, 0, 0, 0}));
    EXPECT_EQ(shownPixel(0, 200), kBackground);
    EXPECT_EQ(shownPixel(0, 0), kBackground);

    // The shadow setting waits for the frame.
    window.setShadow(true);
    EXPECT_EQ(window.padding(), (framework::Padding{0, 0, 0, 0}));
    window.setFrame(true);
    // Turning the frame back on applies the shadow setting made while it was off, restoring 6 on
    // each side.
    EXPECT_EQ(window.padding(), (framework::Padding{6, 6, 6, 6}));
}

TEST_F(SkinWindowPaintTest, GradientAndPictureBackgrounds) {
    attach();
    window.setBackgroundColor(0xFF000080, 0);  // left to right, towards the light partner
    settle();
    const std::uint32_t left = shownPixel(7, 200);
    const std::uint32_t right = shownPixel(592, 200);
    EXPECT_LT(left & 0xFF0000, right & 0xFF0000) << "red rises towards the light end";

    drawing::Bitmap bitmap(4, 4);
    drawing::testing::fill(bitmap, 0xFF00FF00);
    const drawing::Image picture = drawing::Image::fromBitmap(std::move(bitmap));
    window.setBackgroundImage(&picture);
    settle();
    EXPECT_EQ(shownPixel(300, 200), 0xFF00FF00u) << "stretched over the client area";
    EXPECT_EQ(shownPixel(6, 6), 0xFF00FF00u);

    window.setBackgroundMode(2);  // natural size, at the corner of the window's picture
    settle();
    EXPECT_EQ(shownPixel(1, 1), 0xFF00FF00u);
    // Outside the 4 x 4 picture, the middle of the client area is transparent.
    EXPECT_EQ(alphaOf(shownPixel(300, 200)), 0);
}
