#include "platform/StepTimes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform {

StepTimes::StepTimes() : StepTimes(std::getenv("LANQI_LOOP_STATS") != nullptr, Clock::now) {}

StepTimes::StepTimes(bool enabled, Now now) : enabled_(enabled), now_(std::move(now)) {}

void StepTimes::beginStep() {
    if (!enabled_) return;
    const Clock::time_point now = now_();
    open_.push_back({now, now, {}});
}

void StepTimes::beginWait() {
    if (enabled_ && !open_.empty()) open_.back().waitStarted = now_();
}

void StepTimes::endWait() {
    if (enabled_ && !open_.empty()) open_.back().excluded += now_() - open_.back().waitStarted;
}

void StepTimes::endStep() {
    if (!enabled_ || open_.empty()) return;
    const Open step = open_.back();
    open_.pop_back();
    const std::chrono::nanoseconds whole = now_() - step.started;
    longest_ = std::max(longest_, whole - step.excluded);
    ++steps_;
    // The enclosing step did not work while this one ran.
    if (!open_.empty()) open_.back().excluded += whole;
}

void StepTimes::report() const {
    if (!enabled_) return;
    std::fprintf(stderr, "event loop: longest step %.3f ms of %llu steps\n",
                 std::chrono::duration<double, std::milli>(longest_).count(),
                 static_cast<unsigned long long>(steps_));
}

}  // namespace platform
