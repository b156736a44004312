// However the player is ended, it ends the same clean way: the hide effect, then no window, no
// browser process and no browser profile left; without its X server, at least the last two.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>

#include "PlayerTest.h"

namespace e2etest {
namespace {

struct Ending {
    const char* name;
    int signal;  // 0: the close button
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

// Without a compositing manager a window effect keeps its timing but shows no frames (they would
// show black where they are transparent), so these tests run one.
class EndingThePlayer : public PlayerTest, public ::testing::WithParamInterface<Ending> {
protected:
    EndingThePlayer() { withCompositor_ = true; }
};

TEST_P(EndingThePlayer, PlaysTheHideEffectAndLeavesNothingBehind) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    rest();
    // A band through the middle of the window, as wide as the effect draws (40 pixels beyond
    // the window on either side).
    const layout::Rect band{layout::kWindowOnScreen.x - 40, layout::kWindowOnScreen.y + 300,
                            layout::kWindowOnScreen.width + 80, 20};
    const ScreenPicture shown = screen_->grab(band);
    ASSERT_FALSE(player_->browserProcesses().empty());
    ASSERT_FALSE(player_->profileFolders().empty());

    if (GetParam().signal) {
        player_->signal(GetParam().signal);
    } else {
        ASSERT_NO_FATAL_FAILURE(clickCloseButton());
    }
    std::vector<ScreenPicture> seen;
    waitUntil(15s, [&] {
        if (seen.size() < 200) seen.push_back(screen_->grab(band));
        return !player_->running();
    });
    const auto status = player_->waitForExit(15s);
    ASSERT_TRUE(status) << "the player did not end";
    const ScreenPicture gone = screen_->grab(band);
    // Between the steady window and the empty screen come the effect's frames.
    int effectFrames = 0;
    for (const auto& picture : seen) {
        effectFrames += picture.difference(shown) > 1 && picture.difference(gone) > 1;
    }
    EXPECT_GT(effectFrames, 0) << "no hide effect";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_EQ(screen_->mappedWindows(), 0);
    EXPECT_TRUE(player_->browserProcesses().empty()) << "browser processes left behind";
    EXPECT_TRUE(player_->profileFolders().empty()) << "the browser profile was left behind";
}

// Without its X server the player cannot go on: it says so in one line and exits, and its
// browser and the browser's profile go with it.
TEST_F(PlayerTest, LosingTheXServerLeavesNoBrowserBehind) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    ASSERT_FALSE(player_->browserProcesses().empty());
    ASSERT_FALSE(player_->profileFolders().empty());
    // The test's own connection goes first: Xlib would end the test with the server.
    screen_.reset();
    x_.reset();
    const auto status = player_->waitForExit(30s);
    ASSERT_TRUE(status) << "the player did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << "wait status " << *status;
    EXPECT_NE(player_->output().find("lost the connection to the X server"), std::string::npos)
        << player_->output();
    EXPECT_TRUE(player_->browserProcesses().empty()) << "browser processes left behind";
    EXPECT_TRUE(player_->profileFolders().empty()) << "the browser profile was left behind";
}

// A browser killed under the player leaves its helpers without their parent; the player reaps
// them with the browser it replaced, so that none of them is left behind, not even as a zombie.
TEST_F(PlayerTest, AKilledBrowserLeavesNoProcessBehind) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    const std::vector<pid_t> first = player_->browserProcesses();
    ASSERT_GT(first.size(), 1u);
    const pid_t browser = *std::min_element(first.begin(), first.end());
    ASSERT_EQ(kill(browser, SIGKILL), 0);
    ASSERT_TRUE(waitUntil(30s, [&] {
        const auto now = player_->browserProcesses();
        return std::none_of(now.begin(), now.end(), [&](pid_t p) {
            return std::find(first.begin(), first.end(), p) != first.end();
        }) && !player_->pageRenderers().empty();
    })) << "the killed browser's processes stay";
    ASSERT_TRUE(waitUntil(30s, [&] { return factsShown() && coverShown() != 0; }));

    player_->signal(SIGTERM);
    const auto status = player_->waitForExit(30s);
    ASSERT_TRUE(status) << "the player did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_TRUE(player_->browserProcesses().empty()) << "browser processes left behind";
    EXPECT_TRUE(player_->profileFolders().empty()) << "the browser profile was left behind";
}

INSTANTIATE_TEST_SUITE_P(Ways, EndingThePlayer,
                         ::testing::Values(Ending{"CloseButton", 0}, Ending{"SIGTERM", SIGTERM},
                                           Ending{"SIGINT", SIGINT}));

}  // namespace
}  // namespace e2etest
