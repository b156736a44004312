// The page loaded again between songs once it has grown: the chosen channel plays on, and the
// window never shows the splash or blank facts meanwhile.
#include <stdlib.h>

#include "PlayerTest.h"

namespace e2etest {
namespace {

class PageReload : public PlayerTest {
protected:
    // Any growth of the page earns a reload, so one comes at the first quiet song change.
    void SetUp() override {
        PlayerTest::SetUp();
        setenv("LANQI_PAGE_RELOAD_MIB", "0", 1);
    }
    void TearDown() override {
        unsetenv("LANQI_PAGE_RELOAD_MIB");
        PlayerTest::TearDown();
    }
};

TEST_F(PageReload, AtAQuietSongChangeThePageIsLoadedAgainOnTheChosenChannel) {
    ASSERT_NO_FATAL_FAILURE(startPlaying("songLength=2"));
    rest();
    ASSERT_NO_FATAL_FAILURE(openPanel());
    ASSERT_NO_FATAL_FAILURE(choose(layout::channelButton(2, 1), "经典老歌", 4));
    rest();
    const long long chosenLoad = reports().back().load;

    // Within the user's quiet time after the choice the page stays; then, at a song change, it
    // is loaded again and the channel chosen on it. The window shows facts all along.
    int blankFacts = 0;
    int splash = 0;
    const bool chosenAgain = waitUntil(90s, [&] {
        if (!factsShown()) ++blankFacts;
        if (!splashLeft()) ++splash;
        for (const StationReport& r : reports()) {
            if (r.load > chosenLoad && r.event == "click" && r.on == "经典老歌" &&
                r.station == "经典老歌" && r.playing) {
                return true;
            }
        }
        return false;
    });
    // (A report of a later load is the page loaded again: the browser may take the page itself
    // from its cache.)
    ASSERT_TRUE(chosenAgain) << player_->output();
    EXPECT_EQ(splash, 0);
    EXPECT_EQ(blankFacts, 0);
    // 经典老歌 plays songs 4, 14, 15 and 24.
    EXPECT_TRUE(waitUntil(10s,
                          [&] {
                              const int cover = coverShown();
                              return factsShown() &&
                                     (cover == 4 || cover == 14 || cover == 15 || cover == 24);
                          }))
        << "cover " << coverShown();
    EXPECT_TRUE(player_->running());
}

}  // namespace
}  // namespace e2etest
