#include "page/cdp/BitmapFile.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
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

// The headers of a 24-bit bottom-up BMP of width x height, followed by room for its rows of
// `row` bytes each; empty when the size does not fit the format.
std::vector<unsigned char> blankBitmap(int width, int height, std::uint32_t& row) {
    // Keeps the file below 4 GB, which its 32-bit sizes require.
    if (width <= 0 || height <= 0 || static_cast<std::uint64_t>(width) * height > (1u << 28)) {
        return {};
    }
    row = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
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
    return out;
}

// Where row y of the picture (counted from the top) lies in a BMP from blankBitmap.
unsigned char* bitmapRow(std::vector<unsigned char>& bmp, int height, std::uint32_t row, int y) {
    return bmp.data() + kFileHeaderSize + kInfoHeaderSize +
           static_cast<std::size_t>(height - 1 - y) * row;
}

// One channel of a pixel laid over white, as the page shows a transparent one.
unsigned overWhite(unsigned value, unsigned alpha) {
    return (value * alpha + 255 * (255 - alpha) + 127) / 255;
}

// One axis of a scaling: for each pixel of the result, the two source pixels around its centre
// and the weight of the second, in 1/256.
struct Tap {
    int first;
    int second;
    unsigned weight;
};

std::vector<Tap> tapsOf(int from, int to) {
    std::vector<Tap> taps(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, static_cast<double>(from - 1));
        const int first = static_cast<int>(at);
        taps[static_cast<std::size_t>(i)] = {first, std::min(first + 1, from - 1),
                                             static_cast<unsigned>((at - first) * 256 + 0.5)};
    }
    return taps;
}

}  // namespace

std::vector<unsigned char> BitmapFile::fromPixels(const unsigned char* pixels, int width,
                                                  int height, int rowStride, int channels) {
    if (!pixels || (channels != 3 && channels != 4)) return {};
    std::uint32_t row = 0;
    std::vector<unsigned char> out = blankBitmap(width, height, row);
    if (out.empty()) return out;
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = pixels + static_cast<std::size_t>(y) * rowStride;
        unsigned char* dst = bitmapRow(out, height, row, y);
        for (int x = 0; x < width; ++x, src += channels, dst += 3) {
            unsigned r = src[0], g = src[1], b = src[2];
            if (channels == 4) {
                r = overWhite(r, src[3]);
                g = overWhite(g, src[3]);
                b = overWhite(b, src[3]);
            }
            dst[0] = static_cast<unsigned char>(b);
            dst[1] = static_cast<unsigned char>(g);
            dst[2] = static_cast<unsigned char>(r);
        }
    }
    return out;
}

std::vector<unsigned char> BitmapFile::fromScaledPixels(const unsigned char* pixels, int width,
                                                        int height, int rowStride, int channels,
                                                        int toWidth, int toHeight) {
    if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return {};
    std::uint32_t row = 0;
    std::vector<unsigned char> out = blankBitmap(toWidth, toHeight, row);
    if (out.empty()) return out;
    const std::vector<Tap> columns = tapsOf(width, toWidth);
    const std::vector<Tap> rows = tapsOf(height, toHeight);
    const std::size_t values = static_cast<std::size_t>(toWidth) * 3;
    // A source row scaled across (in 1/256) and stored blue, green, red as in the file; two such
    // rows at a time, the ones the result's row lies between. Transparent pixels are laid over
    // white first.
    std::vector<unsigned char> opaque(channels == 4 ? static_cast<std::size_t>(width) * 3 : 0);
    std::vector<std::uint16_t> upper(values), lower(values);
    auto load = [&](int y, std::vector<std::uint16_t>& into) {
        const unsigned char* src = pixels + static_cast<std::size_t>(y) * rowStride;
        int step = channels;
        if (channels == 4) {
            unsigned char* p = opaque.data();
            for (int x = 0; x < width; ++x, src += 4, p += 3) {
                for (int k = 0; k < 3; ++k) {
                    p[k] = static_cast<unsigned char>(overWhite(src[k], src[3]));
                }
            }
            src = opaque.data();
            step = 3;
        }
        std::uint16_t* q = into.data();
        for (const Tap& t : columns) {
            const unsigned char* a = src + static_cast<std::size_t>(t.first) * step;
            const unsigned char* b = src + static_cast<std::size_t>(t.second) * step;
            for (int k = 2; k >= 0; --k) {
                *q++ = static_cast<std::uint16_t>(a[k] * (256 - t.weight) + b[k] * t.weight);
            }
        }
    };
    int upperRow = -1, lowerRow = -1;
    for (int y = 0; y < toHeight; ++y) {
        const Tap& ty = rows[static_cast<std::size_t>(y)];
        if (ty.first == lowerRow) {
            std::swap(upper, lower);
            std::swap(upperRow, lowerRow);
        }
        if (ty.first != upperRow) load(upperRow = ty.first, upper);
        if (ty.second != lowerRow) load(lowerRow = ty.second, lower);
        unsigned char* dst = bitmapRow(out, toHeight, row, y);
        const std::uint32_t over = 256 - ty.weight, under = ty.weight;
        for (std::size_t i = 0; i < values; ++i) {
            dst[i] = static_cast<unsigned char>((upper[i] * over + lower[i] * under + 32768) >> 16);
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

struct Size {
    int width;
    int height;
};

// Asks a JPEG loader for the smallest of the scales libjpeg decodes at (1/8, 1/4, 1/2) that is
// still at least the size wanted, so that a large picture is never decoded in full.
void atReducedScale(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    const Size& wanted = *static_cast<const Size*>(data);
    for (int d = 8; d >= 2; d /= 2) {
        const int w = (width + d - 1) / d, h = (height + d - 1) / d;
        if (w >= wanted.width && h >= wanted.height) {
            gdk_pixbuf_loader_set_size(loader, w, h);
            return;
        }
    }
}

// Decodes with the one loader the bytes announce themselves as and, when `width` x `height` >
// 0, scales the picture to that size.
std::vector<unsigned char> decodeToBmp(const char* type, const std::vector<unsigned char>& bytes,
                                       int width, int height) {
    std::unique_ptr<GdkPixbufLoader, ObjectUnref> loader(
        gdk_pixbuf_loader_new_with_type(type, nullptr));
    if (!loader) return {};
    Size wanted{width, height};
    const bool scaled = width > 0 && height > 0;
    if (scaled && std::strcmp(type, "jpeg") == 0) {
        g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(atReducedScale), &wanted);
    }
    bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), nullptr);
    bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    if (!written || !closed) return {};
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
    if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) return {};
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    if (!scaled || (w == width && h == height)) {
        return BitmapFile::fromPixels(gdk_pixbuf_read_pixels(pixbuf), w, h,
                                      gdk_pixbuf_get_rowstride(pixbuf),
                                      gdk_pixbuf_get_n_channels(pixbuf));
    }
    // Taking two source pixels per output pixel on each axis leaves none out down to half the
    // size, and costs a fraction of the library's general filter.
    if (2 * width >= w && 2 * height >= h) {
        return BitmapFile::fromScaledPixels(gdk_pixbuf_read_pixels(pixbuf), w, h,
                                            gdk_pixbuf_get_rowstride(pixbuf),
                                            gdk_pixbuf_get_n_channels(pixbuf), width, height);
    }
    std::unique_ptr<GdkPixbuf, ObjectUnref> smaller(
        gdk_pixbuf_scale_simple(pixbuf, width, height, GDK_INTERP_BILINEAR));
    if (!smaller) return {};
    return BitmapFile::fromPixels(gdk_pixbuf_read_pixels(smaller.get()), width, height,
                                  gdk_pixbuf_get_rowstride(smaller.get()),
                                  gdk_pixbuf_get_n_channels(smaller.get()));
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
