#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

// Measures how long the event loop's steps keep the thread busy, for finding the step that
// would make the window stutter. A step's own time is its work: the wait in poll() does not
// count, and neither does a nested run inside it (a wait for the page), whose steps are measured
// on their own. Off unless the environment variable LANQI_LOOP_STATS is set; then the loop
// prints the longest step to stderr when it goes. A number of seconds as its value leaves the
// steps of that first stretch out (the start-up, for a figure of the running player).
// User-interface thread only.
class StepTimes {
public:
    using Clock = std::chrono::steady_clock;

    using Now = std::function<Clock::time_point()>;

    // On when LANQI_LOOP_STATS is set.
    StepTimes();
    // Steps that begin within `leaveOut` of now are not counted.
    StepTimes(bool enabled, Now now, Clock::duration leaveOut = {});

    bool enabled() const { return enabled_; }
    // Brackets one step; the marks in between split off the wait.
    void beginStep();
    void beginWait();
    void endWait();
    void endStep();

    std::chrono::nanoseconds longest() const { return longest_; }
    std::uint64_t steps() const { return steps_; }
    // One line: the longest step and the number of steps.
    void report() const;

private:
    struct Open {
        Clock::time_point started;
        Clock::time_point waitStarted;
        std::chrono::nanoseconds excluded{0};  // the wait and nested steps
    };

    bool enabled_ = false;
    Now now_;
    Clock::time_point countFrom_{};
    Clock::duration leftOut_{};
    std::vector<Open> open_;  // one per step being run, innermost last
    std::chrono::nanoseconds longest_{0};
    std::uint64_t steps_ = 0;
};

}  // namespace platform
