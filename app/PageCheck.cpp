/*
 * Checks a station page against the page contract, apart from the player window, with its own
 * event loop and browser host. It loads the address and waits for the page to complete within
 * kLoadTimeout. It then prints one tab-separated line for each contract query: the query's label,
 * found or not found, and what was read. Each query pairs a label with a read function, and the
 * reads go through the same contract helpers the player uses. It returns 0 only when every query
 * finds its element, and 1 when the browser cannot start, the load times out, the load ends on an
 * error page, or any query misses.
 */
#include "app/PageCheck.h"

#include <algorithm>
#include <functional>

#include "app/PageContract.h"
#include "page/PageAutomation.h"
#include "platform/EventLoop.h"

namespace app {

namespace {

using Reading = std::optional<std::string>;

// What the reads below make of one query's element; nullopt: not found.
struct Query {
    // The label printed in the first column: the query and, when it has one, what is read inside
    // the found element.
    std::string shown;
    std::function<Reading(page::PageAutomation&)> read;
};

Reading linkText(page::PageAutomation& page, const char* query) {
    return contract::firstLinkText(page, query);
}

// The link of a query, as the player's clicks find it: its attribute, or its text without one.
Reading link(page::PageAutomation& page, const char* query, const char* attribute) {
    page::PageObject element;
    // A null attribute reads the link's inner text instead; the list and back links are read that
    // way.
    if (!page.findElement(query, element, "a")) return std::nullopt;
    return attribute ? page.attribute(element, attribute) : page.innerText(element);
}

Reading lyrics(page::PageAutomation& page) {
    page::PageObject list;
    // A missing list counts as not found, while a list without lines still counts as found, as "0
    // lines, no current line".
    if (!page.findElement(contract::kLyrics, list)) return std::nullopt;
    const page::PageObjectList lines = contract::lyricLines(page);
    std::string current = "no current line";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The class must match exactly, so a line carrying extra classes is not taken as current.
        if (page.attribute(lines[i], "className") == contract::kCurrentLineClass) {
            current = "current line " + std::to_string(i + 1) + ": " + page.innerText(lines[i]);
            break;
        }
    }
    return std::to_string(lines.size()) + " lines, " + current;
}

// The order of this list is the order of the printed report.
std::vector<Query> contractQueries() {
    using page::PageAutomation;
    return {
        {"readyState",
         [](PageAutomation& p) -> Reading {
             std::string state = p.document().text("readyState");
             // An empty readyState means the document could not be read, so it counts as not
             // found.
             if (state.empty()) return std::nullopt;
             return state;
         }},
        {contract::kBackground,
         [](PageAutomation& p) -> Reading {
             page::PageObject element;
             if (!p.findElement(contract::kBackground, element)) return std::nullopt;
             return p.src(element);
         }},
        {contract::kChannelName,
         [](PageAutomation& p) -> Reading {
             page::PageObject element;
             if (!p.findElement(contract::kChannelName, element)) return std::nullopt;
             return p.innerText(element);
         }},
        {std::string(contract::kTitle) + ", first a",
         [](PageAutomation& p) { return linkText(p, contract::kTitle); }},
        {std::string(contract::kAlbum) + ", first a",
         [](PageAutomation& p) { return linkText(p, contract::kAlbum); }},
        {std::string(contract::kArtist) + ", first a",
         [](PageAutomation& p) { return linkText(p, contract::kArtist); }},
        {std::string(contract::kCover) + ", first img",
         [](PageAutomation& p) -> Reading {
             auto cover = contract::firstInside(p, contract::kCover, "img");
             if (!cover) return std::nullopt;
             return p.src(*cover);
         }},
        {std::string(contract::kLyrics) + ", every li", lyrics},
        {std::string(contract::kPlayLink) + " (link)",
         [](PageAutomation& p) { return link(p, contract::kPlayLink, "className"); }},
        {std::string(contract::kNextLink) + " (link)",
         [](PageAutomation& p) { return link(p, contract::kNextLink, "title"); }},
        {std::string(contract::kListLink) + " (link)",
         [](PageAutomation& p) { return link(p, contract::kListLink, nullptr); }},
        {std::string(contract::kBackLink) + " (link)",
         [](PageAutomation& p) { return link(p, contract::kBackLink, nullptr); }},
    };
}

// One line: tabs and line breaks in what the page says would break it.
std::string oneLine(std::string text) {
    // Tabs and line breaks become spaces, so each reading stays in its own column on its own line.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

}  // namespace

int PageCheck::run(const std::string& address, std::FILE* out,
                   page::cdp::PageHost::Options options) {
    // The loop and the host live only for this check and are torn down when run returns.
    platform::EventLoop loop;
    page::cdp::PageHost host(loop, std::move(options));
    if (!host.start()) {
        std::fprintf(out, "%s: the browser cannot be started: %s\n", address.c_str(),
                     host.error().c_str());
        return 1;
    }
    page::PageAutomation page(loop);
    page.attach(&host);
    page.navigate(address);
    page.ensureDocument();
    // waitUntilComplete takes milliseconds, while the message below prints kLoadTimeout's own
    // count.
    const int timeoutMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(kLoadTimeout).count());
    if (!page.waitUntilComplete(timeoutMs)) {
        std::fprintf(out, "%s: the page did not finish loading within %lld s\n", address.c_str(),
                     static_cast<long long>(kLoadTimeout.count()));
        return 1;
    }
    // A load that fails still completes, on the browser's own error page, which names the error.
    if (page.location().starts_with("chrome-error:")) {
        page::PageObject code;
        // The browser's error page shows its error code in an element of that class; without the
        // element a fixed text stands in.
        const std::string why = page.findElement("className=error-code", code)
                                    ? page.innerText(code)
                                    : std::string("unknown error");
        std::fprintf(out, "%s: the page cannot be loaded: %s\n", address.c_str(),
                     oneLine(why).c_str());
        return 1;
    }
    bool all = true;
    // Every query runs even after a miss, so the report lists them all; all turns false at the
    // first miss and stays false.
    for (const Query& query : contractQueries()) {
        const Reading reading = query.read(page);
        all = all && reading.has_value();
        if (reading) {
            std::fprintf(out, "%s\tfound\t%s\n", query.shown.c_str(), oneLine(*reading).c_str());
        } else {
            std::fprintf(out, "%s\tnot found\n", query.shown.c_str());
        }
    }
    return all ? 0 : 1;
}

}  // namespace app
