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
    if (!tickHandler_) return;
    // A negative interval is refused like any interval the loop cannot run: nothing starts, but
    // the value is remembered, as when the system refuses a timer.
    if (n != 0) timerId_ = loop_.addTimer(std::chrono::milliseconds(n), tickHandler_);
    interval_ = n;
}

}  // namespace controls
