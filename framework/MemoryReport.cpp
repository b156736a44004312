/*
 * Builds a text report of where bitmap memory sits and prints it to stderr on event-loop timers.
 * The constructor turns LANQI_MEMORY_STATS into a Schedule and arms a one-shot timer; when it
 * fires it prints once and, if a repeat interval was given, arms a repeating timer in its place.
 * text sums each registry record's owned bitmap bytes into per-kind totals, then adds process-wide
 * figures: live bitmaps, image-store bytes and malloc's heap counters. The destructor kills
 * whichever timer is still armed.
 */
#include "framework/MemoryReport.h"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "drawing/Bitmap.h"
#include "framework/ControlRegistry.h"
#include "framework/FrameworkContext.h"
#include "framework/ImageStore.h"

namespace framework {

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
// A day: longer waits are mistakes, and would overflow the milliseconds.
constexpr double kLongestSeconds = 24 * 60 * 60;

std::int64_t bytesOf(const drawing::Bitmap& bitmap) {
    // A window composed in its frame buffer: those are the window system's shared pixels.
    if (bitmap.borrowed()) return 0;
    // Counts whole rows including any stride padding: stride 4000 and height 300 give 1,200,000
    // bytes.
    return static_cast<std::int64_t>(bitmap.stride()) * bitmap.height();
}

struct KindTotals {
    int controls = 0;
    int withBitmaps = 0;
    std::int64_t content = 0;
    std::int64_t composed = 0;
    std::int64_t snapshots = 0;
};

}  // namespace

MemoryReport::Schedule MemoryReport::scheduleFor(const char* value) {
    const auto milliseconds = [](double seconds) {
        return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
    };
    char* end = nullptr;
    const double first = std::strtod(value, &end);
    // strtod yields 0 for text without a number, and a NaN or negative value also fails the test,
    // so each falls back to 10 s; "10,60" gives 10000 ms here.
    Schedule schedule{milliseconds(first > 0 && first < kLongestSeconds ? first : 10)};
    // Without a comma, every stays 0 and only one report is printed; "10,0.5" also keeps 0 because
    // intervals under a second are refused.
    if (*end == ',') {
        const double every = std::strtod(end + 1, nullptr);
        // Below a second the reports would be most of what the program does.
        if (every >= 1 && every < kLongestSeconds) schedule.every = milliseconds(every);
    }
    return schedule;
}

MemoryReport::MemoryReport(FrameworkContext& context) : context_(context) {
    const char* value = std::getenv("LANQI_MEMORY_STATS");
    if (!value) return;
    const Schedule schedule = scheduleFor(value);
    timer_ = context_.loop().addTimer(schedule.first, [this, schedule] {
        // Killing its own timer makes the first delay fire once; timer_ then holds only the id
        // still armed (or 0), which the destructor relies on.
        context_.loop().killTimer(timer_);
        timer_ = 0;
        print();
        if (schedule.every.count() > 0) {
            timer_ = context_.loop().addTimer(schedule.every, [this] { print(); });
        }
    });
}

void MemoryReport::print() const {
    std::fputs(text(context_.registry()).c_str(), stderr);
}

MemoryReport::~MemoryReport() {
    if (timer_) context_.loop().killTimer(timer_);
}

std::string MemoryReport::text(const ControlRegistry& registry) {
    std::map<std::string, KindTotals> kinds;
    std::int64_t inControls = 0;
    for (const auto& rec : registry.records()) {
        // The map orders the lines by kind name; operator[] starts a new kind at zero totals.
        KindTotals& k = kinds[rec->kind];
        ++k.controls;
        const std::int64_t content = bytesOf(rec->content.bitmap);
        const std::int64_t composed = bytesOf(rec->composed);
        std::int64_t snapshots = 0;
        for (const auto& s : rec->transition.snapshots) snapshots += bytesOf(s.bitmap);
        // Borrowed frame buffers count as 0, so a window drawn only into them does not count as
        // holding bitmaps.
        if (content + composed + snapshots > 0) ++k.withBitmaps;
        k.content += content;
        k.composed += composed;
        k.snapshots += snapshots;
        inControls += content + composed + snapshots;
    }
    std::string out = "memory: kind                 controls  with bitmaps  content MiB  "
                      "composed MiB  snapshots MiB\n";
    char line[256];
    for (const auto& [kind, k] : kinds) {
        // Kinds without bitmaps get no line but still count in the registry.size() total below.
        if (k.withBitmaps == 0) continue;
        std::snprintf(line, sizeof line, "memory: %-20s %8d %13d %12.2f %13.2f %14.2f\n",
                      kind.c_str(), k.controls, k.withBitmaps, k.content / kMiB, k.composed / kMiB,
                      k.snapshots / kMiB);
        out += line;
    }
    const std::int64_t live = drawing::Bitmap::liveBytes();
    const struct mallinfo2 heap = mallinfo2();
    // "elsewhere" is live bitmap bytes minus those found in controls; malloc in use adds
    // arena-allocated bytes to mmapped blocks.
    std::snprintf(line, sizeof line,
                  "memory: %zu controls; bitmaps %.2f MiB (controls %.2f, elsewhere %.2f); "
                  "image store bytes %.2f MiB; malloc in use %.2f MiB (mmapped %.2f), "
                  "free in its arenas %.2f MiB\n",
                  registry.size(), live / kMiB, inControls / kMiB, (live - inControls) / kMiB,
                  static_cast<double>(ImageStore::bytesHeldByAll()) / kMiB,
                  static_cast<double>(heap.uordblks + heap.hblkhd) / kMiB,
                  static_cast<double>(heap.hblkhd) / kMiB,
                  static_cast<double>(heap.fordblks) / kMiB);
    out += line;
    return out;
}

}  // namespace framework
