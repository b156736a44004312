#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "PlayerLayout.h"
#include "PlayerProcess.h"
#include "ScreenReader.h"
#include "StationCovers.h"
#include "StationReport.h"
#include "XvfbServer.h"

namespace e2etest {

using namespace std::chrono_literals;

// One run of the real player: an X server of the test's own, the bundled station served on the
// loopback interface in its report mode (so the test sees every click the page receives), and
// the player pointed at it. The test looks at the window through the X server and works it with
// xdotool, as a user would. On failure the screen and the player's output are kept as evidence.
// Each test has a home folder of its own in a temporary folder, with the XDG base folders in it,
// so that its players keep their lasting profile there, apart from the user's and from the other
// tests'.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the player on the station with the given test modes ("songLength=4&lyrics=none").
    void startPlayer(const std::string& modes = "");
    std::string stationAddress(const std::string& modes) const;

    // The player's client area, or a part of it, as the screen shows it now.
    ScreenPicture grab(layout::Rect client = layout::kClient);

    // The part once it has stopped changing (animations over, tips shown), or as it is after
    // ten seconds.
    ScreenPicture settled(layout::Rect client);

    // Polls every 50 ms until `done` or the time is up; returns whether it became true.
    bool waitUntil(std::chrono::milliseconds limit, const std::function<bool()>& done);
    // Holds for the whole time; false (at once) when it stops holding.
    bool holdsFor(std::chrono::milliseconds time, const std::function<bool()>& condition);

    // Input through the X server, at client coordinates.
    void click(layout::Point client);
    void moveTo(layout::Point client);
    // Wheel notches towards the user (button 5, delta −120) or away from the user (button 4).
    void wheel(layout::Point client, int notches, bool towardsUser = true);
    void rest() { moveTo(layout::kRestingPlace); }
    // Clicks the close button once it shows.
    void clickCloseButton();
    void xdotool(const std::string& arguments);

    // What the station reported so far, in the order it sent it; how often the station page
    // was loaded.
    std::vector<StationReport> reports() const;
    std::vector<StationReport> clicks() const { return clicksAmong(reports()); }
    int pageLoads() const;
    static std::vector<StationReport> clicksAmong(const std::vector<StationReport>& reports);
    static int countClicks(const std::vector<StationReport>& reports, const std::string& on);
    // Waits until `done` holds for all reports so far, or until one report matches.
    bool waitForReports(std::chrono::milliseconds limit,
                        const std::function<bool(const std::vector<StationReport>&)>& done);
    bool waitForReport(std::chrono::milliseconds limit,
                       const std::function<bool(const StationReport&)>& match);

    // What the window shows.
    // How many rows of the window below its top strip the splash covers: it covers whole rows,
    // and slides up. (The top strip is left out: the station's sky there has the splash's very
    // colour in places.)
    int splashRows();
    bool splashShown() { return splashRows() > 400; }
    bool splashLeft() { return splashRows() == 0; }
    bool factsShown();
    bool lyricsShown();
    // The footer tells that the page lacks what the player reads.
    bool healthLineShown();
    int coverShown() { return covers().identify(grab(layout::kCover)); }
    // Starts the player and waits until it shows the station playing (splash gone, facts and
    // the first song's cover shown).
    void startPlaying(const std::string& modes = "");

    // Opens the channel panel with the switch strip and waits until the slide is over.
    void openPanel();
    // Chooses the scene or channel button on the open panel and checks what follows: the page
    // gets two clicks on the entry and one back to its player view, plays the entry, and the
    // window shows its first song.
    void choose(layout::Rect button, const std::string& name, int firstSong);

    static const StationCovers& covers();

    // Set by a fixture whose tests need a compositing manager on their X server.
    bool withCompositor_ = false;
    // The browser program the player is told to run (--browser); empty: its own choice.
    std::string browser_;
    // What the player's environment has instead of the test's ("NAME=value"): at first the
    // test's own home and XDG base folders.
    std::vector<std::string> environment_;
    // The test's temporary folder holding that home folder ("home"), removed after the test.
    std::string userFolder_;
    std::unique_ptr<XvfbServer> x_;
    std::unique_ptr<pagetest::LoopbackServer> station_;
    std::unique_ptr<ScreenReader> screen_;
    std::unique_ptr<PlayerProcess> player_;
};

// A browser the player runs a test on: its own choice, or the full browser it falls back to
// where the headless shell is not installed.
struct BrowserUnderTest {
    const char* name;
    const char* program;  // empty: the player's own choice
};

inline void PrintTo(const BrowserUnderTest& browser, std::ostream* out) { *out << browser.name; }

// For the tests that make sure the player works on each browser it may run on.
class OnEachBrowser : public PlayerTest, public ::testing::WithParamInterface<BrowserUnderTest> {
protected:
    void SetUp() override {
        browser_ = GetParam().program;
        PlayerTest::SetUp();
    }
};

inline auto eachBrowser() {
    return ::testing::Values(BrowserUnderTest{"OwnChoice", ""},
                             BrowserUnderTest{"FullBrowser", "/usr/lib/chromium/chromium"});
}

}  // namespace e2etest
