#include "page/cdp/BitmapFile.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <memory>

namespace page::cdp {

namespace {

void put16(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v) {
    out[at] = v & 0xFF;
    out[at + 1] = (v >> 8) & 0xFF;
}

void put32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = (v >> (8 * i)) & 0xFF;
}

// A BMP file: a 14-byte file header, a 40-byte BITMAPINFOHEADER, then uncompressed 24-bit rows.
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBitsPerPixel = 24;
constexpr std::uint32_t kUncompressed = 0;       // BI_RGB
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dpi

struct ObjectUnref {
    void operator()(void* p) const {
        if (p) g_object_unref(p);
    }
};

}  // namespace

std::vector<unsigned char> BitmapFile::fromPixels(const unsigned char* pixels, int width,
                                                  int height, int rowStride, int channels) {
    if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return {};
    // Keeps the file below 4 GB, which its 32-bit sizes require.
    if (static_cast<std::uint64_t>(width) * height > (1u << 28)) return {};
    const std::uint32_t row = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t imageSize = row * static_cast<std::uint32_t>(height);
    const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
    std::vector<unsigned char> out(offset + imageSize, 0);
    // The fields at their byte positions in the file.
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, offset + imageSize);
    put32(out, 10, offset);
    put32(out, 14, kInfoHeaderSize);
    put32(out, 18, static_cast<std::uint32_t>(width));
    put32(out, 22, static_cast<std::uint32_t>(height));  // positive: rows run bottom-up
    put16(out, 26, 1);                                   // planes
    put16(out, 28, kBitsPerPixel);
    put32(out, 30, kUncompressed);
    put32(out, 34, imageSize);
    put32(out, 38, kPixelsPerMetre);
    put32(out, 42, kPixelsPerMetre);
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = pixels + static_cast<std::size_t>(y) * rowStride;
        unsigned char* dst = out.data() + offset + static_cast<std::size_t>(height - 1 - y) * row;
        for (int x = 0; x < width; ++x, src += channels, dst += 3) {
            unsigned r = src[0], g = src[1], b = src[2];
            if (channels == 4) {
                unsigned a = src[3];
                r = (r * a + 255 * (255 - a) + 127) / 255;
                g = (g * a + 255 * (255 - a) + 127) / 255;
                b = (b * a + 255 * (255 - a) + 127) / 255;
            }
            dst[0] = static_cast<unsigned char>(b);
            dst[1] = static_cast<unsigned char>(g);
            dst[2] = static_cast<unsigned char>(r);
        }
    }
    return out;
}

namespace {

constexpr int kMaxSide = 16384;

std::uint32_t bigEndian32(const std::vector<unsigned char>& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
           std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Decodes with the one loader the bytes announce themselves as; `width` x `height` > 0 asks
// the loader for that size (a JPEG is then decoded at a reduced scale, not in full).
std::vector<unsigned char> decodeToBmp(const char* type, const std::vector<unsigned char>& bytes,
                                       int width, int height) {
    std::unique_ptr<GdkPixbufLoader, ObjectUnref> loader(
        gdk_pixbuf_loader_new_with_type(type, nullptr));
    if (!loader) return {};
    if (width > 0 && height > 0) gdk_pixbuf_loader_set_size(loader.get(), width, height);
    bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), nullptr);
    bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    if (!written || !closed) return {};
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
    if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) return {};
    return BitmapFile::fromPixels(gdk_pixbuf_read_pixels(pixbuf), gdk_pixbuf_get_width(pixbuf),
                                  gdk_pixbuf_get_height(pixbuf), gdk_pixbuf_get_rowstride(pixbuf),
                                  gdk_pixbuf_get_n_channels(pixbuf));
}

bool isPng(const std::vector<unsigned char>& b) {
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return b.size() >= 24 && std::equal(signature, signature + 8, b.begin());
}

}  // namespace

std::vector<unsigned char> BitmapFile::fromPng(const std::vector<unsigned char>& png) {
    if (png.size() < 8) return {};
    return decodeToBmp("png", png, 0, 0);
}

std::vector<unsigned char> BitmapFile::fromPicture(const std::vector<unsigned char>& bytes,
                                                   int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return {};
    if (isPng(bytes)) {
        // A PNG is decoded in full before it is scaled: refuse sizes that would be a giant
        // allocation, read from its header.
        std::uint64_t w = bigEndian32(bytes, 16), h = bigEndian32(bytes, 20);
        if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || w * h > (1u << 26)) return {};
        return decodeToBmp("png", bytes, width, height);
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return decodeToBmp("jpeg", bytes, width, height);
    }
    return {};
}

}  // namespace page::cdp
