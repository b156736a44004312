// What the page host's browser runs besides the page.
#include "page/cdp/BrowserProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "PageTestSupport.h"
#include "page/cdp/Connection.h"
#include "page/cdp/PipeTransport.h"
#include "tests/support/Processes.h"

using namespace std::chrono_literals;
using page::cdp::BrowserProcess;
using page::cdp::Connection;
using page::cdp::PipeTransport;

// A headless browser otherwise opens its omnibox popups (pages of the browser's own window) in a
// renderer of their own, which costs a share of a core while the player's page is idle. The
// browser's targets are asked for outside any page session, which sees only its own page.
TEST(BrowserProcess, StartsNoPagesOfItsOwnWindow) {
    platform::EventLoop loop;
    BrowserProcess process;
    ASSERT_TRUE(process.start({})) << process.error();
    const int writeFd = process.takeWriteFd();
    const int readFd = process.takeReadFd();
    Connection connection(loop, std::make_unique<PipeTransport>(loop, writeFd, readFd));
    nlohmann::json targets;
    // The start page's renderer is running: whatever the browser opens at its start is open.
    ASSERT_TRUE(pagetest::waitFor(loop, 30s, [&] {
        auto r = connection.call("Target.getTargets", nlohmann::json::object(), "", 5s);
        targets = r.result.value("targetInfos", nlohmann::json::array());
        return r.ok && !pagetest::rendererPids(process.pid()).empty();
    }));
    int pages = 0;
    for (const auto& info : targets) {
        const std::string url = info.value("url", "");
        EXPECT_EQ(url.find("top-chrome"), std::string::npos)
            << info.value("type", "") << " " << url;
        if (info.value("type", "") == "page") ++pages;
    }
    EXPECT_EQ(pages, 1);
    for (int pid : pagetest::rendererPids(process.pid())) {
        EXPECT_EQ(testprocesses::commandLineOf(pid).find("--top-chrome-webui"), std::string::npos)
            << pid;
    }
}

// A lasting profile outlives the browser, and the lock it inherits is held for as long as the
// browser runs, also once the player has let go of it.
TEST(BrowserProcess, KeepsALastingProfileAndHoldsItsLockWhileItRuns) {
    char name[] = "/tmp/lanqi-lasting-XXXXXX";
    ASSERT_TRUE(mkdtemp(name));
    const std::string folder = name;
    const std::string lockFile = folder + "/lock";
    const int lock = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    const auto lockedElsewhere = [&] {
        const int other = open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
        const bool locked = flock(other, LOCK_EX | LOCK_NB) != 0;
        close(other);
        return locked;
    };
    BrowserProcess::Options options;
    options.profile = folder + "/profile";
    options.diskCache = folder + "/cache";
    options.diskCacheBytes = 1000 * 1000;
    options.inheritedFd = lock;
    {
        BrowserProcess process;
        ASSERT_TRUE(process.start(options)) << process.error();
        close(lock);
        platform::EventLoop loop;
        ASSERT_TRUE(pagetest::waitFor(loop, 30s, [&] {
            return std::filesystem::exists(options.profile + "/Default") &&
                   !pagetest::rendererPids(process.pid()).empty();
        })) << "the browser did not take up the profile";
        EXPECT_TRUE(lockedElsewhere()) << "the browser does not hold the lock";
        process.stop();
        EXPECT_FALSE(lockedElsewhere()) << "the lock outlived the browser";
    }
    EXPECT_TRUE(std::filesystem::exists(options.profile + "/Default"));
    std::filesystem::remove_all(folder);
}
