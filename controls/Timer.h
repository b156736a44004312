#pragma once

#include <cstdint>
#include <functional>

#include "platform/EventLoop.h"

namespace controls {

// Periodic work on the user-interface thread: one event-loop timer, started, restarted and
// stopped through setInterval. Ticks run from the loop, so a handler never overlaps another
// handler, a paint or an input event, and ticks that fall due while the loop is busy do not pile
// up.
class Timer {
public:
    using TickHandler = std::function<void()>;

    explicit Timer(platform::EventLoop& loop) : loop_(loop) {}
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // The same interval again leaves a running timer alone (it keeps its phase). Otherwise the
    // running timer stops and, when a handler is attached and n is not 0, a new one starts with
    // the handler attached now. Without a handler only the stop happens and the remembered
    // interval stays as it was.
    void setInterval(std::int32_t n);
    std::int32_t interval() const { return interval_; }
    std::uint32_t timerId() const { return static_cast<std::uint32_t>(timerId_); }

    // Only stores the handler: a running timer keeps calling the one it was started with until
    // the interval next changes.
    void setTickHandler(TickHandler handler) { tickHandler_ = std::move(handler); }
    const TickHandler& tickHandler() const { return tickHandler_; }

    // A running timer whose ticks would find nothing to do takes no wake-ups until wake(). It
    // keeps its phase: the first tick after wake() comes when the timer would have ticked next
    // had it run on, so that nothing waits longer for a tick than without the sleep. Setting the
    // same interval leaves it asleep; another interval, or 0, ends the sleep.
    void sleep();
    void wake();
    bool asleep() const { return asleep_; }

private:
    void start(platform::EventLoop::Duration firstTickIn);

    platform::EventLoop& loop_;
    platform::EventLoop::TimerId timerId_ = 0;
    std::int32_t interval_ = 0;
    TickHandler tickHandler_;
    // The handler the running timer calls, and when it started: its ticks fall on whole
    // intervals from then.
    TickHandler running_;
    platform::EventLoop::TimePoint started_{};
    bool asleep_ = false;
};

}  // namespace controls
