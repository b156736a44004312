#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/WindowSystem.h"

namespace platform {

class X11Connection;

// The pixels of one window on their way to the server: a shared-memory XImage when the server
// accepts MIT-SHM, else an ordinary one. Rebuilt when the window's size changes.
class X11Frame {
public:
    X11Frame(X11Connection& x, Visual* visual, int depth, int width, int height, bool tryShm);
    ~X11Frame();
    X11Frame(const X11Frame&) = delete;
    X11Frame& operator=(const X11Frame&) = delete;

    // The framework's pictures are a column and a row larger than their window, which at a
    // desktop scale is that many device pixels (up to three at scale 3, and one more where the
    // window's edges were rounded): a frame of that size fits the window too, and only the
    // window's part of it is sent.
    static constexpr int kSpare = 4;
    bool fits(int width, int height) const {
        return width_ >= width && width_ <= width + kSpare && height_ >= height &&
               height_ <= height + kSpare;
    }
    int width() const { return width_; }
    int height() const { return height_; }
    bool shared() const { return shared_; }
    bool valid() const { return image_ != nullptr; }

    int stride() const { return image_->bytes_per_line; }
    std::uint32_t* pixels() { return reinterpret_cast<std::uint32_t*>(image_->data); }
    // Keeps the pixels valid for as long as it is held, after the frame itself is gone.
    const std::shared_ptr<void>& memory() const { return memory_; }

    std::uint8_t* row(int y) {
        return reinterpret_cast<std::uint8_t*>(image_->data) +
               static_cast<std::ptrdiff_t>(y) * image_->bytes_per_line;
    }

    // Whether the server may still be reading a shared segment's pixels for the last put. Each
    // put through the segment asks for a completion event: reading it (or anything the server
    // sent after it) tells that the server has handled the put, and its arrival wakes the loop.
    bool inFlight() const;

    // Before the pixels are written again while the last put may still be in flight: waits for
    // the server. The window's own rendering waits for the completion in the loop instead.
    void waitUntilServerIsDone();

    void put(Drawable target, GC gc, Rect area);

private:
    static constexpr long long kSmallPutBytes = 64 * 1024;

    void makeShared(Visual* visual, int depth);

    X11Connection& x_;
    int width_;
    int height_;
    XImage* image_ = nullptr;
    bool shared_ = false;
    bool inFlight_ = false;
    unsigned long putSerial_ = 0;
    XShmSegmentInfo shmInfo_{};
    std::shared_ptr<void> memory_;
};

}  // namespace platform
