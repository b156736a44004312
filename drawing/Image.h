#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/Bitmap.h"
#include "drawing/ImageFormat.h"
#include "drawing/MemoryStream.h"
#include "drawing/PackedBytes.h"
#include "drawing/RectF.h"

namespace drawing {

// A decoded picture: its pixel size, its raw format id (ImageFormat) and its frames as
// premultiplied ARGB bitmaps, ready to draw. A still picture has one frame. An animated GIF has
// every frame composited at full size, and one delay per frame in hundredths of a second as the
// file stores them (0 included); pictures of other formats have no delays.
//
// A null image (nothing decoded) has size 0, no frames and an empty format. Move-only.
//
// An image decoded from bytes it shares (with the store that keeps them) can let go of its pixels
// while nothing needs them and decodes them again when a frame is next asked for: the pixels are
// then a cache of the bytes, and const methods may refill it. User-interface thread only.
class Image {
public:
    // Limits on what decoding accepts, well above any picture the player shows (covers,
    // sprites, icons) and well below what would strain memory: the number of frames, and the
    // pixels of all frames together (16 Mi pixels, 64 MiB; a still picture of 4096 x 4096). A
    // side is also limited by Bitmap::kMaxSide.
    static constexpr size_t kMaxFrames = 4096;
    static constexpr std::int64_t kMaxTotalPixels = 16 * 1024 * 1024;
    // JPEGs with more scans than this are refused: each scan costs a pass over the picture.
    static constexpr int kMaxJpegScans = 100;

    Image() = default;
    // A moved-from image is null.
    Image(Image&& other) noexcept { *this = std::move(other); }
    Image& operator=(Image&& other) noexcept;

    // Decodes PNG, GIF, BMP or JPEG bytes. Anything else, damaged or truncated bytes, and
    // pictures beyond the size limits give a null image.
    static Image decode(std::span<const std::uint8_t> bytes);
    static Image decode(const MemoryStream& stream) { return decode(stream.view()); }
    // Decodes the bytes and keeps them, so that the pixels can be let go of (releasePixels).
    static Image decode(std::shared_ptr<const PackedBytes> bytes);
    // A still image of the bitmap's pixels; null for an empty bitmap.
    static Image fromBitmap(Bitmap bitmap, std::string_view rawFormat = ImageFormat::MemoryBmp);

    bool isNull() const { return frameCount_ == 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    // How many of its pixels make one pixel of the layout along each side: 2 for a picture drawn
    // at twice its size for denser screens, which is shown at half its pixel size. 1 unless set.
    int pictureScale() const { return pictureScale_; }
    void setPictureScale(int scale) { pictureScale_ = scale > 0 ? scale : 1; }
    const std::string& rawFormat() const { return rawFormat_; }

    size_t frameCount() const { return frameCount_; }
    // Frame `index`; an empty bitmap for an index out of range (or when the pixels let go of
    // cannot be decoded again for want of memory).
    const Bitmap& frame(size_t index) const;
    // Lets go of the pixels of an image that keeps the bytes it was decoded from; the next
    // frame() decodes the same pixels again. Nothing for any other image.
    void releasePixels() const;
    // Whether the pixels are decoded (false only between releasePixels and the next frame()).
    bool hasPixels() const { return frameCount_ == 0 || !frames_.empty(); }
    const Bitmap& bitmap() const { return frame(0); }
    const std::vector<int>& frameDelays() const { return delays_; }

    // Whether encode() has an encoder for the format id (PNG and BMP).
    static bool canEncode(std::string_view formatId);
    // The first frame encoded in the format (PNG, or 32-bit BMP with alpha); empty bytes for a
    // null image, a format without encoder, or a failure.
    std::vector<std::uint8_t> encode(std::string_view formatId) const;
    // The same into a stream, at its position. False on failure.
    bool encodeTo(MemoryStream& stream, std::string_view formatId) const;

    // A new still image of the part of the first frame inside `area`, clipped to the picture;
    // null when they do not meet. Its raw format is MemoryBmp, like any bitmap made in memory.
    Image crop(RectI area) const;
    Image copy() const;

private:
    // Takes the frames and notes the size and count they give.
    void setFrames(std::vector<Bitmap> frames);

    mutable std::vector<Bitmap> frames_;
    std::vector<int> delays_;
    std::string rawFormat_;
    int width_ = 0;
    int height_ = 0;
    size_t frameCount_ = 0;
    int pictureScale_ = 1;
    std::shared_ptr<const PackedBytes> source_;
};

}  // namespace drawing
