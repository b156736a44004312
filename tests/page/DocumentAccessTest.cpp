// Documents, frames, the two caches and the waits.
#include <gtest/gtest.h>

#include "LoopbackServer.h"
#include "PageTestSupport.h"

using namespace std::chrono_literals;
using page::PageAutomation;
using page::PageObject;
using page::PageObjectList;
using pagetest::fixtureUrl;
using pagetest::openPage;
using pagetest::SharedBrowser;

TEST(DocumentAccess, TagCacheStaysStaleUntilAClickOrClearCache) {
    auto page = openPage(fixtureUrl("query.html"));
    PageObject el;
    EXPECT_FALSE(page->findElement("className=late", el));  // builds the list of "*"
    page->runScript(
        "const d = document.createElement('div'); d.className = 'late'; d.id = 'late';"
        "document.body.appendChild(d); document.getElementById('a1').className = 'changed';");
    // The cached list still lacks the new element, but the elements it holds are read live.
    EXPECT_FALSE(page->findElement("className=late", el));
    ASSERT_TRUE(page->findElement("className=changed", el));
    EXPECT_EQ(page->id(el), "a1");
    // A lookup with another tag builds a list of its own and sees the element.
    EXPECT_TRUE(page->findElement("className=late", el, "div"));
    // A click empties both caches: the next "*" lookup walks the page again.
    EXPECT_TRUE(page->clickLink("className=play stop"));
    ASSERT_TRUE(page->findElement("className=late", el));
    EXPECT_EQ(page->id(el), "late");

    page->runScript("document.getElementById('late').remove()");
    EXPECT_TRUE(page->findElement("className=late", el));  // still in the cached list
    page->clearCache();
    EXPECT_FALSE(page->findElement("className=late", el));
}

TEST(DocumentAccess, ElementsByTagAndCountReflectTheCache) {
    auto page = openPage(fixtureUrl("query.html"));
    PageObjectList list;
    int spans = page->elementsByTag("span", list);
    EXPECT_EQ(spans, 5);
    EXPECT_EQ(page->countElements("span"), spans);
    page->runScript("document.body.appendChild(document.createElement('span'))");
    EXPECT_EQ(page->countElements("span"), spans);
    page->clearCache();
    EXPECT_EQ(page->countElements("span"), spans + 1);
    EXPECT_EQ(page->elementsByTag("", list), page->countElements("*"));
}

TEST(DocumentAccess, FramesAreListedInPostOrderAndTheirElementsMoreThanOnce) {
    auto page = openPage(fixtureUrl("frames.html"));
    ASSERT_TRUE(page->waitForText("框架乙"));
    PageObjectList docs;
    ASSERT_EQ(page->allDocuments(docs), 4);
    // Top, then frame a's inner frame b, then a, then c.
    EXPECT_EQ(page->property(docs[0], "title"), "框架");
    auto firstText = [&](const PageObject& doc) {
        PageObjectList els;
        page->collectDocumentElements(doc, "div", els);
        return els.empty() ? std::string() : page->innerText(els[0]);
    };
    EXPECT_EQ(firstText(docs[1]), "框架乙");
    EXPECT_EQ(firstText(docs[2]), "框架甲");
    PageObjectList ps;
    page->collectDocumentElements(docs[3], "p", ps);
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(page->innerText(ps[0]), "框架丙");

    // Frame elements appear once per document that reaches them.
    EXPECT_EQ(page->countMatches("className=in-top"), 1);
    EXPECT_EQ(page->countMatches("className=in-a"), 2);
    EXPECT_EQ(page->countMatches("className=in-b"), 3);
    // Ordinals count every appearance.
    PageObject el;
    EXPECT_TRUE(page->findElement("className=in-b[2]", el));
    EXPECT_FALSE(page->findElement("className=in-b[3]", el));
    EXPECT_EQ(page->id(el), "b-div");
    // The fast id lookup reaches into frames too.
    ASSERT_TRUE(page->findElement("id=b-div", el));
    EXPECT_EQ(page->innerText(el), "框架乙");

    PageObjectList frameItems;
    EXPECT_EQ(page->frames(page->document(), frameItems), 2);
    PageObject frameDoc;
    ASSERT_TRUE(page->frameDocument(frameItems[1], frameDoc));
    EXPECT_NE(page->property(frameDoc, "body").size(), 1u);
    PageObjectList collected;
    EXPECT_EQ(page->collectFrameDocuments(page->document(), collected), 3);
}

TEST(DocumentAccess, CrossOriginFramesAreListedButTheirContentIsOutOfReach) {
    pagetest::LoopbackServer server;
    server.put("/inner.html",
               "<!doctype html><meta charset=utf-8><div class='inner-only'>里面</div>");
    server.put("/outer.html",
               "<!doctype html><meta charset=utf-8><div class='outer'>外面</div><iframe src='" +
                   server.url("/inner.html", "localhost") + "'></iframe>");
    auto page = openPage(server.url("/outer.html"));
    PageObjectList docs;
    EXPECT_EQ(page->allDocuments(docs), 2);
    PageObject el;
    EXPECT_TRUE(page->findElement("className=outer", el));
    EXPECT_FALSE(page->findElement("className=inner-only", el));
    EXPECT_FALSE(page->waitForText("里面", 700));
}

TEST(DocumentAccess, WaitUntilCompleteTimesOutOnAPageThatNeverFinishesAndKeepsTheLoopRunning) {
    pagetest::LoopbackServer server;
    server.put("/never.html", "<!doctype html><p>loading</p><img src='/hang/picture.png'>");
    auto& loop = SharedBrowser::loop();
    PageAutomation page(loop);
    page.attach(&SharedBrowser::host());
    page.navigate(server.url("/never.html"));
    ASSERT_TRUE(page.waitForText("loading"));
    int ticks = 0;
    auto timer = loop.addTimer(50ms, [&] { ++ticks; });
    auto start = loop.now();
    EXPECT_FALSE(page.waitUntilComplete(1000));
    auto took = loop.now() - start;
    loop.killTimer(timer);
    EXPECT_GE(took, 1000ms);
    EXPECT_LT(took, 10s);
    EXPECT_GE(ticks, 10);  // timers ran during the wait
    EXPECT_TRUE(page.busy());
    // The player still reads the part that arrived.
    EXPECT_EQ(page.innerTextOf("p"), "loading");
    page.navigate("about:blank");
    EXPECT_TRUE(page.waitUntilComplete());
}

TEST(DocumentAccess, WaitsWithoutADocumentReturnAtOnce) {
    auto& loop = SharedBrowser::loop();
    PageAutomation unattached(loop);
    auto start = loop.now();
    EXPECT_FALSE(unattached.waitUntilComplete());
    EXPECT_FALSE(unattached.waitForText("x"));
    PageObject el;
    EXPECT_FALSE(unattached.findElement("className=x", el));
    EXPECT_LT(loop.now() - start, 100ms);
    EXPECT_FALSE(unattached.attach(nullptr));
    EXPECT_TRUE(unattached.document().empty());
}

TEST(DocumentAccess, TheDocumentFollowsNavigations) {
    auto page = openPage(fixtureUrl("query.html"));
    PageObject doc = page->document();
    PageObject el;
    ASSERT_TRUE(page->findElement("id=a1", el));
    page->navigate(fixtureUrl("service.html"));
    ASSERT_TRUE(pagetest::waitFor(SharedBrowser::loop(), 5s, [&] {
        return page->waitUntilComplete(100) && page->documentTitle() == "岚栖FM";
    }));
    // The held document reference reads the new page; elements of the old one read empty.
    EXPECT_EQ(page->property(doc, "title"), "岚栖FM");
    EXPECT_EQ(page->innerText(el), "");
    // The old page's cached list is gone with it, without a click.
    EXPECT_TRUE(page->findElement("className=channel-name", el));
    EXPECT_FALSE(page->findElement("id=a1", el));
}
