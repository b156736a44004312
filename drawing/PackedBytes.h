#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace drawing {

// Picture bytes kept for long. An uncompressed picture (BMP: a page's background is one of a few
// MiB, mostly even colour) is kept deflated and inflated when asked for; a picture already
// compressed is kept as it is, since deflating it again would cost time and save nothing.
class PackedBytes {
public:
    // A copy of the bytes. Throws std::bad_alloc when there is no memory for it.
    explicit PackedBytes(std::span<const std::uint8_t> bytes);

    // The bytes as given; empty ones when there is no memory for them.
    std::vector<std::uint8_t> unpack() const;
    // How many bytes were given.
    std::size_t size() const { return size_; }
    // How many bytes are kept for them.
    std::size_t heldBytes() const { return kept_.size(); }

private:
    std::vector<std::uint8_t> kept_;
    std::size_t size_ = 0;
    bool deflated_ = false;
};

}  // namespace drawing
