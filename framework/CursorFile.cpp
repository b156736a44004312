/*
 * Turns the bytes of an icon or cursor container, or of any picture the drawing layer decodes,
 * into a premultiplied bitmap with a hot spot. decodeCursorFile checks the directory header and
 * reads only the first directory entry. It passes that entry's data to the drawing layer when it
 * starts like a PNG, and to decodeDib otherwise; decodeDib parses a bottom-up bitmap with its
 * palette and one-bit mask. Bytes without a directory header go straight to decodePicture.
 * readCursorFile loads a file in 4096-byte chunks, gives up past the size limit and hands the
 * bytes on.
 */
#include "framework/CursorFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "drawing/Image.h"

namespace framework {

namespace {

// Limit on width and height for both decoders; a DIB's stored height may reach twice this because
// it also counts the mask rows.
constexpr int kMaxCursorSide = 256;
// Reserved word, type and image count, 16 bits each.
constexpr std::size_t kDirectoryHeader = 6;
// The fields read from an entry are the hot spot at +4 and +6, the data size at +8 and the data
// offset at +12.
constexpr std::size_t kDirectoryEntry = 16;
// Smallest info header accepted; every field decodeDib reads, up to colorsUsed at offset 32, lies
// inside it.
constexpr std::size_t kInfoHeader = 40;
// Files larger than this are no cursor anyone meant to load.
constexpr std::size_t kMaxCursorFileBytes = 1 << 20;

// Little-endian; the caller must already have checked that at + 1 lies inside the span.
std::uint16_t read16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t read32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Bytes of one bottom-up bitmap row, padded to four bytes.
std::size_t rowBytes(int width, int bitCount) {
    // Example: width 5 at 4 bits is 20 bits, one 32-bit word, 4 bytes; width 33 at 1 bit needs two
    // words, 8 bytes.
    return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
}

// A picture of the drawing layer's formats, at most the cursor size.
drawing::Bitmap decodePicture(std::span<const std::uint8_t> bytes) {
    drawing::Image image = drawing::Image::decode(bytes);
    // A picture over the limit in either direction gives an empty bitmap, the same as undecodable
    // bytes.
    if (image.isNull() || image.width() > kMaxCursorSide || image.height() > kMaxCursorSide) {
        return {};
    }
    return image.bitmap().copy();
}

// The device-independent bitmap of an icon or cursor image: the colour bitmap, then a one-bit
// mask of the same size (1: transparent), both bottom-up; the header counts both in its height.
drawing::Bitmap decodeDib(std::span<const std::uint8_t> data) {
    if (data.size() < kInfoHeader) return {};
    const std::uint32_t headerSize = read32(data, 0);
    const auto width = static_cast<std::int32_t>(read32(data, 4));
    const auto doubleHeight = static_cast<std::int32_t>(read32(data, 8));
    const int bitCount = read16(data, 14);
    const std::uint32_t compression = read32(data, 16);
    std::uint32_t colorsUsed = read32(data, 32);
    // Only uncompressed bitmaps whose header fits in the data are read; the palette or colour data
    // starts right after the header.
    if (headerSize < kInfoHeader || headerSize > data.size() || compression != 0) return {};
    // Negative stored heights (top-down bitmaps) fail here along with zero and oversized ones.
    if (width <= 0 || width > kMaxCursorSide || doubleHeight <= 0 ||
        doubleHeight > 2 * kMaxCursorSide) {
        return {};
    }
    // Example: a stored height of 64 gives 32 colour rows and 32 mask rows; a stored height of 1
    // halves to 0 and is rejected.
    const int height = doubleHeight / 2;
    if (height <= 0) return {};
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
        return {};
    }

    std::size_t at = headerSize;
    std::vector<std::uint32_t> palette;
    if (bitCount <= 8) {
        const std::uint32_t maxColors = 1u << bitCount;
        // Zero or an impossible count means the full table; e.g. 4 bits gives 16 entries, 64
        // bytes, which must all be present.
        if (colorsUsed == 0 || colorsUsed > maxColors) colorsUsed = maxColors;
        // The subtraction cannot wrap because headerSize was checked against the data size.
        if (data.size() - at < static_cast<std::size_t>(colorsUsed) * 4) return {};
        for (std::uint32_t i = 0; i < colorsUsed; ++i, at += 4) {
            // Palette entries are stored blue, green, red, reserved, and are made opaque.
            palette.push_back(0xFF000000u | (data[at + 2] << 16) | (data[at + 1] << 8) | data[at]);
        }
    }
    const std::size_t colorRow = rowBytes(width, bitCount);
    const std::size_t maskRow = rowBytes(width, 1);
    const std::size_t colorBytes = colorRow * height;
    if (data.size() - at < colorBytes) return {};
    const std::span<const std::uint8_t> color = data.subspan(at, colorBytes);
    at += colorBytes;
    // Some 32-bit images leave the mask out; their alpha says everything.
    const bool hasMask = data.size() - at >= maskRow * height;
    const std::span<const std::uint8_t> mask =
        hasMask ? data.subspan(at, maskRow * height) : std::span<const std::uint8_t>{};
    // Only 32-bit images may lack the mask; any other format with too few bytes left is rejected.
    if (!hasMask && bitCount != 32) return {};

    drawing::Bitmap bitmap(width, height);
    if (bitmap.isEmpty()) return bitmap;
    bool anyAlpha = false;
    // If every alpha byte is zero, the image counts as having no alpha: its pixels are made opaque
    // and the mask decides transparency. A single non-zero alpha byte makes the alpha used and the
    // mask ignored.
    if (bitCount == 32) {
        for (int y = 0; y < height && !anyAlpha; ++y) {
            const std::uint8_t* row = color.data() + colorRow * y;
            for (int x = 0; x < width; ++x) {
                if (row[x * 4 + 3]) {
                    anyAlpha = true;
                    break;
                }
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up, so output row 0 of a 32-row image reads stored row 31.
        const std::uint8_t* row = color.data() + colorRow * (height - 1 - y);
        const std::uint8_t* maskBits = hasMask ? mask.data() + maskRow * (height - 1 - y) : nullptr;
        for (int x = 0; x < width; ++x) {
            std::uint32_t argb = 0;
            switch (bitCount) {
                case 32:
                    argb = (static_cast<std::uint32_t>(row[x * 4 + 3]) << 24) |
                           (row[x * 4 + 2] << 16) | (row[x * 4 + 1] << 8) | row[x * 4];
                    if (!anyAlpha) argb |= 0xFF000000u;
                    break;
                case 24:
                    argb =
                        0xFF000000u | (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3];
                    break;
                default: {
                    const int perByte = 8 / bitCount;
                    // Example at 4 bits: two pixels per byte, so x 2 takes the high nibble of byte
                    // 1 (shift 4) and x 3 takes the low nibble (shift 0).
                    const int shift = (perByte - 1 - x % perByte) * bitCount;
                    const std::uint32_t index =
                        (row[x / perByte] >> shift) & ((1u << bitCount) - 1);
                    // An index past a short palette becomes opaque black.
                    argb = index < palette.size() ? palette[index] : 0xFF000000u;
                    break;
                }
            }
            // Mask bits are packed most significant first; x 10 reads bit 5 of byte 1.
            const bool masked = maskBits && ((maskBits[x / 8] >> (7 - x % 8)) & 1);
            if (masked && (bitCount != 32 || !anyAlpha)) {
                // Mask set over a non-black colour means "invert the screen", which a picture
                // cannot do; it is shown black, the way such cursors look over light windows.
                argb = (argb & 0x00FFFFFFu) != 0 ? 0xFF000000u : 0;
            }
            // Stored premultiplied, as CursorPicture promises the window system.
            bitmap.setPixel(x, y, drawing::premultiply(argb));
        }
    }
    bitmap.markDirty();
    return bitmap;
}

}  // namespace

CursorPicture decodeCursorFile(std::span<const std::uint8_t> bytes) {
    CursorPicture result;
    // Reserved word 0, type 1 (icon) or 2 (cursor) and at least one image mark a directory;
    // anything else falls through to the picture decoder below.
    if (bytes.size() >= kDirectoryHeader && read16(bytes, 0) == 0 &&
        (read16(bytes, 2) == 1 || read16(bytes, 2) == 2) && read16(bytes, 4) >= 1) {
        const bool isCursor = read16(bytes, 2) == 2;
        // Only the first entry is used, whatever the count says.
        if (bytes.size() < kDirectoryHeader + kDirectoryEntry) return result;
        const std::size_t entry = kDirectoryHeader;
        const std::uint32_t size = read32(bytes, entry + 8);
        const std::uint32_t offset = read32(bytes, entry + 12);
        // Offset and size are compared without adding them, so a huge offset cannot wrap around;
        // zero-size data is rejected.
        if (offset > bytes.size() || size > bytes.size() - offset || size == 0) return result;
        const std::span<const std::uint8_t> data = bytes.subspan(offset, size);
        static constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};
        // Data that begins with the first four PNG signature bytes goes to the picture decoder;
        // all other data is parsed as a DIB.
        const bool png = data.size() >= 4 && std::memcmp(data.data(), kPngSignature, 4) == 0;
        result.bitmap = png ? decodePicture(data) : decodeDib(data);
        if (isCursor && !result.bitmap.isEmpty()) {
            // Cursor hot spots are clamped into the bitmap, so 40 in a 32-wide cursor becomes 31;
            // icons keep 0, 0.
            result.hotX = std::min<int>(read16(bytes, entry + 4), result.bitmap.width() - 1);
            result.hotY = std::min<int>(read16(bytes, entry + 6), result.bitmap.height() - 1);
        }
        return result;
    }
    result.bitmap = decodePicture(bytes);
    return result;
}

bool isCursorFile(std::span<const std::uint8_t> bytes) {
    // Demands strictly more bytes than the header plus one entry, one more than decodeCursorFile
    // needs, and accepts type 2 only.
    return bytes.size() > kDirectoryHeader + kDirectoryEntry && read16(bytes, 0) == 0 &&
           read16(bytes, 2) == 2 && read16(bytes, 4) >= 1;
}

CursorPicture readCursorFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::vector<std::uint8_t> bytes;
    char buffer[4096];
    // The condition also admits the final partial chunk, where read fails but gcount is still
    // above 0.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        // Checked after each chunk, so reading stops at most one chunk past the limit.
        if (bytes.size() > kMaxCursorFileBytes) return {};
    }
    return decodeCursorFile(bytes);
}

}  // namespace framework
