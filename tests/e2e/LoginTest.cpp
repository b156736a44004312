// Logging in: --login shows the station's page in a window of the full browser on the player's
// profile, the player goes on driving it there, and closing the window hides the page again
// without losing the song.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>

#include "PlayerTest.h"

namespace e2etest {
namespace {

// When a page load that began now would say it began (ms since 1970, as the station's reports).
long long now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class Login : public PlayerTest {
protected:
    // The windows of the player's browsers on the screen.
    std::vector<ScreenReader::Window> pageWindows() {
        const std::vector<pid_t> browsers = player_->browserProcesses();
        std::vector<ScreenReader::Window> found;
        for (const ScreenReader::Window& window : screen_->windows()) {
            if (std::find(browsers.begin(), browsers.end(), window.pid) != browsers.end()) {
                found.push_back(window);
            }
        }
        return found;
    }

    // The one window of the page, once it shows the station; moved off the player's window, which
    // it would cover (there is no window manager to stack them).
    void waitForPageWindow(ScreenReader::Window& window) {
        std::vector<ScreenReader::Window> found;
        ASSERT_TRUE(waitUntil(60s, [&] {
            found = pageWindows();
            return found.size() == 1 && found[0].title == "岚栖FM";
        })) << found.size() << " windows of the browser; " << player_->output();
        window = found[0];
        xdotool("windowmove " + std::to_string(window.id) + " 0 700");
    }

    // Runs the program again with --login, as the user would beside the player.
    void askForLogin() {
        PlayerProcess later({"--login"}, x_->display(), environment_);
        const auto status = later.waitForExit(30s);
        ASSERT_TRUE(status) << "the second start did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "wait status " << *status << "; output:\n" << later.output();
    }

    // The player chose its channel again on a page loaded after `since`, and the page plays.
    bool channelChosenAfter(long long since) {
        return waitForReport(60s, [&](const StationReport& r) {
            return r.load > since && r.event == "click" && r.on == "热歌" && r.playing;
        });
    }

    // The first song a page loaded after `since` started; 0 for none.
    int firstSongAfter(long long since) {
        for (const StationReport& r : reports()) {
            if (r.load > since && r.event == "song") return r.song;
        }
        return 0;
    }
};

TEST_F(Login, BesideThePlayerTheWindowIsDrivenAndClosingItKeepsTheSong) {
    ASSERT_NO_FATAL_FAILURE(startPlaying("songLength=60"));
    rest();
    // A song that a fresh page would not start with.
    click(layout::centre(layout::kNext));
    rest();
    ASSERT_TRUE(waitForReport(20s, [](auto& r) { return r.event == "song" && r.song == 2; }));
    ASSERT_TRUE(waitUntil(10s, [&] { return coverShown() == 2; }));
    const std::vector<std::string> profiles = player_->profileFolders();
    ASSERT_EQ(profiles.size(), 1u);

    const long long asked = now();
    ASSERT_NO_FATAL_FAILURE(askForLogin());
    ScreenReader::Window window;
    ASSERT_NO_FATAL_FAILURE(waitForPageWindow(window));
    ASSERT_TRUE(channelChosenAfter(asked)) << player_->output();
    EXPECT_EQ(firstSongAfter(asked), 2) << "the window's page did not go on with the song";
    EXPECT_EQ(coverShown(), 2);

    // The player drives the page in the window: 热歌 plays 1, 2, 5, 20, 25.
    click(layout::centre(layout::kNext));
    rest();
    ASSERT_TRUE(waitForReport(20s, [&](const StationReport& r) {
        return r.load > asked && r.event == "click" && r.on == "next" && r.song == 5;
    }));
    ASSERT_TRUE(waitUntil(10s, [&] { return coverShown() == 5; })) << "cover " << coverShown();

    const long long closed = now();
    screen_->askToClose(window.id);
    EXPECT_TRUE(waitUntil(30s, [&] { return pageWindows().empty(); })) << "the window stays";
    ASSERT_TRUE(channelChosenAfter(closed)) << player_->output();
    EXPECT_EQ(firstSongAfter(closed), 5) << "the hidden page did not go on with the song";
    EXPECT_TRUE(holdsFor(3s, [&] { return pageWindows().empty() && coverShown() == 5; }))
        << "cover " << coverShown();
    EXPECT_TRUE(factsShown());
    EXPECT_EQ(screen_->mappedWindows(), 1);
    EXPECT_EQ(player_->profileFolders(), profiles) << "the profile changed";
    EXPECT_TRUE(player_->running());
}

TEST_F(Login, AtStartTheWindowOpensAndASecondLoginOnlyRaisesIt) {
    const long long started = now();
    player_ = std::make_unique<PlayerProcess>(
        std::vector<std::string>{"--login", "--page", stationAddress("songLength=60")},
        x_->display(), environment_);
    ScreenReader::Window window;
    ASSERT_NO_FATAL_FAILURE(waitForPageWindow(window));
    ASSERT_TRUE(waitUntil(30s, [&] { return splashLeft() && factsShown() && coverShown() == 1; }))
        << "splash rows " << splashRows() << ", cover " << coverShown();
    // The browser started with the window: the page was loaded there, once.
    int loads = 0;
    ASSERT_TRUE(waitUntil(30s, [&] {
        loads = pageLoads();
        return holdsFor(3s, [&] { return pageLoads() == loads; });
    }));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(firstSongAfter(started), 1);

    ASSERT_NO_FATAL_FAILURE(askForLogin());
    EXPECT_TRUE(holdsFor(3s, [&] {
        const auto windows = pageWindows();
        return windows.size() == 1 && windows[0].id == window.id;
    })) << "not the one window";
    EXPECT_EQ(pageLoads(), loads) << "the page was loaded again";

    const long long closed = now();
    screen_->askToClose(window.id);
    EXPECT_TRUE(waitUntil(30s, [&] { return pageWindows().empty(); })) << "the window stays";
    ASSERT_TRUE(channelChosenAfter(closed)) << player_->output();
    EXPECT_EQ(firstSongAfter(closed), 1);
    EXPECT_TRUE(player_->running());
}

// Closed while its page still loads (the station holds its load for 8 s), the window gives the
// page back to a hidden browser all the same, and the player plays on.
TEST_F(Login, AWindowClosedWhileItsPageLoadsGivesThePageBack) {
    ASSERT_NO_FATAL_FAILURE(startPlaying("load=8000&songLength=60"));
    ASSERT_NO_FATAL_FAILURE(askForLogin());
    ScreenReader::Window window;
    ASSERT_NO_FATAL_FAILURE(waitForPageWindow(window));
    const long long closed = now();
    screen_->askToClose(window.id);
    EXPECT_TRUE(waitUntil(30s, [&] { return pageWindows().empty(); })) << "the window stays";
    ASSERT_TRUE(channelChosenAfter(closed)) << player_->output();
    EXPECT_EQ(firstSongAfter(closed), 1);
    EXPECT_TRUE(holdsFor(3s, [&] { return pageWindows().empty() && coverShown() == 1; }))
        << "cover " << coverShown();
    EXPECT_EQ(screen_->mappedWindows(), 1);
    EXPECT_TRUE(player_->running());
}

// The player's end takes the window with it, as it takes a hidden browser: no window, no
// browser process and no profile left.
TEST_F(Login, ThePlayersEndTakesTheWindowWithIt) {
    ASSERT_NO_FATAL_FAILURE(startPlaying("songLength=60"));
    ASSERT_NO_FATAL_FAILURE(askForLogin());
    ScreenReader::Window window;
    ASSERT_NO_FATAL_FAILURE(waitForPageWindow(window));
    player_->signal(SIGTERM);
    const auto status = player_->waitForExit(30s);
    ASSERT_TRUE(status) << "the player did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_TRUE(waitUntil(10s, [&] { return screen_->mappedWindows() == 0; }))
        << screen_->mappedWindows() << " windows";
    EXPECT_TRUE(waitUntil(10s, [&] { return player_->browserProcesses().empty(); }))
        << player_->browserProcesses().size() << " browser processes";
    EXPECT_TRUE(player_->profileFolders().empty()) << "the browser profile was left behind";
}

}  // namespace
}  // namespace e2etest
