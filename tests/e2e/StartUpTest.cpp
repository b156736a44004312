// Start-up as a user sees it: the splash from the first frame, then the station playing; and the
// page's awkward ways of loading.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "PlayerTest.h"
#include "app/player/Player.h"

// After GoogleTest: Xlib's macros clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace e2etest {
namespace {

using StartUp = PlayerTest;

bool white(std::uint32_t rgb) { return red(rgb) > 0xE0 && green(rgb) > 0xE0 && blue(rgb) > 0xE0; }

// Leaves the resources on the X server's root window, as xrdb does for a desktop's settings.
void setResources(const std::string& display, const std::string& resources) {
    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr) << display;
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "RESOURCE_MANAGER", False), XA_STRING,
                    8, PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    XCloseDisplay(d);
}

using StartUpOnEachBrowser = OnEachBrowser;

TEST_P(StartUpOnEachBrowser, SplashLeavesAndTheStationPlays) {
    startPlayer();
    ASSERT_TRUE(waitUntil(10s, [&] { return splashShown(); }))
        << "no splash; it covers " << splashRows() << " rows";
    ASSERT_TRUE(waitUntil(30s, [&] {
        return splashLeft() && factsShown() && lyricsShown() && coverShown() == 1;
    })) << "splash rows " << splashRows() << ", facts " << factsShown() << ", lyrics "
        << lyricsShown() << ", cover " << coverShown();
    EXPECT_GT(grab(layout::kChannelName).share(white), 0.02) << "no channel name";
    // The page's background picture lies behind everything.
    const std::uint32_t background = grab({layout::kRestingPlace.x, layout::kRestingPlace.y, 1, 1}).at(0, 0);
    EXPECT_FALSE(near(background, 0x000000, 8)) << std::hex << background;
    EXPECT_EQ(screen_->mappedWindows(), 1);
}

INSTANTIATE_TEST_SUITE_P(Browsers, StartUpOnEachBrowser, eachBrowser());

// A page that takes 12 s to complete keeps the splash up meanwhile; once it completes, the player
// polls it as usual (one poll timer: a click is one click on the page).
TEST_F(StartUp, SlowPageKeepsTheSplashUntilItCompletes) {
    startPlayer("load=12000");
    ASSERT_TRUE(waitUntil(10s, [&] { return splashShown(); }));
    EXPECT_TRUE(holdsFor(9s, [&] { return splashShown(); }))
        << "the splash left before the page completed";
    ASSERT_TRUE(waitUntil(40s, [&] { return splashLeft() && factsShown() && coverShown() != 0; }))
        << "splash rows " << splashRows() << ", facts " << factsShown();
    rest();
    click(layout::centre(layout::kPlayPause));
    ASSERT_TRUE(waitForReport(10s, [](auto& r) { return r.event == "click" && r.on == "toggle"; }));
    rest();
    EXPECT_TRUE(holdsFor(1s, [&] { return clicks().size() == 1; }))
        << clicks().size() << " clicks reached the page";
}

// A page that never completes: the splash stays, and after ten seconds it tells the user so in
// one line.
TEST_F(StartUp, PageThatNeverCompletesIsAnnouncedOnTheSplash) {
    startPlayer("load=600000");
    ASSERT_TRUE(waitUntil(10s, [&] { return splashShown(); }));
    const ScreenPicture splash = settled(layout::kClient);
    ASSERT_TRUE(waitUntil(30s, [&] { return grab().difference(splash) > 0.05; }))
        << "nothing was said on the splash";
    EXPECT_TRUE(splashShown()) << "the splash must stay";
}

// A browser program that is missing or is no browser: the player says so in one line, on stderr
// and on the splash, and goes on trying as for any browser that cannot start.
struct UnusableBrowser {
    const char* name;
    const char* script;  // none: the program is missing
};

void PrintTo(const UnusableBrowser& browser, std::ostream* out) { *out << browser.name; }

class StartUpWithUnusableBrowser : public PlayerTest,
                                   public ::testing::WithParamInterface<UnusableBrowser> {};

TEST_P(StartUpWithUnusableBrowser, IsToldOnceOnTheSplashAndTriedAgain) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lanqi-unusable-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / "browser";
    if (GetParam().script) {
        std::ofstream(program) << GetParam().script;
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    const auto starts = [&] {
        std::ifstream log(program.string() + ".starts");
        int lines = 0;
        for (std::string line; std::getline(log, line);) ++lines;
        return lines;
    };
    const auto told = [&] {
        const std::string output = player_->output();
        int lines = 0;
        for (auto at = output.find(program.string()); at != std::string::npos;
             at = output.find(program.string(), at + 1)) {
            ++lines;
        }
        return lines;
    };
    browser_ = program.string();
    startPlayer();
    ASSERT_TRUE(waitUntil(30s, [&] { return told() > 0; })) << player_->output();
    EXPECT_TRUE(waitUntil(10s, [&] {
        return grab(layout::kSplashNotice).share([](std::uint32_t rgb) {
            return near(rgb, 0xE6E6E6, 40);
        }) > 0.005;
    })) << "nothing was said on the splash";
    // Tried again a few seconds later, and not told again.
    if (GetParam().script) {
        EXPECT_TRUE(waitUntil(30s, [&] { return starts() >= 2; }));
    } else {
        EXPECT_TRUE(holdsFor(2 * std::chrono::milliseconds(app::Player::kRetryMs),
                             [&] { return player_->running(); }));
    }
    EXPECT_EQ(told(), 1) << player_->output();
    EXPECT_TRUE(splashShown());
    EXPECT_TRUE(player_->running());
    player_.reset();
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, StartUpWithUnusableBrowser,
    ::testing::Values(UnusableBrowser{"Missing", nullptr},
                      UnusableBrowser{"NotABrowser",
                                      "#!/bin/sh\necho started >> \"$0.starts\"\nexit 1\n"}));

struct PageMode {
    const char* name;
    const char* modes;
    bool lyrics;
    bool pageBackground;
};

void PrintTo(const PageMode& mode, std::ostream* out) { *out << mode.name; }

class StartUpWithPageMode : public PlayerTest, public ::testing::WithParamInterface<PageMode> {};

// The page without a background element still lets the splash go (the window keeps its default
// black background); a dialog while the page loads is dismissed; a page without lyrics shows an
// empty lyrics panel, also after the next song.
TEST_P(StartUpWithPageMode, SplashLeavesAndTheStationPlays) {
    const PageMode& mode = GetParam();
    ASSERT_NO_FATAL_FAILURE(startPlaying(mode.modes));
    const std::uint32_t background =
        grab({layout::kRestingPlace.x, layout::kRestingPlace.y, 1, 1}).at(0, 0);
    EXPECT_EQ(near(background, 0x000000, 8), !mode.pageBackground) << std::hex << background;
    if (mode.lyrics) {
        EXPECT_TRUE(waitUntil(10s, [&] { return lyricsShown(); }));
        return;
    }
    bool lyricsSeen = false;
    ASSERT_TRUE(waitUntil(20s, [&] {
        lyricsSeen = lyricsSeen || lyricsShown();
        return coverShown() == 2;
    })) << "the second song did not come";
    EXPECT_FALSE(lyricsSeen);
    EXPECT_TRUE(holdsFor(1s, [&] { return !lyricsShown(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StartUpWithPageMode,
    ::testing::Values(PageMode{"NoBackground", "bg=none", true, false},
                      PageMode{"AlertWhileLoading", "alert=1", true, true},
                      PageMode{"NoLyrics", "lyrics=none&songLength=8", false, true}));

// Scale settings of the desktop that no screen has are told of in one line and passed over: the
// window is drawn at scale 1, where the test finds everything in its place.
TEST_F(StartUp, AbsurdScaleSettingsOfTheDesktopAreToldOfOnceAndPassedOver) {
    ASSERT_NO_FATAL_FAILURE(setResources(x_->display(), "Xft.dpi:\t10000\n"));
    environment_ = {"GDK_SCALE=0"};
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    const std::string output = player_->output();
    const std::size_t told = output.find("Xft.dpi 10000");
    ASSERT_NE(told, std::string::npos) << output;
    const std::size_t lineStart = output.rfind('\n', told) + 1;
    const std::string line = output.substr(lineStart, output.find('\n', told) - lineStart);
    EXPECT_NE(line.find("GDK_SCALE=0"), std::string::npos) << line;
    EXPECT_EQ(output.find("Xft.dpi", told + 1), std::string::npos) << output;
    EXPECT_EQ(output.find("GDK_SCALE", lineStart + line.size()), std::string::npos) << output;
}

}  // namespace
}  // namespace e2etest
