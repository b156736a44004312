#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/EventLoop.h"

namespace framework {

// The window timer of a skinned window: ticks at the display's frame pace that come only while
// the window has work. The loop's prepare step runs before every wait, after whatever handler
// may have marked a control dirty, so it is the one place to notice new work without polling for
// it. There the tick runs at once when the last one is a whole interval old, so a change costs
// the wake-up that made it and no second one for its render; otherwise a one-shot loop timer is
// armed for the rest of the interval. Ticks are never closer than the interval, and an idle
// window costs no wake-ups.
//
// Destroy it before its event loop. User-interface thread only.
class RenderScheduler {
public:
    // The interval the timer ticks at, whatever shorter one is asked for.
    static constexpr int kFramePaceMs = 16;

    // `hasWork` tells whether a tick would do anything; `tick` does it.
    RenderScheduler(std::function<bool()> hasWork, std::function<void()> tick);
    ~RenderScheduler();
    RenderScheduler(const RenderScheduler&) = delete;
    RenderScheduler& operator=(const RenderScheduler&) = delete;

    // Turns the timer on, watching `loop` for work (none: on, but nothing arms it).
    void start(platform::EventLoop* loop, int intervalMs);
    void stop();
    bool isOn() const { return on_; }
    // Whether the loop timer is armed right now (a tick is waiting for its interval to pass).
    bool armed() const { return timer_ != 0; }
    // On and with work to do.
    bool due() const { return on_ && hasWork_(); }

private:
    // From the prepare step: ticks now (answering true), or arms the timer for when the
    // interval has passed.
    bool arm(platform::EventLoop& loop);
    void disarm();
    void runTick(platform::EventLoop& loop);

    std::function<bool()> hasWork_;
    std::function<void()> tick_;
    bool on_ = false;
    int intervalMs_ = kFramePaceMs;
    platform::EventLoop::TimerId timer_ = 0;
    // When the last tick ran; none before the first.
    std::optional<platform::EventLoop::TimePoint> lastTick_;
    platform::EventLoop* timerLoop_ = nullptr;
    platform::EventLoop* hookLoop_ = nullptr;
    // The prepare hook and the timer hold this weakly: they outlive nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace framework
