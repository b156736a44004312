#include "drawing/GifStructure.h"

#include <cstring>

namespace drawing {

namespace {

int le16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// Skips a chain of data sub-blocks starting at pos; false when the bytes end before its
// terminating empty block.
bool skipSubBlocks(std::span<const std::uint8_t> b, size_t& pos) {
    while (pos < b.size()) {
        const size_t n = b[pos++];
        if (n == 0) return true;
        if (n > b.size() - pos) return false;
        pos += n;
    }
    return false;
}

}  // namespace

GifStructure readGifStructure(std::span<const std::uint8_t> b, size_t maxFrames) {
    GifStructure gif;
    if (b.size() < 13 ||
        (std::memcmp(b.data(), "GIF87a", 6) && std::memcmp(b.data(), "GIF89a", 6))) {
        return gif;
    }
    gif.screenWidth = le16(b.data() + 6);
    gif.screenHeight = le16(b.data() + 8);
    size_t pos = 13;
    if (b[10] & 0x80) pos += 3 * (size_t{1} << ((b[10] & 7) + 1));  // global colour table

    int pendingDelay = 0;
    while (pos < b.size()) {
        const std::uint8_t introducer = b[pos];
        if (introducer == 0x3B) {  // trailer
            gif.complete = true;
            return gif;
        }
        if (introducer == 0x21) {  // extension
            if (pos + 2 > b.size()) return gif;
            const std::uint8_t label = b[pos + 1];
            pos += 2;
            // Graphic control: block size 4, packed fields, delay (LE16), transparent index.
            if (label == 0xF9 && pos + 4 <= b.size() && b[pos] >= 3) {
                pendingDelay = le16(b.data() + pos + 2);
            }
            if (!skipSubBlocks(b, pos)) return gif;
        } else if (introducer == 0x2C) {  // image descriptor
            if (pos + 10 > b.size()) return gif;
            GifStructure::Frame frame{le16(b.data() + pos + 5), le16(b.data() + pos + 7),
                                      pendingDelay};
            const std::uint8_t packed = b[pos + 9];
            pos += 10;
            if (packed & 0x80) pos += 3 * (size_t{1} << ((packed & 7) + 1));  // local colour table
            pos += 1;                                                         // LZW code size
            if (pos > b.size() || !skipSubBlocks(b, pos)) return gif;
            if (gif.frames.size() >= maxFrames) {
                gif.overLimit = true;
                return gif;
            }
            gif.frames.push_back(frame);
            // A graphic control extension applies to the one image that follows it.
            pendingDelay = 0;
        } else {
            return gif;  // not a GIF block: the stream is damaged from here on
        }
    }
    return gif;
}

}  // namespace drawing
