/*
 * Measures the working time of each event-loop step, using a stack of open steps. The calls must
 * come in order: beginStep, then beginWait and endWait around the wait, then endStep. A nested
 * step's whole time is added to its enclosing step's excluded time, so each level counts only its
 * own work.
 */
#include "platform/StepTimes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform {

namespace {

std::chrono::duration<double> leftOutByEnvironment() {
    const char* value = std::getenv("LANQI_LOOP_STATS");
    // A value that is not a number, or is not positive, leaves nothing out.
    const double seconds = value ? std::strtod(value, nullptr) : 0;
    return std::chrono::duration<double>(seconds > 0 ? seconds : 0);
}

}  // namespace

StepTimes::StepTimes()
    : StepTimes(std::getenv("LANQI_LOOP_STATS") != nullptr, Clock::now,
                std::chrono::duration_cast<Clock::duration>(leftOutByEnvironment())) {}

StepTimes::StepTimes(bool enabled, Now now, Clock::duration leaveOut)
    : enabled_(enabled), now_(std::move(now)), leftOut_(leaveOut) {
    if (enabled_) countFrom_ = now_() + leaveOut;
}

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
    // Example: an outer step of 10 ms that waited 1 ms and held a nested step of 7 ms counts 2 ms.
    const std::chrono::nanoseconds whole = now_() - step.started;
    // Steps that start in the left-out stretch are not counted, but their time is still excluded
    // from an enclosing step.
    if (step.started >= countFrom_) {
        longest_ = std::max(longest_, whole - step.excluded);
        ++steps_;
    }
    // The enclosing step did not work while this one ran.
    if (!open_.empty()) open_.back().excluded += whole;
}

void StepTimes::report() const {
    if (!enabled_) return;
    std::fprintf(stderr, "event loop: longest step %.3f ms of %llu steps after the first %.1f s\n",
                 std::chrono::duration<double, std::milli>(longest_).count(),
                 static_cast<unsigned long long>(steps_),
                 std::chrono::duration<double>(leftOut_).count());
}

}  // namespace platform
