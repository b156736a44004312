// What the player shows while the station plays, and the playback commands of its window.
#include <set>
#include <tuple>

#include "PlayerTest.h"

namespace e2etest {
namespace {

using Playback = PlayerTest;

// Averages the red, green and blue values over every pixel on a 0 to 255 scale: a picture all of
// 0x808080 gives 384 per pixel, divided by 3, so 128.
double brightness(const ScreenPicture& picture) {
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint32_t p = picture.at(x, y);
            sum += red(p) + green(p) + blue(p);
        }
    }
    return sum / (3.0 * picture.width() * picture.height());
}

// The current lyric line is the only opaque white text: where it lies and how much of it there is.
std::tuple<int, int, int> currentLineMark(const ScreenPicture& lyrics) {
    // Rows are scanned from the top, so top is the first row with a near-white pixel and bottom
    // the last; with no such pixel the mark stays at (-1, -1, 0).
    int top = -1, bottom = -1, count = 0;
    for (int y = 0; y < lyrics.height(); ++y) {
        for (int x = 0; x < lyrics.width(); ++x) {
            const std::uint32_t p = lyrics.at(x, y);
            if (red(p) >= 0xF4 && green(p) >= 0xF4 && blue(p) >= 0xF4) {
                if (top < 0) top = y;
                bottom = y;
                ++count;
            }
        }
    }
    return {top, bottom, count};
}

TEST_F(Playback, SongChangeUpdatesFactsCoverAndLyricsAndTheCurrentLineFollows) {
    ASSERT_NO_FATAL_FAILURE(startPlaying("songLength=7"));
    ASSERT_TRUE(waitUntil(10s, [&] { return lyricsShown(); }));
    rest();
    // These pictures of the first song are the baseline that each field of song 2 must differ from
    // by more than 1.
    const ScreenPicture title = grab(layout::kTitle), album = grab(layout::kAlbum),
                        artist = grab(layout::kArtist), lyrics = grab(layout::kLyrics);

    ASSERT_TRUE(waitForReport(20s, [](auto& r) { return r.event == "song" && r.song == 2; }));
    EXPECT_TRUE(waitUntil(10s, [&] {
        return coverShown() == 2 && grab(layout::kTitle).difference(title) > 1 &&
               grab(layout::kAlbum).difference(album) > 1 &&
               grab(layout::kArtist).difference(artist) > 1 &&
               grab(layout::kLyrics).difference(lyrics) > 1 && factsShown();
    })) << "cover " << coverShown() << ", title changed " << grab(layout::kTitle).difference(title)
        << ", album " << grab(layout::kAlbum).difference(album) << ", artist "
        << grab(layout::kArtist).difference(artist) << ", lyrics "
        << grab(layout::kLyrics).difference(lyrics);

    // Song 2 has 18 lines over 7 s: a new current line about every 0.35 s.
    std::set<std::tuple<int, int, int>> marks;
    // The result of the wait is not checked here; the EXPECT_GE below judges the gathered marks
    // instead. Marks with no white pixels are skipped, so a frame caught between lines adds
    // nothing, and a line that moves changes top and bottom and counts as new.
    waitUntil(6s, [&] {
        auto mark = currentLineMark(grab(layout::kLyrics));
        if (std::get<2>(mark) > 0) marks.insert(mark);
        return marks.size() >= 4;
    });
    EXPECT_GE(marks.size(), 4u) << "the current line does not follow the song";
}

using PlaybackOnEachBrowser = OnEachBrowser;

TEST_P(PlaybackOnEachBrowser, PauseAndResumeThroughTheButtonAndTheVeilThenNext) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    rest();
    // The button is taken while playing; a difference above 2 later means it has turned to offer
    // play, and below 1 that it offers pause again.
    const ScreenPicture playingButton = settled(layout::kPlayPause);
    const ScreenPicture cover = grab(layout::kCover);
    // Takes one picture of the spectrum, then waits up to 3 s for any pixel to change.
    auto spectrumMoves = [&] {
        const ScreenPicture first = grab(layout::kSpectrum);
        return waitUntil(3s, [&] { return grab(layout::kSpectrum).difference(first) > 0; });
    };
    // Waits for the spectrum to settle, then asks that it stay exactly the same for 1.5 s.
    auto spectrumStill = [&] {
        const ScreenPicture still = settled(layout::kSpectrum);
        return holdsFor(1500ms, [&] { return grab(layout::kSpectrum).difference(still) == 0; });
    };
    // The cover counts as veiled once its mean brightness drops below 70% of the picture taken
    // while playing, so a brightness of 100 before means under 70 now.
    auto veiled = [&] { return brightness(grab(layout::kCover)) < 0.7 * brightness(cover); };
    // Only the newest click report is checked, both for what was clicked and whether the page then
    // played, so older clicks cannot satisfy it.
    auto lastClick = [&](const std::string& on, bool playing) {
        return waitForReports(10s, [&](const std::vector<StationReport>& all) {
            const auto clicks = clicksAmong(all);
            return !clicks.empty() && clicks.back().on == on && clicks.back().playing == playing;
        });
    };
    EXPECT_TRUE(spectrumMoves());

    click(layout::centre(layout::kPlayPause));
    rest();
    EXPECT_TRUE(lastClick("toggle", false)) << "the page was not paused";
    EXPECT_TRUE(waitUntil(5s, veiled)) << "no veil over the cover";
    EXPECT_TRUE(waitUntil(5s, [&] { return grab(layout::kPlayPause).difference(playingButton) > 2; }))
        << "the button still offers pause";
    EXPECT_TRUE(spectrumStill());

    click(layout::centre(layout::kCover));
    rest();
    EXPECT_TRUE(lastClick("toggle", true)) << "the veil did not resume the page";
    EXPECT_TRUE(waitUntil(5s, [&] { return coverShown() == 1; })) << "the veil stays";
    EXPECT_TRUE(waitUntil(5s, [&] { return grab(layout::kPlayPause).difference(playingButton) < 1; }));
    EXPECT_TRUE(spectrumMoves());

    // Paused, then next: the page plays the next song and the window shows playing, but the
    // spectrum waits for the next play/pause toggle.
    click(layout::centre(layout::kPlayPause));
    rest();
    ASSERT_TRUE(lastClick("toggle", false));
    ASSERT_TRUE(waitUntil(5s, veiled));
    click(layout::centre(layout::kNext));
    rest();
    EXPECT_TRUE(lastClick("next", true));
    EXPECT_TRUE(waitUntil(10s, [&] { return coverShown() == 2; })) << "cover " << coverShown();
    EXPECT_TRUE(waitUntil(5s, [&] { return grab(layout::kPlayPause).difference(playingButton) < 1; }));
    EXPECT_TRUE(spectrumStill());
    // The four clicks are the two pauses, the click on the veil, which the page reports as a
    // toggle, and next.
    EXPECT_EQ(clicks().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Browsers, PlaybackOnEachBrowser, eachBrowser());

}  // namespace
}  // namespace e2etest
