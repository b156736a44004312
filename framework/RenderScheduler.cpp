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
    loop->addPrepareHook([this, alive, loop] {
        if (!alive.expired()) arm(*loop);
        return false;
    });
}

void RenderScheduler::stop() {
    on_ = false;
    disarm();
}

void RenderScheduler::arm(platform::EventLoop& loop) {
    if (timer_ || !due()) return;
    timerLoop_ = &loop;
    std::weak_ptr<int> alive = alive_;
    timer_ = loop.addTimer(std::chrono::milliseconds(intervalMs_), [this, alive] {
        if (!alive.expired()) onTick();
    });
}

void RenderScheduler::disarm() {
    if (timer_ && timerLoop_) timerLoop_->killTimer(timer_);
    timer_ = 0;
}

void RenderScheduler::onTick() {
    tick_();
    if (!due()) disarm();
}

}  // namespace framework
