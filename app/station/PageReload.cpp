#include "app/station/PageReload.h"

#include <cstdlib>

namespace app {

PageReload::PageReload(platform::EventLoop& loop, std::uint64_t growthLimit,
                       MemoryReader readMemory)
    : loop_(loop), growthLimit_(growthLimit), readMemory_(std::move(readMemory)) {}

std::uint64_t PageReload::growthLimitFromEnvironment() {
    const char* text = std::getenv("LANQI_PAGE_RELOAD_MIB");
    if (!text || !*text) return kDefaultGrowthLimit;
    char* end = nullptr;
    const unsigned long long mib = std::strtoull(text, &end, 10);
    // Anything but a plain number (or one too large to mean memory) keeps the default.
    if (*end != '\0' || text[0] == '-' || mib > (1ull << 30)) return kDefaultGrowthLimit;
    return mib << 20;
}

void PageReload::begin() {
    baseline_.reset();
    reloadingSince_ = loop_.now();
}

bool PageReload::loadSettled(bool pageBusy) const {
    return reloadingSince_ && (!pageBusy || loop_.now() - *reloadingSince_ >= kLoadWait);
}

void PageReload::noteInput() {
    lastInput_ = loop_.now();
}

bool PageReload::dueAtSongChange() {
    if (lastInput_ && loop_.now() - *lastInput_ < kInputQuiet) return false;
    const std::optional<std::uint64_t> memory = readMemory_();
    if (!memory) return false;
    // The page's size after its load is the least it has been since: a page that shrank back
    // after its first songs is judged from there.
    if (!baseline_ || *memory < *baseline_) {
        baseline_ = memory;
        return false;
    }
    return *memory - *baseline_ > growthLimit_;
}

}  // namespace app
