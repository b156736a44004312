// The player remembers its listener across starts: the browser's profile lasts in the test's own
// data folder, private to the user, one player to a profile; a profile that cannot be used gives
// way to a temporary one with a word to the user, and --forget removes it.
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>

#include "PlayerTest.h"
#include "tests/support/Processes.h"

namespace e2etest {
namespace {

namespace fs = std::filesystem;

// A process that is gone or only waits to be reaped holds nothing of the profile any more.
bool ended(pid_t pid) {
    const std::string stat = testprocesses::procFile(pid, "stat");
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || stat.substr(close + 2, 1) == "Z";
}

unsigned modeOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 010000;
}

class LastingProfile : public PlayerTest {
protected:
    std::string home() const { return userFolder_ + "/home"; }
    std::string profile() const { return home() + "/.local/share/lanqifm/browser"; }
    std::string cache() const { return home() + "/.cache/lanqifm/browser"; }

    // Ends the player by the close button (signal 0) or a signal and waits until it has ended,
    // and, with `waitForBrowser`, until its browser has ended too, by itself. Returns the ended
    // player, which reaps what is left of its browser when it goes.
    std::unique_ptr<PlayerProcess> endPlayer(int signal, bool waitForBrowser = true) {
        const std::vector<pid_t> browser = player_->browserProcesses();
        EXPECT_FALSE(browser.empty());
        if (signal) {
            player_->signal(signal);
        } else {
            clickCloseButton();
        }
        EXPECT_TRUE(player_->waitForExit(30s)) << "the player did not end";
        if (waitForBrowser) {
            EXPECT_TRUE(waitUntil(30s, [&] {
                return std::all_of(browser.begin(), browser.end(), ended);
            })) << "the browser of the ended player runs on";
        }
        return std::move(player_);
    }

    // Runs `lanqifm ARGUMENTS` to its end with the test's folders; its exit status and output.
    std::pair<int, std::string> runToEnd(const std::vector<std::string>& arguments) {
        PlayerProcess run(arguments, x_->display(), environment_);
        const auto status = run.waitForExit(30s);
        EXPECT_TRUE(status && WIFEXITED(*status)) << run.output();
        return {status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, run.output()};
    }

    // The browser's profile folder on its command line.
    std::string browserProfile() const {
        for (pid_t pid : player_->browserProcesses()) {
            const std::string line = testprocesses::commandLineOf(pid);
            const std::size_t at = line.find("--user-data-dir=");
            if (at != std::string::npos) {
                return line.substr(at + 16, line.find('\0', at) - at - 16);
            }
        }
        return {};
    }
};

struct Ending {
    const char* name;
    int signal;  // 0: the close button
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class RestartingThePlayer : public LastingProfile, public ::testing::WithParamInterface<Ending> {};

// However the player ended, even killed, the next start sends the service's cookie again and the
// station plays the channel chosen last. Started again at once, as a user would: after a kill the
// browser of the killed player still ends meanwhile, and the new one waits for it rather than
// open the profile beside it (where the page's storage would then be out of its reach).
TEST_P(RestartingThePlayer, KeepsTheCookieAndTheChannelChosen) {
    station_->giveCookie("lanqi=kept");
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    openPanel();
    ASSERT_NO_FATAL_FAILURE(choose(layout::channelButton(2, 1), "经典老歌", 4));
    const std::unique_ptr<PlayerProcess> previous = endPlayer(GetParam().signal, false);
    ASSERT_FALSE(HasFailure());

    station_->giveCookie("");
    const std::size_t before = station_->requests().size();
    startPlayer();
    ASSERT_TRUE(waitUntil(30s, [&] { return splashLeft() && factsShown() && coverShown() == 4; }))
        << "splash rows " << splashRows() << ", cover " << coverShown();
    const std::vector<std::string> targets = station_->requests();
    const std::vector<std::string> cookies = station_->cookies();
    std::size_t page = before;
    while (page < targets.size() && !targets[page].starts_with("/index.html")) ++page;
    ASSERT_LT(page, targets.size()) << "the page was not asked for";
    EXPECT_EQ(cookies[page], "lanqi=kept");
    const std::vector<StationReport> all = StationReport::fromRequests(
        std::vector<std::string>(targets.begin() + static_cast<long>(page), targets.end()));
    const auto song = std::find_if(all.begin(), all.end(),
                                   [](const StationReport& r) { return r.event == "song"; });
    ASSERT_NE(song, all.end());
    EXPECT_EQ(song->station, "经典老歌");
    EXPECT_EQ(song->song, 4);
    EXPECT_EQ(player_->output().find("cannot use"), std::string::npos) << player_->output();
}

INSTANTIATE_TEST_SUITE_P(Ways, RestartingThePlayer,
                         ::testing::Values(Ending{"SIGTERM", SIGTERM}, Ending{"CloseButton", 0},
                                           Ending{"SIGKILL", SIGKILL}));

TEST_F(LastingProfile, ASongLikedBeforeARestartPlaysOnTheLikedChannel) {
    ASSERT_NO_FATAL_FAILURE(startPlaying("songLength=60"));
    click(layout::centre(layout::kNext));
    rest();
    ASSERT_TRUE(waitUntil(10s, [&] { return coverShown() == 2; }));
    click(layout::centre(layout::kLike));
    rest();
    ASSERT_TRUE(waitForReport(10s, [](auto& r) { return r.event == "click" && r.on == "like"; }));
    endPlayer(SIGTERM);
    ASSERT_FALSE(HasFailure());

    ASSERT_NO_FATAL_FAILURE(startPlaying("songLength=60"));
    openPanel();
    ASSERT_NO_FATAL_FAILURE(choose(layout::channelButton(6, 2), "红心频道", 2));
}

// The folders are the user's alone; --forget is refused while the player runs and then removes
// the profile and the cache, and nothing else.
TEST_F(LastingProfile, IsPrivateAndForgottenExactly) {
    const std::string beside = home() + "/.local/share/lanqifm/beside";
    fs::create_directories(home() + "/.local/share/lanqifm");
    std::ofstream(beside) << "not the player's to remove";
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    EXPECT_EQ(browserProfile(), profile());
    for (const std::string& folder : {profile(), cache(), home() + "/.local/share/lanqifm",
                                      home() + "/.cache/lanqifm"}) {
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    }
    auto [refused, why] = runToEnd({"--forget"});
    EXPECT_EQ(refused, 1);
    EXPECT_NE(why.find("a player is running"), std::string::npos) << why;
    EXPECT_TRUE(fs::exists(profile() + "/Default"));
    endPlayer(SIGTERM);
    ASSERT_FALSE(HasFailure());

    auto [forgotten, told] = runToEnd({"--forget"});
    EXPECT_EQ(forgotten, 0) << told;
    EXPECT_NE(told.find("removed the browser profile " + profile()), std::string::npos) << told;
    EXPECT_NE(told.find("removed the disk cache " + cache()), std::string::npos) << told;
    EXPECT_FALSE(fs::exists(profile()));
    EXPECT_FALSE(fs::exists(cache()));
    EXPECT_TRUE(fs::exists(beside));
    auto [again, nothing] = runToEnd({"--forget"});
    EXPECT_EQ(again, 0);
    EXPECT_NE(nothing.find("no browser profile at " + profile()), std::string::npos) << nothing;
}

TEST_F(LastingProfile, ATemporaryProfileLeavesNothingInTheDataFolder) {
    player_ = std::make_unique<PlayerProcess>(
        std::vector<std::string>{"--page", stationAddress(""), "--temporary-profile"},
        x_->display(), environment_);
    ASSERT_TRUE(waitUntil(30s, [&] { return splashLeft() && factsShown() && coverShown() == 1; }));
    EXPECT_TRUE(browserProfile().starts_with("/tmp/lanqi-browser-")) << browserProfile();
    endPlayer(SIGTERM);
    ASSERT_FALSE(HasFailure());
    EXPECT_FALSE(fs::exists(home() + "/.local/share/lanqifm"));
}

// The lock a browser with a window leaves when it is killed: the next start takes it over.
TEST_F(LastingProfile, AStaleLockIsTakenOver) {
    fs::create_directories(profile());
    fs::permissions(profile(), fs::perms::owner_all);
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    fs::create_symlink(std::string(host) + "-" + std::to_string(gone),
                       profile() + "/SingletonLock");
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    EXPECT_EQ(browserProfile(), profile());
    EXPECT_FALSE(fs::is_symlink(profile() + "/SingletonLock"));
    EXPECT_EQ(player_->output().find("cannot use"), std::string::npos) << player_->output();
}

// A second player on another display finds the profile in use: it runs on a temporary one and
// says so; the first goes on undisturbed.
TEST_F(LastingProfile, ASecondPlayerOnAnotherDisplayRunsOnATemporaryProfile) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    XvfbServer other;
    ASSERT_FALSE(other.display().empty());
    PlayerProcess second({"--page", stationAddress("")}, other.display(), environment_);
    const std::string told = "in use by another player (process " + std::to_string(player_->pid());
    EXPECT_TRUE(waitUntil(30s, [&] { return second.output().find(told) != std::string::npos; }))
        << second.output();
    EXPECT_TRUE(waitUntil(30s, [&] {
        for (pid_t pid : second.browserProcesses()) {
            const std::string line = testprocesses::commandLineOf(pid);
            if (line.find("--user-data-dir=/tmp/lanqi-browser-") != std::string::npos) return true;
        }
        return false;
    })) << "the second player's browser does not run on a temporary profile";
    EXPECT_EQ(browserProfile(), profile());
    EXPECT_TRUE(second.running());
    EXPECT_TRUE(player_->running());
}

struct Unusable {
    const char* name;
    // Makes the profile unusable; false when it cannot be made here.
    std::function<bool(const std::string& profile)> make;
    const char* told;
};

void PrintTo(const Unusable& unusable, std::ostream* out) { *out << unusable.name; }

class UnusableProfile : public LastingProfile, public ::testing::WithParamInterface<Unusable> {};

// The player runs on a temporary profile and says why in one line, on stderr and on the splash;
// the user's folder is left as it was.
TEST_P(UnusableProfile, GivesWayToATemporaryOneAndIsLeftAsItWas) {
    const std::string own = home() + "/.local/share/lanqifm";
    fs::create_directories(own);
    if (!GetParam().make(profile())) GTEST_SKIP() << "cannot be made here";
    const auto look = [&] {
        std::string all;
        for (const auto& entry : fs::recursive_directory_iterator(own)) {
            struct stat info {};
            lstat(entry.path().c_str(), &info);
            all += entry.path().string() + " " + std::to_string(info.st_uid) + " " +
                   std::to_string(info.st_mode) + "\n";
        }
        return all;
    };
    const std::string before = look();
    // A page that never completes keeps the splash up to be read.
    startPlayer("load=600000");
    const std::string line = "cannot use the lasting profile";
    ASSERT_TRUE(waitUntil(30s, [&] { return player_->output().find(line) != std::string::npos; }))
        << player_->output();
    const std::string output = player_->output();
    EXPECT_NE(output.find(GetParam().told), std::string::npos) << output;
    EXPECT_EQ(output.find(line), output.rfind(line)) << "told more than once";
    EXPECT_TRUE(waitUntil(10s, [&] {
        return grab(layout::kSplashNotice).share([](std::uint32_t rgb) {
            return near(rgb, 0xE6E6E6, 40);
        }) > 0.005;
    })) << "nothing was said on the splash";
    EXPECT_TRUE(waitUntil(30s, [&] { return !browserProfile().empty(); }));
    EXPECT_TRUE(browserProfile().starts_with("/tmp/lanqi-browser-")) << browserProfile();
    EXPECT_EQ(look(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, UnusableProfile,
    ::testing::Values(
        Unusable{"AFileWhereTheFolderBelongs",
                 [](const std::string& profile) {
                     std::ofstream(profile) << "not a folder";
                     return true;
                 },
                 "is not a folder"},
        Unusable{"AnotherUsers",
                 [](const std::string& profile) {
                     fs::create_directories(profile);
                     const passwd* nobody = getpwnam("nobody");
                     return geteuid() == 0 && nobody &&
                            chown(profile.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
                 },
                 "belongs to another user"},
        Unusable{"ALink",
                 [](const std::string& profile) {
                     fs::create_directories(profile + "-elsewhere");
                     fs::create_directory_symlink(profile + "-elsewhere", profile);
                     return true;
                 },
                 "is a symbolic link"}));

}  // namespace
}  // namespace e2etest
