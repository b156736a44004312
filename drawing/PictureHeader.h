#pragma once

#include <cstdint>
#include <span>

namespace drawing {

enum class PictureKind { Unknown, Png, Gif, Bmp, Jpeg };

// What the first bytes of a picture say: its kind by signature and, when the header holds it
// within the bytes, its size in pixels (0 when unknown). Read before any decoder runs, so that a
// picture that claims a huge size is refused before memory is reserved for it.
struct PictureHeader {
    PictureKind kind = PictureKind::Unknown;
    std::int64_t width = 0;
    std::int64_t height = 0;
    // JPEG only: how many scans (start-of-scan markers) the bytes hold. A progressive JPEG has
    // about ten; thousands of tiny scans make the decoder redo the picture for each.
    int scans = 0;
    // The bytes end before the picture does: a PNG whose chunks do not run to its end chunk, or
    // an uncompressed BMP whose pixel rows go past the last byte. The decoders would fill the
    // missing part with whatever their buffers held and report success.
    bool truncated = false;
};

PictureHeader readPictureHeader(std::span<const std::uint8_t> bytes);

}  // namespace drawing
