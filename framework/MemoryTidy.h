#pragma once

#include "platform/EventLoop.h"

namespace framework {

// Gives back what drawing text leaves behind once the text shown is replaced wholesale (a new
// song): the glyphs and fonts of the text drawn so far go at once, before any of the new text is
// laid out, so that no kept layout has to be laid out again; the free space that leaves in malloc's
// heap and the font files' pages go a moment later, each in a loop step of its own, once the new
// text has been drawn. Calls while those steps are still to come only let go of the glyphs.
// User-interface thread only.
class MemoryTidy {
public:
    static constexpr int kLaterMs = 500;

    explicit MemoryTidy(platform::EventLoop& loop) : loop_(loop) {}
    ~MemoryTidy();
    MemoryTidy(const MemoryTidy&) = delete;
    MemoryTidy& operator=(const MemoryTidy&) = delete;

    void textReplaced();
    bool pending() const { return timer_ != 0; }

private:
    void step();

    platform::EventLoop& loop_;
    platform::EventLoop::TimerId timer_ = 0;
    int stepsDone_ = 0;
};

}  // namespace framework
