// A renderer that dies under the player: the page comes back, on the channel the user chose.
#include <signal.h>

#include <algorithm>

#include "PlayerTest.h"

namespace e2etest {
namespace {

using RecoveryOnEachBrowser = OnEachBrowser;

TEST_P(RecoveryOnEachBrowser, KilledRendererComesBackOnTheChosenChannel) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    rest();
    ASSERT_NO_FATAL_FAILURE(openPanel());
    // 经典老歌 plays songs 4, 14, 15, 24; "next" moves it on to 14, so a page that comes back
    // on the chosen channel shows 4 again.
    ASSERT_NO_FATAL_FAILURE(choose(layout::channelButton(2, 1), "经典老歌", 4));
    click(layout::centre(layout::kNext));
    rest();
    ASSERT_TRUE(waitUntil(10s, [&] { return coverShown() == 14; }));

    const int loads = pageLoads();
    const auto renderers = player_->pageRenderers();
    ASSERT_FALSE(renderers.empty());
    const long long crashedLoad = reports().back().load;
    for (pid_t renderer : renderers) kill(renderer, SIGKILL);

    // The window goes on showing the song's facts while the page is loaded again, and then the
    // player chooses the channel on it. (How soon depends on the page's own start, which a
    // loaded machine stretches to seconds: the wait is generous, the facts are checked at every
    // look.)
    int blankFacts = 0;
    EXPECT_TRUE(waitUntil(30s, [&] {
        if (!factsShown()) ++blankFacts;
        const auto all = reports();
        return std::any_of(all.begin(), all.end(), [&](const StationReport& r) {
            return r.load > crashedLoad && r.event == "click" && r.on == "经典老歌" &&
                   r.station == "经典老歌" && r.playing;
        });
    })) << "the chosen channel was not chosen again";
    EXPECT_EQ(blankFacts, 0);
    EXPECT_GT(pageLoads(), loads);
    EXPECT_TRUE(waitUntil(10s, [&] { return coverShown() == 4 && factsShown(); }))
        << "cover " << coverShown();
    EXPECT_TRUE(player_->running());
}

INSTANTIATE_TEST_SUITE_P(Browsers, RecoveryOnEachBrowser, eachBrowser());

// The user's pause outlives the page: made before the renderer dies or while the page comes
// back, the channel is chosen again and then paused, and the window goes on showing paused.
class RecoveryWhilePaused : public PlayerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RecoveryWhilePaused, ThePageComesBackOnTheChosenChannelPaused) {
    const bool pauseBeforeKill = GetParam();
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    rest();
    const ScreenPicture playingButton = settled(layout::kPlayPause);
    ASSERT_NO_FATAL_FAILURE(openPanel());
    ASSERT_NO_FATAL_FAILURE(choose(layout::channelButton(2, 1), "经典老歌", 4));
    rest();
    const auto pause = [&] {
        click(layout::centre(layout::kPlayPause));
        rest();
    };
    if (pauseBeforeKill) {
        pause();
        ASSERT_TRUE(waitForReport(10s, [&](const StationReport& r) {
            return r.event == "click" && r.on == "toggle" && !r.playing;
        }));
    }
    const long long crashedLoad = reports().back().load;
    for (pid_t renderer : player_->pageRenderers()) kill(renderer, SIGKILL);
    if (!pauseBeforeKill) pause();

    // The reloaded page's last click is a pause on the chosen channel.
    const auto pausedOnTheChannel = [&](const std::vector<StationReport>& all) {
        const auto clicks = clicksAmong(all);
        if (clicks.empty()) return false;
        const StationReport& last = clicks.back();
        return last.load > crashedLoad && last.on == "toggle" && !last.playing &&
               last.station == "经典老歌";
    };
    ASSERT_TRUE(waitForReports(20s, pausedOnTheChannel)) << player_->output();
    EXPECT_TRUE(holdsFor(2s, [&] { return pausedOnTheChannel(reports()); }))
        << "the page played again";
    EXPECT_GT(grab(layout::kPlayPause).difference(playingButton), 2)
        << "the button offers pause";
    EXPECT_TRUE(player_->running());
}

INSTANTIATE_TEST_SUITE_P(Moments, RecoveryWhilePaused, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Before" : "During"; });

}  // namespace
}  // namespace e2etest
