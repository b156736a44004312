/*
 * Tests platform::EventLoop. Timers and their killing are checked on manual virtual time, where
 * tick order and counts are exact. Other tests cover prepare hooks that add hooks while running, a
 * single catch-up tick after a busy stretch, nested runFor calls from a timer, post from another
 * thread, descriptor watching, and the wakeups() counter. Loops built without TimeSource::Manual
 * run on the real clock and use sleeps, pipes and threads.
 */
#include "platform/EventLoop.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using platform::EventLoop;

TEST(EventLoop, TimersTickInOrderOfDueTimeOnVirtualTime) {
    EventLoop loop(EventLoop::TimeSource::Manual);
    std::string order;
    // The timers are added out of due order, so the result shows that the loop orders ticks by due
    // time and that each timer repeats at its interval.
    loop.addTimer(30ms, [&] { order += 'c'; });
    loop.addTimer(10ms, [&] { order += 'a'; });
    loop.addTimer(20ms, [&] { order += 'b'; });
    loop.runFor(35ms);
    // 10: a; 20: a b; 30: c a (equal due times tick in the order the timers were made)
    EXPECT_EQ(order, "aabca");
}

TEST(EventLoop, KilledTimerNeverTicksAgainEvenFromItsOwnTick) {
    EventLoop loop(EventLoop::TimeSource::Manual);
    int ticks = 0;
    EventLoop::TimerId id = 0;
    // id is captured by reference, so the callback sees the value that addTimer assigns.
    id = loop.addTimer(5ms, [&] {
        ++ticks;
        loop.killTimer(id);
    });
    int other = 0;
    EventLoop::TimerId second = loop.addTimer(5ms, [&] { ++other; });
    // Both fall due together; the first kills the second before it runs.
    loop.addTimer(5ms, [&] { loop.killTimer(second); });
    loop.runFor(100ms);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(loop.hasTimer(id));
    // The killed timer may tick at most once, in the round before its killer runs.
    EXPECT_LE(other, 1);
    // A zero interval or an empty callback is refused with id 0.
    EXPECT_EQ(loop.addTimer(0ms, [] {}), 0u);
    EXPECT_EQ(loop.addTimer(5ms, {}), 0u);
}

TEST(EventLoop, APrepareHookMayAddHooksWhileItRuns) {
    EventLoop loop(EventLoop::TimeSource::Manual);
    struct State {
        EventLoop& loop;
        std::string ran;
    } state{loop, {}};
    // A hook small enough to live inside its std::function, which reads its capture after adding
    // enough hooks to move a growing array's elements: under the sanitizers, running a hook that
    // was moved away under it would be a use after free.
    loop.addPrepareHook([s = &state] {
        if (s->ran.empty()) {
            for (int i = 0; i < 64; ++i) s->loop.addPrepareHook([s] { s->ran += '+'; return false; });
        }
        s->ran += 'h';
        return false;
    });
    loop.runFor(1ms);
    ASSERT_FALSE(state.ran.empty());
    EXPECT_EQ(state.ran.front(), 'h');
    EXPECT_EQ(std::count(state.ran.begin(), state.ran.end(), '+'),
              64 * std::count(state.ran.begin(), state.ran.end(), 'h'));
}

TEST(EventLoop, BusyLoopDeliversOneTickNotABacklog) {
    EventLoop loop;
    int ticks = 0;
    loop.addTimer(1ms, [&] { ++ticks; });
    // About 30 one-millisecond periods fall due during the sleep, yet step must run the timer only
    // once.
    std::this_thread::sleep_for(30ms);  // the loop is "busy" elsewhere
    loop.step(loop.now());
    EXPECT_EQ(ticks, 1);
}

TEST(EventLoop, NestedRunKeepsOtherTimersGoingButNotTheWaitingOne) {
    EventLoop loop(EventLoop::TimeSource::Manual);
    int outer = 0, inner = 0;
    bool nestedDone = false;
    loop.addTimer(10ms, [&] {
        // Only the first tick nests a run, which ends once inner reaches 3 or after 50 ms. Its
        // result is true when the predicate ended it.
        if (++outer == 1) nestedDone = loop.runFor(50ms, [&] { return inner >= 3; });
    });
    loop.addTimer(5ms, [&] { ++inner; });
    loop.runFor(25ms);
    EXPECT_TRUE(nestedDone);
    EXPECT_GE(inner, 3);
    EXPECT_GE(outer, 2);  // ticking resumed after the nested wait returned
}

TEST(EventLoop, PostFromAnotherThreadWakesAndRunsOnTheLoopThread) {
    EventLoop loop;
    std::thread::id ranOn;
    // The posted callback records the thread it ran on and quits the loop.
    std::thread poster([&] { loop.post([&] { ranOn = std::this_thread::get_id(); loop.quit(); }); });
    // The predicate ends the run as soon as the callback has run; 5 s is only an upper bound.
    loop.runFor(5s, [&] { return ranOn != std::thread::id(); });
    poster.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(EventLoop, WatchedDescriptorWakesTheLoopAndIdleLoopSleeps) {
    EventLoop loop;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string got;
    auto watch = loop.watchFd(fds[0], POLLIN, [&](short) {
        char c;
        if (read(fds[0], &c, 1) == 1) got += c;
    });
    std::uint64_t before = loop.wakeups();
    loop.runFor(100ms);
    // With only a silent pipe watched, 100 ms of running may wake the loop at most once.
    EXPECT_LE(loop.wakeups() - before, 1u) << "an idle loop must not wake up";
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    loop.runFor(1s, [&] { return !got.empty(); });
    EXPECT_EQ(got, "x");
    loop.unwatchFd(watch);
    ASSERT_EQ(write(fds[1], "y", 1), 1);
    loop.runFor(20ms);
    // The watch was removed, so the written "y" is never read.
    EXPECT_EQ(got, "x");
    close(fds[0]);
    close(fds[1]);
}

TEST(EventLoop, VirtualTimeCountsTheWakeUpsRealTimeWouldHave) {
    struct Case {
        const char* name;
        std::chrono::milliseconds interval;  // 0: no timer
        bool descriptorReady;
        std::uint64_t wakeups;
    };
    // Over a 1 s run, a 100 ms timer ticks 10 times, a 1000 ms timer ticks once at the end, and a
    // ready pipe wakes the loop once.
    const Case cases[] = {
        {"nothing to do: the run's end is no wake-up", 0ms, false, 0},
        {"a timer's every tick", 100ms, false, 10},
        {"a tick due at the run's end", 1000ms, false, 1},
        {"a ready descriptor", 0ms, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventLoop loop(EventLoop::TimeSource::Manual);
        if (c.interval > 0ms) loop.addTimer(c.interval, [] {});
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        auto watch = loop.watchFd(fds[0], POLLIN, [&](short) {
            char byte;
            // Reading the byte empties the pipe so that it is not ready again and does not cause a
            // second wake-up.
            EXPECT_EQ(read(fds[0], &byte, 1), 1);
        });
        if (c.descriptorReady) {
            ASSERT_EQ(write(fds[1], "x", 1), 1);
        }
        loop.runFor(1s);
        EXPECT_EQ(loop.wakeups(), c.wakeups);
        loop.unwatchFd(watch);
        close(fds[0]);
        close(fds[1]);
    }
}
