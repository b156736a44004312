/*
 * Shared helpers for the drawing tests. They read a fixture's bytes from the source tree, fill a
 * Bitmap with one premultiplied ARGB value, count the pixels that differ from a value, and compare
 * two pixels channel by channel within a tolerance.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drawing/Bitmap.h"

namespace drawing::testing {

inline std::vector<std::uint8_t> readFixture(const std::string& name) {
    // The path is built from LANQI_SOURCE_DIR. If the file cannot be opened, the iterators meet at
    // once and the vector comes back empty.
    std::ifstream in(std::string(LANQI_SOURCE_DIR) + "/tests/fixtures/drawing/" + name,
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void fill(Bitmap& bitmap, std::uint32_t premultipliedArgb) {
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) bitmap.row(y)[x] = premultipliedArgb;
    }
    bitmap.markDirty();
}

inline int countPixelsOtherThan(const Bitmap& bitmap, std::uint32_t value) {
    int n = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) n += bitmap.pixel(x, y) != value;
    }
    return n;
}

// Whether two premultiplied pixels differ by at most `tolerance` in every channel.
inline bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        // Each pass takes one byte, lowest first. For example, 0xFF102030 against 0xFF10201E
        // differs by 2 in the low byte, so a tolerance of 1 fails.
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

}  // namespace drawing::testing
