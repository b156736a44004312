#include "drawing/Image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"

namespace drawing {
namespace {

using testing::readFixture;

std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// A picture that exercises premultiplication: every alpha class, colours at their limits.
Bitmap sampleBitmap() {
    Bitmap bitmap(7, 5);
    const std::uint32_t samples[] = {0x00000000, 0xFFFFFFFF, 0xFF336699, 0x80800000, 0x80004020,
                                     0x01010101, 0x01000000, 0x7F7F7F00, 0xFE010203, 0xCC00CC66};
    int i = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) bitmap.setPixel(x, y, samples[i++ % 10]);
    }
    return bitmap;
}

TEST(ImageTest, DecodesEachFormatWithItsRawFormatAndSize) {
    struct Case {
        const char* file;
        std::string_view format;
        int width, height;
        int x, y;
        std::uint32_t pixel;  // premultiplied
        int tolerance;
    };
    const Case cases[] = {
        {"grey-on-transparent.png", ImageFormat::Png, 6, 4, 1, 1, 0xFF666666, 0},
        {"grey-on-transparent.png", ImageFormat::Png, 6, 4, 5, 3, 0x00000000, 0},
        {"delays.gif", ImageFormat::Gif, 8, 6, 0, 0, 0xFFFF0000, 0},
        {"rgb24.bmp", ImageFormat::Bmp, 5, 3, 4, 2, 0xFF0A141E, 0},
        {"gradient.jpg", ImageFormat::Jpeg, 16, 16, 0, 0, 0xFFFF0000, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Image image = Image::decode(readFixture(c.file));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.rawFormat(), c.format);
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        EXPECT_TRUE(testing::near(image.bitmap().pixel(c.x, c.y), c.pixel, c.tolerance))
            << hex(image.bitmap().pixel(c.x, c.y));
    }
}

TEST(ImageTest, StillPicturesOfOtherFormatsHaveOneFrameAndNoDelays) {
    const Image image = Image::decode(readFixture("grey-on-transparent.png"));
    EXPECT_EQ(image.frameCount(), 1u);
    EXPECT_TRUE(image.frameDelays().empty());
}

TEST(ImageTest, GifFramesKeepTheirStoredDelaysIncludingZeroAndOne) {
    // Made with: convert -size 8x6 -delay 10 xc:red -delay 20 xc:lime -delay 0 xc:blue
    //            -delay 1 xc:yellow -loop 0 delays.gif
    const Image image = Image::decode(readFixture("delays.gif"));
    ASSERT_EQ(image.frameCount(), 4u);
    EXPECT_EQ(image.frameDelays(), (std::vector<int>{10, 20, 0, 1}));
    const std::uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(image.frame(i).width(), 8);
        EXPECT_EQ(hex(image.frame(i).pixel(7, 5)), hex(colours[i])) << "frame " << i;
    }
    EXPECT_TRUE(image.frame(4).isEmpty());
}

TEST(ImageTest, GifFramesAreCompositedOntoTheFullCanvas) {
    // Frame 0: 4 x 4 red, 5/100 s. Frame 1: 2 x 2 lime at (2, 2), 7/100 s, earlier frame kept.
    const Image image = Image::decode(readFixture("composite.gif"));
    ASSERT_EQ(image.frameCount(), 2u);
    EXPECT_EQ(image.frameDelays(), (std::vector<int>{5, 7}));
    const Bitmap& second = image.frame(1);
    ASSERT_EQ(second.width(), 4);
    ASSERT_EQ(second.height(), 4);
    EXPECT_EQ(hex(second.pixel(0, 0)), hex(0xFFFF0000));
    EXPECT_EQ(hex(second.pixel(3, 3)), hex(0xFF00FF00));
    EXPECT_EQ(hex(image.frame(0).pixel(3, 3)), hex(0xFFFF0000));
}

TEST(ImageTest, GifDisposalAndInterlaceMatchAnIndependentDecoder) {
    // Made with ImageMagick: a red 10 x 8 frame kept, a lime 4 x 3 frame at (2, 2) disposed to
    // the background, a blue 3 x 3 frame at (5, 4) disposed to the previous picture, a yellow 2 x 2
    // frame at (0, 0); interlaced, with local colour tables. disposal-coalesced.png holds the
    // frames as ImageMagick composites them, side by side.
    const Image gif = Image::decode(readFixture("disposal.gif"));
    const Image strip = Image::decode(readFixture("disposal-coalesced.png"));
    ASSERT_EQ(gif.frameCount(), 4u);
    ASSERT_EQ(strip.width(), 40);
    EXPECT_EQ(gif.frameDelays(), (std::vector<int>{3, 4, 5, 6}));
    for (size_t i = 0; i < 4; ++i) {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 10; ++x) {
                ASSERT_EQ(hex(gif.frame(i).pixel(x, y)), hex(strip.bitmap().pixel(i * 10 + x, y)))
                    << "frame " << i << " at " << x << "," << y;
            }
        }
    }
}

TEST(ImageTest, GifFramesBeyondTheScreenAreClipped) {
    // The second frame of delays.gif moved right of the 8 x 6 screen and disposed to the
    // background afterwards (gdk-pixbuf's GIF animation code crashes on this, found by fuzzing).
    std::vector<std::uint8_t> bytes = readFixture("delays.gif");
    bytes[0x44] = 0x08;
    bytes[0x4A] = 0x20;
    const Image image = Image::decode(bytes);
    ASSERT_EQ(image.frameCount(), 4u);
    EXPECT_EQ(hex(image.frame(1).pixel(0, 0)), hex(0xFFFF0000));  // still the first frame
    EXPECT_EQ(hex(image.frame(2).pixel(0, 0)), hex(0xFF0000FF));
}

TEST(ImageTest, EncodedPicturesDecodeToTheSamePixels) {
    const Bitmap original = sampleBitmap();
    const Image image = Image::fromBitmap(original.copy());
    for (std::string_view format : {ImageFormat::Png, ImageFormat::Bmp}) {
        SCOPED_TRACE(std::string(format));
        const std::vector<std::uint8_t> bytes = image.encode(format);
        ASSERT_FALSE(bytes.empty());
        const Image decoded = Image::decode(bytes);
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(decoded.rawFormat(), format);
        ASSERT_EQ(decoded.width(), original.width());
        ASSERT_EQ(decoded.height(), original.height());
        for (int y = 0; y < original.height(); ++y) {
            for (int x = 0; x < original.width(); ++x) {
                EXPECT_EQ(hex(decoded.bitmap().pixel(x, y)), hex(original.pixel(x, y)))
                    << "at " << x << "," << y;
            }
        }
    }
}

TEST(ImageTest, PremultiplicationRoundTripsEveryValidPixel) {
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t c = 0; c <= a; ++c) {
            const std::uint32_t p = (a << 24) | (c << 16) | (c << 8) | c;
            ASSERT_EQ(premultiply(unpremultiply(p)), p) << "a=" << a << " c=" << c;
        }
    }
}

TEST(ImageTest, BadBytesGiveANullImage) {
    const std::vector<std::uint8_t> png = readFixture("grey-on-transparent.png");
    const std::vector<std::uint8_t> gif = readFixture("delays.gif");
    const std::vector<std::uint8_t> jpeg = readFixture("gradient.jpg");
    const std::vector<std::uint8_t> bmp = readFixture("rgb24.bmp");
    auto head = [](const std::vector<std::uint8_t>& v, size_t n) {
        return std::vector<std::uint8_t>(v.begin(), v.begin() + std::min(n, v.size()));
    };
    // A PNG header that claims 20000 x 20000 pixels (more than a side may have).
    std::vector<std::uint8_t> hugePng = head(png, 33);
    hugePng[16] = 0, hugePng[17] = 0, hugePng[18] = 0x4E, hugePng[19] = 0x20;
    hugePng[20] = 0, hugePng[21] = 0, hugePng[22] = 0x4E, hugePng[23] = 0x20;
    // A BMP header with a zero width and one with a negative (top-down) height that is too big.
    std::vector<std::uint8_t> zeroWidthBmp = bmp;
    zeroWidthBmp[18] = zeroWidthBmp[19] = 0;
    std::vector<std::uint8_t> tallBmp = bmp;
    tallBmp[22] = 0x00, tallBmp[23] = 0x00, tallBmp[24] = 0xF0, tallBmp[25] = 0xFF;  // -1048576
    // A PNG header of 8192 x 4096 pixels: each side is allowed, the area is not.
    std::vector<std::uint8_t> wideAndTallPng = hugePng;
    wideAndTallPng[18] = 0x20, wideAndTallPng[19] = 0x00;
    wideAndTallPng[22] = 0x10, wideAndTallPng[23] = 0x00;
    // A GIF with four frames on a 4096 x 2048 screen: 32 Mi pixels together.
    std::vector<std::uint8_t> manyPixelsGif = gif;
    manyPixelsGif[7] = 0x10;
    manyPixelsGif[9] = 0x08;
    // A JPEG with 101 scans: the real one, then 100 empty ones before its end.
    std::vector<std::uint8_t> manyScansJpeg(jpeg.begin(), jpeg.end() - 2);
    for (int i = 0; i < 100; ++i) {
        manyScansJpeg.insert(manyScansJpeg.end(),
                             {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    }
    manyScansJpeg.insert(manyScansJpeg.end(), {0xFF, 0xD9});
    // BMP headers whose info size or pixel offset would make the decoder reserve gigabytes
    // (found by fuzzing).
    std::vector<std::uint8_t> bogusInfoSizeBmp = bmp;
    bogusInfoSizeBmp[17] = 0xFD;
    std::vector<std::uint8_t> farOffsetBmp = bmp;
    farOffsetBmp[13] = 0x7F;
    std::vector<std::uint8_t> negativePaletteBmp = bmp;
    negativePaletteBmp[46] = negativePaletteBmp[47] = negativePaletteBmp[48] = 0xFF;
    negativePaletteBmp[49] = 0xFF;
    // A PNG long enough that cutting it ends inside its pixel data.
    Bitmap noise(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) noise.setPixel(x, y, 0xFF000000 | (x * 7919 + y * 104729));
    }
    const std::vector<std::uint8_t> noisePng =
        Image::fromBitmap(std::move(noise)).encode(ImageFormat::Png);
    // A GIF whose only frame claims 65535 x 65535 pixels on an 8 x 6 screen.
    std::vector<std::uint8_t> hugeFrameGif = gif;
    hugeFrameGif[0x33] = hugeFrameGif[0x34] = hugeFrameGif[0x35] = hugeFrameGif[0x36] = 0xFF;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"three bytes", {1, 2, 3}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"png signature only", head(png, 8)},
        {"png cut in half", head(png, png.size() / 2)},
        {"png cut inside its pixel data", head(noisePng, noisePng.size() * 2 / 3)},
        {"png without its end chunk", head(png, png.size() - 12)},
        {"png too large", hugePng},
        {"png area too large", wideAndTallPng},
        {"gif frames too large together", manyPixelsGif},
        {"gif header only", head(gif, 13)},
        {"gif cut in half", head(gif, gif.size() / 2)},
        {"gif frame too large", hugeFrameGif},
        {"jpeg cut in half", head(jpeg, jpeg.size() / 2)},
        {"jpeg with too many scans", manyScansJpeg},
        {"bmp cut in half", head(bmp, bmp.size() / 2)},
        {"bmp without its last row", head(bmp, bmp.size() - 16)},
        {"bmp zero width", zeroWidthBmp},
        {"bmp too tall", tallBmp},
        {"bmp info size bogus", bogusInfoSizeBmp},
        {"bmp pixels beyond the end", farOffsetBmp},
        {"bmp palette length -1", negativePaletteBmp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image = Image::decode(c.bytes);
        EXPECT_TRUE(image.isNull());
        EXPECT_EQ(image.width(), 0);
        EXPECT_EQ(image.frameCount(), 0u);
        EXPECT_TRUE(image.rawFormat().empty());
    }
}

TEST(ImageTest, CropTakesTheAreaInsideThePicture) {
    Bitmap bitmap(10, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) bitmap.setPixel(x, y, 0xFF000000 | (x << 8) | y);
    }
    const Image image =
        Image::decode(Image::fromBitmap(std::move(bitmap)).encode(ImageFormat::Png));
    ASSERT_FALSE(image.isNull());

    struct Case {
        RectI area;
        int width, height;     // 0 x 0: null
        std::uint32_t corner;  // the cropped picture's top-left pixel
    };
    const Case cases[] = {
        {{2, 3, 4, 2}, 4, 2, 0xFF000203},
        {{7, 6, 40, 40}, 3, 2, 0xFF000706},  // runs past the right and bottom edges
        {{-2, -1, 4, 4}, 2, 3, 0xFF000000},  // starts left of and above the picture
        {{0, 0, 10, 8}, 10, 8, 0xFF000000},
        {{10, 0, 5, 5}, 0, 0, 0},  // beside the picture
        {{3, 3, 0, 2}, 0, 0, 0},
        {{3, 3, -2, 2}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.area.x << "," << c.area.y << " " << c.area.width << "x" << c.area.height);
        const Image cropped = image.crop(c.area);
        EXPECT_EQ(cropped.width(), c.width);
        EXPECT_EQ(cropped.height(), c.height);
        if (c.width > 0) {
            EXPECT_EQ(cropped.rawFormat(), ImageFormat::MemoryBmp);
            EXPECT_EQ(hex(cropped.bitmap().pixel(0, 0)), hex(c.corner));
        } else {
            EXPECT_TRUE(cropped.isNull());
        }
    }
}

TEST(ImageTest, EncodingNeedsAPictureAndAKnownEncoder) {
    const Image image = Image::fromBitmap(sampleBitmap());
    EXPECT_TRUE(image.encode(ImageFormat::Gif).empty());
    EXPECT_TRUE(image.encode("").empty());
    EXPECT_TRUE(Image().encode(ImageFormat::Png).empty());
    EXPECT_TRUE(Image::canEncode("{b96b3caf-0728-11d3-9d7b-0000f81ef32e}"));
    EXPECT_FALSE(Image::canEncode(ImageFormat::Jpeg));
    EXPECT_TRUE(Image::fromBitmap(Bitmap()).isNull());
}

TEST(ImageTest, CopyIsIndependent) {
    Image original = Image::decode(readFixture("delays.gif"));
    Image copy = original.copy();
    ASSERT_EQ(copy.frameCount(), 4u);
    EXPECT_EQ(copy.frameDelays(), original.frameDelays());
    EXPECT_EQ(copy.rawFormat(), ImageFormat::Gif);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NE(copy.frame(i).surface(), original.frame(i).surface());
        EXPECT_EQ(copy.frame(i).pixel(3, 3), original.frame(i).pixel(3, 3));
    }
}

// An image that shares the bytes it came from lets go of its pixels and decodes the same ones
// again when a frame is asked for; its size, format and frame count stand meanwhile. Any other
// image keeps its pixels.
TEST(ImageTest, PixelsLetGoOfComeBackTheSameFromTheSharedBytes) {
    for (const char* file :
         {"grey-on-transparent.png", "delays.gif", "rgb24.bmp", "gradient.jpg"}) {
        SCOPED_TRACE(file);
        const Image image =
            Image::decode(std::make_shared<const PackedBytes>(readFixture(file)));
        const Image before = image.copy();
        ASSERT_FALSE(before.isNull());
        image.releasePixels();
        EXPECT_FALSE(image.hasPixels());
        EXPECT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), before.width());
        EXPECT_EQ(image.height(), before.height());
        EXPECT_EQ(image.frameCount(), before.frameCount());
        EXPECT_EQ(image.rawFormat(), before.rawFormat());
        for (size_t i = 0; i < before.frameCount(); ++i) {
            const Bitmap& again = image.frame(i);
            ASSERT_EQ(again.width(), before.width());
            for (int y = 0; y < before.height(); ++y) {
                for (int x = 0; x < before.width(); ++x) {
                    ASSERT_EQ(again.pixel(x, y), before.frame(i).pixel(x, y))
                        << i << " " << x << "," << y;
                }
            }
        }
        EXPECT_TRUE(image.hasPixels());
    }
    const Image plain = Image::decode(readFixture("rgb24.bmp"));
    plain.releasePixels();
    EXPECT_TRUE(plain.hasPixels()) << "no bytes to decode them again from";
    Image moved =
        Image::decode(std::make_shared<const PackedBytes>(readFixture("rgb24.bmp")));
    const Image taken = std::move(moved);
    EXPECT_TRUE(moved.isNull());
    EXPECT_EQ(taken.width(), 5);
}

}  // namespace
}  // namespace drawing
