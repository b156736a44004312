#pragma once

#include <functional>

#include "platform/EventLoop.h"

namespace app {

// SIGTERM and SIGINT end the player the way its close button does. The signal handler only writes
// to a pipe that the event loop watches; the shutdown itself runs on the user-interface thread.
// One object at a time; the signals get their default handling back when it goes.
class ShutdownSignals {
public:
    ShutdownSignals(platform::EventLoop& loop, std::function<void()> onSignal);
    ~ShutdownSignals();
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

private:
    void drain();

    platform::EventLoop& loop_;
    std::function<void()> onSignal_;
    int readFd_ = -1;
    platform::EventLoop::WatchId watch_ = 0;
};

}  // namespace app
