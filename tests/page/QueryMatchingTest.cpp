// Element lookup by query string against a real page in the real browser.
#include <gtest/gtest.h>

#include "PageTestSupport.h"

using page::PageObject;
using pagetest::fixtureUrl;
using pagetest::openPage;

namespace {

struct Case {
    std::string query;
    std::string tag;
    std::int64_t ordinal;
    std::string expectId;  // "" = not found
};

const std::vector<Case> kCases = {
    {"className=play stop", "*", 0, "d0"},  // class "Play stop": partial, letter case ignored
    {"className=play", "*", 0, "d0"},       // "play" is inside "Play stop", which comes first
    {"className=play", "a", 0, "a1"},
    {"className=play stop", "a", 0, "a2"},
    {"class=NEXT-PAGE HAS-CLICK", "*", 0, "a3"},
    {"CLASS=next-page has-click", "*", 0, "a3"},
    {"title=下一首[→]", "*", 0, "a3"},  // the brackets stay: exact title 下一首[→]
    {"title=下一首", "*", 0, "s1"},     // exact: 下一首[→] is no match
    {"?title=下一首", "*", 0, "a3"},    // partial: the first title that contains it
    {"title=下一首[2]", "*", 0, "s3"},  // ordinal suffix
    {"title=下一首[1]", "*", 1, "s5"},  // an explicit ordinal: the suffix is part of the value
    {"title=下一首", "*", 1, "s2"},
    {"title=下一首[→]", "*", 1, ""},  // only one such title
    {"className=fm-song-title[1]", "*", 0, "t1"},
    {"className=play[9]", "*", 0, ""},   // an ordinal beyond the matches
    {"src=covers/a.png", "*", 0, "i1"},  // src: always partial (the property is absolute)
    {"src=COVERS/A", "img", 0, "i1"},
    {"lang=zh", "*", 0, "p1"},  // exact, both sides lower-cased
    {"lang=z", "*", 0, ""},
    {"id=in1", "*", 0, "in1"},    // the fast lookup
    {"id=IN1", "*", 0, "in1"},    // no such id; the walk compares lower-cased
    {"name=dup", "*", 1, "in3"},  // several share the name: the ordinal picks
    {"name=dup", "input", 1, "in3"},
    {"name=dup", "*", 5, ""},
    {"id=nothing-like-this", "*", 0, ""},
    {"title=", "*", 0, "root"},  // an empty value finds the first element without a title
    {"div", "*", 1, "t0"},       // a tag and an ordinal: the second div
    {"7", "*", 0, "a2"},         // a position among all elements
    {"5", "a", 0, ""},           // a position among the tag's elements: only five a
    {"2", "a", 0, "a3"},
    {"0", "*", 0, ""},  // the text "0" is a tag name
    {"", "*", 4, "body"},
    {"=", "*", 0, ""},
    {"[", "*", 0, ""},
    {"]", "*", 0, ""},
    {"[999999999999]", "*", 0, ""},
    {"className=missing", "*", 0, ""},
};

}  // namespace

TEST(QueryMatching, TableOfQueries) {
    auto page = openPage(fixtureUrl("query.html"));
    for (const auto& c : kCases) {
        SCOPED_TRACE("query \"" + c.query + "\" tag " + c.tag + " ordinal " +
                     std::to_string(c.ordinal));
        PageObject el;
        bool found = page->findElement(c.query, el, c.tag, c.ordinal);
        EXPECT_EQ(found, !c.expectId.empty());
        if (found) {
            EXPECT_EQ(page->id(el), c.expectId);
        }
    }
}

TEST(QueryMatching, HostileQueriesFindNothingAndDoNoHarm) {
    auto page = openPage(fixtureUrl("query.html"));
    const std::vector<std::string> queries = {
        std::string(1 << 20, 'x'),
        "title=" + std::string(1 << 20, 'y'),
        std::string("title=a\0b", 9),
        "title=\xff\xfe\xfd",
        "\xc3",
        "className=');alert(1);('",
        "innerText=${document.body.remove()}",
        "[[[[]]]]",
    };
    for (const auto& q : queries) {
        PageObject el;
        EXPECT_FALSE(page->findElement(q, el)) << q.substr(0, 40);
    }
    // The page is unharmed and still answers.
    PageObject el;
    ASSERT_TRUE(page->findElement("id=a1", el));
    EXPECT_EQ(page->innerText(el), "play link");
}
