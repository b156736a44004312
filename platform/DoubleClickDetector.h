#pragma once

#include <chrono>
#include <cstdlib>

#include "platform/WindowSystem.h"

namespace platform {

// Turns a second press of the same button, soon enough and near enough to the first, into a
// double click, as the desktop the routing rules were written for does (500 ms, 4 pixels).
class DoubleClickDetector {
public:
    static constexpr std::chrono::milliseconds kTime{500};
    static constexpr int kDistance = 4;

    // Returns whether this press completes a double click.
    bool press(int button, Point screen, EventLoop::TimePoint when) {
        bool isDouble = button == lastButton_ && when - lastPress_ <= kTime &&
                        std::abs(screen.x - lastPoint_.x) <= kDistance &&
                        std::abs(screen.y - lastPoint_.y) <= kDistance;
        // A third press starts over rather than making a second double click.
        lastButton_ = isDouble ? 0 : button;
        lastPress_ = when;
        lastPoint_ = screen;
        return isDouble;
    }

private:
    int lastButton_ = 0;
    EventLoop::TimePoint lastPress_{};
    Point lastPoint_;
};

}  // namespace platform
