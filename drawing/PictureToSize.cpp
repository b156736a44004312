#include "drawing/PictureToSize.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "drawing/Handles.h"
#include "drawing/PixbufPixels.h"

namespace drawing {

namespace {

constexpr int kMaxSide = 16384;

std::uint32_t bigEndian32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
           std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

bool isPng(std::span<const std::uint8_t> b) {
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return b.size() >= 24 && std::equal(signature, signature + 8, b.begin());
}

bool isJpeg(std::span<const std::uint8_t> b) {
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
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

// The pixbuf's pixels scaled to toWidth x toHeight by weighing the two nearest source pixels on
// each axis (fit for sizes down to half of the source's), laid over white: an opaque bitmap.
Bitmap twoTapScaled(const GdkPixbuf* pixbuf, int toWidth, int toHeight) {
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int rowStride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return {};
    Bitmap out(toWidth, toHeight);
    if (out.isEmpty()) return {};
    const std::vector<Tap> columns = tapsOf(width, toWidth);
    const std::vector<Tap> rows = tapsOf(height, toHeight);
    const std::size_t values = static_cast<std::size_t>(toWidth) * 3;
    // A source row scaled across (in 1/256), red, green, blue; two such rows at a time, the ones
    // the result's row lies between. Transparent pixels are laid over white first.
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
            for (int k = 0; k < 3; ++k) {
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
        std::uint32_t* dst = out.row(y);
        const std::uint32_t over = 256 - ty.weight, under = ty.weight;
        auto channel = [&](std::size_t i) {
            return (upper[i] * over + lower[i] * under + 32768) >> 16;
        };
        for (std::size_t i = 0; i < values; i += 3) {
            *dst++ = 0xFF000000u | channel(i) << 16 | channel(i + 1) << 8 | channel(i + 2);
        }
    }
    out.markDirty();
    return out;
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
Bitmap decodeWith(const char* type, std::span<const std::uint8_t> bytes, int width, int height) {
    GObjectHandle<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(type, nullptr));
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
    if (!scaled || (w == width && h == height)) return bitmapOfPixbuf(pixbuf);
    // Taking two source pixels per output pixel on each axis leaves none out down to half the
    // size, and costs a fraction of the library's general filter.
    if (2 * width >= w && 2 * height >= h) return twoTapScaled(pixbuf, width, height);
    GObjectHandle<GdkPixbuf> smaller(
        gdk_pixbuf_scale_simple(pixbuf, width, height, GDK_INTERP_BILINEAR));
    return bitmapOfPixbuf(smaller.get());
}

}  // namespace

Bitmap decodePictureToSize(std::span<const std::uint8_t> bytes, int width, int height) {
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) return {};
    if ((width == 0) != (height == 0)) return {};
    if (isPng(bytes)) {
        // A PNG is decoded in full before it is scaled: refuse sizes that would be a giant
        // allocation, read from its header.
        std::uint64_t w = bigEndian32(bytes, 16), h = bigEndian32(bytes, 20);
        if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || w * h > (1u << 26)) return {};
        return decodeWith("png", bytes, width, height);
    }
    if (isJpeg(bytes)) return decodeWith("jpeg", bytes, width, height);
    return {};
}

}  // namespace drawing
