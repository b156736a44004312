/*
 * Checks that decodeCursorFile turns cursor and icon files, built byte by byte by the cursortest
 * helpers, into a bitmap and a hot spot. The first test covers a 32-bit bitmap, a masked
 * monochrome bitmap, a PNG wrapped as an icon and a bare PNG with no directory. The second test
 * feeds damaged, oversized, compressed and unsupported inputs and expects an empty bitmap for each
 * one.
 */
#include "framework/CursorFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CursorFileTestSupport.h"
#include "drawing/Image.h"
#include "framework/CaptionImages.h"

using framework::CursorPicture;
using framework::decodeCursorFile;
using namespace cursortest;

TEST(CursorFileTest, ReadsBitmapAndPngImagesWithTheHotSpot) {
    CursorPicture argb = decodeCursorFile(cursorFile(argbImage(), 1, 0));
    ASSERT_FALSE(argb.bitmap.isEmpty());
    EXPECT_EQ(argb.bitmap.width(), 2);
    EXPECT_EQ(argb.bitmap.height(), 2);
    EXPECT_EQ(argb.hotX, 1);
    EXPECT_EQ(argb.hotY, 0);
    // The image is stored bottom-up, so its first row in the file (red, then transparent) comes
    // back as row y = 1.
    EXPECT_EQ(argb.bitmap.pixel(0, 1), 0xFFFF0000u);
    EXPECT_EQ(argb.bitmap.pixel(1, 1), 0u);
    // The half-alpha green is stored straight in the file and is read back premultiplied.
    EXPECT_EQ(argb.bitmap.pixel(0, 0), drawing::premultiply(0x8000FF00));
    EXPECT_EQ(argb.bitmap.pixel(1, 0), 0xFF0000FFu);

    CursorPicture mono = decodeCursorFile(cursorFile(monochromeImage(), 0, 0));
    ASSERT_FALSE(mono.bitmap.isEmpty());
    EXPECT_EQ(mono.bitmap.pixel(0, 0), 0xFFFFFFFFu);
    // The second pixel has colour 0 with mask bit 1, so it ends up fully transparent rather than
    // opaque black.
    EXPECT_EQ(mono.bitmap.pixel(1, 0), 0u) << "masked black is transparent";

    const auto png = framework::captionImagePng(framework::CaptionImage::MinimizeHover);
    CursorPicture fromPng =
        decodeCursorFile(cursorFile({png.begin(), png.end()}, 40, 40, /*icon*/ 1));
    ASSERT_FALSE(fromPng.bitmap.isEmpty());
    EXPECT_EQ(fromPng.bitmap.width(), 30);
    EXPECT_EQ(fromPng.hotX, 0) << "an icon has no hot spot";

    // These bytes are the PNG itself with no cursor directory in front of them.
    CursorPicture plain = decodeCursorFile(png);
    EXPECT_EQ(plain.bitmap.width(), 30) << "any picture will do";
}

TEST(CursorFileTest, DamagedOrHugeFilesGiveNothing) {
    std::vector<std::uint8_t> truncated = cursorFile(argbImage(), 0, 0);
    // Cutting 12 bytes leaves the directory claiming more image bytes than the file holds.
    truncated.resize(truncated.size() - 12);
    std::vector<std::uint8_t> badOffset = cursorFile(argbImage(), 0, 0);
    // Bytes 18 to 21 hold the image offset (6 header bytes, 4 size and colour bytes, two 16-bit
    // hot-spot fields, a 32-bit size). Setting the low two bytes makes the offset 65535, far past
    // the end.
    badOffset[18] = 0xFF;
    badOffset[19] = 0xFF;
    // This is only a header declaring 4096 x 4096 pixels.
    std::vector<std::uint8_t> huge = infoHeader(4096, 4096, 32);
    std::vector<std::uint8_t> compressed = infoHeader(2, 2, 32);
    // Byte 16 of the 40-byte header starts the compression field, after the size, width, height,
    // planes and bit count.
    compressed[16] = 1;
    std::vector<std::uint8_t> oddDepth = infoHeader(2, 2, 16);
    // The 64 zero bytes are more than a 2 x 2 16-bit image and its mask need, so only the depth
    // can cause the rejection.
    oddDepth.resize(oddDepth.size() + 64);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"header only", {0, 0, 2, 0, 1, 0}},
        {"truncated image", truncated},
        {"offset past the end", badOffset},
        {"4096 x 4096", cursorFile(huge, 0, 0)},
        {"compressed", cursorFile(compressed, 0, 0)},
        {"16 bits", cursorFile(oddDepth, 0, 0)},
        {"not a picture", {'h', 'e', 'l', 'l', 'o'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(decodeCursorFile(c.bytes).bitmap.isEmpty());
    }
}
