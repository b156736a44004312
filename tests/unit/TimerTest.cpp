/*
 * Tests controls::Timer on an event loop with a manual time source. setInterval starts the timer
 * only once a tick handler is set; the same interval again changes nothing, and zero stops it. A
 * new handler takes effect only when the interval changes, and a destroyed timer never ticks.
 * sleep and wake suppress ticks while keeping the original phase.
 */
#include "controls/Timer.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace std::chrono_literals;
using controls::Timer;
using platform::EventLoop;

class TimerTest : public ::testing::Test {
protected:
    // A manual time source makes every tick time in these tests exact.
    EventLoop loop{EventLoop::TimeSource::Manual};
};

TEST_F(TimerTest, SameIntervalNeitherRestartsNorStops) {
    Timer timer(loop);
    int ticks = 0;
    timer.setTickHandler([&] { ++ticks; });
    timer.setInterval(100);
    auto id = timer.timerId();
    loop.runFor(60ms);
    // 60 + 45 = 105 ms, so only the tick at 100 falls in.
    timer.setInterval(100);  // would push the first tick to 160 ms if it restarted
    EXPECT_EQ(timer.timerId(), id);
    loop.runFor(45ms);
    EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, ZeroStopsAndClearsBothValues) {
    Timer timer(loop);
    int ticks = 0;
    timer.setTickHandler([&] { ++ticks; });
    timer.setInterval(10);
    EXPECT_NE(timer.timerId(), 0u);
    timer.setInterval(0);
    EXPECT_EQ(timer.interval(), 0);
    EXPECT_EQ(timer.timerId(), 0u);
    loop.runFor(50ms);
    EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTest, NoHandlerStartsNothingAndKeepsTheOldInterval) {
    Timer timer(loop);
    // Without a handler, setInterval starts nothing and the interval stays 0.
    timer.setInterval(100);
    EXPECT_EQ(timer.interval(), 0);
    EXPECT_EQ(timer.timerId(), 0u);
    int ticks = 0;
    timer.setTickHandler([&] { ++ticks; });
    timer.setInterval(100);
    EXPECT_NE(timer.timerId(), 0u);
    // Ticks at 100 and 200 fall within 250 ms.
    loop.runFor(250ms);
    EXPECT_EQ(ticks, 2);
}

TEST_F(TimerTest, NewHandlerRunsOnlyAfterTheIntervalChanges) {
    Timer timer(loop);
    std::string log;
    timer.setTickHandler([&] { log += 'a'; });
    timer.setInterval(10);
    loop.runFor(15ms);
    // The old handler still runs at 20 ms. After the restart at 25 ms, the new one runs at 35 ms,
    // which gives "aab".
    timer.setTickHandler([&] { log += 'b'; });
    loop.runFor(10ms);
    timer.setInterval(0);
    timer.setInterval(10);
    loop.runFor(10ms);
    EXPECT_EQ(log, "aab");
}

TEST_F(TimerTest, DestroyedTimerNeverTicksAgain) {
    int ticks = 0;
    {
        Timer timer(loop);
        timer.setTickHandler([&] { ++ticks; });
        timer.setInterval(10);
        // One tick at 10 ms before the timer is destroyed at 15 ms.
        loop.runFor(15ms);
    }
    loop.runFor(100ms);
    EXPECT_EQ(ticks, 1);
}

// A sleeping timer takes no ticks; woken, it ticks where it would have ticked had it run on.
TEST_F(TimerTest, SleepKeepsThePhase) {
    using Ms = std::chrono::microseconds;
    struct Case {
        const char* what;
        Ms sleepAt;
        std::optional<Ms> wakeAt;
        std::vector<long> ticks;  // milliseconds after the start, up to 750
    };
    // Ticks due while the timer is asleep are dropped, and waking never moves the 100 ms grid. A
    // wake at exactly 500 ms misses that tick, while a wake at 499.5 ms still gets it.
    const Case cases[] = {
        {"woken between ticks", 250ms, 430ms, {100, 200, 500, 600, 700}},
        {"woken on a tick's time", 250ms, 500ms, {100, 200, 600, 700}},
        {"woken just before a tick", 250ms, 499500us, {100, 200, 500, 600, 700}},
        {"woken at once", 250ms, 250ms, {100, 200, 300, 400, 500, 600, 700}},
        {"woken long after", 50ms, 640ms, {700}},
        {"never woken", 250ms, std::nullopt, {100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The loop's time runs on from case to case, so each case measures from its own start with
        // a fresh timer.
        const EventLoop::TimePoint start = loop.now();
        std::vector<long> ticks;
        Timer timer(loop);
        timer.setTickHandler([&] {
            ticks.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(loop.now() - start)
                                .count());
        });
        timer.setInterval(100);
        loop.runUntil(start + c.sleepAt);
        timer.sleep();
        EXPECT_TRUE(timer.asleep());
        if (c.wakeAt) {
            loop.runUntil(start + *c.wakeAt);
            timer.wake();
            EXPECT_FALSE(timer.asleep());
        }
        loop.runUntil(start + 750ms);
        EXPECT_EQ(ticks, c.ticks);
    }
}

TEST_F(TimerTest, SleepFromItsOwnTickUntilAnotherIntervalOrAWake) {
    Timer timer(loop);
    int ticks = 0;
    timer.setTickHandler([&] {
        ++ticks;
        // Going to sleep from inside its own tick leaves exactly one tick per wake.
        timer.sleep();
    });
    timer.setInterval(10);
    loop.runFor(100ms);
    EXPECT_EQ(ticks, 1);
    timer.setInterval(10);  // the same interval: still asleep
    timer.wake();
    timer.wake();  // a second wake changes nothing
    loop.runFor(100ms);
    // The wake brings one more tick, whose handler puts the timer back to sleep.
    EXPECT_EQ(ticks, 2);
    timer.setInterval(20);  // another interval starts afresh
    EXPECT_FALSE(timer.asleep());
    loop.runFor(25ms);
    // The new 20 ms interval ticks once within 25 ms.
    EXPECT_EQ(ticks, 3);
    timer.setInterval(0);
    timer.wake();
    // A stopped timer stays stopped even after a wake.
    loop.runFor(100ms);
    EXPECT_EQ(ticks, 3);
}
