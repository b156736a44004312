// A renderer that dies under the player: the page comes back, on the channel the user chose.
#include <signal.h>

#include "PlayerTest.h"

namespace e2etest {
namespace {

using Recovery = PlayerTest;

TEST_F(Recovery, KilledRendererComesBackOnTheChosenChannel) {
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

    // Within five seconds the page is loaded again and the player has chosen the channel on it.
    EXPECT_TRUE(waitForReport(5s, [&](const StationReport& r) {
        return r.load > crashedLoad && r.event == "click" && r.on == "经典老歌" &&
               r.station == "经典老歌" && r.playing;
    })) << "the chosen channel was not chosen again";
    EXPECT_GT(pageLoads(), loads);
    EXPECT_TRUE(waitUntil(10s, [&] { return coverShown() == 4 && factsShown(); }))
        << "cover " << coverShown();
    EXPECT_TRUE(player_->running());
}

}  // namespace
}  // namespace e2etest
