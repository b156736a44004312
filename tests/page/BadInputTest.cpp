// Hostile pages: huge texts, trapped properties, elements that disappear, pages that leave.
#include <gtest/gtest.h>

#include "PageTestSupport.h"

using namespace std::chrono_literals;
using page::PageObject;
using page::PageObjectList;
using pagetest::fixtureUrl;
using pagetest::openPage;
using pagetest::SharedBrowser;

TEST(BadInput, HugeAndTrappedPropertiesReadWithoutHarm) {
    auto page = openPage(fixtureUrl("hostile.html"));
    PageObject huge;
    ASSERT_TRUE(page->findElement("className=huge", huge));
    EXPECT_EQ(page->innerText(huge).size(), 10u * 1024 * 1024);
    // The page's own getters and prototypes do not reach the player's world.
    EXPECT_EQ(page->innerTextOf("className=trap"), "陷阱");
    PageObject trap;
    ASSERT_TRUE(page->findElement("id=trap", trap));
    EXPECT_EQ(page->title(trap), "");
    // A lone surrogate arrives replaced, and the call is not lost.
    std::string lone = page->innerTextOf("className=lone");
    EXPECT_EQ(lone.front(), 'a');
    EXPECT_EQ(lone.back(), 'b');
    // "innerText=" walks every element, the ten megabytes included.
    PageObject none;
    EXPECT_FALSE(page->findElement("innerText=nothing", none));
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
