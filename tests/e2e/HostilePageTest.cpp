// Pages that misbehave under the player: it keeps running, its window keeps answering the mouse,
// its memory stays bounded, and it ends cleanly afterwards.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "PlayerTest.h"

namespace e2etest {
namespace {

struct Hostile {
    const char* name;
    const char* modes;
    // What the window shows while the page misbehaves.
    bool facts;
    bool lyrics;
    bool healthLine;
};

// Kilobytes of the process's resident memory, 0 once it is gone.
long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// The player on tests/fixtures/pages/hostile-player.html, a page that meets the page contract and
// misbehaves as its address says.
class FixturePage : public PlayerTest {
protected:
    void startOnFixture(const std::string& modes) {
        pages_ = std::make_unique<pagetest::LoopbackServer>();
        player_ = std::make_unique<PlayerProcess>(
            std::vector<std::string>{"--page", pages_->url("/hostile-player.html?" + modes)},
            x_->display());
    }

    std::unique_ptr<pagetest::LoopbackServer> pages_;
};

class HostilePage : public FixturePage, public ::testing::WithParamInterface<Hostile> {
protected:
    // Moves the mouse onto the next button and off again, and returns how long each time the
    // window took to show the button's other look; nothing when it did not within the limit.
    std::vector<double> answerTimes() {
        const auto look = [&] { return grab(layout::kNext); };
        // The button as it shows without the mouse, once nothing else is changing it.
        const ScreenPicture resting = settled(layout::kNext);
        std::vector<double> times;
        for (const layout::Point to : {layout::centre(layout::kNext), layout::kRestingPlace}) {
            const auto start = std::chrono::steady_clock::now();
            moveTo(to);
            const bool hovered = to.x != layout::kRestingPlace.x;
            double d = 0;
            const bool answered = waitUntilTight(10s, [&] {
                d = look().difference(resting);
                return hovered ? d > 0.02 : d < 0.002;
            });
            if (!answered) {
                ADD_FAILURE() << (hovered ? "hover" : "rest") << " difference " << d;
                return {};
            }
            times.push_back(std::chrono::duration<double, std::milli>(
                                std::chrono::steady_clock::now() - start)
                                .count());
        }
        return times;
    }

    // As waitUntil, checking as often as the check allows: these waits are measured.
    static bool waitUntilTight(std::chrono::milliseconds limit, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
};

TEST_P(HostilePage, ThePlayerKeepsRunningAndAnswering) {
    const Hostile& hostile = GetParam();
    // The player reports its longest event-loop step when it ends.
    setenv("LANQI_LOOP_STATS", "1", 1);
    startOnFixture(hostile.modes);
    unsetenv("LANQI_LOOP_STATS");
    ASSERT_TRUE(waitUntil(60s, [&] { return splashLeft() && factsShown(); }))
        << "splash rows " << splashRows() << ", facts " << factsShown();

    // The page misbehaves for a while; the mouse comes and goes meanwhile.
    std::vector<double> times;
    long firstKb = 0, lastKb = 0;
    const auto until = std::chrono::steady_clock::now() + 12s;
    for (int probe = 0; std::chrono::steady_clock::now() < until; ++probe) {
        const std::vector<double> answer = answerTimes();
        ASSERT_FALSE(answer.empty()) << "the window did not answer the mouse within 10 s";
        times.insert(times.end(), answer.begin(), answer.end());
        lastKb = residentKb(player_->pid());
        if (probe == 0) firstKb = lastKb;
        ASSERT_TRUE(player_->running());
    }
    // A page that throws much at the player may keep it from showing everything at once.
    EXPECT_TRUE(!hostile.facts || waitUntil(60s, [&] { return factsShown(); }));
    const auto lyricsWait = std::chrono::steady_clock::now();
    // The current line, the only opaque white text, found however far down it is.
    const auto currentLineShown = [&] {
        return grab(layout::kLyrics).share([](std::uint32_t rgb) {
            return red(rgb) >= 0xF4 && green(rgb) >= 0xF4 && blue(rgb) >= 0xF4;
        }) > 0;
    };
    EXPECT_TRUE(!hostile.lyrics ||
                waitUntil(60s, [&] { return lyricsShown() && currentLineShown(); }));
    std::cout << "lyrics shown " << std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - lyricsWait)
                                         .count()
              << " ms after the probes\n";
    EXPECT_TRUE(hostile.healthLine ? waitUntil(10s, [&] { return healthLineShown(); })
                                   : !healthLineShown());

    // Measured, not held to 100 ms: a loaded machine and a sanitizer build answer slower.
    std::sort(times.begin(), times.end());
    std::cout << "mouse answers (" << hostile.name << "): median " << times[times.size() / 2]
              << " ms, longest " << times.back() << " ms of " << times.size()
              << "; player RSS " << firstKb / 1024 << " -> " << lastKb / 1024 << " MiB\n";
    EXPECT_LT(times.back(), 10000);
    // Bounded: a player that kept what the page threw at it would grow by far more. Under
    // AddressSanitizer freed memory first waits in a quarantine of up to 256 MiB, which counts in
    // the RSS; what the player keeps for good, LeakSanitizer finds at its exit.
#if defined(__SANITIZE_ADDRESS__)
    constexpr long kGrowthBoundKb = (100 + 256) * 1024;
#else
    constexpr long kGrowthBoundKb = 100 * 1024;
#endif
    EXPECT_LT(lastKb - firstKb, kGrowthBoundKb) << firstKb << " -> " << lastKb << " kB";

    player_->signal(SIGTERM);
    const auto status = player_->waitForExit(30s);
    ASSERT_TRUE(status.has_value()) << "the player did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << player_->output();
    const std::string output = player_->output();
    const auto stats = output.find("event loop: longest step");
    if (stats != std::string::npos) {
        std::cout << output.substr(stats, output.find('\n', stats) - stats) << "\n";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HostilePage,
    ::testing::Values(Hostile{"HugeTitle", "title=huge", true, true, false},
                      Hostile{"TwentyThousandLines", "lines=20000&from=15000", true, true,
                              false},
                      Hostile{"LinesChangingEveryMillisecond", "churn=1", true, true, false},
                      Hostile{"CoverMovingEveryPoll", "cover=moving", true, true, false},
                      Hostile{"CoverThatIsNoPicture", "cover=junk", true, true, false},
                      // The page it goes to shows none of what the player reads: the footer
                      // says so.
                      Hostile{"NavigatesAway", "away=4000", false, false, true},
                      Hostile{"Dialogs", "dialogs=1", true, true, false},
                      Hostile{"NeverStopsLoading", "loading=1", true, true, false}),
    [](const ::testing::TestParamInfo<Hostile>& info) { return info.param.name; });

using ContractHealth = FixturePage;

TEST_F(ContractHealth, TheFooterTellsWhileThePageLacksWhatThePlayerReads) {
    startOnFixture("contract=served");
    ASSERT_TRUE(waitUntil(60s, [&] { return splashLeft() && factsShown(); }));
    EXPECT_TRUE(holdsFor(6s, [&] { return !healthLineShown(); }));

    pages_->put("/contract.txt", "gone", "text/plain");
    EXPECT_TRUE(waitUntil(30s, [&] { return healthLineShown(); })) << "the line did not come";
    pages_->put("/contract.txt", "whole", "text/plain");
    EXPECT_TRUE(waitUntil(30s, [&] { return !healthLineShown(); })) << "the line did not go";
    EXPECT_TRUE(player_->running());
}

TEST_F(ContractHealth, TheStationsRedesignedPageIsTold) {
    // From its third song on, the station renames every element the player looks for.
    startPlayer("songLength=2&restructure=2");
    ASSERT_TRUE(waitUntil(60s, [&] { return splashLeft() && factsShown(); }));
    EXPECT_TRUE(waitUntil(40s, [&] { return healthLineShown(); }));
    EXPECT_TRUE(player_->running());
}

}  // namespace
}  // namespace e2etest
