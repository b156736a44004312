#pragma once

#include "platform/EventLoop.h"

namespace framework {

// Gives back what drawing text leaves behind. When the text shown is replaced wholesale (a new
// song) the glyphs and fonts of the text drawn so far go at once, before any of the new text is
// laid out, so that no kept layout has to be laid out again; the free space that leaves in
// malloc's heap goes a moment later. The pages that drawing read from the font files go a moment
// after any new text, once it has been drawn: the kernel maps the file around every page read, so
// that each new glyph can bring tens of kilobytes along. Each of those later steps runs in a loop
// step of its own, and news that comes while they wait joins them. User-interface thread only.
class MemoryTidy {
public:
    static constexpr int kLaterMs = 500;

    explicit MemoryTidy(platform::EventLoop& loop) : loop_(loop) {}
    ~MemoryTidy();
    MemoryTidy(const MemoryTidy&) = delete;
    MemoryTidy& operator=(const MemoryTidy&) = delete;

    void textReplaced();
    // Text was added to what is shown (a lyric line that grows when it becomes current).
    void textAdded();
    bool pending() const { return timer_ != 0; }

private:
    void step();

    platform::EventLoop& loop_;
    platform::EventLoop::TimerId timer_ = 0;
    bool trimDue_ = false;
};

}  // namespace framework
