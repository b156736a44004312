// What the page host's browser runs besides the page.
#include "page/cdp/BrowserProcess.h"

#include <gtest/gtest.h>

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
