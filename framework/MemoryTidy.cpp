#include "framework/MemoryTidy.h"

#include <malloc.h>

#include <chrono>

#include "drawing/FontSystem.h"

namespace framework {

MemoryTidy::~MemoryTidy() {
    if (timer_) loop_.killTimer(timer_);
}

void MemoryTidy::textReplaced() {
    drawing::FontSystem::instance().releaseGlyphs();
    trimDue_ = true;
    textAdded();
}

void MemoryTidy::textAdded() {
    if (!timer_) timer_ = loop_.addTimer(std::chrono::milliseconds(kLaterMs), [this] { step(); });
}

void MemoryTidy::step() {
    if (trimDue_) {
        trimDue_ = false;
        // The glyphs were blocks amid the heap, which the allocator keeps for itself when freed
        // unless asked to give them back.
        malloc_trim(0);
        return;
    }
    drawing::FontSystem::releaseFontPages();
    loop_.killTimer(timer_);
    timer_ = 0;
}

}  // namespace framework
