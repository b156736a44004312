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

// A service that gives every song's cover a new address (or a class of its own): the player
// takes each picture once, and those one-off lookups stay with none of the page's standing
// questions.
TEST(KeptReads, PicturesTakenOnceLeaveNoQuestionBehind) {
    struct Way {
        const char* what;
        // The lookup of the picture, from its address and the song.
        std::function<std::string(const std::string&, int)> query;
    };
    const Way ways[] = {
        {"by address", [](const std::string& address, int) { return "src=" + address; }},
        // Unlike an address, every element has a class: a lookup by class could be kept.
        {"by a class of the song's",
         [](const std::string&, int song) { return "className=pic song-" + std::to_string(song); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        auto page = openPage(fixtureUrl("covered.html"));
        auto questionsKept = [&] {
            std::vector<page::cdp::Value> census;
            EXPECT_TRUE(page->document().invokeValues("census", {}, census));
            return census.size() == 4 ? static_cast<int>(census[1].number) : -1;
        };
        int keptAtFirst = -1;
        for (int song = 1; song <= 30; ++song) {
            SCOPED_TRACE(song);
            const std::string n = std::to_string(song);
            page->runScript(
                "{ const pic = document.querySelector('.pic'); pic.src = 'cover.png?song=" + n +
                "'; pic.className = 'pic song-" + n + "'; }");
            // As the player's poll reads the cover's address, and takes the picture when it is
            // new.
            PageObjectList pictures;
            ASSERT_EQ(page->getElementsByTagName(page->document(), "img", &pictures), 1);
            const std::string address = page->src(pictures[0]);
            ASSERT_NE(address.find("song=" + n), std::string::npos) << address;
            EXPECT_GT(page->elementImageOf(way.query(address, song)).size(), 54u);
            if (song == 1) keptAtFirst = questionsKept();
        }
        EXPECT_GT(keptAtFirst, 0) << "the poll's own reads are kept";
        EXPECT_LE(questionsKept(), keptAtFirst);
    }
}
