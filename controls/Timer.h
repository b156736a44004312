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

private:
    platform::EventLoop& loop_;
    platform::EventLoop::TimerId timerId_ = 0;
    std::int32_t interval_ = 0;
    TickHandler tickHandler_;
};

}  // namespace controls
