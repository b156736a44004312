/*
 * Checks that spritePicture(name, scale) returns PNG bytes whose pixels equal the named rectangle
 * of spriteSheet(scale). Unknown names must give no bytes. Scale 2 must double each picture's size
 * and its place on the sheet, leaving out the scale must mean 1, and scale 3 must give nothing.
 */
#include "resources/SpritePicture.h"

#include <gtest/gtest.h>

#include <string>

#include "drawing/Image.h"
#include "resources/EmbeddedPictures.h"

namespace resources {
namespace {

TEST(SpritePictureTest, EachPictureIsItsRectangleOfTheSheet) {
    struct Case {
        const char* name;
        drawing::RectI area;
    };
    // Each area is x, y, width and height on the sheet at scale 1.
    const Case cases[] = {
        {"漫音行logo", {120, 96, 122, 36}}, {"换台箭头", {168, 132, 44, 88}},
        {"返回箭头", {120, 132, 44, 88}},   {"频道按钮A1", {168, 228, 40, 40}},
        {"频道按钮A2", {216, 180, 40, 40}}, {"频道按钮A3", {252, 0, 40, 40}},
        {"频道按钮A4", {120, 228, 40, 40}}, {"频道按钮A5", {216, 132, 40, 40}},
        {"频道按钮A6", {216, 228, 40, 40}}, {"私人频道", {312, 192, 20, 20}},
        {"红心频道", {264, 156, 20, 16}},   {"独立音乐", {312, 216, 20, 21}},
    };
    const drawing::Image sheet = drawing::Image::decode(spriteSheet());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const drawing::Image picture = drawing::Image::decode(spritePicture(c.name));
        ASSERT_EQ(picture.rawFormat(), drawing::ImageFormat::Png);
        ASSERT_EQ(picture.width(), c.area.width);
        ASSERT_EQ(picture.height(), c.area.height);
        int drawn = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const std::uint32_t pixel = picture.bitmap().pixel(x, y);
                // The picture must equal the sheet pixel for pixel, offset by the rectangle's
                // corner.
                ASSERT_EQ(pixel, sheet.bitmap().pixel(c.area.x + x, c.area.y + y))
                    << "at " << x << "," << y;
                // Counts fully opaque pixels by the top byte; more than 20 rules out a rectangle
                // of transparent ground.
                drawn += pixel >> 24 == 0xFF;
            }
        }
        // Every rectangle carries a drawing, not empty ground.
        EXPECT_GT(drawn, 20);
    }
}

TEST(SpritePictureTest, UnknownNamesGiveNoBytes) {
    // Near misses must all fail: empty, a button number past the table, wrong letter case, a
    // trailing space, and a file name. Names must match exactly.
    for (const std::string name : {"", "频道按钮A7", "频道按钮a3", "漫音行logo ", "sprites.png"}) {
        EXPECT_TRUE(spritePicture(name).empty()) << name;
    }
}

}  // namespace
}  // namespace resources

namespace resources {
namespace {

TEST(SpritePictureTest, TwiceAsLargeEachPictureIsItsRectangleOfTheSheetTwiceAsLarge) {
    const drawing::Image sheet = drawing::Image::decode(spriteSheet(2));
    for (const std::string name : {"漫音行logo", "换台箭头", "频道按钮A3", "独立音乐"}) {
        SCOPED_TRACE(name);
        const drawing::Image once = drawing::Image::decode(spritePicture(name, 1));
        const drawing::Image twice = drawing::Image::decode(spritePicture(name, 2));
        ASSERT_EQ(twice.width(), 2 * once.width());
        ASSERT_EQ(twice.height(), 2 * once.height());
        // Leaving out the scale gives the same bytes as scale 1.
        EXPECT_EQ(spritePicture(name), spritePicture(name, 1));
        // Scale 3 is not offered, so it gives no bytes.
        EXPECT_TRUE(spritePicture(name, 3).empty());
    }
    // The logo lies at (120, 96) on the sheet, at (240, 192) twice as large.
    const drawing::Image logo = drawing::Image::decode(spritePicture("漫音行logo", 2));
    // Sampling every fifth column of every seventh row checks the doubled offset without comparing
    // each pixel.
    for (int y = 0; y < logo.height(); y += 7) {
        for (int x = 0; x < logo.width(); x += 5) {
            ASSERT_EQ(logo.bitmap().pixel(x, y), sheet.bitmap().pixel(240 + x, 192 + y));
        }
    }
}

}  // namespace
}  // namespace resources
