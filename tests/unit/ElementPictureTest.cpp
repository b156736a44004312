#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/BmpEncoder.h"
#include "drawing/PictureToSize.h"

using drawing::Bitmap;
using drawing::decodePictureToSize;
using drawing::encodeOpaqueBmp;

// The picture of a page element as the page automation makes it: the browser's or the page's
// picture decoded by the drawing layer, written as a 24-bit BMP file.

namespace {

std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A picture file of the format holding the RGB(A) pixels, as gdk-pixbuf writes it.
std::vector<unsigned char> pictureFile(const char* format, const unsigned char* pixels, int width,
                                       int height, bool alpha) {
    const int channels = alpha ? 4 : 3;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
    for (int y = 0; y < height; ++y) {
        std::copy(pixels + y * width * channels, pixels + (y + 1) * width * channels,
                  gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf));
    }
    gchar* data = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &data, &size, format, nullptr, nullptr));
    std::vector<unsigned char> file(data, data + size);
    g_free(data);
    g_object_unref(pixbuf);
    return file;
}

}  // namespace

TEST(ElementPicture, WritesBottomUpRowsPaddedToFourBytes) {
    // 3 x 2 pixels, RGBA: top row red, green, blue; bottom row transparent, half-transparent
    // black, white.
    const unsigned char pixels[] = {
        255, 0, 0, 255, 0, 255, 0, 255, 0,   0,   255, 255,
        0,   0, 0, 0,   0, 0,   0, 128, 255, 255, 255, 255,
    };
    auto bmp = encodeOpaqueBmp(decodePictureToSize(pictureFile("png", pixels, 3, 2, true)));
    const std::size_t row = 12;  // 9 bytes padded to 12
    ASSERT_EQ(bmp.size(), 54 + 2 * row);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(le32(bmp, 2), bmp.size());
    EXPECT_EQ(le32(bmp, 10), 54u);
    EXPECT_EQ(le32(bmp, 14), 40u);
    EXPECT_EQ(le32(bmp, 18), 3u);
    EXPECT_EQ(le32(bmp, 22), 2u);
    EXPECT_EQ(bmp[28], 24);
    // The file's first row is the picture's bottom row: transparent over white, half black, white.
    EXPECT_EQ(std::vector<unsigned char>(bmp.begin() + 54, bmp.begin() + 63),
              (std::vector<unsigned char>{255, 255, 255, 127, 127, 127, 255, 255, 255}));
    // Then the top row, stored blue, green, red.
    EXPECT_EQ(std::vector<unsigned char>(bmp.begin() + 54 + row, bmp.begin() + 54 + row + 9),
              (std::vector<unsigned char>{0, 0, 255, 0, 255, 0, 255, 0, 0}));
}

TEST(ElementPicture, DecodesPngAndRefusesAnythingElse) {
    std::vector<unsigned char> pixels(5 * 4 * 3);
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = 0x20;
        pixels[i + 1] = 0x40;
        pixels[i + 2] = 0x80;
    }
    std::vector<unsigned char> png = pictureFile("png", pixels.data(), 5, 4, false);

    auto bmp = encodeOpaqueBmp(decodePictureToSize(png));
    ASSERT_EQ(bmp.size(), 54u + 4 * 16);
    EXPECT_EQ(le32(bmp, 18), 5u);
    EXPECT_EQ(bmp[54], 0x80);
    EXPECT_EQ(bmp[55], 0x40);
    EXPECT_EQ(bmp[56], 0x20);

    EXPECT_TRUE(decodePictureToSize({}).isEmpty());
    const std::vector<unsigned char> garbage = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_TRUE(decodePictureToSize(garbage).isEmpty());
    EXPECT_TRUE(decodePictureToSize(pictureFile("bmp", pixels.data(), 5, 4, false)).isEmpty());
    png.resize(png.size() / 2);  // cut off
    EXPECT_TRUE(decodePictureToSize(png).isEmpty());
    EXPECT_TRUE(encodeOpaqueBmp(Bitmap()).empty());
}

TEST(ElementPicture, ScalingWeighsTheTwoNearestPixelsAndLaysTransparencyOverWhite) {
    // 4 x 1 RGBA: black, grey 100, grey 200, transparent. Each result pixel lies halfway between
    // two source pixels.
    const unsigned char pixels[] = {0,   0,   0,   255, 100, 100, 100, 255,
                                    200, 200, 200, 255, 0,   0,   0,   0};
    const std::vector<unsigned char> png = pictureFile("png", pixels, 4, 1, true);
    auto bmp = encodeOpaqueBmp(decodePictureToSize(png, 2, 1));
    ASSERT_EQ(bmp.size(), 54u + 8);
    EXPECT_EQ(le32(bmp, 18), 2u);
    EXPECT_EQ(le32(bmp, 22), 1u);
    EXPECT_EQ(std::vector<unsigned char>(bmp.begin() + 54, bmp.begin() + 60),
              (std::vector<unsigned char>{50, 50, 50, 228, 228, 228}));
    EXPECT_TRUE(decodePictureToSize(png, 0, 1).isEmpty());
    EXPECT_TRUE(decodePictureToSize(png, 2, -1).isEmpty());
}

TEST(ElementPicture, PicturesComeAtTheSizeAskedWhateverTheirOwn) {
    // Red left, blue right; each case takes another way to its size: the same size, weighing
    // neighbours, a JPEG decoded at a reduced scale first, and far smaller than the source.
    struct Case {
        const char* format;
        int size;
        int width;
        int height;
    };
    for (const Case& c : {Case{"png", 16, 16, 16}, Case{"png", 16, 10, 12}, Case{"png", 64, 8, 8},
                          Case{"jpeg", 64, 64, 64}, Case{"jpeg", 64, 40, 20},
                          Case{"jpeg", 256, 20, 20}, Case{"jpeg", 64, 100, 90}}) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.size) + " to " +
                     std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<unsigned char> pixels(std::size_t(c.size) * c.size * 3);
        for (std::size_t i = 0; i < pixels.size(); i += 3) {
            const bool right = (i / 3) % c.size >= std::size_t(c.size / 2);
            pixels[i] = right ? 0 : 255;
            pixels[i + 2] = right ? 255 : 0;
        }
        const std::vector<unsigned char> file =
            pictureFile(c.format, pixels.data(), c.size, c.size, false);

        auto bmp = encodeOpaqueBmp(decodePictureToSize(file, c.width, c.height));
        const std::size_t row = (std::size_t(c.width) * 3 + 3) & ~std::size_t(3);
        ASSERT_EQ(bmp.size(), 54 + row * c.height);
        EXPECT_EQ(le32(bmp, 18), std::uint32_t(c.width));
        EXPECT_EQ(le32(bmp, 22), std::uint32_t(c.height));
        // The first and last pixel of the middle row, blue, green, red (JPEG is lossy).
        const std::size_t middle = 54 + row * (c.height / 2);
        const std::size_t last = middle + std::size_t(c.width - 1) * 3;
        EXPECT_NEAR(bmp[middle + 2], 255, 40);
        EXPECT_NEAR(bmp[middle], 0, 40);
        EXPECT_NEAR(bmp[last], 255, 40);
        EXPECT_NEAR(bmp[last + 2], 0, 40);
    }
}
