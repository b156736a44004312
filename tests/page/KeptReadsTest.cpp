// A poller sleeps after a run that asked the page nothing while the page host's change count
// stood still, and wakes on the host's notice (the player's lyric timer does). Whatever becomes
// of the finder's lists between its runs (a lookup among another tag, the lookups cleared), a
// class that the page moves from line to line wakes it, and its reads follow the page.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "PageTestSupport.h"

using namespace std::chrono_literals;
using page::PageObject;
using page::PageObjectList;
using pagetest::fixtureUrl;
using pagetest::openPage;
using pagetest::SharedBrowser;
using pagetest::waitFor;

namespace {

constexpr int kLines = 6;

// The marked line among the lines, -1 for none.
int markedLine(page::PageAutomation& page, const PageObjectList& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (page.attribute(lines[i], "className") == "line current") return static_cast<int>(i);
    }
    return -1;
}

PageObjectList lyricLines(page::PageAutomation& page) {
    PageObject list;
    PageObjectList lines;
    if (page.findElement("className=lrc", list)) page.getElementsByTagName(list, "li", &lines);
    return lines;
}

// Reads the marked line through the lines it finds again on each run; after a run that moved
// nothing it sleeps until the host's notice.
class Follower {
public:
    explicit Follower(page::PageAutomation& page) : page_(page) {
        page_.host()->setChangeListener([woken = woken_] { *woken = true; });
    }
    ~Follower() { page_.host()->setChangeListener(nullptr); }

    void runIfAwake() {
        if (asleep_ && !*woken_) return;
        *woken_ = false;
        const page::cdp::PageHost& host = *page_.host();
        const std::uint64_t stamp = host.changes() + host.pageCalls();
        seen_ = markedLine(page_, lyricLines(page_));
        asleep_ = host.changes() + host.pageCalls() == stamp;
    }
    bool asleep() const { return asleep_; }
    int seen() const { return seen_; }

private:
    page::PageAutomation& page_;
    std::shared_ptr<bool> woken_ = std::make_shared<bool>(false);
    bool asleep_ = false;
    int seen_ = -1;
};

struct Case {
    const char* what;
    std::function<void(page::PageAutomation&)> between;
};

}  // namespace

TEST(KeptReads, WakeAndFollowTheCurrentLineWhateverBecomesOfTheListsTheyCameThrough) {
    const Case cases[] = {
        {"a lookup among links", [](page::PageAutomation& page) {
             PageObject link;
             EXPECT_TRUE(page.findElement("className=play", link, "a"));
         }},
        {"the lookups cleared", [](page::PageAutomation& page) { page.clearCache(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = openPage(fixtureUrl("lyrics.html"));
        Follower follower(*page);
        for (int step = 1; step <= 2 * kLines; ++step) {
            const int target = step % kLines;
            // Asleep on reads it keeps, as between two of the page's changes.
            ASSERT_TRUE(waitFor(SharedBrowser::loop(), 30s, [&] {
                follower.runIfAwake();
                return follower.asleep();
            })) << "the follower never found the page still";
            c.between(*page);
            page->evaluateScript("window.target = " + std::to_string(target));
            ASSERT_TRUE(waitFor(SharedBrowser::loop(), 30s, [&] {
                follower.runIfAwake();
                return follower.seen() == target;
            })) << "line " << target << " marked; the follower reads " << follower.seen()
                << (follower.asleep() ? ", asleep" : "");
        }
    }
}
