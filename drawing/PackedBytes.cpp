/*
 * Keeps picture bytes either zlib-deflated or as a plain copy, chosen by the picture header and
 * the saving; unpack reverses the choice using the stored original size.
 */
#include "drawing/PackedBytes.h"

#include <zlib.h>

#include <new>

#include "drawing/PictureHeader.h"

namespace drawing {

namespace {

// Less saved than this is not worth an inflation at every use.
constexpr std::size_t kWorthDeflatingRatio = 2;

bool compressedAlready(std::span<const std::uint8_t> bytes) {
    return readPictureHeader(bytes).kind != PictureKind::Bmp;
}

}  // namespace

PackedBytes::PackedBytes(std::span<const std::uint8_t> bytes) : size_(bytes.size()) {
    if (!compressedAlready(bytes)) {
        // compressBound gives the worst-case deflated size, so the buffer cannot be too small.
        uLongf length = compressBound(bytes.size());
        kept_.resize(length);
        if (compress2(kept_.data(), &length, bytes.data(), bytes.size(), Z_DEFAULT_COMPRESSION) ==
                Z_OK &&
            length * kWorthDeflatingRatio <= bytes.size()) {
            kept_.resize(length);
            kept_.shrink_to_fit();
            deflated_ = true;
            return;
        }
    }
    kept_.assign(bytes.begin(), bytes.end());
    kept_.shrink_to_fit();
}

std::vector<std::uint8_t> PackedBytes::unpack() const {
    try {
        if (!deflated_) return kept_;
        std::vector<std::uint8_t> bytes(size_);
        uLongf length = size_;
        if (uncompress(bytes.data(), &length, kept_.data(), kept_.size()) != Z_OK ||
            length != size_) {
            return {};
        }
        return bytes;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace drawing
