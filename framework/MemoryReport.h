#pragma once

#include <string>

#include "platform/EventLoop.h"

namespace framework {

class ControlRegistry;
class FrameworkContext;

// Where the pictures of the process are, for finding what to slim: the live bitmap bytes of the
// controls by kind (content buffers, composed bitmaps, transition snapshots), of the rest of the
// process (decoded pictures, window effects), the picture bytes the image stores hold and the
// heap as malloc sees it.
//
// Off unless the environment variable LANQI_MEMORY_STATS is set; then the context prints the
// report to stderr once, that many seconds after it was made (0 or no number: 10 s), so a
// benchmark can read it from the running program. User-interface thread only.
class MemoryReport {
public:
    // Arms the one report when LANQI_MEMORY_STATS asks for it.
    explicit MemoryReport(FrameworkContext& context);
    ~MemoryReport();
    MemoryReport(const MemoryReport&) = delete;
    MemoryReport& operator=(const MemoryReport&) = delete;

    // The report's lines: one per control kind holding bitmaps, then the totals.
    static std::string text(const ControlRegistry& registry);

private:
    FrameworkContext& context_;
    platform::EventLoop::TimerId timer_ = 0;
};

}  // namespace framework
