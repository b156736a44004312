/*
 * Supplies the shared browser and the helpers the page tests use. A global test environment,
 * registered during static initialisation, creates the event loop and page host in SetUp and
 * destroys them in TearDown; loop() and host() return references that are valid only in between.
 * openPage loads a page into that host and waits until it is complete, waitFor turns the loop
 * until a condition holds, and rendererPids finds a browser's renderer processes.
 */
#include "PageTestSupport.h"

#include <algorithm>

#include "tests/support/Processes.h"

namespace pagetest {

namespace {

std::unique_ptr<platform::EventLoop> gLoop;
std::unique_ptr<page::cdp::PageHost> gHost;

// Google Test takes ownership of the environment and runs its SetUp before the first test and its
// TearDown after the last.
[[maybe_unused]] auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new SharedBrowser);

}  // namespace

void SharedBrowser::SetUp() {
    gLoop = std::make_unique<platform::EventLoop>();
    gHost = std::make_unique<page::cdp::PageHost>(*gLoop);
    ASSERT_TRUE(gHost->start()) << gHost->error();
}

void SharedBrowser::TearDown() {
    // The host is made with a reference to the loop, so it is released first.
    gHost.reset();
    gLoop.reset();
}

platform::EventLoop& SharedBrowser::loop() {
    return *gLoop;
}
page::cdp::PageHost& SharedBrowser::host() {
    return *gHost;
}

std::string fixtureUrl(const std::string& name) {
    return std::string("file://") + LANQI_SOURCE_DIR + "/tests/fixtures/pages/" + name;
}

std::unique_ptr<page::PageAutomation> openPage(const std::string& url) {
    auto& host = SharedBrowser::host();
    auto page = std::make_unique<page::PageAutomation>(SharedBrowser::loop());
    page->attach(&host);
    page->navigate(url);
    EXPECT_TRUE(page->waitUntilComplete(30000)) << url;
    // The ready state reads complete before the navigation to a new page starts on a page that
    // was complete: make sure the address is the new one.
    waitFor(SharedBrowser::loop(), std::chrono::seconds(5), [&] {
        return page->location().find(url.substr(url.rfind('/') + 1)) != std::string::npos &&
               page->waitUntilComplete(100);
    });
    return page;
}

std::vector<int> rendererPids(int browserPid) {
    // Walk /proc for the browser's descendants whose command line names a renderer.
    const std::vector<testprocesses::ProcessStat> processes = testprocesses::allProcesses();
    std::vector<int> tree = {browserPid};
    // Passes repeat until one adds no process, because a child may be listed before its parent:
    // with browser 100, child 101 and grandchild 105 listed first, 105 only joins on the second
    // pass.
    for (bool grew = true; grew;) {
        grew = false;
        for (const testprocesses::ProcessStat& p : processes) {
            if (std::find(tree.begin(), tree.end(), p.parent) != tree.end() &&
                std::find(tree.begin(), tree.end(), p.pid) == tree.end()) {
                tree.push_back(p.pid);
                grew = true;
            }
        }
    }
    std::vector<int> renderers;
    for (int pid : tree) {
        if (testprocesses::commandLineOf(pid).find("--type=renderer") != std::string::npos) {
            renderers.push_back(pid);
        }
    }
    return renderers;
}

bool waitFor(platform::EventLoop& loop, std::chrono::milliseconds limit,
             const std::function<bool()>& done) {
    // done is checked before each 20 ms turn of the loop and once more after the deadline, so a
    // condition met during the last turn still counts.
    auto end = loop.now() + limit;
    while (loop.now() < end) {
        if (done()) return true;
        loop.runFor(std::chrono::milliseconds(20));
    }
    return done();
}

}  // namespace pagetest
