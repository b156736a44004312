// Every browser start writes a singleton socket and cookie into the temporary folder. They belong
// in the page host's profile, so that a stop, a crashed browser or a killed player leaves nothing
// behind in the system's temporary folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>

#include "PageTestSupport.h"

using namespace std::chrono_literals;
using page::cdp::PageHost;
namespace fs = std::filesystem;

namespace {

const std::string kProfilePrefix = "lanqi-browser-";

// The profile folders of this process's page hosts in /tmp (the shared browser's among them);
// other programs' come and go meanwhile.
std::set<fs::path> profiles() {
    const std::string prefix = kProfilePrefix + std::to_string(getpid()) + "-";
    std::set<fs::path> found;
    for (const auto& entry : fs::directory_iterator("/tmp")) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            found.insert(entry.path());
        }
    }
    return found;
}

bool holdsSomething(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(folder, ec) && !fs::is_empty(folder, ec);
}

std::string listing(const fs::path& folder) {
    std::string names;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        names += entry.path().string() + " ";
    }
    return names;
}

// TMPDIR points at a fresh folder while the test runs.
class FreshTemporaryFolder {
public:
    FreshTemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "lanqi-tmpdir-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
        path_ = pattern;
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        setenv("TMPDIR", path_.c_str(), 1);
    }
    ~FreshTemporaryFolder() {
        if (old_) {
            setenv("TMPDIR", old_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        fs::remove_all(path_);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    std::optional<std::string> old_;
};

struct Case {
    const char* name;
    // What happens to the running browser before the host is stopped.
    void (*meanwhile)(platform::EventLoop& loop, PageHost& host);
};

struct Browser {
    const char* name;
    std::string executable;
    // Whether it keeps files in the temporary folder while it runs: the full browser keeps its
    // singleton socket and cookie there, the headless shell has none.
    bool keepsTemporaryFiles;
};

}  // namespace

TEST(TemporaryFiles, NothingIsLeftInTheTemporaryFolderAfterAStop) {
    const page::cdp::BrowserProcess::Options places;
    const Browser browsers[] = {{"headless shell", places.headlessShell, false},
                                {"full browser", places.fullBrowser, true}};
    const Case cases[] = {
        {"a normal stop", [](platform::EventLoop&, PageHost&) {}},
        {"a killed renderer",
         [](platform::EventLoop& loop, PageHost& host) {
             for (int pid : pagetest::rendererPids(host.browserPid())) kill(pid, SIGKILL);
             EXPECT_TRUE(pagetest::waitFor(loop, 20s, [&] { return host.recoveries() == 1; }));
         }},
        {"a killed browser",
         [](platform::EventLoop& loop, PageHost& host) {
             kill(-host.browserPid(), SIGKILL);  // the group of the browser this test started
             EXPECT_TRUE(pagetest::waitFor(loop, 20s, [&] { return host.recoveries() == 1; }));
         }},
    };
    for (const Browser& browser : browsers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(browser.name) + ", " + c.name);
            FreshTemporaryFolder tmp;
            const std::set<fs::path> before = profiles();
            platform::EventLoop loop;
            PageHost::Options options;
            options.browser.executable = browser.executable;
            PageHost host(loop, options);
            ASSERT_TRUE(host.start()) << host.error();
            ASSERT_TRUE(host.navigate(pagetest::fixtureUrl("service.html")));
            ASSERT_TRUE(pagetest::waitFor(loop, 30s, [&] { return host.ready() && !host.busy(); }));

            std::set<fs::path> added;
            for (const auto& p : profiles()) {
                if (!before.count(p)) added.insert(p);
            }
            ASSERT_EQ(added.size(), 1u);
            // The browser's own temporary files are where they belong while it runs.
            EXPECT_EQ(holdsSomething(*added.begin() / "tmp"), browser.keepsTemporaryFiles)
                << listing(*added.begin() / "tmp");
            EXPECT_FALSE(holdsSomething(tmp.path())) << listing(tmp.path());

            c.meanwhile(loop, host);
            // A browser that replaced a dead one has one profile again: the dead one's is gone.
            std::size_t running = 0;
            for (const auto& p : profiles()) running += !before.count(p);
            EXPECT_EQ(running, 1u);
            host.stop();
            EXPECT_FALSE(holdsSomething(tmp.path())) << listing(tmp.path());
            EXPECT_EQ(profiles(), before);
        }
    }
}

TEST(TemporaryFiles, TheProfileOfAKilledPlayerIsRemovedAtTheNextStart) {
    // A process id that is certainly not running: a child that has ended and been reaped.
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    const fs::path left = fs::path("/tmp") / (kProfilePrefix + std::to_string(dead) + "-abcdef");
    fs::create_directories(left / "tmp" / "org.chromium.Chromium.abcdef");
    std::ofstream(left / "tmp" / "org.chromium.Chromium.abcdef" / "SingletonCookie") << "1";

    platform::EventLoop loop;
    PageHost host(loop);
    ASSERT_TRUE(host.start()) << host.error();
    EXPECT_FALSE(fs::exists(left)) << listing(left);
    host.stop();
    fs::remove_all(left);
}
