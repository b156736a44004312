#include "page/cdp/FramePacer.h"

#include <utility>

namespace page::cdp {

FramePacer::FramePacer(platform::EventLoop& loop, SendFrame send,
                       std::chrono::milliseconds askedInterval)
    : loop_(loop), send_(std::move(send)), askedInterval_(askedInterval) {}

FramePacer::~FramePacer() {
    alive_.reset();
    if (timer_) loop_.killTimer(timer_);
}

void FramePacer::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    // A page that asked before now waits for its frame: one goes at once.
    asked_ = active;
    // A frame of the page before is no longer waited for: its answer may never come.
    inFlight_ = false;
    ++generation_;
    if (timer_) loop_.killTimer(timer_);
    timer_ = 0;
    schedule();
}

void FramePacer::pageAsked() {
    asked_ = true;
    schedule();
}

void FramePacer::schedule() {
    if (!active_ || inFlight_ || timer_ || (!asked_ && drawings_ == 0)) return;
    // A picture waits for its frame, so those go at once; asked frames keep their pace.
    const auto due = drawings_ > 0 ? loop_.now() : lastSent_ + askedInterval_;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - loop_.now());
    if (wait <= std::chrono::milliseconds(0)) {
        sendNow();
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    timer_ = loop_.addTimer(wait, [this, alive] {
        if (alive.expired()) return;
        loop_.killTimer(timer_);
        timer_ = 0;
        schedule();
    });
}

void FramePacer::sendNow() {
    asked_ = false;
    inFlight_ = true;
    lastSent_ = loop_.now();
    ++framesSent_;
    std::weak_ptr<bool> alive = alive_;
    const std::uint64_t generation = generation_;
    send_([this, alive, generation](bool) {
        if (alive.expired() || generation != generation_) return;
        // Called from inside the connection's handling of the answer: the next frame is sent
        // from the loop.
        loop_.post([this, alive, generation] {
            if (alive.expired() || generation != generation_) return;
            onDrawn();
        });
    });
}

void FramePacer::onDrawn() {
    inFlight_ = false;
    schedule();
}

FramePacer::Drawing FramePacer::drawing() {
    return Drawing(this);
}

FramePacer::Drawing::Drawing(FramePacer* pacer) : pacer_(pacer), alive_(pacer->alive_) {
    ++pacer_->drawings_;
    pacer_->schedule();
}

FramePacer::Drawing::Drawing(Drawing&& other) noexcept
    : pacer_(std::exchange(other.pacer_, nullptr)), alive_(std::move(other.alive_)) {}

FramePacer::Drawing::~Drawing() {
    if (pacer_ && !alive_.expired()) --pacer_->drawings_;
}

}  // namespace page::cdp
