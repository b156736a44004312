// The program's options: help and version answer and end; anything it cannot use is refused
// with its usage and status 2, and a login that cannot be shown with one line and status 1,
// before any window opens.
#include <sys/wait.h>

#include <algorithm>

#include "PlayerTest.h"

namespace e2etest {
namespace {

struct Options {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* output;  // a part of what it writes (empty: anything)
    std::vector<std::string> environment = {};
};

void PrintTo(const Options& options, std::ostream* out) { *out << options.name; }

class CommandLine : public PlayerTest, public ::testing::WithParamInterface<Options> {};

TEST_P(CommandLine, AnswersOrRefusesWithoutAWindow) {
    const Options& options = GetParam();
    player_ =
        std::make_unique<PlayerProcess>(options.arguments, x_->display(), options.environment);
    const auto status = player_->waitForExit(20s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == options.status)
        << "wait status " << *status << "; output:\n" << player_->output();
    EXPECT_NE(player_->output().find(options.output), std::string::npos) << player_->output();
    EXPECT_FALSE(player_->output().empty());
    // What cannot be done here is told in one line; what cannot be understood comes with the
    // usage.
    const std::string output = player_->output();
    if (options.status == 1) {
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
    EXPECT_EQ(screen_->mappedWindows(), 0);
    EXPECT_TRUE(player_->profileFolders().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    ::testing::Values(Options{"Help", {"--help"}, 0, "--page"},
                      Options{"Version", {"--version"}, 0, ""},
                      Options{"UnknownOption", {"--bogus"}, 2, "--page"},
                      Options{"PageMissing", {"--page"}, 2, "--page"},
                      Options{"PageNeitherAddressNorFile", {"--page", "no such page"}, 2, "--page"},
                      Options{"ScaleZero", {"--scale", "0"}, 2, "not 0\nUsage: lanqifm"},
                      Options{"ScaleNegative", {"--scale=-2"}, 2, "not -2\nUsage: lanqifm"},
                      Options{"ScaleNotANumber", {"--scale", "NaN"}, 2, "not NaN\nUsage: lanqifm"},
                      Options{"ScaleTooLarge", {"--scale", "100"}, 2, "not 100\nUsage: lanqifm"},
                      Options{"ScaleText", {"--scale", "double"}, 2, "not double\nUsage: lanqifm"},
                      Options{"ScaleMissing", {"--scale"}, 2, "--scale needs a scale"},
                      // Logging in needs the full browser's window: one line, status 1.
                      Options{"LoginWithoutTheFullBrowser",
                              {"--login", "--browser", "/nonexistent/chromium"},
                              1,
                              "/nonexistent/chromium cannot be run"},
                      Options{"LoginWithoutADisplay", {"--login"}, 1, "no display", {"DISPLAY="}}));

}  // namespace
}  // namespace e2etest
