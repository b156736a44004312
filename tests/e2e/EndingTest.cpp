// However the player is ended, it ends the same clean way: the hide effect, then no window, no
// browser process and no browser profile left.
#include <signal.h>
#include <sys/wait.h>

#include "PlayerTest.h"

namespace e2etest {
namespace {

struct Ending {
    const char* name;
    int signal;  // 0: the close button
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class EndingThePlayer : public PlayerTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndingThePlayer, PlaysTheHideEffectAndLeavesNothingBehind) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    rest();
    // The effect draws the window up to 40 pixels beyond its rectangle on every side.
    const layout::Rect around{layout::kWindowOnScreen.x - 40, layout::kWindowOnScreen.y - 40,
                              layout::kWindowOnScreen.width + 80, layout::kWindowOnScreen.height + 80};
    const ScreenPicture shown = screen_->grab(around);
    ASSERT_FALSE(player_->browserProcesses().empty());
    ASSERT_FALSE(player_->profileFolders().empty());

    if (GetParam().signal) {
        player_->signal(GetParam().signal);
    } else {
        click(layout::centre(layout::kCloseButton));
    }
    // Between the steady window and the empty screen come the effect's frames.
    int effectFrames = 0;
    waitUntil(15s, [&] {
        const ScreenPicture now = screen_->grab(around);
        const bool empty = now.share([](std::uint32_t rgb) { return rgb == 0; }) > 0.999;
        if (!empty && now.difference(shown) > 1) ++effectFrames;
        return empty && !player_->running();
    });
    EXPECT_GT(effectFrames, 0) << "no hide effect";

    const auto status = player_->waitForExit(15s);
    ASSERT_TRUE(status) << "the player did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_EQ(screen_->mappedWindows(), 0);
    EXPECT_TRUE(player_->browserProcesses().empty()) << "browser processes left behind";
    EXPECT_TRUE(player_->profileFolders().empty()) << "the browser profile was left behind";
}

INSTANTIATE_TEST_SUITE_P(Ways, EndingThePlayer,
                         ::testing::Values(Ending{"CloseButton", 0}, Ending{"SIGTERM", SIGTERM},
                                           Ending{"SIGINT", SIGINT}));

}  // namespace
}  // namespace e2etest
