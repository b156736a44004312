// Hostile pages: huge texts, trapped properties, elements that disappear, pages that leave, pages
// that never rest.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "PageTestSupport.h"

using namespace std::chrono_literals;
using page::PageAutomation;
using page::PageObject;
using page::PageObjectList;
using pagetest::fixtureUrl;
using pagetest::openPage;
using pagetest::SharedBrowser;

TEST(BadInput, HugeAndTrappedPropertiesReadWithoutHarm) {
    // Ten megabytes of text can take longer than the player's call time-out on a loaded machine,
    // and then the host fails calls at once until the page answers again. What this checks is
    // what the reads give, so here they may take their time.
    platform::EventLoop loop;
    page::cdp::PageHost::Options options;
    options.callTimeout = 60s;
    page::cdp::PageHost host(loop, options);
    ASSERT_TRUE(host.start()) << host.error();
    PageAutomation page(loop);
    page.attach(&host);
    page.navigate(fixtureUrl("hostile.html"));
    ASSERT_TRUE(page.waitUntilComplete(30000));
    PageObject huge;
    ASSERT_TRUE(page.findElement("className=huge", huge));
    EXPECT_EQ(page.innerText(huge).size(), 10u * 1024 * 1024);
    // The page's own getters and prototypes do not reach the player's world.
    EXPECT_EQ(page.innerTextOf("className=trap"), "陷阱");
    PageObject trap;
    ASSERT_TRUE(page.findElement("id=trap", trap));
    EXPECT_EQ(page.title(trap), "");
    // A lone surrogate arrives replaced, and the call is not lost.
    std::string lone = page.innerTextOf("className=lone");
    ASSERT_FALSE(lone.empty());
    EXPECT_EQ(lone.front(), 'a');
    EXPECT_EQ(lone.back(), 'b');
    // "innerText=" walks every element, the ten megabytes included.
    PageObject none;
    EXPECT_FALSE(page.findElement("innerText=nothing", none));
}

TEST(BadInput, ElementsRemovedBetweenLookupAndRead) {
    auto page = openPage(fixtureUrl("hostile.html"));
    PageObject gone;
    ASSERT_TRUE(page->findElement("className=gone", gone));
    page->runScript("document.getElementById('gone').remove()");
    // A detached element still reads (its text content); writes and clicks do no harm.
    EXPECT_EQ(page->innerText(gone), "将被删除");
    page->click(gone);
    EXPECT_TRUE(page->elementImage(gone).empty());
    EXPECT_EQ(page->pageLeft(gone), 0);
}

TEST(BadInput, ReferencesOfAPageThatNavigatedAwayReadEmpty) {
    auto page = openPage(fixtureUrl("query.html"));
    PageObject el;
    ASSERT_TRUE(page->findElement("id=a1", el));
    PageObjectList spans;
    page->getElementsByTagName(page->document(), "span", &spans);
    ASSERT_FALSE(spans.empty());
    page->navigate(fixtureUrl("elements.html"));
    ASSERT_TRUE(pagetest::waitFor(SharedBrowser::loop(), 5s,
                                  [&] { return page->documentTitle() == "元素"; }));
    EXPECT_EQ(page->innerText(el), "");
    EXPECT_EQ(page->innerText(spans[0]), "");
    EXPECT_EQ(page->attribute(el, "className", "x"), "");
    EXPECT_TRUE(page->elementImage(el).empty());
    EXPECT_FALSE(el.lastError().empty());
    // The release of those references later is harmless too.
    el.release();
    spans.clear();
    EXPECT_EQ(page->innerTextOf("id=inner"), "深处");
}

TEST(BadInput, ScriptsAndNavigationWithHostileText) {
    auto page = openPage(fixtureUrl("query.html"));
    EXPECT_EQ(page->evaluateScript(std::string(1 << 20, ' ') + "7"), "7");
    EXPECT_EQ(page->evaluateScript("\xff\xfe"), "");
    EXPECT_EQ(page->evaluateScript(std::string("1\0+1", 4)), "");
    page->runScript("while (false) {}");
    page->navigate("not a url at all");
    page->navigate("file:///nonexistent/page.html");
    EXPECT_TRUE(page->waitUntilComplete());
    EXPECT_EQ(page->innerTextOf("id=a1"), "");
    page->navigate(fixtureUrl("query.html"));
    EXPECT_TRUE(pagetest::waitFor(SharedBrowser::loop(), 5s,
                                  [&] { return page->innerTextOf("id=a1") == "play link"; }));
}

namespace {

// The player's followLyrics: the 0-based current lyric line, -1 for none.
int currentLine(PageAutomation& page) {
    PageObject list;
    page.findElement("className=fm-lrc-main ui-lrc ui-lrc-vertical lrc", list);
    PageObjectList lines;
    const int n = page.getElementsByTagName(list, "li", &lines);
    for (int i = 0; i < n; ++i) {
        if (page.attribute(lines[i], "className") == "ui-lrc-sentence ui-lrc-current") return i;
    }
    return -1;
}

// The title as the player's poll reads it.
std::string title(PageAutomation& page) {
    PageObject box;
    PageObjectList links;
    if (!page.findElement("className=fm-song-title", box) ||
        page.getElementsByTagName(box, "a", &links) == 0) {
        return "";
    }
    return page.innerText(links[0]);
}

}  // namespace

TEST(BadInput, PagesThatDoNotRestAreReadRightAndNothingPilesUp) {
    auto& loop = SharedBrowser::loop();
    struct Way {
        const char* name;
        // Whether the answers must follow the page while it churns; 20,000 lines replaced every
        // 50 ms keep the page's renderer busy all the time, and then the bound is that no poll
        // outlasts its calls' time-outs.
        bool followed;
    };
    for (const Way& way : {Way{"nodes", true}, Way{"container", true}, Way{"replace", false}}) {
        SCOPED_TRACE(way.name);
        auto page = openPage(fixtureUrl(std::string("churn.html?") + way.name));
        // Lookups walk the element list cached at the first one (until a click): it is made before
        // the page starts, while the lyric list is in the document, which then goes on leaving
        // and coming back.
        PageObject list;
        ASSERT_TRUE(page->findElement("className=fm-lrc-main ui-lrc ui-lrc-vertical lrc", list));
        // The player's two timers, through the three seconds of a page that rewrites the class of
        // 10,000 nodes every 10 ms, or takes its lyric list out and puts it back, or replaces
        // 20,000 lines every 50 ms, and until the page says it rests (however long a loaded
        // machine makes those seconds).
        std::set<int> lines;
        std::set<std::string> titles;
        bool rests = false;
        auto longest = std::chrono::steady_clock::duration::zero();
        auto timed = [&](auto work) {
            return [&longest, work] {
                const auto start = std::chrono::steady_clock::now();
                work();
                longest = std::max(longest, std::chrono::steady_clock::now() - start);
            };
        };
        page->runScript("start()");
        const auto lyricTimer =
            loop.addTimer(10ms, timed([&] { lines.insert(currentLine(*page)); }));
        const auto pollTimer = loop.addTimer(100ms, timed([&] { titles.insert(title(*page)); }));
        const auto restTimer =
            loop.addTimer(250ms, [&] { rests = rests || page->documentTitle() == "歇"; });
        const bool rested = pagetest::waitFor(loop, 60s, [&] { return rests; });
        loop.killTimer(lyricTimer);
        loop.killTimer(pollTimer);
        loop.killTimer(restTimer);
        ASSERT_TRUE(rested) << "the page never came to rest";

        // A poll makes at most three calls, each given up after the call time-out (2 s).
        EXPECT_LT(longest, 10s);
        // Once the page rests, the answers are what it shows.
        nlohmann::json truth;
        ASSERT_TRUE(pagetest::waitFor(loop, 30s, [&] {
            truth = nlohmann::json::parse(page->evaluateScript("truth()"), nullptr, false);
            return truth.is_object();
        }));
        if (way.followed) {
            // The answers followed the line and the title as often as the page moved them (it
            // meant to every 300 and 900 ms, as far as a loaded machine let it).
            EXPECT_GE(lines.size(), std::min(3, truth.value("moves", 0)));
            EXPECT_GE(titles.size(), std::min(2, truth.value("songs", 0)));
        }
        EXPECT_TRUE(pagetest::waitFor(
            loop, 30s,
            [&] { return currentLine(*page) == truth["line"] && title(*page) == truth["title"]; }))
            << truth.dump() << " shows; read " << currentLine(*page) << ", " << title(*page);
        // Nothing piled up in the page.
        std::vector<page::cdp::Value> census;
        ASSERT_TRUE(page->document().invokeValues("census", {}, census));
        ASSERT_EQ(census.size(), 4u);
        EXPECT_LT(census[0].number, 64) << "lists";
        EXPECT_LT(census[1].number, 64) << "questions kept";
        EXPECT_LT(census[2].number, 64) << "reports not acknowledged";
        EXPECT_LE(census[3].number, 2) << "calls waiting for reports";
    }
}
