/*
 * Reads shared by the player and the page check: the first element of a tag inside a queried
 * element, the text of its first link, and the lyric lines; each gives nullopt or an empty list
 * when an element is missing.
 */
#include "app/PageContract.h"

namespace app::contract {

std::optional<page::PageObject> firstInside(page::PageAutomation& page, std::string_view query,
                                            std::string_view tag) {
    page::PageObject element;
    if (!page.findElement(query, element)) return std::nullopt;
    page::PageObjectList inner;
    // A zero return from the lookup counts as failure, as does an empty result.
    if (page.getElementsByTagName(element, tag, &inner) == 0 || inner.empty()) return std::nullopt;
    return inner.front();
}

std::optional<std::string> firstLinkText(page::PageAutomation& page, std::string_view query) {
    auto link = firstInside(page, query, "a");
    if (!link) return std::nullopt;
    return page.innerText(*link);
}

page::PageObjectList lyricLines(page::PageAutomation& page) {
    page::PageObject list;
    // A failed find leaves the list empty, and linesOf then returns no lines.
    page.findElement(kLyrics, list);
    return linesOf(page, list);
}

page::PageObjectList linesOf(page::PageAutomation& page, const page::PageObject& lyrics) {
    page::PageObjectList lines;
    if (!lyrics.empty()) page.getElementsByTagName(lyrics, "li", &lines);
    return lines;
}

}  // namespace app::contract
