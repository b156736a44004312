#include "drawing/PictureHeader.h"

#include <cstdlib>
#include <cstring>

namespace drawing {

namespace {

std::uint32_t be16(const std::uint8_t* p) {
    return (p[0] << 8) | p[1];
}
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
std::uint32_t le16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

bool startsWith(std::span<const std::uint8_t> bytes, const char* signature, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
}

void readPng(std::span<const std::uint8_t> b, PictureHeader& h) {
    // The IHDR chunk comes first: length, "IHDR", width, height (big-endian).
    if (b.size() >= 24 && std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
        h.width = be32(b.data() + 16);
        h.height = be32(b.data() + 20);
    }
    // Each chunk: a length, a type, the data and a checksum.
    for (size_t pos = 8; pos + 8 <= b.size();) {
        const std::uint64_t next = pos + std::uint64_t{12} + be32(b.data() + pos);
        if (next > b.size()) break;
        if (std::memcmp(b.data() + pos + 4, "IEND", 4) == 0) return;
        pos = next;
    }
    h.truncated = true;
}

void readGif(std::span<const std::uint8_t> b, PictureHeader& h) {
    if (b.size() >= 10) {
        h.width = le16(b.data() + 6);
        h.height = le16(b.data() + 8);
    }
}

// Whether rows of uncompressed BMP pixels, each padded to whole 32-bit words, lie within the
// bytes from `dataOffset` on.
bool rowsWithin(std::span<const std::uint8_t> b, std::uint32_t dataOffset, std::int64_t width,
                std::int64_t height, std::uint32_t depth) {
    const std::int64_t rowBytes = (std::llabs(width) * depth + 31) / 32 * 4;
    // Divided rather than multiplied: a bogus height times a bogus width overflows.
    const std::int64_t available = static_cast<std::int64_t>(b.size()) - dataOffset;
    return rowBytes == 0 || available / rowBytes >= height;
}

void readBmp(std::span<const std::uint8_t> b, PictureHeader& h) {
    if (b.size() < 26) return;
    // The decoder reserves memory as the info header's size, the pixel data's offset and the
    // palette's length say before it checks them against the bytes (a palette length of
    // 0xFFFFFFFF asks it for 4 GiB); so only sound values are let through. The size stays 0
    // otherwise, which refuses the picture.
    const std::uint32_t dataOffset = le32(b.data() + 10);
    const std::uint32_t infoSize = le32(b.data() + 14);
    if (dataOffset > b.size()) return;
    if (infoSize == 12) {  // the old OS/2 header with 16-bit sizes and no palette length
        const std::uint32_t depth = le16(b.data() + 24);
        if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return;
        h.width = le16(b.data() + 18);
        h.height = le16(b.data() + 20);
        h.truncated = !rowsWithin(b, dataOffset, h.width, h.height, depth);
        return;
    }
    if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64 && infoSize != 108 &&
        infoSize != 124) {
        return;
    }
    if (b.size() < 14 + 40) return;
    const std::uint32_t depth = le16(b.data() + 28);
    const std::uint32_t coloursUsed = le32(b.data() + 46);
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return;
    if (coloursUsed > (depth <= 8 ? (1u << depth) : 256u)) return;
    // A negative height means rows stored top-down.
    h.width = static_cast<std::int32_t>(le32(b.data() + 18));
    h.height = std::llabs(static_cast<std::int32_t>(le32(b.data() + 22)));
    // Run-length coded pixels have no size known in advance; their decoder checks the bytes.
    const std::uint32_t compression = le32(b.data() + 30);
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    h.truncated = uncompressed && !rowsWithin(b, dataOffset, h.width, h.height, depth);
}

void readJpeg(std::span<const std::uint8_t> b, PictureHeader& h) {
    // Walk the marker segments up to the frame header (SOFn) that carries the size.
    size_t pos = 2;
    while (pos + 4 <= b.size()) {
        if (b[pos] != 0xFF) return;
        const std::uint8_t marker = b[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length follows
            pos += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return;  // image end or scan before any frame
        const size_t length = be16(b.data() + pos + 2);
        if (length < 2) return;
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            if (pos + 9 > b.size()) return;
            h.height = be16(b.data() + pos + 5);
            h.width = be16(b.data() + pos + 7);
            // Coded data escapes every 0xFF byte with a 0x00, so each 0xFF 0xDA from here on is
            // a start-of-scan marker (or one in an embedded thumbnail, which is counted too).
            for (size_t i = pos; i + 1 < b.size(); ++i) {
                h.scans += b[i] == 0xFF && b[i + 1] == 0xDA;
            }
            return;
        }
        pos += 2 + length;
    }
}

}  // namespace

PictureHeader readPictureHeader(std::span<const std::uint8_t> bytes) {
    PictureHeader header;
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) {
        header.kind = PictureKind::Png;
        readPng(bytes, header);
    } else if (startsWith(bytes, "GIF87a", 6) || startsWith(bytes, "GIF89a", 6)) {
        header.kind = PictureKind::Gif;
        readGif(bytes, header);
    } else if (startsWith(bytes, "BM", 2)) {
        header.kind = PictureKind::Bmp;
        readBmp(bytes, header);
    } else if (startsWith(bytes, "\xFF\xD8\xFF", 3)) {
        header.kind = PictureKind::Jpeg;
        readJpeg(bytes, header);
    }
    return header;
}

}  // namespace drawing
