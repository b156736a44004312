// Which browser program the page host runs: the one named, else the headless shell, else (told
// once) the full browser in its headless mode; and for a window, the full browser. Stand-in
// programs note how they were run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/program/BrowserChoice.h"
#include "page/cdp/BrowserProcess.h"

using namespace std::chrono_literals;
using page::cdp::BrowserProcess;
namespace fs = std::filesystem;

namespace {

enum class Program { Missing, Runs, CannotRun };

class StandInBrowsers {
public:
    StandInBrowsers() {
        std::string pattern = (fs::temp_directory_path() / "lanqi-browsers-XXXXXX").string();
        if (mkdtemp(pattern.data())) folder_ = pattern;
    }
    ~StandInBrowsers() { fs::remove_all(folder_); }

    // A program under this file name that writes its arguments to <name>.args and then waits.
    std::string make(const std::string& name, Program program) {
        const fs::path path = folder_ / name;
        if (program == Program::Missing) return path.string();
        std::ofstream script(path);
        if (program == Program::Runs) {
            // Written aside and renamed, so that a reader never finds the file still empty.
            script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.new\"\n"
                      "mv \"$0.args.new\" \"$0.args\"\nexec sleep 60\n";
        } else {
            script << "neither a script nor a program\n";
        }
        script.close();
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }

    // The arguments the program was run with, once it wrote them; empty if it did not run.
    std::vector<std::string> argumentsOf(const std::string& path, bool expectRun) const {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (expectRun && !fs::exists(path + ".args") &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        std::vector<std::string> lines;
        std::ifstream in(path + ".args");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    fs::path folder_;
};

bool has(const std::vector<std::string>& list, const std::string& item) {
    for (const auto& entry : list) {
        if (entry == item) return true;
    }
    return false;
}

}  // namespace

TEST(BrowserChoice, TheNamedProgramElseTheShellElseTheFullBrowserTold) {
    enum class Ran { None, Named, Shell, Full };
    struct Row {
        const char* name;
        Program named;  // the program under the name the user gives, when `nameOne`
        bool nameOne;
        Program shell;
        Program full;
        Ran ran;
        bool told;
        const char* error;  // a part of the error when nothing ran
    };
    const Row rows[] = {
        {"shell", Program::Missing, false, Program::Runs, Program::Runs, Ran::Shell, false, ""},
        {"no shell", Program::Missing, false, Program::Missing, Program::Runs, Ran::Full, true,
         ""},
        {"broken shell", Program::Missing, false, Program::CannotRun, Program::Runs, Ran::Full,
         true, ""},
        {"no browser at all", Program::Missing, false, Program::Missing, Program::Missing,
         Ran::None, false, "install the chromium-headless-shell package"},
        {"named", Program::Runs, true, Program::Runs, Program::Runs, Ran::Named, false, ""},
        // A named program is not replaced by another: the user meant that one.
        {"named missing", Program::Missing, true, Program::Runs, Program::Runs, Ran::None, false,
         "browser not found: "},
        {"named not a program", Program::CannotRun, true, Program::Runs, Program::Runs,
         Ran::None, false, "cannot run the browser "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StandInBrowsers browsers;
        BrowserProcess::Options options;
        options.headlessShell = browsers.make("chromium-headless-shell", row.shell);
        options.fullBrowser = browsers.make("chromium", row.full);
        const std::string named = browsers.make("my-browser", row.named);
        if (row.nameOne) options.executable = named;
        std::vector<std::string> notices;
        options.notice = [&](const std::string& line) { notices.push_back(line); };

        BrowserProcess process;
        const bool started = process.start(options);
        EXPECT_EQ(started, row.ran != Ran::None) << process.error();
        const auto shellArgs = browsers.argumentsOf(options.headlessShell, row.ran == Ran::Shell);
        const auto fullArgs = browsers.argumentsOf(options.fullBrowser, row.ran == Ran::Full);
        const auto namedArgs = browsers.argumentsOf(named, row.ran == Ran::Named);
        EXPECT_EQ(!shellArgs.empty(), row.ran == Ran::Shell);
        EXPECT_EQ(!fullArgs.empty(), row.ran == Ran::Full);
        EXPECT_EQ(!namedArgs.empty(), row.ran == Ran::Named);
        // The shell knows one headless mode; the full browser is asked for its own.
        const auto& ranArgs = row.ran == Ran::Shell ? shellArgs
                              : row.ran == Ran::Full ? fullArgs
                                                     : namedArgs;
        if (started) {
            EXPECT_TRUE(has(ranArgs, row.ran == Ran::Shell ? "--headless" : "--headless=new"));
        }
        if (started) {
            EXPECT_EQ(process.kind(), row.ran == Ran::Shell ? BrowserProcess::Kind::HeadlessShell
                                                            : BrowserProcess::Kind::Full);
        } else {
            EXPECT_NE(process.error().find(row.error), std::string::npos) << process.error();
            EXPECT_EQ(process.error().find('\n'), std::string::npos);
        }
        ASSERT_EQ(notices.size(), row.told ? 1u : 0u);
        if (row.told) {
            EXPECT_NE(notices[0].find(options.fullBrowser), std::string::npos) << notices[0];
            EXPECT_NE(notices[0].find(options.headlessShell), std::string::npos) << notices[0];
        }
        process.stop();
    }
}

TEST(BrowserChoice, TheShellIsKnownByItsNameAlsoThroughALink) {
    StandInBrowsers browsers;
    const std::string shell = browsers.make("chromium-headless-shell", Program::Runs);
    const fs::path link = fs::path(shell).parent_path() / "browser";
    fs::create_symlink(shell, link);
    struct Row {
        std::string path;
        BrowserProcess::Kind kind;
    };
    const Row rows[] = {
        {shell, BrowserProcess::Kind::HeadlessShell},
        {link.string(), BrowserProcess::Kind::HeadlessShell},
        {"/opt/chrome/headless_shell", BrowserProcess::Kind::HeadlessShell},
        {"/usr/lib/chromium/chromium", BrowserProcess::Kind::Full},
        {"/no/such/browser", BrowserProcess::Kind::Full},
    };
    for (const Row& row : rows) EXPECT_EQ(BrowserProcess::kindOf(row.path), row.kind) << row.path;
}

// A window is the full browser's (or that of a full browser the user named: the shell has no
// windows), as an app, blank until the page host loads the page into it: without a headless
// mode and without an address that would open a second window.
TEST(BrowserChoice, AWindowIsShownByTheFullBrowser) {
    struct Row {
        const char* name;
        const char* named;  // the file name of the program the user names; empty: none
        bool namedRuns;
    };
    const Row rows[] = {
        {"own choice", "", false},
        {"a full browser named", "my-chromium", true},
        {"the shell named", "headless_shell", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StandInBrowsers browsers;
        BrowserProcess::Options options;
        options.headlessShell = browsers.make("chromium-headless-shell", Program::Runs);
        options.fullBrowser = browsers.make("chromium", Program::Runs);
        const std::string named = *row.named ? browsers.make(row.named, Program::Runs) : "";
        options.executable = named;
        options.window = true;
        const std::string expected = row.namedRuns ? named : options.fullBrowser;
        EXPECT_EQ(BrowserProcess::windowProgram(options), expected);

        BrowserProcess process;
        ASSERT_TRUE(process.start(options)) << process.error();
        const auto args = browsers.argumentsOf(expected, true);
        EXPECT_TRUE(has(args, "--remote-debugging-pipe"));
        int apps = 0;
        for (const auto& arg : args) {
            apps += arg.starts_with("--app=");
            EXPECT_FALSE(arg.starts_with("--headless")) << arg;
            EXPECT_FALSE(arg.starts_with("about:") || arg.starts_with("http")) << arg;
        }
        EXPECT_EQ(apps, 1);
        EXPECT_TRUE(browsers.argumentsOf(options.headlessShell, false).empty());
        if (!row.namedRuns && !named.empty()) {
            EXPECT_TRUE(browsers.argumentsOf(named, false).empty());
        }
        process.stop();
    }
}

TEST(BrowserChoice, LoggingInNeedsADisplayAndTheFullBrowser) {
    StandInBrowsers browsers;
    const std::string full = browsers.make("chromium", Program::Runs);
    const std::string missing = browsers.make("gone", Program::Missing);
    struct Row {
        const char* name;
        std::string program;
        const char* display;
        const char* why;  // a part of the line; empty: it can
    };
    const Row rows[] = {
        {"a full browser named", full, ":0", ""},
        {"the program missing", missing, ":0", "install the chromium package"},
        {"no display", full, nullptr, "no display"},
        {"an empty display", full, "", "no display"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string why = app::loginUnavailable(row.program, row.display);
        if (!*row.why) {
            EXPECT_EQ(why, "");
            continue;
        }
        EXPECT_NE(why.find(row.why), std::string::npos) << why;
        EXPECT_NE(why.find("--login"), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
}
