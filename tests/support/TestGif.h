#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testgif {

// The bytes of an animated GIF of width x height pixels that loops forever: frame i is filled
// with colours[i] (0xRRGGBB) and stays delays[i] hundredths of a second. Every frame has a local
// colour table and is coded with a clear code before every second pixel, so the LZW codes stay
// three bits wide and no compressor is needed.
inline std::vector<std::uint8_t> animatedGif(int width, int height,
                                             const std::vector<std::uint32_t>& colours,
                                             const std::vector<int>& delays) {
    std::vector<std::uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
    auto le16 = [&b](int v) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    le16(width);
    le16(height);
    b.insert(b.end(), {0x00, 0x00, 0x00});  // no global colour table
    // Loop forever.
    b.insert(b.end(), {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                       0x03, 0x01, 0x00, 0x00, 0x00});
    for (std::size_t i = 0; i < colours.size(); ++i) {
        b.insert(b.end(), {0x21, 0xF9, 0x04, 0x00});
        le16(i < delays.size() ? delays[i] : 0);
        b.insert(b.end(), {0x00, 0x00});
        b.push_back(0x2C);
        le16(0);
        le16(0);
        le16(width);
        le16(height);
        b.push_back(0x81);  // a local table of four colours; index 0 is the frame's colour
        const std::uint32_t c = colours[i];
        b.insert(b.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                           static_cast<std::uint8_t>(c), 0, 0, 0, 0, 0, 0, 0, 0, 0});
        b.push_back(0x02);  // minimum code size: clear 4, end 5
        std::vector<std::uint8_t> data;
        std::uint32_t bits = 0;
        int count = 0;
        auto put = [&](std::uint32_t code) {
            bits |= code << count;
            count += 3;
            while (count >= 8) {
                data.push_back(static_cast<std::uint8_t>(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        for (int p = 0; p < width * height; ++p) {
            if (p % 2 == 0) put(4);
            put(0);
        }
        put(5);
        if (count > 0) data.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - at);
            b.push_back(static_cast<std::uint8_t>(n));
            b.insert(b.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                     data.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        b.push_back(0x00);
    }
    b.push_back(0x3B);
    return b;
}

}  // namespace testgif
