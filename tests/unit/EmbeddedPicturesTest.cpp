#include "resources/EmbeddedPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "drawing/Image.h"

namespace resources {
namespace {

// Whether some pixel of the picture is the colour, premultiplied, at full alpha.
bool hasOpaquePixel(const drawing::Bitmap& bitmap, std::uint32_t argb) {
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            if (bitmap.pixel(x, y) == argb) return true;
        }
    }
    return false;
}

// The liked heart is the one red glyph: the button shows the page's liked state by it.
TEST(EmbeddedPicturesTest, ButtonPicturesAreGlyphsOfTheirSizesAndColoursOnTransparentGround) {
    constexpr std::uint32_t kGrey = 0xFF666666;
    constexpr std::uint32_t kRed = 0xFFE8454D;
    struct Case {
        std::string_view name;
        int width, height;
        std::uint32_t glyph;
    };
    const Case cases[] = {
        {"播放", 18, 20, kGrey},    {"暂停", 14, 18, kGrey}, {"下一曲", 17, 18, kGrey},
        {"红心", 20, 18, kGrey},    {"删除", 20, 20, kGrey}, {"红心已收藏", 20, 18, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const drawing::Image image = drawing::Image::decode(embeddedPicture(c.name));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.rawFormat(), drawing::ImageFormat::Png);
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        EXPECT_EQ(image.bitmap().pixel(0, 0), 0u);
        EXPECT_TRUE(hasOpaquePixel(image.bitmap(), c.glyph));
        EXPECT_FALSE(hasOpaquePixel(image.bitmap(), c.glyph == kRed ? kGrey : kRed));
    }
}

TEST(EmbeddedPicturesTest, SpectrumLoopsFourteenWhiteFramesOfATenthOfASecond) {
    const std::span<const std::uint8_t> bytes = embeddedPicture("频谱");
    ASSERT_GT(bytes.size(), 13u);
    // GIF89a with a global palette of two colours: flag bit 7 set, size field 0.
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(bytes.data()), 6), "GIF89a");
    EXPECT_EQ(bytes[10] & 0x87, 0x80);

    const drawing::Image image = drawing::Image::decode(bytes);
    ASSERT_EQ(image.frameCount(), 14u);
    EXPECT_EQ(image.width(), 14);
    EXPECT_EQ(image.height(), 12);
    EXPECT_EQ(image.frameDelays(), std::vector<int>(14, 10));
    for (size_t i = 0; i < image.frameCount(); ++i) {
        EXPECT_TRUE(hasOpaquePixel(image.frame(i), 0xFFFFFFFF)) << "frame " << i;
        // Bars stand on the bottom row; the gaps between them stay clear.
        EXPECT_EQ(image.frame(i).pixel(0, 11), 0xFFFFFFFFu) << "frame " << i;
        EXPECT_EQ(image.frame(i).pixel(2, 11), 0u) << "frame " << i;
    }
}

TEST(EmbeddedPicturesTest, SpriteSheetAndIconArePngsOfTheirSizesAndOtherNamesHaveNoBytes) {
    const drawing::Image sheet = drawing::Image::decode(spriteSheet());
    EXPECT_EQ(sheet.rawFormat(), drawing::ImageFormat::Png);
    EXPECT_EQ(sheet.width(), 384);
    EXPECT_EQ(sheet.height(), 288);
    const drawing::Image icon = drawing::Image::decode(programIcon());
    EXPECT_EQ(icon.rawFormat(), drawing::ImageFormat::Png);
    EXPECT_EQ(icon.width(), 48);
    EXPECT_EQ(icon.height(), 48);

    for (std::string_view name : {"", "播", "sprites.png", "play.png", "频谱 ", "lanqifm-48.png"}) {
        EXPECT_TRUE(embeddedPicture(name).empty()) << name;
    }
}

}  // namespace
}  // namespace resources

namespace resources {
namespace {

// The share of the largest alpha by which a pixel of the picture differs from the average of the
// four pixels that stand for it in its twin drawn twice as large, over all pixels.
double meanAlphaDifference(const drawing::Bitmap& once, const drawing::Bitmap& twice) {
    double total = 0;
    for (int y = 0; y < once.height(); ++y) {
        for (int x = 0; x < once.width(); ++x) {
            int four = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) four += twice.pixel(2 * x + dx, 2 * y + dy) >> 24;
            }
            total += std::abs(static_cast<int>(once.pixel(x, y) >> 24) - four / 4.0);
        }
    }
    return total / 255.0 / (once.width() * once.height());
}

TEST(EmbeddedPicturesTest, EveryPictureIsDrawnAgainAtTwiceItsSize) {
    for (const std::string_view name :
         {"播放", "暂停", "下一曲", "红心", "红心已收藏", "删除", "频谱", "sheet"}) {
        SCOPED_TRACE(name);
        const bool sheet = name == "sheet";
        const drawing::Image once =
            drawing::Image::decode(sheet ? spriteSheet(1) : embeddedPicture(name, 1));
        const drawing::Image twice =
            drawing::Image::decode(sheet ? spriteSheet(2) : embeddedPicture(name, 2));
        ASSERT_FALSE(twice.isNull());
        EXPECT_EQ(twice.rawFormat(), once.rawFormat());
        EXPECT_EQ(twice.width(), 2 * once.width());
        EXPECT_EQ(twice.height(), 2 * once.height());
        ASSERT_EQ(twice.frameCount(), once.frameCount());
        EXPECT_EQ(twice.frameDelays(), once.frameDelays());
        // The same drawing: shrunk to half it covers what the picture covers, within the width
        // of an edge.
        for (std::size_t i = 0; i < once.frameCount(); ++i) {
            EXPECT_LT(meanAlphaDifference(once.frame(i), twice.frame(i)), 0.03) << "frame " << i;
        }
    }
}

TEST(EmbeddedPicturesTest, PicturesComeAtTheirSizeOrTwiceItOnly) {
    // At its own size every picture is the one drawn at its size.
    EXPECT_EQ(embeddedPicture("播放").data(), embeddedPicture("播放", 1).data());
    EXPECT_EQ(spriteSheet().data(), spriteSheet(1).data());
    for (int pictureScale : {0, 3, -1}) {
        EXPECT_TRUE(embeddedPicture("播放", pictureScale).empty()) << pictureScale;
        EXPECT_TRUE(spriteSheet(pictureScale).empty()) << pictureScale;
    }
}

}  // namespace
}  // namespace resources
