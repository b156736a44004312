/*
 * Checks parseQuery's mapping of query text and an explicit ordinal to a Query: its kind, the
 * property name and value it compares, whether the match is partial, and the ordinal or position.
 * One table holds the grammar cases and a single loop checks them. Further tests cover the raw id
 * value, ASCII-only lower-casing, and very large, NUL-bearing or non-UTF-8 input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page/Query.h"

using page::parseQuery;
using page::Query;

namespace {

struct Case {
    std::string text;
    // The ordinal handed to parseQuery. At 0, a "[n]" inside the value sets the ordinal. Any other
    // value keeps the text whole, as the two "title=下一首[2]" rows show.
    std::int64_t ordinal;
    Query::Kind kind;
    std::string name;   // Attribute / IdOrName; the tag for Position
    std::string value;  // lower-cased value
    // Expected Query::partial. The class, src and href rows and any "?" prefix expect true, while
    // title, id and name rows without "?" expect false.
    bool partial;
    std::int64_t expectOrdinal;  // ordinal, or position for Position
};

using K = Query::Kind;

// In "x=[1]a[1]b[2]" the first "[n]" is "[1]", so the ordinal is 1 and both "[1]" go, leaving
// "ab[2]". Text without "=" that starts with digits becomes a position, so "7.9" gives 7. A lone
// "0" is kept as the tag "0".
const std::vector<Case> kCases = {
    {"className=play stop", 0, K::Attribute, "classname", "play stop", true, 0},
    {"class=Next-Page HAS-click", 0, K::Attribute, "classname", "next-page has-click", true, 0},
    {"CLASS=x", 0, K::Attribute, "classname", "x", true, 0},
    {"title=下一首[→]", 0, K::Attribute, "title", "下一首[→]", false, 0},
    {"title=下一首[2]", 0, K::Attribute, "title", "下一首", false, 2},
    // An explicit ordinal: the suffix is part of the value.
    {"title=下一首[2]", 1, K::Attribute, "title", "下一首[2]", false, 1},
    {"?title=下一首", 0, K::Attribute, "title", "下一首", true, 0},
    {"src=http://a/B.png", 0, K::Attribute, "src", "http://a/b.png", true, 0},
    {"href=x", 0, K::Attribute, "href", "x", true, 0},
    {"id=MixedCase", 0, K::IdOrName, "id", "mixedcase", false, 0},
    {"NAME=n[3]", 0, K::IdOrName, "name", "n", false, 3},
    // "?id" is no id lookup, and "?class" reads a property named "class".
    {"?id=x", 0, K::Attribute, "id", "x", true, 0},
    {"?class=x", 0, K::Attribute, "class", "x", true, 0},
    {"a=b=c", 0, K::Attribute, "a", "b=c", false, 0},
    {"className=fm-song-title[1]", 0, K::Attribute, "classname", "fm-song-title", true, 1},
    // Every "[n]" of the ordinal goes; others stay.
    {"x=[1]a[1]b[2]", 0, K::Attribute, "x", "ab[2]", false, 1},
    // "[0]" is removed as well: n is 0 there.
    {"x=a[0]", 0, K::Attribute, "x", "a", false, 0},
    {"x=a]b[", 0, K::Attribute, "x", "a]b[", false, 0},
    {"x=a[-2]", 0, K::Attribute, "x", "a", false, -2},
    // Without "=": a position or a tag.
    {"div", 2, K::Position, "div", "", false, 2},
    {"7", 0, K::Position, "", "", false, 7},
    {"7.9", 0, K::Position, "", "", false, 7},
    {"0", 0, K::Position, "0", "", false, 0},
    {"", 3, K::Position, "", "", false, 3},
    {"[", 0, K::Position, "[", "", false, 0},
    {"]", 0, K::Position, "]", "", false, 0},
    {"[999999999999]", 0, K::Position, "", "", false, 999999999999},
    {"-3", 0, K::Nothing, "", "", false, -3},
    // Nothing has an empty property name.
    {"=", 0, K::Nothing, "", "", false, 0},
    {"=x", 0, K::Nothing, "", "x", false, 0},
    {"?=x", 0, K::Nothing, "", "x", true, 0},
};

}  // namespace

// Each kind compares only the fields it uses: tag and position for Position, name alone for
// Nothing, and name, value, partial and ordinal for the rest.
TEST(Query, ParsesEveryFormOfTheGrammar) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text + " ordinal " + std::to_string(c.ordinal));
        Query q = parseQuery(c.text, c.ordinal);
        EXPECT_EQ(q.kind, c.kind);
        if (c.kind == K::Position) {
            EXPECT_EQ(q.tag, c.name);
            EXPECT_EQ(q.position, c.expectOrdinal);
        } else if (c.kind == K::Nothing) {
            EXPECT_EQ(q.name, c.name);
        } else {
            EXPECT_EQ(q.name, c.name);
            EXPECT_EQ(q.value, c.value);
            EXPECT_EQ(q.partial, c.partial);
            EXPECT_EQ(q.ordinal, c.expectOrdinal);
        }
    }
}

// rawValue keeps the letters as typed, while value is lower-cased for comparison.
TEST(Query, IdLookupKeepsTheValuesLetterCase) {
    Query q = parseQuery("id=MixedCase", 0);
    EXPECT_EQ(q.rawValue, "MixedCase");
    EXPECT_EQ(q.value, "mixedcase");
}

// Only A to Z are changed, so the bytes of multi-byte UTF-8 letters such as "À" or "Ä" pass
// unchanged.
TEST(Query, LowerCasingTouchesOnlyAsciiLetters) {
    EXPECT_EQ(page::lowerAscii("ÀB下一首Z"), "Àb下一首z");
    Query q = parseQuery("TITLE=ÄÖ", 0);
    EXPECT_EQ(q.value, "ÄÖ");
}

// The inputs are 1 MiB long or hold bytes that are not valid UTF-8. The NUL string is built with
// an explicit length of 9 so that "\0" does not end it, and the NUL must survive into value.
TEST(Query, HostileTextParsesWithoutHarm) {
    std::string huge(1 << 20, 'x');
    EXPECT_EQ(parseQuery("title=" + huge, 0).value.size(), huge.size());
    EXPECT_EQ(parseQuery(std::string(1 << 20, '['), 0).kind, K::Position);
    std::string withNul("title=a\0b", 9);
    EXPECT_EQ(parseQuery(withNul, 0).value, std::string("a\0b", 3));
    EXPECT_EQ(parseQuery("title=\xff\xfe[1]", 0).value, "\xff\xfe");
}
