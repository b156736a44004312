#include "drawing/GifDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace drawing {

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;

int le16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// Reads the bytes of a chain of data sub-blocks starting at pos into `out` (when given); false
// when the bytes end before the chain's terminating empty block.
bool readSubBlocks(std::span<const std::uint8_t> b, size_t& pos, std::vector<std::uint8_t>* out) {
    while (pos < b.size()) {
        const size_t n = b[pos++];
        if (n == 0) return true;
        if (n > b.size() - pos) return false;
        if (out) out->insert(out->end(), b.begin() + pos, b.begin() + pos + n);
        pos += n;
    }
    return false;
}

// Expands LZW-coded colour indices into `out`, at most out.size() of them; returns how many were
// written. Damaged codes end the data early; the pixels not reached stay untouched, as in
// browsers.
size_t decodeLzw(const std::vector<std::uint8_t>& data, int minCodeSize,
                 std::vector<std::uint8_t>& out) {
    std::array<std::uint16_t, kTableSize> prefix{};
    std::array<std::uint8_t, kTableSize> suffix{};
    std::array<std::uint8_t, kTableSize> first{};
    std::array<std::uint8_t, kTableSize> stack{};
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    for (int i = 0; i < clear; ++i) suffix[i] = first[i] = static_cast<std::uint8_t>(i);

    int codeSize = minCodeSize + 1;
    int next = clear + 2;
    int previous = -1;
    size_t written = 0;
    std::uint32_t bits = 0;
    int bitCount = 0;
    size_t pos = 0;
    while (written < out.size()) {
        while (bitCount < codeSize && pos < data.size()) {
            bits |= std::uint32_t{data[pos++]} << bitCount;
            bitCount += 8;
        }
        if (bitCount < codeSize) break;
        const int code = static_cast<int>(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;

        if (code == clear) {
            codeSize = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) break;
        if (previous < 0) {
            if (code >= clear) break;
            out[written++] = static_cast<std::uint8_t>(code);
            previous = code;
            continue;
        }
        if (code > next || (code == next && next >= kTableSize)) break;
        // The string for `code`; the one code not yet in the table is previous + its own first.
        const int known = code < next ? code : previous;
        int length = 0;
        if (code == next) stack[length++] = first[previous];
        for (int c = known;; c = prefix[c]) {
            stack[length++] = suffix[c];
            if (c < clear) break;
        }
        const std::uint8_t firstOfCode = stack[length - 1];
        while (length > 0 && written < out.size()) out[written++] = stack[--length];
        if (next < kTableSize) {
            prefix[next] = static_cast<std::uint16_t>(previous);
            suffix[next] = firstOfCode;
            first[next] = first[previous];
            ++next;
            if (next == (1 << codeSize) && codeSize < kMaxCodeBits) ++codeSize;
        }
        previous = code;
    }
    return written;
}

// Row order of an interlaced image: every 8th row from 0, every 8th from 4, every 4th from 2,
// every 2nd from 1.
std::vector<int> rowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    rows.reserve(height);
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
        for (int y = start; y < height; y += step) rows.push_back(y);
    }
    return rows;
}

struct Control {
    int delay = 0;
    int disposal = 0;
    int transparent = -1;
};

}  // namespace

std::vector<GifDecoder::Frame> GifDecoder::decode(std::span<const std::uint8_t> b, size_t maxFrames,
                                                  std::int64_t maxTotalPixels) {
    std::vector<Frame> frames;
    if (b.size() < 13 ||
        (std::memcmp(b.data(), "GIF87a", 6) && std::memcmp(b.data(), "GIF89a", 6))) {
        return {};
    }
    const int width = le16(b.data() + 6);
    const int height = le16(b.data() + 8);
    if (!Bitmap::sizeAllowed(width, height)) return {};
    size_t pos = 13;
    std::vector<std::uint8_t> globalTable;
    if (b[10] & 0x80) {
        const size_t size = 3 * (size_t{2} << (b[10] & 7));
        if (size > b.size() - pos) return {};
        globalTable.assign(b.begin() + pos, b.begin() + pos + size);
        pos += size;
    }

    // The canvas that frames are composited onto, born transparent.
    Bitmap canvas(width, height);
    if (canvas.isEmpty()) return {};
    Bitmap saved;  // the canvas before a frame that is to be undone afterwards
    Control control;
    // How to clean up after the previous frame before the next is drawn.
    int pendingDisposal = 0;
    int pendingX = 0, pendingY = 0, pendingW = 0, pendingH = 0;

    while (pos < b.size()) {
        const std::uint8_t introducer = b[pos++];
        if (introducer == 0x3B) break;  // trailer
        if (introducer == 0x21) {       // extension
            if (pos >= b.size()) return {};
            const std::uint8_t label = b[pos++];
            // Graphic control: block size 4, packed fields, delay (LE16), transparent index.
            if (label == 0xF9 && pos + 5 <= b.size() && b[pos] >= 4) {
                const std::uint8_t packed = b[pos + 1];
                control.disposal = (packed >> 2) & 7;
                control.delay = le16(b.data() + pos + 2);
                control.transparent = (packed & 1) ? b[pos + 4] : -1;
            }
            if (!readSubBlocks(b, pos, nullptr)) return {};
            continue;
        }
        if (introducer != 0x2C) {
            // Not a block: the picture ends here; without a frame it is no picture.
            if (frames.empty()) return {};
            break;
        }

        // Image descriptor.
        if (b.size() - pos < 10) return {};
        const int x = le16(b.data() + pos);
        const int y = le16(b.data() + pos + 2);
        const int w = le16(b.data() + pos + 4);
        const int h = le16(b.data() + pos + 6);
        const std::uint8_t packed = b[pos + 8];
        pos += 9;
        std::vector<std::uint8_t> localTable;
        if (packed & 0x80) {
            const size_t size = 3 * (size_t{2} << (packed & 7));
            if (size > b.size() - pos) return {};
            localTable.assign(b.begin() + pos, b.begin() + pos + size);
            pos += size;
        }
        if (pos >= b.size()) return {};
        const int minCodeSize = b[pos++];
        std::vector<std::uint8_t> data;
        if (!readSubBlocks(b, pos, &data)) return {};
        const std::vector<std::uint8_t>& table = localTable.empty() ? globalTable : localTable;
        if (minCodeSize < 1 || minCodeSize >= kMaxCodeBits || table.empty()) return {};
        if (std::int64_t{w} * h > Bitmap::kMaxPixels) return {};
        if (frames.size() >= maxFrames ||
            static_cast<std::int64_t>(frames.size() + 1) * width * height > maxTotalPixels) {
            return {};
        }

        // Undo the previous frame as it asked.
        if (pendingDisposal == 2) {
            for (int row = pendingY; row < std::min(pendingY + pendingH, height); ++row) {
                std::uint32_t* line = canvas.row(row);
                std::fill(line + pendingX, line + std::min(pendingX + pendingW, width), 0u);
            }
        } else if (pendingDisposal == 3 && !saved.isEmpty()) {
            canvas = std::move(saved);
        }
        saved = control.disposal == 3 ? canvas.copy() : Bitmap();

        std::vector<std::uint8_t> indices(static_cast<size_t>(w) * h);
        const size_t count = decodeLzw(data, minCodeSize, indices);
        const std::vector<int> rows = rowOrder(h, packed & 0x40);
        const int colours = static_cast<int>(table.size() / 3);
        std::uint8_t* pixels = canvas.data();
        const int stride = canvas.stride();
        for (size_t i = 0; i < count; ++i) {
            const int index = indices[i];
            if (index == control.transparent || index >= colours) continue;
            const int px = x + static_cast<int>(i % w);
            const int py = y + rows[i / w];
            if (px >= width || py >= height) continue;
            const std::uint8_t* rgb = &table[index * 3];
            reinterpret_cast<std::uint32_t*>(pixels + static_cast<size_t>(py) * stride)[px] =
                0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
        }
        canvas.markDirty();

        Bitmap shown = canvas.copy();
        if (shown.isEmpty()) return {};
        frames.push_back({std::move(shown), control.delay});
        pendingDisposal = control.disposal;
        pendingX = std::min(x, width);
        pendingY = std::min(y, height);
        pendingW = w;
        pendingH = h;
        // A graphic control extension applies to the one image that follows it.
        control = Control{};
    }
    return frames;
}

}  // namespace drawing
