// The like and trash buttons of the song card drive the station's own like and trash links; the
// like button shows what the page says of the song.
#include <algorithm>

#include "PlayerTest.h"

namespace e2etest {
namespace {

using Listener = PlayerTest;

// The share of the like button drawn in the red of the liked heart (anti-aliased edges aside).
double redShare(const ScreenPicture& button) {
    return button.share([](std::uint32_t rgb) { return near(rgb, 0xE8454D, 24); });
}

TEST_F(Listener, ALikedSongShowsTheRedHeartAndPlaysOnTheLikedChannel) {
    ASSERT_NO_FATAL_FAILURE(startPlaying("songLength=60"));
    click(layout::centre(layout::kNext));
    rest();
    ASSERT_TRUE(waitForReport(20s, [](auto& r) { return r.event == "song" && r.song == 2; }));
    ASSERT_TRUE(waitUntil(10s, [&] { return coverShown() == 2; }));
    EXPECT_EQ(redShare(settled(layout::kLike)), 0.0);

    // Each click toggles; the button follows what the page then says.
    for (bool liked : {true, false, true}) {
        SCOPED_TRACE(liked ? "liked" : "not liked");
        const int likes = countClicks(clicks(), "like");
        click(layout::centre(layout::kLike));
        rest();
        ASSERT_TRUE(waitForReports(10s, [&](auto& all) {
            return countClicks(all, "like") == likes + 1;
        }));
        double share = 0;
        EXPECT_TRUE(waitUntil(10s, [&] {
            share = redShare(grab(layout::kLike));
            return liked ? share > 0.25 : share == 0.0;
        })) << "red share " << share;
    }

    openPanel();
    ASSERT_NO_FATAL_FAILURE(choose(layout::channelButton(6, 2), "红心频道", 2));
    EXPECT_GT(redShare(settled(layout::kLike)), 0.25);
}

TEST_F(Listener, ATrashedSongGivesWayAtOnceAndNeverComesAgain) {
    // 热歌 plays songs 1, 2, 5, 20 and 25 in turn.
    ASSERT_NO_FATAL_FAILURE(startPlaying("songLength=2"));
    // Whichever song plays when the click lands is the one trashed: 5, or 20 on a slow machine.
    ASSERT_TRUE(waitForReport(30s, [](auto& r) { return r.event == "song" && r.song == 5; }));
    click(layout::centre(layout::kTrash));
    rest();
    ASSERT_TRUE(waitForReport(10s, [](auto& r) { return r.event == "click" && r.on == "trash"; }));
    // The page reports the song the click started before the click itself: the song before
    // that one is the trashed one.
    const std::vector<StationReport> all = reports();
    std::vector<int> before;
    int started = 0;
    for (const StationReport& r : all) {
        if (r.event == "click" && r.on == "trash") {
            EXPECT_TRUE(r.playing);
            started = r.song;
            break;
        }
        if (r.event == "song") before.push_back(r.song);
    }
    ASSERT_GE(before.size(), 2u);
    EXPECT_EQ(before.back(), started) << "the next song starts with the click";
    const int banned = before[before.size() - 2];
    EXPECT_NE(started, banned);

    // Two rounds of the channel's four songs left.
    auto songsAfter = [&](const std::vector<StationReport>& reports) {
        std::vector<int> songs;
        bool after = false;
        for (const StationReport& r : reports) {
            if (r.event == "click" && r.on == "trash") after = true;
            if (after && r.event == "song") songs.push_back(r.song);
        }
        return songs;
    };
    ASSERT_TRUE(waitForReports(90s, [&](auto& reports) { return songsAfter(reports).size() >= 8; }));
    const std::vector<int> songs = songsAfter(reports());
    EXPECT_EQ(std::count(songs.begin(), songs.end(), banned), 0) << "song " << banned;
    EXPECT_GE(std::count(songs.begin(), songs.end(), 1), 1) << "the channel goes on round";
}

}  // namespace
}  // namespace e2etest
