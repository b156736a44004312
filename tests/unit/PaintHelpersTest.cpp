#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>

#include "drawing/Bitmap.h"
#include "drawing/Handles.h"
#include "drawing/Image.h"
#include "drawing/Painting.h"
#include "framework/GradientFill.h"
#include "framework/ImageDrawing.h"

using namespace framework;

namespace {

constexpr std::uint32_t kMagenta = kNineGridMarker;
constexpr std::uint32_t kCorner = 0xFFFF0000;
constexpr std::uint32_t kEdge = 0xFF00FF00;
constexpr std::uint32_t kCentre = 0xFF0000FF;

// A canvas with a cairo_t over it.
struct Canvas {
    Canvas(int w, int h) : bitmap(w, h), cr(cairo_create(bitmap.surface())) {}
    std::uint32_t at(int x, int y) {
        cairo_surface_flush(bitmap.surface());
        return bitmap.pixel(x, y);
    }
    bool blank() {
        for (int y = 0; y < bitmap.height(); ++y) {
            for (int x = 0; x < bitmap.width(); ++x) {
                if (at(x, y) != 0) return false;
            }
        }
        return true;
    }
    drawing::Bitmap bitmap;
    drawing::CairoContext cr;
};

// A 7 x 7 nine-grid picture (drawn `scale` times as large): corners red, edges green, centre
// blue, with markers (magenta) in the top row at `xs` and in the left column at `ys`.
drawing::Bitmap nineGridPicture(std::vector<int> xs, std::vector<int> ys, int scale = 1) {
    const int side = 7 * scale;
    drawing::Bitmap picture(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool midX = x >= 2 * scale && x < 5 * scale;
            const bool midY = y >= 2 * scale && y < 5 * scale;
            picture.setPixel(x, y, midX && midY ? kCentre : (midX || midY ? kEdge : kCorner));
        }
    }
    for (int x : xs) picture.setPixel(x, 0, kMagenta);
    for (int y : ys) picture.setPixel(0, y, kMagenta);
    return picture;
}

bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST(PaintHelpers, NineGridMarkersAndCounts) {
    struct Case {
        std::vector<int> xs, ys;
        bool drawsAnything;
    } cases[] = {
        {{2, 4}, {2, 4}, true}, {{2, 4}, {}, true},   {{}, {2, 4}, true}, {{}, {}, true},
        {{3}, {2, 4}, false},   {{2, 4}, {3}, false}, {{3}, {}, false},
    };
    for (const Case& c : cases) {
        drawing::Bitmap picture = nineGridPicture(c.xs, c.ys);
        Canvas canvas(30, 30);
        drawImage(canvas.cr.get(), picture, {0, 0, 30, 30}, 1);
        EXPECT_EQ(!canvas.blank(), c.drawsAnything) << c.xs.size() << " x " << c.ys.size();
    }
    const NineGridMarkers m = findNineGridMarkers(nineGridPicture({2, 4, 5}, {1, 6}));
    EXPECT_EQ(m.x1, 2);
    EXPECT_EQ(m.x2, 4);  // the scan stops at the second marker
    EXPECT_EQ(m.y1, 1);
    EXPECT_EQ(m.y2, 6);
}

TEST(PaintHelpers, NineGridKeepsCornersAndStretchesTheRest) {
    drawing::Bitmap picture = nineGridPicture({2, 4}, {2, 4});
    Canvas canvas(30, 20);
    drawNineGrid(canvas.cr.get(), picture, {0, 0, 30, 20});
    // Corners keep their 2 x 2 pixels exactly.
    EXPECT_EQ(canvas.at(1, 1), kCorner);
    EXPECT_EQ(canvas.at(28, 18), kCorner);
    EXPECT_EQ(canvas.at(29, 0), kCorner);
    EXPECT_EQ(canvas.at(0, 19), kCorner);
    // Edges stretch along one axis, the centre along both; the marker row is drawn too.
    EXPECT_EQ(canvas.at(15, 1), kEdge);
    EXPECT_EQ(canvas.at(1, 10), kEdge);
    EXPECT_EQ(canvas.at(15, 10), kCentre);
    EXPECT_EQ(canvas.at(3, 0), kMagenta);
    // The stretched parts do not pick up their neighbours' colours at their edges.
    EXPECT_EQ(canvas.at(2, 2), kCentre);
    EXPECT_EQ(canvas.at(27, 17), kCentre);
    EXPECT_EQ(canvas.at(2, 10), kCentre);

    // Markers in the row only: the columns split, every row stretches.
    Canvas wide(30, 14);
    drawNineGrid(wide.cr.get(), nineGridPicture({2, 4}, {}), {0, 0, 30, 14});
    EXPECT_EQ(wide.at(1, 2), kCorner);  // rows 0-1 of the picture now cover 0..3
    EXPECT_EQ(wide.at(1, 7), kEdge);
    EXPECT_EQ(wide.at(29, 7), kEdge);
    EXPECT_EQ(wide.at(15, 7), kCentre);
}

TEST(PaintHelpers, DrawImageModes) {
    drawing::Bitmap picture(40, 20);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) picture.setPixel(x, y, kCentre);
    }
    struct Case {
        int mode;
        drawing::RectF dest;
        float boxW, boxH;
        std::vector<std::pair<int, int>> filled, empty;
    } cases[] = {
        {0, {10, 10, 5, 5}, 0, 0, {{10, 10}, {14, 14}}, {{9, 9}, {15, 15}}},
        {2, {10, 10, 5, 5}, 0, 0, {{0, 0}, {39, 19}}, {{40, 5}, {5, 20}}},
        // Fit: 40 x 20 in a 20 x 20 box becomes 20 x 10, centred at y 5.
        {3, {0, 0, 60, 60}, 20, 20, {{0, 5}, {19, 14}}, {{10, 4}, {10, 15}, {20, 10}}},
        // Fit never enlarges: in a 60 x 40 box it stays 40 x 20 at (10, 10).
        {3, {0, 0, 1, 1}, 60, 40, {{10, 10}, {49, 29}}, {{9, 10}, {50, 29}, {10, 30}}},
        {4, {0, 0, 50, 50}, 50, 50, {}, {{0, 0}, {25, 25}}},
        {-1, {0, 0, 50, 50}, 50, 50, {}, {{0, 0}, {25, 25}}},
    };
    for (const Case& c : cases) {
        Canvas canvas(64, 64);
        drawImage(canvas.cr.get(), picture, c.dest, c.mode, c.boxW, c.boxH);
        for (auto [x, y] : c.filled) {
            EXPECT_EQ(canvas.at(x, y), kCentre) << "mode " << c.mode << " at " << x << "," << y;
        }
        for (auto [x, y] : c.empty) {
            EXPECT_EQ(canvas.at(x, y), 0u) << "mode " << c.mode << " at " << x << "," << y;
        }
    }
    Canvas canvas(10, 10);
    drawImage(canvas.cr.get(), drawing::Bitmap(), {0, 0, 10, 10}, 0);
    drawImage(canvas.cr.get(), drawing::Image(), {0, 0, 10, 10}, 3, 10, 10);
    EXPECT_TRUE(canvas.blank());
}

TEST(PaintHelpers, GradientLightColor) {
    struct Case {
        std::uint32_t color, light;
    } cases[] = {
        {0xFF000000, 0xFFBFBFBF},  // 0 -> 127 -> 191
        {0x80FF0000, 0x80FFBFBF},
        {0xFF808080, 0xFFDFDFDF},  // 128 -> 191 -> 223
        {0x00FFFFFF, 0x00FFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gradientLightColor(c.color), c.light) << std::hex << c.color;
}

TEST(PaintHelpers, GradientModes) {
    constexpr std::uint32_t dark = 0xFF000000;
    constexpr std::uint32_t light = 0xFFBFBFBF;
    constexpr std::uint32_t middle = 0xFF606060;
    struct Case {
        int mode;
        std::vector<std::tuple<int, int, std::uint32_t>> expected;
    } cases[] = {
        {0, {{0, 5, dark}, {99, 5, light}}},
        {1, {{0, 5, light}, {99, 5, dark}}},
        {2, {{50, 0, dark}, {50, 19, light}}},
        {3, {{50, 0, light}, {50, 19, dark}}},
        // Diagonals end in the corners; the other diagonal is their middle, whatever the shape.
        {4, {{0, 0, dark}, {99, 19, light}, {99, 0, middle}, {0, 19, middle}}},
        {5, {{0, 0, light}, {99, 19, dark}}},
        {6, {{99, 0, dark}, {0, 19, light}, {0, 0, middle}, {99, 19, middle}}},
        {7, {{99, 0, light}, {0, 19, dark}}},
    };
    for (const Case& c : cases) {
        Canvas canvas(100, 20);
        gradientFill(canvas.cr.get(), dark, 0, 0, 100, 20, c.mode);
        for (auto [x, y, color] : c.expected) {
            EXPECT_TRUE(near(canvas.at(x, y), color, 8))
                << "mode " << c.mode << " at " << x << "," << y << ": " << std::hex
                << canvas.at(x, y);
        }
    }
    for (int mode : {-1, 8}) {
        Canvas canvas(10, 10);
        gradientFill(canvas.cr.get(), dark, 0, 0, 10, 10, mode);
        EXPECT_TRUE(canvas.blank());
    }
}

TEST(PaintHelpers, RoundedFramePath) {
    struct Case {
        float radius;
        bool cornerFilled;
    } cases[] = {{0, true}, {1e-8f, true}, {5, false}, {-5, false}};
    for (const Case& c : cases) {
        Canvas canvas(20, 20);
        drawing::addRoundedRectangle(canvas.cr.get(), {0, 0, 20, 20}, c.radius,
                                     drawing::RadiusLimit::None);
        cairo_set_source_rgba(canvas.cr.get(), 1, 1, 1, 1);
        cairo_fill(canvas.cr.get());
        EXPECT_EQ(canvas.at(0, 0) != 0, c.cornerFilled) << c.radius;
        EXPECT_EQ(canvas.at(10, 10), 0xFFFFFFFFu);
        EXPECT_EQ(canvas.at(19, 10), 0xFFFFFFFFu);
    }
}

namespace {

// A canvas of twice the density: `w` x `h` in the layout, twice that in pixels.
struct DenseCanvas : Canvas {
    DenseCanvas(int w, int h) : Canvas(2 * w, 2 * h) {
        cairo_surface_set_device_scale(bitmap.surface(), 2, 2);
    }
};

// A picture whose neighbouring pixels all differ, so that any resampling shows.
drawing::Image checkerImage(int w, int h, int pictureScale) {
    drawing::Bitmap bitmap(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) bitmap.setPixel(x, y, (x + y) % 2 ? kCorner : kCentre);
    }
    drawing::Image image = drawing::Image::fromBitmap(std::move(bitmap));
    image.setPictureScale(pictureScale);
    return image;
}

}  // namespace

TEST(PaintHelpers, APictureOfTwiceTheDensityTakesItsSizeInTheLayout) {
    const drawing::Image picture = checkerImage(40, 20, 2);
    // Its own pixels, one to one, wherever it is drawn at its size on a canvas of its density.
    struct Case {
        const char* how;
        std::function<void(cairo_t*)> draw;
        int x, y;
    } cases[] = {
        {"natural",
         [&](cairo_t* cr) {
             drawImage(cr, picture, {0, 0, 5, 5}, 2);
         },
         0, 0},
        {"at a point", [&](cairo_t* cr) { drawImageAt(cr, picture, 5, 3); }, 10, 6},
        {"stretched to its size",
         [&](cairo_t* cr) {
             drawImage(cr, picture, {2, 4, 20, 10}, 0);
         },
         4, 8},
        {"fit into a larger box",
         [&](cairo_t* cr) {
             drawImage(cr, picture, {0, 0, 1, 1}, 3, 30, 20);
         },
         10, 10},
    };
    for (const Case& c : cases) {
        DenseCanvas canvas(32, 24);
        c.draw(canvas.cr.get());
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 40; ++x) {
                ASSERT_EQ(canvas.at(c.x + x, c.y + y), picture.bitmap().pixel(x, y))
                    << c.how << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(canvas.at(c.x + 40, c.y), 0u) << c.how;
        EXPECT_EQ(canvas.at(c.x, c.y + 20), 0u) << c.how;
        if (c.x > 0) {
            EXPECT_EQ(canvas.at(c.x - 1, c.y), 0u) << c.how;
        }
    }
    // On a canvas of ordinary density it is shrunk to half, as the picture of that density would
    // be drawn.
    Canvas plain(32, 24);
    drawImage(plain.cr.get(), picture, {0, 0, 5, 5}, 2);
    EXPECT_NE(plain.at(19, 9), 0u);
    EXPECT_EQ(plain.at(20, 9), 0u);
    EXPECT_EQ(plain.at(19, 10), 0u);
}

TEST(PaintHelpers, NineGridOfTwiceTheDensityKeepsItsCornersAtTheirSizeInTheLayout) {
    // Twice as large, the 2-pixel corners are 4 and the markers stand at 4 and 9.
    drawing::Image picture = drawing::Image::fromBitmap(nineGridPicture({4, 9}, {4, 9}, 2));
    picture.setPictureScale(2);
    DenseCanvas canvas(30, 20);
    drawImage(canvas.cr.get(), picture, {0, 0, 30, 20}, 1);
    for (auto [x, y] : {std::pair{1, 1}, {3, 3}, {56, 36}, {59, 39}, {59, 1}, {1, 39}}) {
        EXPECT_EQ(canvas.at(x, y), kCorner) << x << "," << y;
    }
    EXPECT_EQ(canvas.at(4, 4), kCentre);
    EXPECT_EQ(canvas.at(55, 35), kCentre);
    EXPECT_EQ(canvas.at(30, 2), kEdge);
    EXPECT_EQ(canvas.at(2, 20), kEdge);
}
