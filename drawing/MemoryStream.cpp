/*
 * Owns a byte vector, an open flag and a position that seek and write keep within the block, which
 * read relies on to count the bytes left; createFromBytes or a move opens a stream, while release
 * and forget empty it.
 */
#include "drawing/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace drawing {

MemoryStream::MemoryStream(MemoryStream&& other) noexcept
    : open_(std::exchange(other.open_, false)),
      block_(std::move(other.block_)),
      position_(std::exchange(other.position_, 0)) {
    // Clearing the moved-from vector leaves the source truly empty, not in an unspecified state.
    other.block_.clear();
}

MemoryStream& MemoryStream::operator=(MemoryStream&& other) noexcept {
    if (this != &other) {
        release();
        open_ = std::exchange(other.open_, false);
        block_ = std::move(other.block_);
        other.block_.clear();
        position_ = std::exchange(other.position_, 0);
    }
    return *this;
}

bool MemoryStream::createFromBytes(std::span<const std::uint8_t> bytes,
                                   std::optional<std::size_t> length) {
    // Releasing first means a failed allocation leaves the stream empty rather than holding its
    // old block.
    release();
    const std::size_t size = length.value_or(bytes.size());
    try {
        // E.g. 3 bytes with a length of 5 copy 3 and zero 2; a length of 2 copies only 2.
        std::vector<std::uint8_t> block(size, 0);
        const std::size_t copied = std::min(size, bytes.size());
        if (copied > 0) std::memcpy(block.data(), bytes.data(), copied);
        block_ = std::move(block);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    open_ = true;
    return true;
}

void MemoryStream::release() {
    block_ = {};
    position_ = 0;
    open_ = false;
}

std::vector<std::uint8_t> MemoryStream::forget() {
    std::vector<std::uint8_t> block = std::move(block_);
    block_.clear();
    position_ = 0;
    open_ = false;
    return block;
}

bool MemoryStream::write(std::span<const std::uint8_t> data) {
    if (!open_) return false;
    if (data.empty()) return true;
    // Checked before adding, so position plus size cannot wrap around.
    if (data.size() > block_.max_size() - position_) return false;
    const std::size_t end = position_ + data.size();
    try {
        if (end > block_.size()) block_.resize(end);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::memcpy(block_.data() + position_, data.data(), data.size());
    position_ = end;
    return true;
}

std::size_t MemoryStream::read(std::span<std::uint8_t> out) {
    // No open check is needed: an empty stream has size 0 and position 0, so it reads nothing.
    const std::size_t n = std::min(out.size(), block_.size() - position_);
    if (n > 0) std::memcpy(out.data(), block_.data() + position_, n);
    position_ += n;
    return n;
}

bool MemoryStream::seek(std::size_t position) {
    if (!open_ || position > block_.size()) return false;
    position_ = position;
    return true;
}

}  // namespace drawing
