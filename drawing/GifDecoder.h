#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "drawing/Bitmap.h"

namespace drawing {

// Decodes a GIF into every frame composited onto its logical screen, with the delay of each frame
// in hundredths of a second exactly as stored (0 included).
//
// The player decodes GIFs itself rather than through gdk-pixbuf: gdk-pixbuf rewrites small
// delays, and its animation code crashes on some damaged files (a frame that starts beyond the
// screen and is disposed to the background is cleared with a negative length), which a check of
// the blocks beforehand cannot rule out because damaged streams are read differently by the two.
class GifDecoder {
public:
    struct Frame {
        Bitmap pixels;  // premultiplied ARGB, the size of the logical screen
        int delay = 0;  // hundredths of a second
    };

    // Frames in order; empty when the bytes are not a GIF, a frame is cut short, or the limits
    // are exceeded (a screen beyond Bitmap's limits, more than maxFrames frames, or more than
    // maxTotalPixels pixels over all frames). Bytes after the last whole frame that are not
    // a GIF block end the picture, as a missing trailer does.
    static std::vector<Frame> decode(std::span<const std::uint8_t> bytes, size_t maxFrames,
                                     std::int64_t maxTotalPixels);
};

}  // namespace drawing
