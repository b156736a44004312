#include "drawing/Image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <strings.h>
#include <algorithm>
#include <optional>

#include "drawing/BmpEncoder.h"
#include "drawing/GifStructure.h"
#include "drawing/Handles.h"
#include "drawing/PictureHeader.h"

namespace drawing {

namespace {

using ErrorHandle = Handle<GError, g_error_free>;

bool sameFormat(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// gdk-pixbuf's straight RGB(A) rows into a premultiplied ARGB bitmap.
Bitmap toBitmap(const GdkPixbuf* pixbuf) {
    if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
        return {};
    }
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    if ((alpha && channels != 4) || (!alpha && channels != 3)) return {};
    Bitmap bitmap(width, height);
    if (bitmap.isEmpty()) return {};
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < height; ++y) {
        const guint8* in = pixels + static_cast<size_t>(y) * rowstride;
        std::uint32_t* out = bitmap.row(y);
        for (int x = 0; x < width; ++x, in += channels) {
            const std::uint32_t a = alpha ? in[3] : 255;
            out[x] = premultiply((a << 24) | (in[0] << 16) | (in[1] << 8) | in[2]);
        }
    }
    bitmap.markDirty();
    return bitmap;
}

struct LoaderType {
    const char* name;
    std::string_view format;
};

std::optional<LoaderType> loaderFor(PictureKind kind) {
    switch (kind) {
        case PictureKind::Png:
            return LoaderType{"png", ImageFormat::Png};
        case PictureKind::Gif:
            return LoaderType{"gif", ImageFormat::Gif};
        case PictureKind::Bmp:
            return LoaderType{"bmp", ImageFormat::Bmp};
        case PictureKind::Jpeg:
            return LoaderType{"jpeg", ImageFormat::Jpeg};
        case PictureKind::Unknown:
            break;
    }
    return std::nullopt;
}

// Walks an animation's frames in order with its iterator. gdk-pixbuf composites each frame onto
// the canvas and hands back the same buffer every time, so each is copied at once. Fills `delays`
// with the iterator's delays (milliseconds), which are a fallback only.
bool readAnimationFrames(GdkPixbufAnimation* animation, std::vector<Bitmap>& frames,
                         std::vector<int>& delaysMs) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GTimeVal time{0, 0};
    GObjectHandle<GdkPixbufAnimationIter> iter(gdk_pixbuf_animation_get_iter(animation, &time));
    std::int64_t elapsedMs = 0;
    while (true) {
        Bitmap frame = toBitmap(gdk_pixbuf_animation_iter_get_pixbuf(iter.get()));
        if (frame.isEmpty()) return false;
        frames.push_back(std::move(frame));
        const int delay = gdk_pixbuf_animation_iter_get_delay_time(iter.get());
        delaysMs.push_back(std::max(delay, 0));
        // After the loader is closed, this is true exactly on the last frame.
        if (gdk_pixbuf_animation_iter_on_currently_loading_frame(iter.get())) return true;
        if (delay <= 0 || frames.size() >= Image::kMaxFrames) return false;
        elapsedMs += delay;
        time.tv_sec = static_cast<glong>(elapsedMs / 1000);
        time.tv_usec = static_cast<glong>(elapsedMs % 1000 * 1000);
        gdk_pixbuf_animation_iter_advance(iter.get(), &time);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
}

cairo_status_t writeToStream(void* closure, const unsigned char* data, unsigned int length) {
    auto* stream = static_cast<MemoryStream*>(closure);
    return stream->write({data, length}) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

Image Image::decode(std::span<const std::uint8_t> bytes) {
    const PictureHeader header = readPictureHeader(bytes);
    const std::optional<LoaderType> loaderType = loaderFor(header.kind);
    if (!loaderType) return {};
    // The header's size is checked before a decoder reserves memory for it. A GIF's logical
    // screen may be 0 x 0 (the decoder then takes the first frame's size); its frames are checked
    // below.
    const bool sizeUnknownOk =
        header.kind == PictureKind::Gif && (header.width == 0 || header.height == 0);
    if (!sizeUnknownOk && !Bitmap::sizeAllowed(header.width, header.height)) return {};

    GifStructure gif;
    if (header.kind == PictureKind::Gif) {
        gif = readGifStructure(bytes, kMaxFrames);
        if (gif.frames.empty() || gif.overLimit) return {};
        std::int64_t canvas = std::max<std::int64_t>(header.width * header.height, 1);
        for (const auto& frame : gif.frames) {
            const std::int64_t area = std::int64_t{frame.width} * frame.height;
            if (area > Bitmap::kMaxPixels) return {};
            if (sizeUnknownOk) canvas = std::max(canvas, area);
        }
        if (canvas * static_cast<std::int64_t>(gif.frames.size()) > kMaxTotalPixels) return {};
    }

    GError* rawError = nullptr;
    GObjectHandle<GdkPixbufLoader> loader(
        gdk_pixbuf_loader_new_with_type(loaderType->name, &rawError));
    ErrorHandle error(rawError);
    if (!loader) return {};
    // Feed everything, then close in every case: a loader must be closed before it is freed.
    rawError = nullptr;
    bool ok = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &rawError);
    error.reset(rawError);
    rawError = nullptr;
    ok = gdk_pixbuf_loader_close(loader.get(), ok ? &rawError : nullptr) && ok;
    error.reset(rawError);
    if (!ok) return {};

    Image image;
    image.rawFormat_ = loaderType->format;
    GdkPixbufAnimation* animation = gdk_pixbuf_loader_get_animation(loader.get());
    if (header.kind == PictureKind::Gif && animation &&
        !gdk_pixbuf_animation_is_static_image(animation)) {
        std::vector<int> iteratorDelays;
        if (!readAnimationFrames(animation, image.frames_, iteratorDelays)) return {};
        if (iteratorDelays.size() == gif.frames.size()) {
            for (const auto& frame : gif.frames) image.delays_.push_back(frame.delay);
        } else {
            // The decoder saw the frames differently from the block walk; its own delays (with
            // small values rewritten) are better than delays matched to the wrong frames.
            for (int ms : iteratorDelays) image.delays_.push_back(ms / 10);
        }
    } else {
        Bitmap still = toBitmap(gdk_pixbuf_loader_get_pixbuf(loader.get()));
        if (still.isEmpty()) return {};
        image.frames_.push_back(std::move(still));
        if (header.kind == PictureKind::Gif) image.delays_.push_back(gif.frames.front().delay);
    }
    return image;
}

Image Image::fromBitmap(Bitmap bitmap, std::string_view rawFormat) {
    Image image;
    if (bitmap.isEmpty()) return image;
    image.frames_.push_back(std::move(bitmap));
    image.rawFormat_ = rawFormat;
    return image;
}

const Bitmap& Image::frame(size_t index) const {
    static const Bitmap empty;
    return index < frames_.size() ? frames_[index] : empty;
}

bool Image::canEncode(std::string_view formatId) {
    return sameFormat(formatId, ImageFormat::Png) || sameFormat(formatId, ImageFormat::Bmp);
}

bool Image::encodeTo(MemoryStream& stream, std::string_view formatId) const {
    if (isNull() || !stream.isOpen()) return false;
    if (sameFormat(formatId, ImageFormat::Png)) {
        return cairo_surface_write_to_png_stream(bitmap().surface(), writeToStream, &stream) ==
               CAIRO_STATUS_SUCCESS;
    }
    if (sameFormat(formatId, ImageFormat::Bmp)) return encodeBmp(bitmap(), stream);
    return false;
}

std::vector<std::uint8_t> Image::encode(std::string_view formatId) const {
    MemoryStream stream;
    if (!stream.createFromBytes({}) || !encodeTo(stream, formatId)) return {};
    return stream.forget();
}

Image Image::crop(RectI area) const {
    return fromBitmap(bitmap().copyArea(area), ImageFormat::MemoryBmp);
}

Image Image::copy() const {
    Image image;
    for (const Bitmap& frame : frames_) {
        Bitmap copied = frame.copy();
        if (copied.isEmpty()) return {};
        image.frames_.push_back(std::move(copied));
    }
    image.delays_ = delays_;
    image.rawFormat_ = rawFormat_;
    return image;
}

}  // namespace drawing
