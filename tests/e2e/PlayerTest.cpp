/*
 * Runs the real player end to end for each test. SetUp brings up the X server, the screen reader,
 * the loopback station and a temporary home, in that order. startPlayer launches a PlayerProcess
 * with that home's environment. Tests then drive the window through xdotool at client coordinates
 * and judge it by the share of pixels in a region that match a colour test. Waits either poll the
 * screen every 50 ms or wait on the station's own list of requests. TearDown keeps evidence on
 * failure, then takes the parts down in reverse order and removes the home.
 */
#include "PlayerTest.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

namespace e2etest {

// A failed ASSERT here returns from SetUp; gtest then skips the test body but still runs TearDown,
// which must therefore cope with members still unset.
void PlayerTest::SetUp() {
    ASSERT_EQ(access(PlayerProcess::programPath().c_str(), X_OK), 0)
        << PlayerProcess::programPath() << " is not built";
    x_ = std::make_unique<XvfbServer>(withCompositor_);
    ASSERT_FALSE(x_->display().empty()) << "Xvfb (or xcompmgr) did not start";
    screen_ = std::make_unique<ScreenReader>(x_->display());
    ASSERT_TRUE(screen_->connected());
    station_ = std::make_unique<pagetest::LoopbackServer>(LANQI_SOURCE_DIR "/station");
    // mkdtemp replaces the trailing XXXXXX in place, inside the string's own buffer.
    std::string folder = (std::filesystem::temp_directory_path() / "lanqi-e2e-home-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(folder.data()));
    userFolder_ = folder;
    const std::string home = userFolder_ + "/home";
    std::filesystem::create_directories(home);
    // PlayerProcess reads XDG_DATA_HOME from this list to find the lasting browser profile
    // (…/.local/share/lanqifm/browser), so that profile lives in this test's home.
    environment_ = {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share",
                    "XDG_CACHE_HOME=" + home + "/.cache", "XDG_CONFIG_HOME=" + home + "/.config"};
}

void PlayerTest::TearDown() {
    if (HasFailure() && screen_) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string folder = LANQI_BINARY_DIR "/e2e-evidence";
        std::filesystem::create_directories(folder);
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterised names hold '/', which would make subfolders:
        // "Browsers/RecoveryOnEachBrowser" and "Killed…/0" give
        // "Browsers_RecoveryOnEachBrowser.Killed…_0.png".
        std::replace(name.begin(), name.end(), '/', '_');
        const std::string path = folder + "/" + name + ".png";
        // The grab starts at the screen's origin, not the client area, so the window's frame and
        // surroundings show too.
        if (screen_->grab({0, 0, 1600, 1000}).savePng(path)) {
            std::cout << "screen at the end: " << path << "\n";
        }
        if (player_) std::cout << "player output:\n" << player_->output() << "\n";
        std::cout << "requests to the station:\n";
        for (const auto& target : station_->requests()) std::cout << "  " << target << "\n";
    }
    // The player goes first: its destructor kills it and its browser tree while the display and
    // the station it uses still exist.
    player_.reset();
    screen_.reset();
    station_.reset();
    x_.reset();
    if (!userFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(userFolder_, ignored);
    }
}

std::string PlayerTest::stationAddress(const std::string& modes) const {
    // Report mode is always on; modes are appended after it, e.g. "songLength=4" gives
    // "/index.html?report=1&songLength=4", and "" gives "/index.html?report=1".
    return station_->url("/index.html?report=1" + (modes.empty() ? "" : "&" + modes));
}

void PlayerTest::startPlayer(const std::string& modes) {
    std::vector<std::string> arguments{"--page", stationAddress(modes)};
    // With browser_ empty, no --browser is passed and the player picks its own.
    if (!browser_.empty()) arguments.insert(arguments.end(), {"--browser", browser_});
    player_ = std::make_unique<PlayerProcess>(arguments, x_->display(), environment_);
}

void PlayerTest::startPlaying(const std::string& modes) {
    startPlayer(modes);
    // Up to 30 s, since the splash, the facts and cover 1 all depend on the page starting.
    ASSERT_TRUE(waitUntil(30s, [&] { return splashLeft() && factsShown() && coverShown() == 1; }))
        << "splash rows " << splashRows() << ", facts " << factsShown() << ", cover "
        << coverShown();
}

// Client to screen adds kClientOrigin (56, 56): kCover at (255, 110) is grabbed at (311, 166).
ScreenPicture PlayerTest::grab(layout::Rect client) { return screen_->grab(layout::onScreen(client)); }

bool PlayerTest::waitUntil(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // done is checked before the deadline, so a zero limit still gets one look.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
}

bool PlayerTest::holdsFor(std::chrono::milliseconds time, const std::function<bool()>& condition) {
    // Checked only every 50 ms, so a lapse shorter than one poll can go unseen.
    return !waitUntil(time, [&] { return !condition(); });
}

void PlayerTest::xdotool(const std::string& arguments) {
    const std::string command = "DISPLAY=" + x_->display() + " xdotool " + arguments;
    // An ASSERT in a void helper returns only from this helper; click still sends "click 1" after
    // a failed mousemove.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void PlayerTest::moveTo(layout::Point client) {
    const layout::Point p = layout::onScreen(client);
    xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y));
}

void PlayerTest::click(layout::Point client) {
    moveTo(client);
    xdotool("click 1");
}

void PlayerTest::clickCloseButton() {
    // The splash leaves the top strip last, and until then a click there is the splash's.
    ASSERT_TRUE(waitUntil(10s, [&] {
        // Over 1 % near-white pixels in the 32 x 23 button, i.e. at least 8 of 736.
        return grab(layout::kCloseButton).share([](std::uint32_t rgb) {
            return near(rgb, 0xFFFFFF, 40);
        }) > 0.01;
    })) << "the close button does not show";
    click(layout::centre(layout::kCloseButton));
}

void PlayerTest::wheel(layout::Point client, int notches, bool towardsUser) {
    moveTo(client);
    // Notches are sent 60 ms apart.
    xdotool("click --repeat " + std::to_string(notches) + " --delay 60 " +
            (towardsUser ? "5" : "4"));
}

std::vector<StationReport> PlayerTest::reports() const {
    return StationReport::fromRequests(station_->requests());
}

std::vector<StationReport> PlayerTest::clicksAmong(const std::vector<StationReport>& reports) {
    std::vector<StationReport> found;
    for (const auto& r : reports) {
        if (r.event == "click") found.push_back(r);
    }
    return found;
}

int PlayerTest::countClicks(const std::vector<StationReport>& reports, const std::string& on) {
    int n = 0;
    // Each matching click adds the bool as 1.
    for (const auto& r : clicksAmong(reports)) n += r.on == on;
    return n;
}

int PlayerTest::pageLoads() const {
    int loads = 0;
    for (const auto& target : station_->requests()) {
        // Counts targets beginning with /index.html, so every page load counts once whatever its
        // query; other requests are left out.
        if (target.rfind("/index.html", 0) == 0) ++loads;
    }
    return loads;
}

bool PlayerTest::waitForReports(
    std::chrono::milliseconds limit,
    const std::function<bool(const std::vector<StationReport>&)>& done) {
    // The condition sees the requests as the server holds them: asking the server again from
    // inside it would wait for itself.
    return station_->waitForRequests(limit, [&](const std::vector<std::string>& targets) {
        return done(StationReport::fromRequests(targets));
    });
}

bool PlayerTest::waitForReport(std::chrono::milliseconds limit,
                               const std::function<bool(const StationReport&)>& match) {
    return waitForReports(limit, [&](const std::vector<StationReport>& all) {
        return std::any_of(all.begin(), all.end(), match);
    });
}

ScreenPicture PlayerTest::settled(layout::Rect client) {
    // Still for a whole second, not between two looks: on a loaded machine the player can miss
    // its slide and scroll ticks for a few hundred milliseconds halfway through.
    constexpr int kStillLooks = 4;
    // Each look sleeps 250 ms, plus the 50 ms poll. still resets to 0 on any look that differs by
    // 0.2 or more. After 15 s the last look is returned, still or not.
    ScreenPicture before = grab(client), now;
    int still = 0;
    waitUntil(15s, [&] {
        std::this_thread::sleep_for(250ms);
        now = grab(client);
        still = now.difference(before) < 0.2 ? still + 1 : 0;
        before = now;
        return still >= kStillLooks;
    });
    return now;
}

void PlayerTest::openPanel() {
    // Counting the list clicks first lets the wait below demand exactly one more, however many
    // earlier tests or steps made.
    const int lists = countClicks(reports(), "list");
    click(layout::centre(layout::kSwitchStrip));
    rest();
    ASSERT_TRUE(waitForReports(10s, [&](auto& all) { return countClicks(all, "list") == lists + 1; }))
        << "the page was not turned to its channel list";
    ASSERT_TRUE(waitUntil(10s, [&] { return coverShown() == 0; })) << "the panel did not open";
    // The slide ends with the switch strip at the left edge.
    settled({0, layout::kSwitchStrip.y, layout::kSwitchStrip.width, layout::kSwitchStrip.height});
}

void PlayerTest::choose(layout::Rect button, const std::string& name, int firstSong) {
    const std::size_t before = clicks().size();
    click(layout::centre(button));
    rest();
    // Waits for at least three new clicks, then requires exactly three, so a stray extra click
    // fails.
    ASSERT_TRUE(waitForReports(10s, [&](auto& all) { return clicksAmong(all).size() >= before + 3; }));
    const auto all = clicks();
    ASSERT_EQ(all.size(), before + 3);
    EXPECT_EQ(all[before].on, name);
    EXPECT_EQ(all[before + 1].on, name);
    EXPECT_EQ(all[before + 2].on, "player");
    EXPECT_EQ(all.back().station, name);
    EXPECT_TRUE(all.back().playing);
    EXPECT_EQ(all.back().view, "player");
    EXPECT_TRUE(waitUntil(10s, [&] { return coverShown() == firstSong; }))
        << "the panel did not close onto the chosen song; cover " << coverShown();
}

int PlayerTest::splashRows() {
    // 538 rows below the 60-pixel top strip; a row counts when at least 98 % of it is within 4 of
    // the splash colour, and splashShown wants over 400 of them.
    const ScreenPicture below = grab({0, 60, layout::kClient.width, layout::kClient.height - 60});
    int rows = 0;
    for (int y = 0; y < below.height(); ++y) {
        const double share = below.crop({0, y, below.width(), 1}).share([](std::uint32_t rgb) {
            return near(rgb, 0x273556, 4);
        });
        rows += share >= 0.98;
    }
    return rows;
}

bool PlayerTest::factsShown() {
    // Dark text on the white song card: the title, the album and the artist each show some
    // (an album of one 12-pixel character darkens under 1 % of its line).
    auto hasText = [&](layout::Rect line) {
        const ScreenPicture picture = grab(line);
        return picture.share([](std::uint32_t rgb) { return near(rgb, 0xFFFFFF, 8); }) > 0.5 &&
               picture.share([](std::uint32_t rgb) {
                   return red(rgb) < 0xA0 && green(rgb) < 0xA0 && blue(rgb) < 0xA0;
               }) > 0.003;
    };
    return hasText(layout::kTitle) && hasText(layout::kAlbum) && hasText(layout::kArtist);
}

bool PlayerTest::lyricsShown() {
    // Lyric lines are white (the current one opaque) on the dark lyrics panel.
    return grab(layout::kLyrics).share([](std::uint32_t rgb) {
        // Over 0.5 % of the 270 x 390 panel, about 527 pixels.
        return red(rgb) > 0xD0 && green(rgb) > 0xD0 && blue(rgb) > 0xD0;
    }) > 0.005;
}

bool PlayerTest::healthLineShown() {
    // Light text on the dark bottom of the window.
    return grab(layout::kHealthLine).share([](std::uint32_t rgb) {
        // Over 1 % of the 600 x 20 line, i.e. more than 120 light pixels.
        return red(rgb) > 0xC0 && green(rgb) > 0xC0 && blue(rgb) > 0xC0;
    }) > 0.01;
}

const StationCovers& PlayerTest::covers() {
    // Built once, on first use, and then shared by every test in the program.
    static const StationCovers covers;
    return covers;
}

}  // namespace e2etest
