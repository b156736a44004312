/*
 * Turns picture bytes into an Image's frames, with the decoder chosen from the signature that
 * readPictureHeader finds. GIFs go through GifDecoder frame by frame, keeping their stored delays.
 * PNG, BMP and JPEG each go through a gdk-pixbuf loader of that one type and give a single frame.
 * An image decoded from shared bytes keeps them in source_, so releasePixels can empty frames_ and
 * frame() refills it from the same bytes. frameCount_, width_ and height_ stay set while the
 * pixels are released, so isNull and the size do not change.
 */
#include "drawing/Image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <strings.h>
#include <algorithm>
#include <optional>
#include <utility>

#include "drawing/BmpEncoder.h"
#include "drawing/GifDecoder.h"
#include "drawing/Handles.h"
#include "drawing/PictureHeader.h"
#include "drawing/PixbufPixels.h"

namespace drawing {

namespace {

using ErrorHandle = Handle<GError, g_error_free>;

bool sameFormat(std::string_view a, std::string_view b) {
    // Lengths are compared first, so a prefix such as "pn" never matches "png", while case is
    // ignored.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

struct LoaderType {
    const char* name;
    std::string_view format;
};

// Only the loader for the format the signature names runs, never gdk-pixbuf's guess among all
// its loaders (SVG, TIFF, ICO, ... are not pictures the player takes from outside).
std::optional<LoaderType> pixbufLoaderFor(PictureKind kind) {
    switch (kind) {
        case PictureKind::Png:
            return LoaderType{"png", ImageFormat::Png};
        case PictureKind::Bmp:
            return LoaderType{"bmp", ImageFormat::Bmp};
        case PictureKind::Jpeg:
            return LoaderType{"jpeg", ImageFormat::Jpeg};
        case PictureKind::Gif:
        case PictureKind::Unknown:
            break;
    }
    return std::nullopt;
}

cairo_status_t writeToStream(void* closure, const unsigned char* data, unsigned int length) {
    auto* stream = static_cast<MemoryStream*>(closure);
    return stream->write({data, length}) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

Image Image::decode(std::span<const std::uint8_t> bytes) {
    // This test passes 4096 x 4096, exactly kMaxTotalPixels, but refuses 4097 x 4096, so a still
    // picture meets the same bound as all GIF frames together.
    const PictureHeader header = readPictureHeader(bytes);
    // The header's size is checked before a decoder reserves memory for it.
    if (!Bitmap::sizeAllowed(header.width, header.height) ||
        header.width * header.height > kMaxTotalPixels || header.scans > kMaxJpegScans ||
        header.truncated) {
        return {};
    }

    if (header.kind == PictureKind::Gif) {
        Image image;
        std::vector<Bitmap> frames;
        // Delays are pushed beside the frames, so delays_[i] always belongs to frame i.
        for (GifDecoder::Frame& frame : GifDecoder::decode(bytes, kMaxFrames, kMaxTotalPixels)) {
            frames.push_back(std::move(frame.pixels));
            image.delays_.push_back(frame.delay);
        }
        // A GIF that yields no frame stays null with an empty format, since setFrames with nothing
        // leaves frameCount_ at 0.
        if (!frames.empty()) image.rawFormat_ = ImageFormat::Gif;
        image.setFrames(std::move(frames));
        return image;
    }

    const std::optional<LoaderType> loaderType = pixbufLoaderFor(header.kind);
    if (!loaderType) return {};
    GError* rawError = nullptr;
    GObjectHandle<GdkPixbufLoader> loader(
        gdk_pixbuf_loader_new_with_type(loaderType->name, &rawError));
    // The error goes into a handle at once, so it is freed on every return below.
    ErrorHandle error(rawError);
    if (!loader) return {};
    // Feed everything, then close in every case: a loader must be closed before it is freed.
    rawError = nullptr;
    bool ok = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &rawError);
    error.reset(rawError);
    rawError = nullptr;
    // Close comes first in the &&, so it runs even after a failed write. Its error is only asked
    // for when the write succeeded, and ok stays false once either step fails.
    ok = gdk_pixbuf_loader_close(loader.get(), ok ? &rawError : nullptr) && ok;
    error.reset(rawError);
    if (!ok) return {};

    // The pixbuf belongs to the loader, so it is converted here while the loader handle still
    // holds it.
    Bitmap still = bitmapOfPixbuf(gdk_pixbuf_loader_get_pixbuf(loader.get()));
    if (still.isEmpty()) return {};
    Image image;
    std::vector<Bitmap> frames;
    frames.push_back(std::move(still));
    image.setFrames(std::move(frames));
    image.rawFormat_ = loaderType->format;
    return image;
}

Image Image::decode(std::shared_ptr<const PackedBytes> bytes) {
    if (!bytes) return {};
    Image image = decode(std::span<const std::uint8_t>(bytes->unpack()));
    // Only a successful decode keeps the bytes, so frame() never tries to decode a null image
    // again.
    if (!image.isNull()) image.source_ = std::move(bytes);
    return image;
}

Image Image::fromBitmap(Bitmap bitmap, std::string_view rawFormat) {
    Image image;
    if (bitmap.isEmpty()) return image;
    std::vector<Bitmap> frames;
    frames.push_back(std::move(bitmap));
    image.setFrames(std::move(frames));
    image.rawFormat_ = rawFormat;
    return image;
}

Image& Image::operator=(Image&& other) noexcept {
    if (this == &other) return *this;
    frames_ = std::move(other.frames_);
    delays_ = std::move(other.delays_);
    rawFormat_ = std::move(other.rawFormat_);
    // The sizes and count are zeroed and the containers cleared, so the moved-from image matches a
    // default one whatever the moves leave behind.
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    frameCount_ = std::exchange(other.frameCount_, 0);
    pictureScale_ = std::exchange(other.pictureScale_, 1);
    source_ = std::move(other.source_);
    other.frames_.clear();
    other.delays_.clear();
    other.rawFormat_.clear();
    return *this;
}

void Image::setFrames(std::vector<Bitmap> frames) {
    frames_ = std::move(frames);
    frameCount_ = frames_.size();
    width_ = frames_.empty() ? 0 : frames_.front().width();
    height_ = frames_.empty() ? 0 : frames_.front().height();
}

const Bitmap& Image::frame(size_t index) const {
    static const Bitmap empty;
    if (index >= frameCount_) return empty;
    // Decoded again from the same bytes, which decoded before: the same pixels, unless memory
    // has run out meanwhile.
    if (frames_.empty() && source_) {
        Image again = decode(std::span<const std::uint8_t>(source_->unpack()));
        // Pixels are taken only when the count matches; a failed or shorter decode leaves frames_
        // empty, and the call returns the static empty bitmap.
        if (again.frameCount_ == frameCount_) frames_ = std::move(again.frames_);
    }
    return index < frames_.size() ? frames_[index] : empty;
}

void Image::releasePixels() const {
    // An image without source_ keeps its pixels, because nothing could restore them.
    if (source_) frames_.clear();
}

bool Image::canEncode(std::string_view formatId) {
    return sameFormat(formatId, ImageFormat::Png) || sameFormat(formatId, ImageFormat::Bmp);
}

bool Image::encodeTo(MemoryStream& stream, std::string_view formatId) const {
    if (isNull() || !stream.isOpen()) return false;
    if (sameFormat(formatId, ImageFormat::Png)) {
        // writeToStream reports a write error to Cairo whenever the stream refuses bytes.
        return cairo_surface_write_to_png_stream(bitmap().surface(), writeToStream, &stream) ==
               CAIRO_STATUS_SUCCESS;
    }
    if (sameFormat(formatId, ImageFormat::Bmp)) return encodeBmp(bitmap(), stream);
    return false;
}

std::vector<std::uint8_t> Image::encode(std::string_view formatId) const {
    MemoryStream stream;
    // The stream starts over empty bytes, and forget hands back what the encoder wrote.
    if (!stream.createFromBytes({}) || !encodeTo(stream, formatId)) return {};
    return stream.forget();
}

Image Image::crop(RectI area) const {
    // An area outside the picture gives an empty copy, which fromBitmap turns into a null image.
    return fromBitmap(bitmap().copyArea(area), ImageFormat::MemoryBmp);
}

Image Image::copy() const {
    Image image;
    std::vector<Bitmap> frames;
    for (size_t i = 0; i < frameCount_; ++i) {
        Bitmap copied = frame(i).copy();
        // One frame that cannot be copied makes the whole copy null rather than shorter. The copy
        // has no source_, so it always holds its own pixels.
        if (copied.isEmpty()) return {};
        frames.push_back(std::move(copied));
    }
    image.setFrames(std::move(frames));
    image.delays_ = delays_;
    image.rawFormat_ = rawFormat_;
    image.pictureScale_ = pictureScale_;
    return image;
}

}  // namespace drawing
