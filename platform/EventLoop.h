#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/StepTimes.h"

namespace platform {

// The one loop of the user-interface thread. Each step waits in poll() until the earliest timer
// or a file descriptor is ready, then runs ready descriptors, due timers and posted tasks. Every
// callback runs on the thread that runs the loop, so nothing the callbacks touch needs a lock;
// the only entry from other threads is post().
//
// Time comes from the real monotonic clock, or from a manual clock that tests drive: with a manual
// clock a run "until" a deadline jumps virtual time from one due timer to the next instead of
// sleeping, so timer-driven behaviour can be tested in microseconds and deterministically.
class EventLoop {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Duration = Clock::duration;
    using TimerId = std::uint64_t;
    using WatchId = std::uint64_t;

    enum class TimeSource { Real, Manual };

    explicit EventLoop(TimeSource source = TimeSource::Real);
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    TimePoint now() const;

    // Periodic timer; the first tick comes one interval from now. A tick that falls due while the
    // loop is busy is delivered once when the loop is free again: ticks never pile up. A timer
    // whose callback is still running (because it started a nested run) is not ticked again
    // until the callback returns. Returns 0 for an interval below 1 ms or without a callback.
    TimerId addTimer(std::chrono::milliseconds interval, std::function<void()> tick);
    // Safe from inside any callback, including the timer's own tick; no tick follows it.
    void killTimer(TimerId id);
    bool hasTimer(TimerId id) const;

    // Calls onReady(revents) when poll() reports the descriptor ready for `events` (or an error
    // or hang-up on it). The loop does not own the descriptor.
    WatchId watchFd(int fd, short events, std::function<void(short revents)> onReady);
    void unwatchFd(WatchId id);

    // Runs before every wait. A source that buffers events on its own side (Xlib's queue) drains
    // them here, because buffered events never wake poll(). The hook returns whether it handled
    // anything; then the step does not sleep, so a run's `done` condition is looked at first.
    void addPrepareHook(std::function<bool()> hook);

    // The only thread-safe entry: queues the task and wakes the loop.
    void post(std::function<void()> task);

    // Runs until quit() is called. A quit() inside a nested run also ends that nested run, so the
    // outer run() sees it at once.
    void run();
    void quit();
    bool quitRequested() const { return quitRequested_; }
    // Runs until the deadline passes, quit() is called or `done` returns true (checked after every
    // step); returns whether `done` became true. May be called from inside any callback (a nested
    // run).
    bool runUntil(TimePoint deadline, const std::function<bool()>& done = {});
    bool runFor(Duration duration, const std::function<bool()>& done = {});

    // One step: waits at most until `deadline` for something to do and does it.
    void step(TimePoint deadline);

    // How often the loop returned from poll() (a wake-up); for tests and benchmarks of idleness.
    // On virtual time, a timer the clock jumped to counts as one, the end of a run does not.
    std::uint64_t wakeups() const { return wakeups_; }

private:
    struct Timer {
        std::chrono::milliseconds interval;
        TimePoint due;
        std::function<void()> tick;
        bool running = false;
    };
    struct Watch {
        int fd;
        short events;
        std::function<void(short)> onReady;
    };

    void runDueTimers();
    bool runPostedTasks();
    TimePoint nextTimerDue() const;
    void drainWakeFd();

    TimeSource source_;
    TimePoint manualNow_;
    int wakeFd_ = -1;
    std::map<TimerId, std::shared_ptr<Timer>> timers_;
    std::map<WatchId, std::shared_ptr<Watch>> watches_;
    // A deque, so that a hook adding hooks while it runs does not move itself away.
    std::deque<std::function<bool()>> prepareHooks_;
    std::uint64_t nextId_ = 1;
    std::uint64_t wakeups_ = 0;
    bool quitRequested_ = false;
    StepTimes stepTimes_;

    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace platform
