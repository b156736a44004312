#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace page {

// A parsed element query: "className=play stop", "title=下一首[→]", "?title=下一首", "id=x",
// "div", "7", with an optional ordinal suffix "[n]".
struct Query {
    enum class Kind {
        // name=value: match a property of each element.
        Attribute,
        // id=value or name=value: the fast id/name lookup first, then as Attribute.
        IdOrName,
        // No "=": a position among the elements of a tag.
        Position,
        // Nothing can match (an empty attribute name, a negative position).
        Nothing,
    };

    Kind kind = Kind::Nothing;
    // Attribute: the property name, lower-cased, "class" already "classname", without "?".
    std::string name;
    // Attribute: the value, lower-cased (A to Z only). IdOrName keeps the original in rawValue.
    std::string value;
    std::string rawValue;
    bool partial = false;
    // The ordinal after the suffix rule (the caller's, or the one of the suffix).
    std::int64_t ordinal = 0;
    // Position: the tag to count in (when the query names it) and the 0-based position.
    bool tagFromQuery = false;
    std::string tag;
    std::int64_t position = 0;
};

// Lower-cases A to Z only; every other byte is kept, so UTF-8 text stays intact.
std::string lowerAscii(std::string_view text);

// The ordinal suffix rule: only when the caller's ordinal is 0, the integer that the text after
// the first "[" starts with (up to the last "]") becomes the ordinal, and every "[n]" of it is
// removed. A bracketed text that is no number ("[→]") leaves the query as it is.
std::string applyOrdinalSuffix(std::string_view query, std::int64_t& ordinal);

Query parseQuery(std::string_view text, std::int64_t ordinal);

}  // namespace page
