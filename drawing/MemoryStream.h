#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace drawing {

// A block of bytes with a read/write position over it: pictures are decoded from one and encoded
// into one. The stream owns its block. It is either empty (no block) or open (a block, possibly
// of size 0, that writes grow). Move-only.
class MemoryStream {
public:
    MemoryStream() = default;
    ~MemoryStream() { release(); }
    MemoryStream(MemoryStream&&) noexcept;
    MemoryStream& operator=(MemoryStream&&) noexcept;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Releases, then opens a new block holding a copy of the bytes, positioned at its start.
    // With a length, the block has that many bytes: the first bytes are copied from `bytes` (never
    // more than it holds) and the rest are zero. Returns false, leaving the stream empty, when
    // memory runs out.
    bool createFromBytes(std::span<const std::uint8_t> bytes,
                         std::optional<std::size_t> length = std::nullopt);
    // Frees the block; the stream is empty afterwards. Harmless when empty.
    void release();

    bool isOpen() const { return open_; }
    std::size_t size() const { return block_.size(); }
    // The block, borrowed; empty for an empty stream.
    std::span<const std::uint8_t> view() const { return block_; }
    // A copy of the whole block.
    std::vector<std::uint8_t> bytes() const { return block_; }
    // Hands the block to the caller and leaves the stream empty without freeing anything.
    [[nodiscard]] std::vector<std::uint8_t> forget();

    // Writes at the position, growing the block as needed, and moves the position on. False
    // (and nothing written) on an empty stream or when memory runs out.
    bool write(std::span<const std::uint8_t> data);
    // Reads up to `out.size()` bytes from the position; returns how many were read.
    std::size_t read(std::span<std::uint8_t> out);
    // Moves the position; false for a position beyond the end.
    bool seek(std::size_t position);
    std::size_t position() const { return position_; }

private:
    bool open_ = false;
    std::vector<std::uint8_t> block_;
    std::size_t position_ = 0;
};

}  // namespace drawing
