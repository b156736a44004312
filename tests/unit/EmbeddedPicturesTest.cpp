#include "resources/EmbeddedPictures.h"

#include <gtest/gtest.h>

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
