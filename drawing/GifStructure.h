#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace drawing {

// The frame structure of a GIF, read from its blocks without decoding any pixels: the size of
// every complete frame and the delay its graphic control extension gives it, in hundredths of a
// second exactly as stored (0 included). Decoders rewrite small delays; the player needs the
// stored ones.
struct GifStructure {
    struct Frame {
        int width = 0;
        int height = 0;
        int delay = 0;
    };
    int screenWidth = 0;
    int screenHeight = 0;
    std::vector<Frame> frames;  // complete frames only
    bool complete = false;      // the trailer was reached with every block whole
    bool overLimit = false;     // more than maxFrames frames; the rest were not read
};

// Reads at most `maxFrames` frames.
GifStructure readGifStructure(std::span<const std::uint8_t> bytes, size_t maxFrames);

}  // namespace drawing
