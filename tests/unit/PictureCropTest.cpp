/*
 * Checks that cropPicture cuts out a rectangle and encodes it, and checks the list of image
 * encoders. The rectangle is moved and shortened to fit the source. The cut-out is encoded in a
 * given format or in the source's own. Unreadable input yields no bytes, and each listed encoder
 * writes its declared signature. The source is a 384 x 288 PNG made in memory whose pixel colours
 * record their own position, so each cropped pixel can be traced back to its place. An empty byte
 * vector is the failure result throughout.
 */
#include "drawing/PictureCrop.h"

#include <gtest/gtest.h>

#include <climits>
#include <regex>
#include <vector>

#include "DrawingTestSupport.h"

namespace drawing {
namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 288;

// Opaque, and different at every place, so that a cut-out shows where it came from.
std::uint32_t colourAt(int x, int y) {
    // Red holds the low 8 bits of x and green the low 8 bits of y. Bit 1 of blue holds x >> 8 and
    // bit 0 holds y >> 8, which is enough for sizes below 512. Example: (300, 260) gives
    // 0xFF2C0403.
    return 0xFF000000 | (x & 0xFF) << 16 | (y & 0xFF) << 8 | (x >> 8) << 1 | (y >> 8);
}

std::vector<std::uint8_t> sourcePng() {
    Bitmap bitmap(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) bitmap.setPixel(x, y, colourAt(x, y));
    }
    return Image::fromBitmap(std::move(bitmap)).encode(ImageFormat::Png);
}

TEST(PictureCropTest, RectangleIsMovedInsideAndShortenedAtTheEdges) {
    struct Case {
        int x, y, width, height;
        RectI expected;  // empty: no bytes
    };
    // A negative origin is moved to 0 and the requested size is kept, not cut by the overhang:
    // (-10, -5, 20, 30) becomes (0, 0, 20, 30). A rectangle that runs past the right or bottom is
    // shortened: 370 + 40 leaves 14 and 280 + 40 leaves 8. INT_MAX and INT_MIN values must not
    // overflow. An origin at or beyond the edge, or a size of zero or less, gives no bytes.
    const Case cases[] = {
        {252, 0, 40, 40, {252, 0, 40, 40}},
        {370, 280, 40, 40, {370, 280, 14, 8}},
        {-10, -5, 20, 30, {0, 0, 20, 30}},
        {-10, 0, 400, 1, {0, 0, 384, 1}},
        {383, 287, 1, 1, {383, 287, 1, 1}},
        {0, 0, INT_MAX, INT_MAX, {0, 0, kWidth, kHeight}},
        {INT_MIN, INT_MIN, 2, 2, {0, 0, 2, 2}},
        {384, 0, 10, 10, {}},
        {0, 288, 10, 10, {}},
        {INT_MAX, 0, INT_MAX, 10, {}},
        {0, 0, 0, 10, {}},
        {0, 0, 10, -1, {}},
    };
    const std::vector<std::uint8_t> png = sourcePng();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.x << "," << c.y << "," << c.width << "," << c.height);
        const std::vector<std::uint8_t> bytes =
            cropPicture(png, c.x, c.y, c.width, c.height, {}, false);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(bytes.empty());
            continue;
        }
        // Each pixel is compared with colourAt at the expected origin, which shows both the size
        // and the place the cut-out came from.
        const Image part = Image::decode(bytes);
        ASSERT_EQ(part.rawFormat(), ImageFormat::Png);
        ASSERT_EQ(part.width(), c.expected.width);
        ASSERT_EQ(part.height(), c.expected.height);
        for (int y = 0; y < part.height(); ++y) {
            for (int x = 0; x < part.width(); ++x) {
                ASSERT_EQ(part.bitmap().pixel(x, y), colourAt(c.expected.x + x, c.expected.y + y))
                    << "at " << x << "," << y;
            }
        }
    }
}

TEST(PictureCropTest, EncodesInTheGivenFormatOrTheSourcesOwn) {
    struct Case {
        const char* fixture;  // null: the PNG made here
        std::string_view format;
        bool useGiven;
        std::string_view expected;  // empty: no bytes
    };
    // When useGiven is true the given format is used; when it is false the source's own format is
    // used, whatever is passed. Formats that can only be read, an empty format, and an identifier
    // that names no known format all give no bytes.
    const Case cases[] = {
        {nullptr, ImageFormat::Bmp, true, ImageFormat::Bmp},
        {nullptr, ImageFormat::Bmp, false, ImageFormat::Png},
        {"rgb24.bmp", {}, false, ImageFormat::Bmp},
        {"rgb24.bmp", ImageFormat::Png, true, ImageFormat::Png},
        // Formats the drawing layer reads but cannot write.
        {nullptr, ImageFormat::Jpeg, true, {}},
        {"delays.gif", {}, false, {}},
        {"gradient.jpg", {}, false, {}},
        {nullptr, {}, true, {}},
        {nullptr, "{b96b3caf-0728-11d3-9d7b-0000f81ef32e}", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.fixture ? c.fixture : "png") << " " << c.format);
        const std::vector<std::uint8_t> source =
            c.fixture ? testing::readFixture(c.fixture) : sourcePng();
        const std::vector<std::uint8_t> bytes =
            cropPicture(source, 1, 1, 2, 2, std::string(c.format), c.useGiven);
        if (c.expected.empty()) {
            EXPECT_TRUE(bytes.empty());
            continue;
        }
        const Image part = Image::decode(bytes);
        EXPECT_EQ(part.rawFormat(), c.expected);
        EXPECT_EQ(part.width(), 2);
    }
}

TEST(PictureCropTest, BadBytesGiveNoBytes) {
    const std::vector<std::uint8_t> png = sourcePng();
    // A PNG header that claims 100000 x 100000 pixels, and nothing else.
    std::vector<std::uint8_t> huge(png.begin(), png.begin() + 33);
    huge[16] = huge[20] = 0x00;
    huge[17] = huge[21] = 0x01;
    huge[18] = huge[22] = 0x86;
    huge[19] = huge[23] = 0xA0;
    // Empty input, a single byte, the first half of a valid PNG, 4096 repeated bytes and the
    // header-only PNG must each give no bytes.
    const std::vector<std::vector<std::uint8_t>> cases = {
        {},
        {0x00},
        std::vector<std::uint8_t>(png.begin(), png.begin() + png.size() / 2),
        std::vector<std::uint8_t>(4096, 0xAB),
        huge,
    };
    for (const std::vector<std::uint8_t>& bytes : cases) {
        EXPECT_TRUE(cropPicture(bytes, 0, 0, 10, 10, std::string(ImageFormat::Png), true).empty())
            << bytes.size() << " bytes";
    }
    // An empty Image gives no bytes either.
    EXPECT_TRUE(cropImage(Image(), 0, 0, 10, 10, std::string(ImageFormat::Png)).empty());
}

TEST(PictureCropTest, EncodersAreTheOnesImagesCanWriteAndWriteTheirSignature) {
    // imageEncoders fills the given slots. The assertion that the count equals the size means the
    // test expects exactly three encoders.
    std::vector<ImageEncoderInfo> encoders(3);
    const int count = imageEncoders(encoders);
    ASSERT_EQ(count, static_cast<int>(encoders.size()));
    ASSERT_GT(count, 0);
    // Class and format identifiers must be braced GUIDs written with uppercase hex digits.
    const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
    Bitmap bitmap(3, 2);
    // A half-transparent fill, encoded once for each encoder.
    testing::fill(bitmap, 0x80402010);
    const Image image = Image::fromBitmap(std::move(bitmap));
    for (const ImageEncoderInfo& encoder : encoders) {
        SCOPED_TRACE(encoder.codecName);
        EXPECT_TRUE(std::regex_match(encoder.classId, guid));
        EXPECT_TRUE(std::regex_match(encoder.formatId, guid));
        EXPECT_TRUE(Image::canEncode(encoder.formatId));
        EXPECT_EQ(encoderForFormat(encoder.formatId), encoder.classId);
        EXPECT_NE(encoder.flags & ImageEncoderInfo::kEncoder, 0u);

        // Each encoder declares one signature whose pattern and mask are signatureSize bytes long.
        // The encoded output must start with bytes that equal the pattern once masked.
        ASSERT_EQ(encoder.signatureCount, 1u);
        ASSERT_EQ(encoder.signaturePattern.size(), encoder.signatureSize);
        ASSERT_EQ(encoder.signatureMask.size(), encoder.signatureSize);
        const std::vector<std::uint8_t> bytes = image.encode(encoder.formatId);
        ASSERT_GE(bytes.size(), encoder.signatureSize);
        for (size_t i = 0; i < encoder.signatureSize; ++i) {
            EXPECT_EQ(bytes[i] & encoder.signatureMask[i], encoder.signaturePattern[i]);
        }
    }
    // None of these can be encoded, and each has an empty encoder id.
    for (std::string_view format : {ImageFormat::Jpeg, ImageFormat::Gif, ImageFormat::MemoryBmp}) {
        EXPECT_FALSE(Image::canEncode(format));
        EXPECT_EQ(encoderForFormat(std::string(format)), "");
    }
}

}  // namespace
}  // namespace drawing
