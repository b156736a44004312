// The renderer or the whole browser dies while the player polls: no call hangs beyond its
// time-out, and the page comes back on its own. Each test has a browser of its own.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "LoopbackServer.h"
#include "PageTestSupport.h"

using namespace std::chrono_literals;
using page::PageAutomation;
using page::PageObject;
using page::cdp::PageHost;
using pagetest::fixtureUrl;

namespace {

// A new renderer or a new browser has the page back in about half a second; on a loaded two-core
// machine a new browser took up to five.
constexpr auto kRecovery = 20s;

struct PollingPlayer {
    platform::EventLoop loop;
    PageHost host{loop};
    PageAutomation page{loop};
    std::chrono::steady_clock::duration longestPoll{};
    int polls = 0;
    // Polls that started while the page host was down, and those of them that still asked the
    // browser something.
    int pollsWhileDown = 0;
    int roundTripsWhileDown = 0;
    std::string lastTitle;

    void open() {
        ASSERT_TRUE(host.start()) << host.error();
        page.attach(&host);
        page.navigate(fixtureUrl("service.html"));
        ASSERT_TRUE(page.waitUntilComplete(30000));
    }
    // One poll shaped like the player's: lookups and reads.
    void poll() {
        auto start = std::chrono::steady_clock::now();
        const bool down = !host.ready();
        const auto roundTrips = host.roundTrips();
        PageObject el;
        std::string title;
        if (page.findElement("className=fm-song-title", el)) {
            page::PageObjectList inner;
            if (page.getElementsByTagName(el, "a", &inner)) title = page.innerText(inner[0]);
        }
        page.innerTextOf("className=channel-name");
        lastTitle = title;
        ++polls;
        if (down) {
            ++pollsWhileDown;
            roundTripsWhileDown += host.roundTrips() != roundTrips;
        }
        longestPoll = std::max(longestPoll, std::chrono::steady_clock::now() - start);
    }
    // Polls every 10 ms until the condition holds, or the time is up.
    bool pollUntil(std::chrono::milliseconds limit, const std::function<bool()>& done) {
        auto timer = loop.addTimer(10ms, [this] { poll(); });
        bool ok = loop.runFor(limit, done);
        loop.killTimer(timer);
        return ok;
    }
    bool pollUntilBack(std::chrono::milliseconds limit) {
        return pollUntil(limit, [this] { return lastTitle == "第一首歌"; });
    }
    // The page stops counting as loading, long before a request whose end was never told is
    // forgotten (after 30 s). A page loaded again goes out with the set-up of its renderer, which
    // may take that after the page has loaded and miss the end of its document.
    bool settles() {
        return pollUntil(20s, [this] { return host.ready() && !host.busy(); });
    }
};

}  // namespace

TEST(CrashRecovery, KilledRendererFailsCallsAtOnceAndThePageComesBack) {
    PollingPlayer p;
    p.open();
    ASSERT_TRUE(p.pollUntilBack(10s));
    auto renderers = pagetest::rendererPids(p.host.browserPid());
    ASSERT_FALSE(renderers.empty());
    int pagesLost = 0;
    p.host.setPageLostListener([&] { ++pagesLost; });
    auto start = p.loop.now();
    for (int pid : renderers) kill(pid, SIGKILL);  // only children of the browser we started

    ASSERT_TRUE(p.pollUntil(10s, [&] { return p.host.crashes() == 1; }));
    EXPECT_EQ(pagesLost, 1);
    // The recovery starts from the loop's next step, and on a quick browser may be over before
    // the next poll's tick: one poll while the page is certainly down.
    p.poll();
    p.lastTitle.clear();
    EXPECT_TRUE(p.pollUntilBack(kRecovery));
    RecordProperty(
        "recovery_ms",
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(p.loop.now() - start).count()));
    EXPECT_TRUE(p.settles());
    EXPECT_EQ(p.host.crashes(), 1);
    EXPECT_EQ(p.host.recoveries(), 1);
    EXPECT_EQ(pagesLost, 1) << "told once, not again when the page came back";
    // Polls in between gave empty results rather than waiting for their time-outs.
    EXPECT_LT(p.longestPoll, 2s);
    EXPECT_GT(p.pollsWhileDown, 0);
    EXPECT_EQ(p.roundTripsWhileDown, 0) << "of " << p.pollsWhileDown << " polls while down";
    // The page is the last address again, with its element operations.
    EXPECT_TRUE(p.page.clickLink("title=下一首[→]"));
    EXPECT_EQ(p.page.innerTextOf("className=fm-song-title"), "第2首歌");
}

TEST(CrashRecovery, KilledBrowserIsReplacedAndTheLastAddressLoaded) {
    PollingPlayer p;
    p.open();
    ASSERT_TRUE(p.pollUntilBack(10s));
    int oldPid = p.host.browserPid();
    auto start = p.loop.now();
    kill(-oldPid, SIGKILL);  // the process group of the browser we started

    ASSERT_TRUE(p.pollUntil(10s, [&] { return p.host.crashes() == 1; }));
    p.lastTitle.clear();
    EXPECT_TRUE(p.pollUntilBack(kRecovery));
    RecordProperty(
        "recovery_ms",
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(p.loop.now() - start).count()));
    EXPECT_NE(p.host.browserPid(), oldPid);
    EXPECT_TRUE(p.settles());
    EXPECT_LT(p.longestPoll, 2s);
    EXPECT_EQ(p.roundTripsWhileDown, 0) << "of " << p.pollsWhileDown << " polls while down";
    EXPECT_EQ(p.page.documentTitle(), "岚栖FM");
    EXPECT_TRUE(p.page.waitUntilComplete());
    EXPECT_FALSE(p.page.elementImageOf("className=fm-bg-default").empty());
}

// A navigation to the same site keeps its renderer, and the memory the page grew in it. A renewed
// page comes back in a renderer of its own and the old one ends; nothing counts as a crash.
TEST(CrashRecovery, RenewedPageComesBackAndItsOldRendererEnds) {
    PollingPlayer p;
    p.open();
    ASSERT_TRUE(p.pollUntilBack(10s));
    const std::vector<int> before = pagetest::rendererPids(p.host.browserPid());
    ASSERT_TRUE(p.host.renew()) << p.host.error();
    p.lastTitle.clear();
    EXPECT_TRUE(p.pollUntilBack(kRecovery));
    EXPECT_TRUE(p.settles());
    EXPECT_TRUE(p.pollUntil(kRecovery, [&] {
        const std::vector<int> now = pagetest::rendererPids(p.host.browserPid());
        return std::any_of(before.begin(), before.end(), [&](int pid) {
            return std::find(now.begin(), now.end(), pid) == now.end();
        });
    })) << "every renderer lives on";
    EXPECT_EQ(p.host.crashes(), 0);
    EXPECT_EQ(p.page.documentTitle(), "岚栖FM");
    EXPECT_TRUE(p.page.clickLink("title=下一首[→]"));
    EXPECT_EQ(p.page.innerTextOf("className=fm-song-title"), "第2首歌");
}

// A renewed page is followed as the first one was: what it changes on its own reaches the
// answers the player keeps. The old page's calls waiting for its reports are never answered once
// it is closed; they must not stand in for the new page's. A still page keeps them waiting at
// every renewal.
TEST(CrashRecovery, RenewedPageReportsItsChangesAsTheFirstDid) {
    PollingPlayer p;
    ASSERT_TRUE(p.host.start()) << p.host.error();
    p.page.attach(&p.host);
    p.page.navigate(fixtureUrl("still.html"));
    PageObject list;
    page::PageObjectList lines;
    const auto firstLine = [&] { return p.page.attribute(lines.at(0), "innerText"); };
    // Lines found while the page loads can go with the document they were found in.
    const auto linesFound = [&] {
        lines.clear();
        return p.host.ready() && !p.host.busy() && p.page.findElement("className=lines", list) &&
               p.page.getElementsByTagName(list, "li", &lines) == 2 && firstLine() == "第一行";
    };
    for (int load = 1; load <= 3; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        if (load > 1) {
            ASSERT_TRUE(p.host.renew()) << p.host.error();
        }
        ASSERT_TRUE(pagetest::waitFor(p.loop, kRecovery, linesFound)) << p.host.error();
        const std::uint64_t calls = p.host.pageCalls();
        ASSERT_EQ(firstLine(), "第一行");
        ASSERT_EQ(p.host.pageCalls(), calls) << "the answer is not kept";
        // The page's own timer makes the change after this script has returned.
        const std::string changed = "第" + std::to_string(load) + "次的新行";
        p.page.evaluateScript("window.change = (line) => { line.textContent = '" + changed +
                              "'; }");
        EXPECT_TRUE(pagetest::waitFor(p.loop, 30s, [&] { return firstLine() == changed; }))
            << "the kept answer stays " << firstLine();
    }
}

// The player's scripts are in place before a page loaded again runs its own, as before the first
// load: a page script that wraps addEventListener never sees the listener they add, nor the
// token in its name.
TEST(CrashRecovery, PagesLoadedAgainFindThePlayersScriptsInPlace) {
    pagetest::LoopbackServer server;
    server.put("/wraps.html",
               "<!doctype html><title>包</title><script>window.heard = [];"
               "const add = EventTarget.prototype.addEventListener;"
               "EventTarget.prototype.addEventListener = function (type, ...rest) {"
               "  heard.push(String(type)); return add.call(this, type, ...rest); };</script>");
    PollingPlayer p;
    ASSERT_TRUE(p.host.start()) << p.host.error();
    p.page.attach(&p.host);
    p.page.navigate(server.url("/wraps.html"));
    const auto heardThePlayer = [&] {
        return p.page.evaluateScript("String(heard.some((type) => type.startsWith('lanqi')))");
    };
    const auto back = [&] {
        return p.host.ready() && !p.host.busy() &&
               p.page.evaluateScript("typeof heard") == "object";
    };
    ASSERT_TRUE(p.pollUntil(kRecovery, back));
    EXPECT_EQ(heardThePlayer(), "false") << "at the first load";
    for (int i = 0; i < 4; ++i) {
        const bool renewed = i % 2 == 0;
        if (renewed) {
            ASSERT_TRUE(p.host.renew()) << p.host.error();
        } else {
            const int browser = p.host.browserPid();
            kill(-browser, SIGKILL);  // the process group of the browser we started
            ASSERT_TRUE(p.pollUntil(10s, [&] { return p.host.browserPid() != browser; }));
        }
        ASSERT_TRUE(p.pollUntil(kRecovery, back));
        EXPECT_EQ(heardThePlayer(), "false") << (renewed ? "renewed" : "in a new browser");
    }
}

TEST(CrashRecovery, HungPageCostsOneTimeOutPerCallAndNoMore) {
    platform::EventLoop loop;
    PageHost::Options options;
    options.callTimeout = 500ms;
    PageHost host(loop, options);
    ASSERT_TRUE(host.start()) << host.error();
    PageAutomation page(loop);
    page.attach(&host);
    page.navigate(fixtureUrl("service.html"));
    ASSERT_TRUE(page.waitUntilComplete(30000));
    // A page script that never returns: the renderer stops answering without dying.
    page.runScript("setTimeout(() => { for (;;) {} }, 0)");
    auto start = loop.now();
    PageObject el;
    page.clearCache();
    EXPECT_FALSE(page.findElement("className=channel-name", el));
    EXPECT_LT(loop.now() - start, 3s) << "one time-out of 500 ms, not several";
    // Later calls do not wait again while the page does not answer.
    start = loop.now();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(page.innerTextOf("className=channel-name"), "");
        EXPECT_TRUE(page.elementImageOf("className=fm-bg-default").empty());
    }
    EXPECT_LT(loop.now() - start, 500ms);
    EXPECT_FALSE(host.ready());
}

TEST(CrashRecovery, MissingBrowserGivesAClearErrorAndEmptyResults) {
    platform::EventLoop loop;
    PageHost::Options options;
    options.browser.executable = "/nonexistent/chromium";
    PageHost host(loop, options);
    EXPECT_FALSE(host.start());
    EXPECT_NE(host.error().find("browser not found: /nonexistent/chromium"), std::string::npos);
    EXPECT_EQ(host.error().find('\n'), std::string::npos);
    PageAutomation page(loop);
    EXPECT_FALSE(page.attach(&host));
    auto start = loop.now();
    PageObject el;
    EXPECT_FALSE(page.findElement("className=x", el));
    EXPECT_EQ(page.innerTextOf("id=x"), "");
    EXPECT_TRUE(page.elementImageOf("className=x").empty());
    EXPECT_EQ(page.evaluateScript("1+1"), "");
    EXPECT_FALSE(page.waitUntilComplete(300));
    page.navigate("about:blank");
    EXPECT_LT(loop.now() - start, 1s);
}
