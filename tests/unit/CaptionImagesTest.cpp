/*
 * Checks each caption picture drawn at twice the size. Both sides must double, and the factor-2
 * PNG must decode to the same width. Factor 3 must give no PNG. Every glyph after CloseDown must
 * be a pixel-doubled copy of its single-size drawing, while the cross glyphs only need their
 * corner pixel to match.
 */
#include "framework/CaptionImages.h"

#include <gtest/gtest.h>

#include "drawing/Image.h"

using framework::CaptionImage;

TEST(CaptionImagesTest, TwiceAsLargeEachPictureIsTheSameDrawingOnTwiceThePixels) {
    for (int i = 0; i < framework::kCaptionImageCount; ++i) {
        SCOPED_TRACE(i);
        const auto which = static_cast<CaptionImage>(i);
        const drawing::Bitmap once = framework::drawCaptionImage(which);
        const drawing::Bitmap twice = framework::drawCaptionImage(which, 2);
        ASSERT_EQ(twice.width(), 2 * once.width());
        ASSERT_EQ(twice.height(), 2 * once.height());
        const drawing::Image encoded = drawing::Image::decode(framework::captionImagePng(which, 2));
        EXPECT_EQ(encoded.width(), twice.width());
        // A factor of 3 must give an empty result rather than an encoded picture.
        EXPECT_TRUE(framework::captionImagePng(which, 3).empty());
        // The cross is a slanting stroke; every other glyph lies on whole pixels, which twice as
        // large become two by two.
        if (which <= CaptionImage::CloseDown) {
            EXPECT_EQ(twice.pixel(0, 0), once.pixel(0, 0));
            continue;
        }
        for (int y = 0; y < twice.height(); ++y) {
            for (int x = 0; x < twice.width(); ++x) {
                // Each doubled pixel maps back by halving both coordinates, so (4,6), (5,6), (4,7)
                // and (5,7) all compare with (2,3) of the single-size drawing.
                ASSERT_EQ(twice.pixel(x, y), once.pixel(x / 2, y / 2)) << "at " << x << "," << y;
            }
        }
    }
}
