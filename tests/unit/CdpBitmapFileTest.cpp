#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <vector>

#include "page/cdp/BitmapFile.h"

using page::cdp::BitmapFile;

namespace {

std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

}  // namespace

TEST(CdpBitmapFile, WritesBottomUpRowsPaddedToFourBytes) {
    // 3 x 2 pixels, RGBA: top row red, green, blue; bottom row half-transparent black, white.
    const unsigned char pixels[] = {
        255, 0, 0, 255, 0, 255, 0, 255, 0,   0,   255, 255,
        0,   0, 0, 0,   0, 0,   0, 128, 255, 255, 255, 255,
    };
    auto bmp = BitmapFile::fromPixels(pixels, 3, 2, 12, 4);
    const std::size_t row = 12;  // 9 bytes padded to 12
    ASSERT_EQ(bmp.size(), 54 + 2 * row);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(le32(bmp, 2), bmp.size());
    EXPECT_EQ(le32(bmp, 10), 54u);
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

TEST(CdpBitmapFile, DecodesPngAndRefusesAnythingElse) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 5, 4);
    gdk_pixbuf_fill(pixbuf, 0x204080ff);
    gchar* data = nullptr;
    gsize size = 0;
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &data, &size, "png", nullptr, nullptr));
    std::vector<unsigned char> png(data, data + size);
    g_free(data);
    g_object_unref(pixbuf);

    auto bmp = BitmapFile::fromPng(png);
    ASSERT_EQ(bmp.size(), 54u + 4 * 16);
    EXPECT_EQ(le32(bmp, 18), 5u);
    EXPECT_EQ(bmp[54], 0x80);
    EXPECT_EQ(bmp[55], 0x40);
    EXPECT_EQ(bmp[56], 0x20);

    EXPECT_TRUE(BitmapFile::fromPng({}).empty());
    EXPECT_TRUE(BitmapFile::fromPng({1, 2, 3, 4, 5, 6, 7, 8, 9}).empty());
    png.resize(png.size() / 2);  // cut off
    EXPECT_TRUE(BitmapFile::fromPng(png).empty());
    EXPECT_TRUE(BitmapFile::fromPixels(nullptr, 1, 1, 3, 3).empty());
    unsigned char one[4] = {};
    EXPECT_TRUE(BitmapFile::fromPixels(one, 0, 1, 3, 3).empty());
    EXPECT_TRUE(BitmapFile::fromPixels(one, 1, 1, 3, 2).empty());
}

TEST(CdpBitmapFile, ScalingWeighsTheTwoNearestPixelsAndLaysTransparencyOverWhite) {
    // 4 x 1 RGBA: black, grey 100, grey 200, transparent. Each result pixel lies halfway between
    // two source pixels.
    const unsigned char pixels[] = {0,   0,   0,   255, 100, 100, 100, 255,
                                    200, 200, 200, 255, 0,   0,   0,   0};
    auto bmp = BitmapFile::fromScaledPixels(pixels, 4, 1, 16, 4, 2, 1);
    ASSERT_EQ(bmp.size(), 54u + 8);
    EXPECT_EQ(le32(bmp, 18), 2u);
    EXPECT_EQ(le32(bmp, 22), 1u);
    EXPECT_EQ(std::vector<unsigned char>(bmp.begin() + 54, bmp.begin() + 60),
              (std::vector<unsigned char>{50, 50, 50, 228, 228, 228}));
    EXPECT_TRUE(BitmapFile::fromScaledPixels(pixels, 4, 1, 16, 4, 0, 1).empty());
    EXPECT_TRUE(BitmapFile::fromScaledPixels(pixels, 0, 1, 16, 4, 2, 1).empty());
}

TEST(CdpBitmapFile, PicturesComeAtTheSizeAskedWhateverTheirOwn) {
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
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, c.size, c.size);
        gdk_pixbuf_fill(pixbuf, 0xff0000ff);
        GdkPixbuf* right = gdk_pixbuf_new_subpixbuf(pixbuf, c.size / 2, 0, c.size / 2, c.size);
        gdk_pixbuf_fill(right, 0x0000ffff);
        g_object_unref(right);
        gchar* data = nullptr;
        gsize size = 0;
        ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &data, &size, c.format, nullptr, nullptr));
        const std::vector<unsigned char> file(data, data + size);
        g_free(data);
        g_object_unref(pixbuf);

        auto bmp = BitmapFile::fromPicture(file, c.width, c.height);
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
