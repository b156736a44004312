#include "controls/Timer.h"

namespace controls {

Timer::~Timer() {
    if (timerId_) loop_.killTimer(timerId_);
}

void Timer::setInterval(std::int32_t n) {
    if (n == interval_) return;
    if (timerId_) {
        loop_.killTimer(timerId_);
        timerId_ = 0;
    }
    asleep_ = false;
    if (!tickHandler_) return;
    // A negative interval is refused like any interval the loop cannot run: nothing starts, but
    // the value is remembered, as when the system refuses a timer.
    interval_ = n;
    running_ = tickHandler_;
    started_ = loop_.now();
    if (n > 0) start(std::chrono::milliseconds(n));
}

void Timer::start(platform::EventLoop::Duration firstTickIn) {
    const std::chrono::milliseconds interval(interval_);
    const auto first = std::chrono::floor<std::chrono::milliseconds>(firstTickIn);
    if (first >= interval) {
        timerId_ = loop_.addTimer(interval, running_);
        return;
    }
    // The loop's timers tick one interval after they start: a shorter first step goes ahead,
    // after which the timer runs on its old grid.
    timerId_ = loop_.addTimer(std::max(first, std::chrono::milliseconds(1)), [this] {
        loop_.killTimer(timerId_);
        timerId_ = loop_.addTimer(std::chrono::milliseconds(interval_), running_);
        const TickHandler tick = running_;  // the tick may change the timer
        tick();
    });
}

void Timer::sleep() {
    if (!timerId_) return;
    loop_.killTimer(timerId_);
    timerId_ = 0;
    asleep_ = true;
}

void Timer::wake() {
    if (!asleep_) return;
    asleep_ = false;
    const platform::EventLoop::Duration interval = std::chrono::milliseconds(interval_);
    const platform::EventLoop::Duration sinceStart = loop_.now() - started_;
    start(interval - sinceStart % interval);
}

}  // namespace controls
