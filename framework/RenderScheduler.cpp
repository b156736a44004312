#include "framework/RenderScheduler.h"

#include <algorithm>
#include <chrono>

namespace framework {

RenderScheduler::RenderScheduler(std::function<bool()> hasWork, std::function<void()> tick)
    : hasWork_(std::move(hasWork)), tick_(std::move(tick)) {}

RenderScheduler::~RenderScheduler() {
    disarm();
}

void RenderScheduler::start(platform::EventLoop* loop, int intervalMs) {
    stop();
    on_ = true;
    intervalMs_ = std::max(intervalMs, kFramePaceMs);
    if (!loop || hookLoop_ == loop) return;
    hookLoop_ = loop;
    std::weak_ptr<int> alive = alive_;
    // A tick run here counts as handled: the step then looks at its run's condition before it
    // sleeps, as it would after a timer.
    loop->addPrepareHook([this, alive, loop] { return !alive.expired() && arm(*loop); });
}

void RenderScheduler::stop() {
    on_ = false;
    disarm();
}

bool RenderScheduler::arm(platform::EventLoop& loop) {
    if (timer_ || !due()) return false;
    const auto interval = std::chrono::milliseconds(intervalMs_);
    if (!lastTick_ || loop.now() - *lastTick_ >= interval) {
        // The tick may have ended the window and this with it: nothing here is touched after it.
        // What its handlers marked waits for the next prepare step.
        runTick(loop);
        return true;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*lastTick_ + interval - loop.now());
    timerLoop_ = &loop;
    std::weak_ptr<int> alive = alive_;
    timer_ = loop.addTimer(std::max(left, std::chrono::milliseconds(1)), [this, alive, &loop] {
        if (alive.expired()) return;
        // One shot: the next prepare step arms again if work is left, or once the work can
        // be done.
        disarm();
        if (due()) runTick(loop);
    });
    return false;
}

void RenderScheduler::disarm() {
    if (timer_ && timerLoop_) timerLoop_->killTimer(timer_);
    timer_ = 0;
}

void RenderScheduler::runTick(platform::EventLoop& loop) {
    lastTick_ = loop.now();
    tick_();
}

}  // namespace framework
