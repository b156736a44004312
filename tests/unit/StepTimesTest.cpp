/*
 * Tests StepTimes, which records how long event-loop steps take against an injected clock.
 * beginStep and endStep bracket a step, and beginWait and endWait cut out time spent asleep. A
 * step nested in another counts as a step of its own, and its time is left out of the outer one. A
 * step that lies in the leading stretch given to the constructor is not counted, and a disabled
 * StepTimes records nothing.
 */
#include "platform/StepTimes.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::StepTimes;

namespace {

struct FakeClock {
    StepTimes::Clock::time_point now{};
    // The reader holds a pointer to this clock, so the clock must outlive the StepTimes that uses
    // it.
    StepTimes::Now reader() {
        return [this] { return now; };
    }
};

}  // namespace

TEST(StepTimes, CountsWorkButNeitherTheWaitNorNestedSteps) {
    FakeClock clock;
    StepTimes times(true, clock.reader());
    times.beginStep();
    clock.now += 2ms;  // prepare
    times.beginWait();
    clock.now += 500ms;  // asleep in poll
    times.endWait();
    clock.now += 3ms;  // a handler, which then waits for the page in a nested run
    times.beginStep();
    clock.now += 4ms;
    times.beginWait();
    clock.now += 900ms;
    times.endWait();
    times.endStep();
    clock.now += 1ms;  // the handler again
    times.endStep();
    // The outer step counts 2 + 3 + 1 = 6 ms, without its 500 ms wait or the nested step. The
    // nested step counts 4 ms without its 900 ms wait. The longest is 6 ms, from two steps.
    EXPECT_EQ(times.longest(), 6ms);
    EXPECT_EQ(times.steps(), 2u);
}

TEST(StepTimes, OffMeasuresNothing) {
    FakeClock clock;
    StepTimes times(false, clock.reader());
    times.beginStep();
    clock.now += 50ms;
    times.endStep();
    EXPECT_EQ(times.longest(), 0ms);
    EXPECT_EQ(times.steps(), 0u);
}

TEST(StepTimes, StepsOfTheLeftOutStretchDoNotCount) {
    FakeClock clock;
    // The first 10 s are left out; the 80 ms start-up step lies inside them.
    StepTimes times(true, clock.reader(), 10s);
    times.beginStep();
    clock.now += 80ms;  // the start-up
    times.endStep();
    clock.now += 10s;
    times.beginStep();
    clock.now += 3ms;
    times.endStep();
    EXPECT_EQ(times.longest(), 3ms);
    EXPECT_EQ(times.steps(), 1u);
}
