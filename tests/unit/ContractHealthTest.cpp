/*
 * Drives app::ContractHealth through a table of timed scenarios. ContractHealth turns poll
 * findings about the player page into a footer line that names what the page lacks. Each Case is a
 * list of Steps: the fixture's manually clocked loop is advanced by the step's wait, the step's
 * Findings, when present, go to observe, and text() is compared with the expected line. The loop's
 * clock moves only inside runFor, so the gaps between polls are exact. That lets the five-second
 * grace be probed just before and just after its edge.
 */
#include "app/player/ContractHealth.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "drawing/Initialise.h"
#include "framework/FrameworkContext.h"
#include "platform/offscreen/OffscreenWindowSystem.h"

using namespace std::chrono_literals;
using app::ContractHealth;

namespace {

using Findings = ContractHealth::Findings;

// Findings are positional. The first field is false only in kLoadingNothing and the second is 2
// only in the reloaded sets, and the scenarios treat them as a finished-load flag and a load
// number. The three bools after them are the required elements; kNoTitle clears only the first of
// these.
constexpr Findings kWhole{true, 1, true, true, true};
constexpr Findings kNoTitle{true, 1, false, true, true};
constexpr Findings kNothing{true, 1, false, false, false};
constexpr Findings kLoadingNothing{false, 1, false, false, false};
constexpr Findings kReloadedNothing{true, 2, false, false, false};
// The optional links: like and trash.
constexpr Findings kWholeWithOptions{true, 1, true, true, true, true, true};
constexpr Findings kLikeLost{true, 1, true, true, true, false, true};
constexpr Findings kNothingAfterOptions{true, 1, false, false, false, false, false};
constexpr Findings kReloadedWithoutOptions{true, 2, true, true, true, false, false};

// After `wait` on the loop (no poll meanwhile), a poll reports `found` (when given) and the
// footer line reads `line`.
struct Step {
    std::chrono::milliseconds wait;
    // Empty means no poll at this step, so only the passing of time can change the line.
    std::optional<Findings> found;
    std::string line;
};

struct Case {
    // A readable label only; the generated test names come from the index lambda instead.
    const char* what;
    std::vector<Step> steps;
};

// Expected footer texts, compared exactly; kAllLostLine is kNothingLine with two more names
// appended.
const std::string kNoTitleLine = "页面已改版，找不到歌名";
const std::string kNothingLine = "页面已改版，找不到歌名、歌词、播放键";
const std::string kLikeLostLine = "页面已改版，找不到收藏键";
const std::string kAllLostLine = "页面已改版，找不到歌名、歌词、播放键、收藏键、垃圾桶键";

class ContractHealthTest : public ::testing::TestWithParam<Case> {
protected:
    // Drawing setup runs once for the suite, before any fixture builds its window system.
    static void SetUpTestSuite() { drawing::initialise(); }

    // The clock moves only in runFor. Members are built in declaration order, so the loop exists
    // before the window system that takes it, and that exists before the context.
    platform::EventLoop loop{platform::EventLoop::TimeSource::Manual};
    platform::OffscreenWindowSystem windows{loop};
    framework::FrameworkContext context{windows};
};

TEST_P(ContractHealthTest, TheLineFollowsWhatThePageLacks) {
    ContractHealth health(loop);
    health.create(0, 0, 0, 600, 20);
    int n = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(::testing::Message() << "step " << ++n);
        // Time passes first, then the poll, so each expectation sees the line right after that
        // step's own observe.
        loop.runFor(step.wait);
        if (step.found) health.observe(*step.found);
        EXPECT_EQ(health.text(), step.line);
    }
}

// Traces of the table. Missing title: the poll at 0 ms starts the grace, nothing shows at 4.9 s,
// and the line shows at 5.1 s with no new poll. Reload: the second load at 4 s restarts the grace,
// so 8 s passes quietly and the line comes at 9.1 s. Loading poll at 3 s: the grace keeps running
// from 0, so the line arrives at 5.1 s and survives a later loading poll. Names use the index
// because gtest parameter names allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Polls, ContractHealthTest,
    ::testing::Values(
        Case{"a whole page never gets the line", {{0ms, kWhole, ""}, {20s, kWhole, ""}}},
        // No poll after the first: the line comes when the grace ends all the same.
        Case{"a missing title, told once a complete page went without it for 5 s",
             {{0ms, kNoTitle, ""}, {4900ms, {}, ""}, {200ms, {}, kNoTitleLine}}},
        Case{"everything missing names all three",
             {{0ms, kNothing, ""}, {2s, kNothing, ""}, {3100ms, {}, kNothingLine}}},
        Case{"a page still loading is not judged",
             {{0ms, kLoadingNothing, ""}, {20s, kLoadingNothing, ""}, {100ms, kNothing, ""},
              {4900ms, {}, ""}, {200ms, {}, kNothingLine}}},
        Case{"a page loaded again gets its grace again",
             {{0ms, kNothing, ""}, {4s, kReloadedNothing, ""}, {4s, {}, ""},
              {1100ms, {}, kNothingLine}}},
        Case{"a poll that finds the page loading does not end the grace",
             {{0ms, kNothing, ""}, {3s, kLoadingNothing, ""}, {2100ms, {}, kNothingLine},
              {100ms, kLoadingNothing, kNothingLine}}},
        Case{"the line goes at once when the elements are back, and comes after a grace again",
             {{0ms, kNothing, ""}, {6s, kNothing, kNothingLine}, {100ms, kNoTitle, kNoTitleLine},
              {100ms, kWhole, ""}, {100ms, kNothing, ""}, {5100ms, {}, kNothingLine}}},
        Case{"optional links the page shown and then lost are named after the grace",
             {{0ms, kWholeWithOptions, ""}, {100ms, kLikeLost, ""}, {4900ms, {}, ""},
              {200ms, {}, kLikeLostLine}, {100ms, kWholeWithOptions, ""},
              {100ms, kNothingAfterOptions, ""}, {5100ms, {}, kAllLostLine}}},
        Case{"a page loaded again without the optional links is whole",
             {{0ms, kWholeWithOptions, ""}, {100ms, kReloadedWithoutOptions, ""},
              {20s, kReloadedWithoutOptions, ""}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

}  // namespace
