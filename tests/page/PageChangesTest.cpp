// A poller may sleep while the page host's change count stands still: it moves when what the
// player reads of the page changes, and not while a busy page writes its document again with the
// values it already has. The changed answer arrives with the report, so reading it asks the page
// nothing.
#include <gtest/gtest.h>

#include <memory>

#include "PageTestSupport.h"

using namespace std::chrono_literals;
using page::PageObject;
using page::PageObjectList;
using pagetest::fixtureUrl;
using pagetest::openPage;
using pagetest::SharedBrowser;
using pagetest::waitFor;

namespace {

struct Case {
    const char* what;
    // Run once by the page on its first line, in place of a rewrite.
    const char* change;
    const char* name;
    std::string before, after;
};

int rewrites(page::PageAutomation& page) {
    return std::atoi(page.evaluateScript("window.rewrites").c_str());
}

}  // namespace

TEST(PageChanges, MoveWithTheDocumentAndNotWithoutIt) {
    const Case cases[] = {
        {"text", "(line) => { line.textContent = '新的一行'; }", "innerText", "第一行", "新的一行"},
        // The lyrics' current line moves this way.
        {"class", "(line) => { line.className = 'line ui-lrc-current'; }", "className", "line",
         "line ui-lrc-current"},
    };
    auto& host = SharedBrowser::host();
    auto notices = std::make_shared<int>(0);
    host.setChangeListener([notices] { ++*notices; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = openPage(fixtureUrl("still.html"));
        PageObject list;
        PageObjectList lines;
        ASSERT_TRUE(page->findElement("className=lines", list));
        ASSERT_EQ(page->getElementsByTagName(list, "li", &lines), 2);
        auto read = [&] { return page->attribute(lines[0], c.name); };
        EXPECT_EQ(read(), c.before);
        const std::uint64_t calls = host.pageCalls();
        EXPECT_EQ(read(), c.before);
        EXPECT_EQ(host.pageCalls(), calls) << "a kept answer was asked again";

        // Whatever the load still reported is in; then the page rewrites its line a hundred
        // times without changing it.
        const int settled = rewrites(*page) + 20;
        ASSERT_TRUE(waitFor(SharedBrowser::loop(), 30s, [&] { return rewrites(*page) >= settled; }));
        const std::uint64_t changes = host.changes();
        const int noticesBefore = *notices;
        ASSERT_TRUE(
            waitFor(SharedBrowser::loop(), 30s, [&] { return rewrites(*page) >= settled + 100; }));
        EXPECT_EQ(host.changes(), changes) << "rewrites with the same values moved the count";
        EXPECT_EQ(*notices, noticesBefore);

        page->evaluateScript(std::string("window.change = ") + c.change);
        EXPECT_TRUE(waitFor(SharedBrowser::loop(), 30s, [&] { return *notices > noticesBefore; }))
            << "no notice of the change";
        EXPECT_GT(host.changes(), changes);
        const std::uint64_t callsAfter = host.pageCalls();
        EXPECT_EQ(read(), c.after);
        EXPECT_EQ(host.pageCalls(), callsAfter) << "the new answer did not come with the report";
    }
    const std::uint64_t changes = host.changes();
    auto page = openPage(fixtureUrl("still.html"));
    EXPECT_GT(host.changes(), changes) << "a navigation did not move the count";
    host.setChangeListener(nullptr);
}
