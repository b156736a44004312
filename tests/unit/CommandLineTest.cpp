#include "app/program/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using app::CommandLine;
using Action = CommandLine::Action;

TEST(CommandLineTest, ParsesEachFormAndRefusesTheRest) {
    const std::string station = std::string(LANQI_SOURCE_DIR) + "/station/index.html";
    const std::string stationAddress = "file://" + station;
    struct Row {
        std::vector<std::string> arguments;
        Action action;
        std::string page;
        // browser defaults to empty and login to false, so most rows give only the arguments,
        // action and page.
        std::string browser = "";
        bool login = false;
    };
    // A later option overwrites an earlier one (the second --page wins), and --version discards
    // the page. Any unknown option, bare address or missing value makes the whole line a usage
    // error, even next to --help. --login may repeat but cannot go with --check-page.
    const Row rows[] = {
        {{}, Action::Run, ""},
        {{"--page", "http://127.0.0.1:8000/"}, Action::Run, "http://127.0.0.1:8000/"},
        {{"--page=https://fm.example/"}, Action::Run, "https://fm.example/"},
        {{"--page", "file:///tmp/page.html?load=100"},
         Action::Run,
         "file:///tmp/page.html?load=100"},
        {{"--page", station}, Action::Run, stationAddress},
        {{"--page", "http://a/", "--page", "http://b/"}, Action::Run, "http://b/"},
        {{"--help"}, Action::Help, ""},
        {{"--page", "http://a/", "--version"}, Action::Version, ""},
        {{"--page"}, Action::UsageError, ""},
        {{"--page", "/no/such/page.html"}, Action::UsageError, ""},
        {{"--page", LANQI_SOURCE_DIR}, Action::UsageError, ""},  // a folder is no page
        {{"--page", "about:blank"}, Action::UsageError, ""},
        {{"--page="}, Action::UsageError, ""},
        {{"--bogus"}, Action::UsageError, ""},
        {{"-h"}, Action::UsageError, ""},
        {{"http://127.0.0.1/"}, Action::UsageError, ""},
        {{"--bogus", "--help"}, Action::UsageError, ""},
        {{"--check-page", "http://127.0.0.1:8000/"}, Action::CheckPage, "http://127.0.0.1:8000/"},
        {{"--check-page=" + station}, Action::CheckPage, stationAddress},
        {{"--check-page"}, Action::UsageError, ""},
        {{"--check-page", "not a page"}, Action::UsageError, ""},
        {{"--check-page", "http://a/", "--page", "http://b/"}, Action::UsageError, ""},
        {{"--browser", "/opt/b/chrome"}, Action::Run, "", "/opt/b/chrome"},
        // Whether it is a browser shows only when it is started.
        {{"--page=http://a/", "--browser=no such program"}, Action::Run, "http://a/",
         "no such program"},
        {{"--browser", "a", "--check-page", "http://a/"}, Action::CheckPage, "http://a/", "a"},
        {{"--browser"}, Action::UsageError, ""},
        {{"--browser="}, Action::UsageError, ""},
        {{"--login"}, Action::Run, "", "", true},
        {{"--login", "--page", "http://a/", "--browser", "b"}, Action::Run, "http://a/", "b", true},
        {{"--login", "--login"}, Action::Run, "", "", true},
        {{"--login", "--check-page", "http://a/"}, Action::UsageError, ""},
        {{"--check-page=http://a/", "--login"}, Action::UsageError, ""},
        {{"--login=yes"}, Action::UsageError, ""},
    };
    for (const auto& row : rows) {
        std::string shown;
        for (const auto& a : row.arguments) shown += a + " ";
        // Every field is compared, including on usage-error rows, where page and browser must stay
        // empty.
        CommandLine parsed = CommandLine::parse(row.arguments);
        EXPECT_EQ(parsed.action, row.action) << shown;
        EXPECT_EQ(parsed.page, row.page) << shown;
        EXPECT_EQ(parsed.browser, row.browser) << shown;
        EXPECT_EQ(parsed.login, row.login) << shown;
        // problem is empty for every action except UsageError, and filled for it.
        EXPECT_EQ(parsed.problem.empty(), row.action != Action::UsageError) << shown;
    }
}

TEST(CommandLineTest, ARelativePathBecomesTheAddressOfTheFile) {
    const auto before = std::filesystem::current_path();
    // Changes the working directory so the relative path resolves against the source tree. The old
    // directory is restored right after parsing, before any check runs.
    std::filesystem::current_path(LANQI_SOURCE_DIR);
    const std::vector<std::string> arguments = {"--page", "station/index.html"};
    CommandLine parsed = CommandLine::parse(arguments);
    std::filesystem::current_path(before);
    EXPECT_EQ(parsed.page, std::string("file://") + LANQI_SOURCE_DIR + "/station/index.html");
}

TEST(CommandLineTest, UsageNamesEveryOption) {
    const std::string usage = CommandLine::usage("lanqifm");
    // The usage text must begin with "Usage: " followed by the program name passed in.
    EXPECT_TRUE(usage.starts_with("Usage: lanqifm"));
    for (const char* option :
         {"--page URL", "--check-page URL", "--browser PATH", "--login", "--help", "--version"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

TEST(CommandLineTest, NotificationsAreOnUnlessTurnedOff) {
    struct Row {
        std::vector<std::string> arguments;
        bool notifications;
        Action action;
    };
    const Row rows[] = {
        {{}, true, Action::Run},
        {{"--no-notifications"}, false, Action::Run},
        {{"--page", "http://a/", "--no-notifications"}, false, Action::Run},
        {{"--no-notifications", "--page=http://a/"}, false, Action::Run},
        {{"--no-notifications=yes"}, true, Action::UsageError},
    };
    for (const auto& row : rows) {
        const CommandLine parsed = CommandLine::parse(row.arguments);
        // The flag is compared only on Run rows; --no-notifications=yes is refused as a usage
        // error.
        EXPECT_EQ(parsed.action, row.action) << row.arguments.size();
        if (row.action == Action::Run) {
            EXPECT_EQ(parsed.notifications, row.notifications) << row.arguments.size();
        }
    }
    EXPECT_NE(CommandLine::usage("lanqifm").find("--no-notifications"), std::string::npos);
}

TEST(CommandLineTest, TheProfileIsLastingUnlessATemporaryOneIsAskedForAndForgetGoesAlone) {
    struct Row {
        std::vector<std::string> arguments;
        bool temporaryProfile;
        Action action;
    };
    // --forget must stand alone: combined with any other option, --temporary-profile included, the
    // line is a usage error. Flags that take no value refuse an "=" value.
    const Row rows[] = {
        {{}, false, Action::Run},
        {{"--temporary-profile"}, true, Action::Run},
        {{"--page=http://a/", "--temporary-profile", "--no-notifications"}, true, Action::Run},
        {{"--temporary-profile=yes"}, false, Action::UsageError},
        {{"--forget"}, false, Action::Forget},
        {{"--forget", "--page=http://a/"}, false, Action::UsageError},
        {{"--temporary-profile", "--forget"}, false, Action::UsageError},
        {{"--forget=all"}, false, Action::UsageError},
    };
    for (const auto& row : rows) {
        std::string shown;
        for (const auto& a : row.arguments) shown += a + " ";
        const CommandLine parsed = CommandLine::parse(row.arguments);
        EXPECT_EQ(parsed.action, row.action) << shown;
        EXPECT_EQ(parsed.temporaryProfile, row.temporaryProfile) << shown;
    }
    for (const char* option : {"--temporary-profile", "--forget"}) {
        EXPECT_NE(CommandLine::usage("lanqifm").find(option), std::string::npos) << option;
    }
}

TEST(CommandLineTest, TheScaleIsOneOfTheStepsOrAUsageError) {
    struct Row {
        std::vector<std::string> arguments;
        std::optional<double> scale;
        Action action;
    };
    // The value must parse as a number in the accepted range, so 0, negatives, nan, 100 and words
    // are refused. The last --scale wins, so 3 then 1 gives 1.
    const Row rows[] = {
        {{}, {}, Action::Run},
        {{"--scale", "2"}, 2, Action::Run},
        {{"--scale=1.5"}, 1.5, Action::Run},
        {{"--scale", "1.25", "--page", "http://a/"}, 1.25, Action::Run},
        {{"--scale", "3", "--scale", "1"}, 1, Action::Run},
        {{"--scale"}, {}, Action::UsageError},
        {{"--scale="}, {}, Action::UsageError},
        {{"--scale", "0"}, {}, Action::UsageError},
        {{"--scale", "-1"}, {}, Action::UsageError},
        {{"--scale", "nan"}, {}, Action::UsageError},
        {{"--scale", "100"}, {}, Action::UsageError},
        {{"--scale", "big"}, {}, Action::UsageError},
    };
    for (const auto& row : rows) {
        std::string shown;
        for (const auto& a : row.arguments) shown += a + " ";
        const CommandLine parsed = CommandLine::parse(row.arguments);
        EXPECT_EQ(parsed.action, row.action) << shown;
        EXPECT_EQ(parsed.scale, row.scale) << shown;
        if (row.action == Action::UsageError) {
            // Each scale error must name --scale in its problem text.
            EXPECT_NE(parsed.problem.find("--scale"), std::string::npos) << shown << parsed.problem;
        }
    }
    // The usage text must show the option with its value as "--scale S".
    EXPECT_NE(CommandLine::usage("lanqifm").find("--scale S"), std::string::npos);
}
