#pragma once

#include <cstdint>
#include <iterator>
#include <vector>

// Cursor files built byte by byte, for the tests of the cursor reader and the window cursor.
namespace cursortest {

inline void put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}

// A cursor file with one image: the directory, then `image` at offset 22.
inline std::vector<std::uint8_t> cursorFile(const std::vector<std::uint8_t>& image, int hotX,
                                            int hotY, int type = 2) {
    std::vector<std::uint8_t> b;
    put16(b, 0);
    put16(b, type);
    put16(b, 1);
    b.push_back(0);  // width and height are read from the image itself
    b.push_back(0);
    b.push_back(0);
    b.push_back(0);
    put16(b, hotX);
    put16(b, hotY);
    put32(b, static_cast<std::uint32_t>(image.size()));
    put32(b, 22);
    b.insert(b.end(), image.begin(), image.end());
    return b;
}

inline std::vector<std::uint8_t> infoHeader(int width, int height, int bitCount) {
    std::vector<std::uint8_t> b;
    put32(b, 40);
    put32(b, width);
    put32(b, height * 2);
    put16(b, 1);
    put16(b, bitCount);
    for (int i = 0; i < 6; ++i) put32(b, 0);
    return b;
}

// A 2 x 2 32-bit image, bottom-up: bottom row red (opaque) and transparent, top row half-alpha
// green and opaque blue; an all-zero mask.
inline std::vector<std::uint8_t> argbImage() {
    std::vector<std::uint8_t> b = infoHeader(2, 2, 32);
    const std::uint8_t pixels[] = {0, 0,   255, 255, 0,   0, 0, 0,  // bottom row (B, G, R, A)
                                   0, 255, 0,   128, 255, 0, 0, 255};
    b.insert(b.end(), std::begin(pixels), std::end(pixels));
    for (int i = 0; i < 8; ++i) b.push_back(0);  // mask rows, 4 bytes each
    return b;
}

// A 2 x 1 monochrome image: colour 1 (white) then colour 0 (black); mask marks the second as
// transparent.
inline std::vector<std::uint8_t> monochromeImage() {
    std::vector<std::uint8_t> b = infoHeader(2, 1, 1);
    put32(b, 0x00000000);                         // palette 0 black
    put32(b, 0x00FFFFFF);                         // palette 1 white
    const std::uint8_t rows[] = {0x80, 0, 0, 0,   // colour bits: 1, 0 (rows padded to 4 bytes)
                                 0x40, 0, 0, 0};  // mask bits: 0, 1
    b.insert(b.end(), std::begin(rows), std::end(rows));
    return b;
}

}  // namespace cursortest
