/*
 * Drives PageReload through scripted steps on a manual-time loop. Each step waits, then records
 * input, runs a begin/end reload, or asks at a song change whether a reload is due, with the
 * memory reading set just before. The cases cover the baseline, shrinking pages, input, reloads
 * and unreadable memory. A second test reads the limit from the environment in whole MiB.
 */
#include "app/station/PageReload.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <vector>

using namespace std::chrono_literals;
using app::PageReload;

namespace {

constexpr std::uint64_t kMiB = 1ull << 20;
// A reading that is 10 MiB above the reference is still kept; one byte more is the first that is
// due.
constexpr std::uint64_t kLimit = 10 * kMiB;

// After `wait`, one of: the user's input, a reload begun, or a song change that reads `memory`
// and is `due` or not.
struct Step {
    enum Kind { Input, Reload, Song } kind;
    std::chrono::milliseconds wait = 0ms;
    std::optional<std::uint64_t> memory;
    bool due = false;
};

Step song(std::optional<std::uint64_t> memory, bool due, std::chrono::milliseconds wait = 1s) {
    return {Step::Song, wait, memory, due};
}

Step input(std::chrono::milliseconds wait) {
    return {Step::Input, wait, std::nullopt, false};
}
Step reloaded() {
    return {Step::Reload, 0ms, std::nullopt, false};
}

struct Case {
    const char* what;
    std::vector<Step> steps;
};

class PageReloadTest : public ::testing::TestWithParam<Case> {};

TEST_P(PageReloadTest, ReloadsOnceThePageGrewPastTheLimitAtAQuietSongChange) {
    platform::EventLoop loop{platform::EventLoop::TimeSource::Manual};
    std::optional<std::uint64_t> memory;
    // The callback returns the variable that each Song step sets just before asking, so the object
    // sees that step's reading.
    PageReload reload(loop, kLimit, [&] { return memory; });
    int n = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(::testing::Message() << "step " << ++n);
        // Time moves only through this call, so the waits add up exactly across steps.
        loop.runFor(step.wait);
        switch (step.kind) {
            case Step::Input:
                reload.noteInput();
                break;
            case Step::Reload:
                reload.begin();
                EXPECT_TRUE(reload.reloading());
                reload.end();
                EXPECT_FALSE(reload.reloading());
                break;
            case Step::Song:
                memory = step.memory;
                EXPECT_EQ(reload.dueAtSongChange(), step.due);
                break;
        }
    }
}

constexpr std::uint64_t kStart = 100 * kMiB;

// In the input case, the input comes 1 s after the first song. The next song, 9999 ms later, is 1
// ms short of ten seconds and is held back; the song 1 ms after it is due. After a reload, kStart
// + 2 × limit becomes the new baseline, so kStart + 3 × limit is exactly at the limit and only one
// byte more is due.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageReloadTest,
    ::testing::Values(
        Case{"the first song after the load measures the page; growth up to the limit is kept",
             {song(kStart, false), song(kStart + kLimit, false), song(kStart + kLimit + 1, true)}},
        Case{"a page that shrank after its first song is judged from its least size",
             {song(kStart, false), song(kStart - 40 * kMiB, false),
              song(kStart - 40 * kMiB + kLimit + 1, true)}},
        Case{"the user's input keeps the page for ten seconds",
             {song(kStart, false), input(1s), song(kStart + 2 * kLimit, false, 9999ms),
              song(kStart + 2 * kLimit, true, 1ms)}},
        Case{"a reload measures the page afresh",
             {song(kStart, false), reloaded(), song(kStart + 2 * kLimit, false),
              song(kStart + 3 * kLimit, false), song(kStart + 3 * kLimit + 1, true)}},
        Case{"memory that cannot be read never reloads nor measures",
             {song(std::nullopt, false), song(std::nullopt, false), song(kStart, false),
              song(std::nullopt, false), song(kStart + kLimit + 1, true)}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

// Unset, empty, negative, non-numeric, trailing junk or too large a value all fall back to the
// default. "0" is kept as a zero limit, and "64" means 64 MiB.
TEST(PageReloadLimit, ComesFromTheEnvironmentInWholeMiB) {
    struct Row {
        const char* value;  // nullptr: unset
        std::uint64_t limit;
    } rows[] = {
        {nullptr, PageReload::kDefaultGrowthLimit},
        {"", PageReload::kDefaultGrowthLimit},
        {"0", 0},
        {"64", 64 * kMiB},
        {"-1", PageReload::kDefaultGrowthLimit},
        {"12x", PageReload::kDefaultGrowthLimit},
        {"lots", PageReload::kDefaultGrowthLimit},
        {"99999999999999999999", PageReload::kDefaultGrowthLimit},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "(unset)");
        if (row.value) {
            setenv("LANQI_PAGE_RELOAD_MIB", row.value, 1);
        } else {
            unsetenv("LANQI_PAGE_RELOAD_MIB");
        }
        EXPECT_EQ(PageReload::growthLimitFromEnvironment(), row.limit);
    }
    // The variable is unset at the end so later tests see the default.
    unsetenv("LANQI_PAGE_RELOAD_MIB");
}

}  // namespace
