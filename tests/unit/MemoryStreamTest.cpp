/*
 * Checks MemoryStream, an in-memory block of bytes with a single position shared by read, write
 * and seek, which Image uses for encoding and decoding. createFromBytes opens the stream on a copy
 * of the given bytes, optionally cut short or zero-padded to a length. Writes past the end grow
 * the block, forget hands the block out and release drops it, and both leave the stream closed. A
 * stream that was never opened refuses reads, writes, seeks and encoding.
 */
#include "drawing/MemoryStream.h"

#include <gtest/gtest.h>

#include <vector>

#include "drawing/Image.h"

namespace drawing {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MemoryStreamTest, HoldsACopyOfExactlyTheGivenBytes) {
    const Bytes three{0x10, 0x00, 0xFF};
    struct Case {
        const char* name;
        std::optional<size_t> length;
        Bytes expected;
    };
    const Case cases[] = {
        {"no length", std::nullopt, three},
        {"shorter", 2, {0x10, 0x00}},
        // Never reads beyond the given bytes; the rest of the block is zero.
        {"longer", 5, {0x10, 0x00, 0xFF, 0x00, 0x00}},
        {"zero", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream;
        // Even a zero length opens the stream, with nothing in it.
        ASSERT_TRUE(stream.createFromBytes(three, c.length));
        EXPECT_TRUE(stream.isOpen());
        EXPECT_EQ(stream.size(), c.expected.size());
        EXPECT_EQ(stream.bytes(), c.expected);
    }
}

TEST(MemoryStreamTest, AnEncoderWritesIntoAStreamMadeFromNoBytes) {
    MemoryStream stream;
    // A stream opened on no bytes is open, unlike a default one, so a write extends it from
    // position 0.
    ASSERT_TRUE(stream.createFromBytes({}));
    EXPECT_EQ(stream.size(), 0u);
    Bytes written(500);
    // The product wraps modulo 256, so i = 40 gives 280 − 256 = 24.
    for (size_t i = 0; i < written.size(); ++i) written[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(stream.write(written));
    EXPECT_EQ(stream.size(), 500u);
    EXPECT_EQ(stream.bytes(), written);

    // A real encoder, then a decoder reading the same stream.
    Bitmap pixels(30, 20);
    // Sets only the far corner, so reading that pixel after the PNG round trip shows the last
    // pixel survives decoding.
    pixels.setPixel(29, 19, 0xFF123456);
    MemoryStream encoded;
    encoded.createFromBytes({});
    ASSERT_TRUE(Image::fromBitmap(std::move(pixels)).encodeTo(encoded, ImageFormat::Png));
    // The PNG signature alone is 8 bytes.
    EXPECT_GT(encoded.size(), 8u);
    const Image decoded = Image::decode(encoded);
    EXPECT_EQ(decoded.width(), 30);
    EXPECT_EQ(decoded.bitmap().pixel(29, 19), 0xFF123456u);
}

TEST(MemoryStreamTest, ForgetHandsTheBlockOverAndReleaseEmpties) {
    MemoryStream stream;
    stream.createFromBytes(Bytes{1, 2, 3});
    // The stream gives up its bytes to the caller and is left closed and empty.
    const Bytes block = stream.forget();
    EXPECT_EQ(block, (Bytes{1, 2, 3}));
    EXPECT_FALSE(stream.isOpen());
    EXPECT_EQ(stream.size(), 0u);
    EXPECT_TRUE(stream.bytes().empty());
    stream.release();  // frees nothing, harmless

    stream.createFromBytes(Bytes{4});
    stream.release();
    // A second release on a closed stream changes nothing.
    stream.release();
    EXPECT_FALSE(stream.isOpen());
    EXPECT_EQ(stream.size(), 0u);
}

TEST(MemoryStreamTest, AnEmptyStreamRefusesWrites) {
    MemoryStream stream;
    EXPECT_FALSE(stream.write(Bytes{1}));
    EXPECT_FALSE(stream.seek(0));
    std::uint8_t buffer[4];
    EXPECT_EQ(stream.read(buffer), 0u);
    // Encoding into a stream that was never opened fails as well.
    EXPECT_FALSE(Image::fromBitmap(Bitmap(2, 2)).encodeTo(stream, ImageFormat::Bmp));
}

TEST(MemoryStreamTest, ReadWriteAndSeekShareOnePosition) {
    MemoryStream stream;
    stream.createFromBytes(Bytes{1, 2, 3, 4, 5});
    std::uint8_t buffer[3] = {};
    EXPECT_EQ(stream.read(buffer), 3u);
    EXPECT_EQ(buffer[2], 3);
    // The read left the position at 3, and after the write it is 6, the end.
    ASSERT_TRUE(stream.write(Bytes{9, 9, 9}));  // overwrites 4, 5 and grows by one
    EXPECT_EQ(stream.bytes(), (Bytes{1, 2, 3, 9, 9, 9}));
    // Seeking to the size is allowed, but past it is not, and a read there returns 0.
    EXPECT_FALSE(stream.seek(7));
    ASSERT_TRUE(stream.seek(6));
    EXPECT_EQ(stream.read(buffer), 0u);

    // Moving takes the block and its size, leaving the source closed.
    MemoryStream moved = std::move(stream);
    EXPECT_EQ(moved.size(), 6u);
    EXPECT_FALSE(stream.isOpen());  // NOLINT(bugprone-use-after-move): moved-from is empty
}

}  // namespace
}  // namespace drawing
