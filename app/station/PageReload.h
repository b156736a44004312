#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/EventLoop.h"

namespace app {

// When to load the page again. A service page is written for a visit, not for days of music:
// over thousands of songs its renderer keeps growing (the bundled station's from about 90 to
// over 300 MB in 2,000 songs). The player loads the page again once the renderer's memory has
// grown by a limit since the page was loaded, and only at a quiet moment: just after a song
// change, with the channel panel closed and still, the music playing, and no input from the
// user for a while (a command of the user's waits for the page with the loop running, so a poll
// can run in the middle of one).
//
// The measure is the renderer's private memory as the system counts it, not the page's script
// heap: a page's growth is as often in its documents, pictures and media buffers as in its
// scripts, and it is this memory that the user's machine pays for.
class PageReload {
public:
    // Growth since the page was loaded that earns a reload.
    static constexpr std::uint64_t kDefaultGrowthLimit = 128ull << 20;
    // Input from the user this recent keeps the page as it is.
    static constexpr std::chrono::milliseconds kInputQuiet{10000};
    // The reloaded page gets its channel back once it stops loading, or after this long: a
    // page may fetch things without end.
    static constexpr std::chrono::milliseconds kLoadWait{5000};

    // The renderer's memory now, in bytes; nothing when it cannot be read.
    using MemoryReader = std::function<std::optional<std::uint64_t>()>;

    PageReload(platform::EventLoop& loop, std::uint64_t growthLimit, MemoryReader readMemory);

    // The limit that $LANQI_PAGE_RELOAD_MIB names (whole MiB, 0 included), else the default.
    static std::uint64_t growthLimitFromEnvironment();

    // The user pressed, released, turned the wheel, typed or gave a command from the desktop.
    void noteInput();
    // At a song change whose moment is otherwise quiet: whether the page is to be loaded again
    // now. The first reading after a load is the page's starting size, and any lower one
    // later.
    bool dueAtSongChange();
    // The page is being loaded again, from now until ended: the next song change after that
    // measures its starting size.
    void begin();
    bool reloading() const { return reloadingSince_.has_value(); }
    // Whether the page loaded again is ready for its channel: it stopped loading, or kLoadWait
    // passed.
    bool loadSettled(bool pageBusy) const;
    void end() { reloadingSince_.reset(); }

private:
    platform::EventLoop& loop_;
    std::uint64_t growthLimit_;
    MemoryReader readMemory_;
    std::optional<std::uint64_t> baseline_;
    std::optional<platform::EventLoop::TimePoint> lastInput_;
    std::optional<platform::EventLoop::TimePoint> reloadingSince_;
};

}  // namespace app
