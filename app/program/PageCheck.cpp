#include "app/program/PageCheck.h"

#include <algorithm>
#include <functional>

#include "app/station/PageContract.h"
#include "app/station/StationPage.h"
#include "page/PageAutomation.h"
#include "platform/EventLoop.h"

namespace app {

namespace {

using Reading = std::optional<std::string>;

// One row of the page contract as the check shows it, read the way the player reads it;
// nullopt: not found.
struct Row {
    std::string shown;
    std::function<Reading(page::PageAutomation&, StationPage&)> read;
    // A page without it still meets the contract.
    bool optional = false;
};

// A link as the player's clicks find it: its attribute, or its text without one.
Row linkRow(StationPage::Link which, const char* attribute, bool optional = false) {
    return {std::string(StationPage::queryOf(which)) + (optional ? " (link, optional)" : " (link)"),
            [which, attribute](page::PageAutomation& page, StationPage& station) -> Reading {
                auto link = station.link(which);
                if (!link) return std::nullopt;
                return attribute ? page.attribute(*link, attribute) : page.innerText(*link);
            },
            optional};
}

// The like link's class name, and whether it says the song is liked.
Reading liked(page::PageAutomation& page, StationPage& station) {
    const auto link = station.link(StationPage::Link::Like);
    if (!link) return std::nullopt;
    const std::optional<bool> liked = station.liked();
    return page.attribute(*link, "className") + (liked.value_or(false) ? " (liked)" : " (not liked)");
}

Reading lyrics(page::PageAutomation& page, StationPage& station) {
    const auto list = station.lyricsList();
    if (!list) return std::nullopt;
    const page::PageObjectList lines = station.linesOf(*list);
    const int current = station.currentLineOf(lines);
    const std::string shown =
        current == 0 ? std::string("no current line")
                     : "current line " + std::to_string(current) + ": " +
                           page.innerText(lines[static_cast<std::size_t>(current) - 1]);
    return std::to_string(lines.size()) + " lines, " + shown;
}

std::vector<Row> contractRows() {
    using page::PageAutomation;
    return {
        {"readyState",
         [](PageAutomation& p, StationPage&) -> Reading {
             std::string state = p.document().text("readyState");
             if (state.empty()) return std::nullopt;
             return state;
         }},
        {contract::kBackground,
         [](PageAutomation& p, StationPage& s) -> Reading {
             auto element = s.background();
             if (!element) return std::nullopt;
             return p.src(*element);
         }},
        {contract::kChannelName, [](PageAutomation&, StationPage& s) { return s.channelName(); }},
        {std::string(contract::kTitle) + ", first a",
         [](PageAutomation&, StationPage& s) { return s.title(); }},
        {std::string(contract::kAlbum) + ", first a",
         [](PageAutomation&, StationPage& s) { return s.album(); }},
        {std::string(contract::kArtist) + ", first a",
         [](PageAutomation&, StationPage& s) { return s.artist(); }},
        {std::string(contract::kCover) + ", first img",
         [](PageAutomation&, StationPage& s) { return s.coverAddress(); }},
        {std::string(contract::kLyrics) + ", every li", lyrics},
        linkRow(StationPage::Link::Pause, "className"),
        linkRow(StationPage::Link::Next, "title"),
        linkRow(StationPage::Link::ChannelList, nullptr),
        linkRow(StationPage::Link::PlayerView, nullptr),
        {std::string(contract::kLikeLink) + " (link, optional)", liked, true},
        linkRow(StationPage::Link::Trash, "title", true),
    };
}

// One line: tabs and line breaks in what the page says would break it.
std::string oneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

}  // namespace

int PageCheck::run(const std::string& address, std::FILE* out,
                   page::cdp::PageHost::Options options) {
    platform::EventLoop loop;
    page::cdp::PageHost host(loop, std::move(options));
    if (!host.start()) {
        std::fprintf(out, "%s: the browser cannot be started: %s\n", address.c_str(),
                     host.error().c_str());
        return 1;
    }
    page::PageAutomation page(loop);
    StationPage station(page);
    page.attach(&host);
    page.navigate(address);
    page.ensureDocument();
    const int timeoutMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(kLoadTimeout).count());
    if (!page.waitUntilComplete(timeoutMs)) {
        std::fprintf(out, "%s: the page did not finish loading within %lld s\n", address.c_str(),
                     static_cast<long long>(kLoadTimeout.count()));
        return 1;
    }
    // A load that fails still completes, on the browser's own error page. The browser names the
    // error when it answers the navigation; the full browser's error page names it too (the
    // headless shell's is empty), also for a load that failed after a redirect.
    if (page.location().starts_with("chrome-error:")) {
        std::string why = host.loadError();
        if (why.starts_with("net::")) why.erase(0, 5);
        if (why.empty()) why = station.errorCode().value_or("unknown error");
        std::fprintf(out, "%s: the page cannot be loaded: %s\n", address.c_str(),
                     oneLine(why).c_str());
        return 1;
    }
    bool all = true;
    for (const Row& row : contractRows()) {
        const Reading reading = row.read(page, station);
        all = all && (reading.has_value() || row.optional);
        if (reading) {
            std::fprintf(out, "%s\tfound\t%s\n", row.shown.c_str(), oneLine(*reading).c_str());
        } else {
            std::fprintf(out, "%s\tnot found%s\n", row.shown.c_str(),
                         row.optional ? " (optional)" : "");
        }
    }
    return all ? 0 : 1;
}

}  // namespace app
