/*
 * Turns the player's query strings into a Query. applyOrdinalSuffix first moves a "[n]" suffix
 * into the ordinal. parseQuery then splits the text at the first "=" into a lower-cased property
 * name and value; without "=", it reads the text as a position or a tag name. leadingInteger and
 * removeAll are the text tools both steps share.
 */
#include "page/Query.h"

#include <limits>

namespace page {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The integer a text starts with ("12]", "-3", "7.9" → 12, -3, 7), saturating; 0 when it starts
// with no number.
std::int64_t leadingInteger(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t n = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (; i < text.size() && isDigit(text[i]); ++i) {
        int d = text[i] - '0';
        // Saturates instead of overflowing: once another digit would pass the int64 maximum, n
        // stays at that maximum, so a twenty-digit number gives the maximum.
        n = n > (kMax - d) / 10 ? kMax : n * 10 + d;
    }
    return negative ? -n : n;
}

void removeAll(std::string& text, const std::string& what) {
    if (what.empty()) return;
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(what, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        pos = hit + what.size();
    }
    out.append(text, pos, std::string::npos);
    text.swap(out);
}

}  // namespace

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string applyOrdinalSuffix(std::string_view query, std::int64_t& ordinal) {
    std::string out(query);
    if (ordinal != 0) return out;
    std::size_t open = out.find('[');
    if (open == std::string::npos) return out;
    std::size_t close = out.rfind(']');
    if (close == std::string::npos) return out;
    std::int64_t n = 0;
    // The slice keeps the closing "]", where leadingInteger stops. For "title=next[2]" with
    // ordinal 0, n is 2, the ordinal becomes 2 and the query becomes "title=next". When the first
    // "[" comes after the last "]", n stays 0.
    if (close > open) n = leadingInteger(std::string_view(out).substr(open + 1, close - open));
    ordinal = n;
    removeAll(out, "[" + std::to_string(n) + "]");
    return out;
}

Query parseQuery(std::string_view text, std::int64_t ordinal) {
    Query q;
    std::string query = applyOrdinalSuffix(text, ordinal);
    q.ordinal = ordinal;

    std::size_t eq = query.find('=');
    if (eq == std::string::npos) {
        std::int64_t number = leadingInteger(query);
        // A leading nonzero number is a position. Anything else, "0" included, is read as a tag
        // name, and the caller's ordinal becomes the position, so "div" with ordinal 3 addresses
        // position 3 among the divs.
        if (number != 0) {
            q.position = number;
        } else {
            q.tagFromQuery = true;
            q.tag = query;
            q.position = ordinal;
        }
        q.kind = q.position < 0 ? Query::Kind::Nothing : Query::Kind::Position;
        return q;
    }

    std::string name = lowerAscii(std::string_view(query).substr(0, eq));
    q.rawValue = query.substr(eq + 1);
    q.value = lowerAscii(q.rawValue);
    // The order matters: "?id" is no id lookup and "?class" reads a property named "class".
    const bool idOrName = name == "id" || name == "name";
    if (name == "class") name = "classname";
    if (name == "classname" || name == "src" || name == "href") name.insert(0, "?");
    if (!name.empty() && name.front() == '?') {
        // Every "?" is removed, not only the first; a name of "?" alone ends up empty and
        // addresses nothing.
        removeAll(name, "?");
        q.partial = true;
    }
    q.name = name;
    if (name.empty()) {
        // No property has an empty name; such a query addresses nothing.
        q.kind = Query::Kind::Nothing;
    } else {
        q.kind = idOrName ? Query::Kind::IdOrName : Query::Kind::Attribute;
    }
    return q;
}

}  // namespace page
