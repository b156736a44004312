/*
 * Checks that PackedBytes keeps bytes deflated only for an uncompressed BMP that shrinks to half
 * or less. For every case it still reports the original size and unpacks to the exact original
 * bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "drawing/Image.h"
#include "drawing/ImageFormat.h"
#include "drawing/PackedBytes.h"

namespace drawing {
namespace {

// The picture of pixel(x, y), encoded in the format.
template <typename Pixel>
std::vector<std::uint8_t> pictureOf(int w, int h, std::string_view format, Pixel pixel) {
    Bitmap bitmap(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) bitmap.setPixel(x, y, pixel(x, y));
    }
    return Image::fromBitmap(std::move(bitmap)).encode(format);
}

std::uint32_t evenShade(int x, int y) {
    // The grey level steps every 16 pixels in x and y, giving long runs of equal pixels that
    // deflate well; for example, (40, 20) is shade 2 + 1 = 3, pixel 0xFF030303.
    return 0xFF000000u | static_cast<std::uint32_t>((x / 16 + y / 16) % 256) * 0x010101u;
}

// Whatever is kept, the bytes come back as given; only a BMP that deflates to half or less is
// kept deflated.
TEST(PackedBytes, KeepsOnlyUncompressedPicturesDeflatedAndGivesTheBytesBackAsGiven) {
    // A fixed seed makes the noise BMP the same on every run; its random colours do not shrink to
    // half, so it is kept as given.
    std::mt19937 random(7);
    const auto noise = [&random](int, int) { return 0xFF000000u | (random() & 0xFFFFFFu); };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool deflated;
    };
    const Case cases[] = {
        {"even BMP", pictureOf(400, 300, ImageFormat::Bmp, evenShade), true},
        {"noise BMP", pictureOf(64, 64, ImageFormat::Bmp, noise), false},
        {"PNG", pictureOf(400, 300, ImageFormat::Png, evenShade), false},
        {"not a picture", std::vector<std::uint8_t>(5000, 'x'), false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PackedBytes packed(c.bytes);
        EXPECT_EQ(packed.size(), c.bytes.size());
        if (c.deflated) {
            EXPECT_LE(packed.heldBytes() * 2, c.bytes.size());
        } else {
            EXPECT_EQ(packed.heldBytes(), c.bytes.size());
        }
        EXPECT_EQ(packed.unpack(), c.bytes);
    }
}

}  // namespace
}  // namespace drawing
