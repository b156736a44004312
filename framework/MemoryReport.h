#pragma once

#include <chrono>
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
// report to stderr that many seconds after it was made (0 or no number: 10 s), so a benchmark
// can read it from the running program. A second number after a comma ("10,60") prints it again
// every that many seconds, for following a long run. User-interface thread only.
class MemoryReport {
public:
    struct Schedule {
        std::chrono::milliseconds first{0};
        // Zero: the first report is the only one.
        std::chrono::milliseconds every{0};
    };
    // When the reports come for a value of LANQI_MEMORY_STATS.
    static Schedule scheduleFor(const char* value);

    // Arms the reports when LANQI_MEMORY_STATS asks for them.
    explicit MemoryReport(FrameworkContext& context);
    ~MemoryReport();
    MemoryReport(const MemoryReport&) = delete;
    MemoryReport& operator=(const MemoryReport&) = delete;

    // The report's lines: one per control kind holding bitmaps, then the totals.
    static std::string text(const ControlRegistry& registry);

private:
    void print() const;

    FrameworkContext& context_;
    platform::EventLoop::TimerId timer_ = 0;
};

}  // namespace framework
