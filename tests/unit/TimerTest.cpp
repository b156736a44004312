#include "controls/Timer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using controls::Timer;
using platform::EventLoop;

class TimerTest : public ::testing::Test {
protected:
    EventLoop loop{EventLoop::TimeSource::Manual};
};

TEST_F(TimerTest, SameIntervalNeitherRestartsNorStops) {
    Timer timer(loop);
    int ticks = 0;
    timer.setTickHandler([&] { ++ticks; });
    timer.setInterval(100);
    auto id = timer.timerId();
    loop.runFor(60ms);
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
    timer.setInterval(100);
    EXPECT_EQ(timer.interval(), 0);
    EXPECT_EQ(timer.timerId(), 0u);
    int ticks = 0;
    timer.setTickHandler([&] { ++ticks; });
    timer.setInterval(100);
    EXPECT_NE(timer.timerId(), 0u);
    loop.runFor(250ms);
    EXPECT_EQ(ticks, 2);
}

TEST_F(TimerTest, NewHandlerRunsOnlyAfterTheIntervalChanges) {
    Timer timer(loop);
    std::string log;
    timer.setTickHandler([&] { log += 'a'; });
    timer.setInterval(10);
    loop.runFor(15ms);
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
        loop.runFor(15ms);
    }
    loop.runFor(100ms);
    EXPECT_EQ(ticks, 1);
}
