#include "framework/CursorFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/Image.h"
#include "framework/CaptionImages.h"

using framework::CursorPicture;
using framework::decodeCursorFile;

namespace {

void put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}

// A cursor file with one image: the directory, then `image` at offset 22.
std::vector<std::uint8_t> cursorFile(const std::vector<std::uint8_t>& image, int hotX, int hotY,
                                     int type = 2) {
    std::vector<std::uint8_t> b;
    put16(b, 0);
    put16(b, type);
    put16(b, 1);
    b.push_back(0);  // width and height are read from the image itself
    b.push_back(0);
    b.push_back(0);
    b.push_back(0);
    put16(b, hotX);
    put16(b, hotY);
    put32(b, static_cast<std::uint32_t>(image.size()));
    put32(b, 22);
    b.insert(b.end(), image.begin(), image.end());
    return b;
}

std::vector<std::uint8_t> infoHeader(int width, int height, int bitCount) {
    std::vector<std::uint8_t> b;
    put32(b, 40);
    put32(b, width);
    put32(b, height * 2);
    put16(b, 1);
    put16(b, bitCount);
    for (int i = 0; i < 6; ++i) put32(b, 0);
    return b;
}

// A 2 x 2 32-bit image, bottom-up: bottom row red (opaque) and transparent, top row half-alpha
// green and opaque blue; an all-zero mask.
std::vector<std::uint8_t> argbImage() {
    std::vector<std::uint8_t> b = infoHeader(2, 2, 32);
    const std::uint8_t pixels[] = {0, 0,   255, 255, 0,   0, 0, 0,  // bottom row (B, G, R, A)
                                   0, 255, 0,   128, 255, 0, 0, 255};
    b.insert(b.end(), std::begin(pixels), std::end(pixels));
    for (int i = 0; i < 8; ++i) b.push_back(0);  // mask rows, 4 bytes each
    return b;
}

// A 2 x 1 monochrome image: colour 1 (white) then colour 0 (black); mask marks the second as
// transparent.
std::vector<std::uint8_t> monochromeImage() {
    std::vector<std::uint8_t> b = infoHeader(2, 1, 1);
    put32(b, 0x00000000);                         // palette 0 black
    put32(b, 0x00FFFFFF);                         // palette 1 white
    const std::uint8_t rows[] = {0x80, 0, 0, 0,   // colour bits: 1, 0 (rows padded to 4 bytes)
                                 0x40, 0, 0, 0};  // mask bits: 0, 1
    b.insert(b.end(), std::begin(rows), std::end(rows));
    return b;
}

}  // namespace

TEST(CursorFileTest, ReadsBitmapAndPngImagesWithTheHotSpot) {
    CursorPicture argb = decodeCursorFile(cursorFile(argbImage(), 1, 0));
    ASSERT_FALSE(argb.bitmap.isEmpty());
    EXPECT_EQ(argb.bitmap.width(), 2);
    EXPECT_EQ(argb.bitmap.height(), 2);
    EXPECT_EQ(argb.hotX, 1);
    EXPECT_EQ(argb.hotY, 0);
    EXPECT_EQ(argb.bitmap.pixel(0, 1), 0xFFFF0000u);
    EXPECT_EQ(argb.bitmap.pixel(1, 1), 0u);
    EXPECT_EQ(argb.bitmap.pixel(0, 0), drawing::premultiply(0x8000FF00));
    EXPECT_EQ(argb.bitmap.pixel(1, 0), 0xFF0000FFu);

    CursorPicture mono = decodeCursorFile(cursorFile(monochromeImage(), 0, 0));
    ASSERT_FALSE(mono.bitmap.isEmpty());
    EXPECT_EQ(mono.bitmap.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(mono.bitmap.pixel(1, 0), 0u) << "masked black is transparent";

    const auto png = framework::captionImagePng(framework::CaptionImage::MinimizeHover);
    CursorPicture fromPng =
        decodeCursorFile(cursorFile({png.begin(), png.end()}, 40, 40, /*icon*/ 1));
    ASSERT_FALSE(fromPng.bitmap.isEmpty());
    EXPECT_EQ(fromPng.bitmap.width(), 30);
    EXPECT_EQ(fromPng.hotX, 0) << "an icon has no hot spot";

    CursorPicture plain = decodeCursorFile(png);
    EXPECT_EQ(plain.bitmap.width(), 30) << "any picture will do";
}

TEST(CursorFileTest, DamagedOrHugeFilesGiveNothing) {
    std::vector<std::uint8_t> truncated = cursorFile(argbImage(), 0, 0);
    truncated.resize(truncated.size() - 12);
    std::vector<std::uint8_t> badOffset = cursorFile(argbImage(), 0, 0);
    badOffset[18] = 0xFF;
    badOffset[19] = 0xFF;
    std::vector<std::uint8_t> huge = infoHeader(4096, 4096, 32);
    std::vector<std::uint8_t> compressed = infoHeader(2, 2, 32);
    compressed[16] = 1;
    std::vector<std::uint8_t> oddDepth = infoHeader(2, 2, 16);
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
