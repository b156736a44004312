#include "drawing/BmpEncoder.h"

#include <cstdint>
#include <vector>

namespace drawing {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;    // BITMAPINFOHEADER
constexpr std::uint32_t kV4HeaderSize = 108;     // BITMAPV4HEADER
constexpr std::uint32_t kUncompressed = 0;       // BI_RGB
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kSrgb = 0x73524742;      // 'sRGB'
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dpi

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The file header and the fields every information header starts with, for rows of
// `bitsPerPixel` taking `pixelBytes` in all after an information header of `infoHeaderSize`.
std::vector<std::uint8_t> headers(const Bitmap& bitmap, std::uint32_t infoHeaderSize,
                                  std::uint32_t bitsPerPixel, std::uint32_t compression,
                                  std::uint32_t pixelBytes) {
    const std::uint32_t offset = kFileHeaderSize + infoHeaderSize;
    std::vector<std::uint8_t> header;
    header.reserve(offset);
    header.push_back('B');
    header.push_back('M');
    put32(header, offset + pixelBytes);
    put32(header, 0);  // reserved
    put32(header, offset);

    put32(header, infoHeaderSize);
    put32(header, static_cast<std::uint32_t>(bitmap.width()));
    put32(header, static_cast<std::uint32_t>(bitmap.height()));  // positive: bottom-up rows
    put16(header, 1);                                             // planes
    put16(header, bitsPerPixel);
    put32(header, compression);
    put32(header, pixelBytes);
    put32(header, kPixelsPerMetre);
    put32(header, kPixelsPerMetre);
    put32(header, 0);  // colours used
    put32(header, 0);  // important colours
    return header;
}

}  // namespace

bool encodeBmp(const Bitmap& bitmap, MemoryStream& out) {
    if (bitmap.isEmpty()) return false;
    const auto width = static_cast<std::uint32_t>(bitmap.width());
    const auto height = static_cast<std::uint32_t>(bitmap.height());
    // Bitmap sizes are capped well below 4 GiB of pixels, so these fit.
    const std::uint32_t pixelBytes = width * height * 4;
    std::vector<std::uint8_t> header = headers(bitmap, kV4HeaderSize, 32, kBitFields, pixelBytes);
    put32(header, 0x00FF0000);  // red mask
    put32(header, 0x0000FF00);  // green mask
    put32(header, 0x000000FF);  // blue mask
    put32(header, 0xFF000000);  // alpha mask
    put32(header, kSrgb);
    header.resize(kFileHeaderSize + kV4HeaderSize, 0);  // colour space end points and gamma:
                                                         // unused for sRGB
    if (!out.write(header)) return false;

    std::vector<std::uint8_t> row(width * 4);
    for (int y = bitmap.height() - 1; y >= 0; --y) {
        const std::uint32_t* source = bitmap.row(y);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t argb = unpremultiply(source[x]);
            row[x * 4 + 0] = argb & 0xFF;
            row[x * 4 + 1] = (argb >> 8) & 0xFF;
            row[x * 4 + 2] = (argb >> 16) & 0xFF;
            row[x * 4 + 3] = argb >> 24;
        }
        if (!out.write(row)) return false;
    }
    return true;
}

std::vector<std::uint8_t> encodeOpaqueBmp(const Bitmap& bitmap) {
    if (bitmap.isEmpty()) return {};
    const auto width = static_cast<std::uint32_t>(bitmap.width());
    const std::uint32_t row = (width * 3 + 3) & ~3u;
    const std::uint32_t pixelBytes = row * static_cast<std::uint32_t>(bitmap.height());
    std::vector<std::uint8_t> out = headers(bitmap, kInfoHeaderSize, 24, kUncompressed, pixelBytes);
    const std::size_t start = out.size();
    out.resize(start + pixelBytes, 0);
    for (int y = 0; y < bitmap.height(); ++y) {
        const std::uint32_t* source = bitmap.row(y);
        std::uint8_t* dst =
            out.data() + start + static_cast<std::size_t>(bitmap.height() - 1 - y) * row;
        for (std::uint32_t x = 0; x < width; ++x, dst += 3) {
            // Premultiplied, a pixel over white is its colour plus the white that shows through.
            const std::uint32_t p = source[x];
            const std::uint32_t white = 255 - (p >> 24);
            dst[0] = static_cast<std::uint8_t>((p & 0xFF) + white);
            dst[1] = static_cast<std::uint8_t>(((p >> 8) & 0xFF) + white);
            dst[2] = static_cast<std::uint8_t>(((p >> 16) & 0xFF) + white);
        }
    }
    return out;
}

}  // namespace drawing
