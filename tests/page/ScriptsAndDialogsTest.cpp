// Scripts in the page, dialog suppression and scroll bars.
#include <gtest/gtest.h>

#include "PageTestSupport.h"

using namespace std::chrono_literals;
using page::PageObject;
using pagetest::fixtureUrl;
using pagetest::openPage;
using pagetest::SharedBrowser;

// The cases cover numbers, strings, null, undefined, arrays and booleans; a syntax error and a
// thrown error both give empty text, the same answer as null, so empty text alone cannot tell a
// failure from null.
TEST(ScriptsAndDialogs, EvaluateScriptReturnsTheValueAsTextAndLeavesNoField) {
    auto page = openPage(fixtureUrl("query.html"));
    // The markup is taken before any evaluation so the comparison after the loop shows that
    // evaluating changed nothing in the document.
    const std::string before = page->documentHtml();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1+1", "2"},
        {"'a' + 'b'", "ab"},
        {"document.title", "查询"},
        {"1/0", "Infinity"},
        {"0.5 * 3", "1.5"},
        {"null", ""},
        {"undefined", "undefined"},
        {"[1, 2]", "1,2"},
        {"3 > 2", "true"},
        {"1+", ""},                              // not valid script
        {"throw new Error('x')", ""},            // throws
        {"document.all.resultjs", "undefined"},  // no field is ever inserted
    };
    for (const auto& [expr, want] : cases) EXPECT_EQ(page->evaluateScript(expr), want) << expr;
    EXPECT_EQ(page->documentHtml(), before);
    // Together with the markup comparison, this shows that evaluation leaves no textarea in the
    // document.
    EXPECT_EQ(page->evaluateScript("document.querySelectorAll('textarea').length"), "0");
}

TEST(ScriptsAndDialogs, RunScriptRunsJavaScriptButNotVBScript) {
    auto page = openPage(fixtureUrl("query.html"));
    page->runScript("document.title = 'js'");
    EXPECT_EQ(page->documentTitle(), "js");
    // The lower-case name is not the refused language, so this script still runs as JavaScript and
    // sets the title.
    page->runScript("document.title = 'lower'", "vbscript");  // the comparison is exact
    EXPECT_EQ(page->documentTitle(), "lower");
    // Only the exact name "VBScript" is refused, so the title keeps the value the previous call
    // set.
    page->runScript("document.title = 'vb'", "VBScript");
    EXPECT_EQ(page->documentTitle(), "lower");
}

TEST(ScriptsAndDialogs, PageDialogsNeverBlockThePlayer) {
    auto page = openPage(fixtureUrl("dialogs.html"));
    auto& loop = SharedBrowser::loop();
    // The loop's clock is read before the click so the elapsed time shows that all three dialogs
    // were answered without waiting for anyone.
    auto start = loop.now();
    EXPECT_TRUE(page->clickLink("id=ask"));
    EXPECT_LT(loop.now() - start, 1500ms);
    // Dismissed: alert gives nothing, confirm false, prompt null.
    EXPECT_EQ(page->innerTextOf("id=log"), "undefined,false,null");

    // After suppression all three dialog calls return undefined, unlike the dismissed answers
    // checked above.
    page->suppressDialogs();
    EXPECT_TRUE(page->clickLink("id=ask"));
    EXPECT_EQ(page->innerTextOf("id=log"), "undefined,undefined,undefined");

    // The page's wish to stay does not keep the player from leaving it.
    page->navigate(fixtureUrl("query.html"));
    // navigate returns before the new page loads, so the title is polled on the shared loop for up
    // to five seconds.
    EXPECT_TRUE(pagetest::waitFor(loop, 5s, [&] { return page->documentTitle() == "查询"; }));
}

TEST(ScriptsAndDialogs, HideScrollbarsHidesTheOverflowOfTheRoot) {
    auto page = openPage(fixtureUrl("elements.html"));
    // Before hiding, the root's client width is less than the window's inner width because a
    // scroll bar takes room; the fixture must overflow for this to hold.
    EXPECT_EQ(page->evaluateScript("innerWidth - document.documentElement.clientWidth > 0"),
              "true");
    page->hideScrollbars();
    EXPECT_EQ(page->evaluateScript("getComputedStyle(document.documentElement).overflow"),
              "hidden");
    // With the overflow hidden no scroll bar takes width, so the difference is exactly zero.
    EXPECT_EQ(page->evaluateScript("innerWidth - document.documentElement.clientWidth"), "0");
}

TEST(ScriptsAndDialogs, WriteReplacesTheDocument) {
    auto page = openPage(fixtureUrl("query.html"));
    page->write("<p id='w'>写入</p>");
    // The cache is cleared after the write so the lookup of id=w cannot be answered from anything
    // cached before it.
    page->clearCache();
    EXPECT_EQ(page->innerTextOf("id=w"), "写入");
}
