#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/Bitmap.h"
#include "drawing/ImageFormat.h"
#include "drawing/MemoryStream.h"
#include "drawing/RectF.h"

namespace drawing {

// A decoded picture: its pixel size, its raw format id (ImageFormat) and its frames as
// premultiplied ARGB bitmaps, ready to draw. A still picture has one frame. An animated GIF has
// every frame composited at full size, and one delay per frame in hundredths of a second as the
// file stores them (0 included); pictures of other formats have no delays.
//
// A null image (nothing decoded) has size 0, no frames and an empty format. Move-only.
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
    Image(Image&&) noexcept = default;
    Image& operator=(Image&&) noexcept = default;

    // Decodes PNG, GIF, BMP or JPEG bytes. Anything else, damaged or truncated bytes, and
    // pictures beyond the size limits give a null image.
    static Image decode(std::span<const std::uint8_t> bytes);
    static Image decode(const MemoryStream& stream) { return decode(stream.view()); }
    // A still image of the bitmap's pixels; null for an empty bitmap.
    static Image fromBitmap(Bitmap bitmap, std::string_view rawFormat = ImageFormat::MemoryBmp);

    bool isNull() const { return frames_.empty(); }
    int width() const { return frames_.empty() ? 0 : frames_.front().width(); }
    int height() const { return frames_.empty() ? 0 : frames_.front().height(); }
    const std::string& rawFormat() const { return rawFormat_; }

    size_t frameCount() const { return frames_.size(); }
    // Frame `index`; an empty bitmap for an index out of range.
    const Bitmap& frame(size_t index) const;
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
    std::vector<Bitmap> frames_;
    std::vector<int> delays_;
    std::string rawFormat_;
};

}  // namespace drawing
