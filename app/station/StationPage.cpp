/*
 * Reads and drives the station page through the page automation layer. Each read finds an element
 * by a contract query, sometimes narrows it to the first link or picture inside, and answers its
 * text or an attribute; a miss becomes nothing, 0 or an empty list. One switch maps each Link to
 * its query, and both link() and click() use it, so the link that is found is the link a click
 * hits. The ChannelPage side reads the page host and the document's state, and chooses channels
 * through the catalogue's queries.
 */
#include "app/station/StationPage.h"

#include "app/station/ChannelCatalogue.h"
#include "app/station/PageContract.h"

namespace app {

StationPage::StationPage(page::PageAutomation& page) : page_(page) {}

std::optional<page::PageObject> StationPage::firstInside(std::string_view query,
                                                         std::string_view tag) {
    page::PageObject element;
    if (!page_.findElement(query, element)) return std::nullopt;
    page::PageObjectList inner;
    // A zero answer and an empty list both mean nothing inside.
    if (page_.getElementsByTagName(element, tag, &inner) == 0 || inner.empty()) {
        return std::nullopt;
    }
    return inner.front();
}

std::optional<std::string> StationPage::firstLinkText(std::string_view query) {
    auto link = firstInside(query, "a");
    if (!link) return std::nullopt;
    return page_.innerText(*link);
}

std::optional<std::string> StationPage::channelName() {
    page::PageObject element;
    if (!page_.findElement(contract::kChannelName, element)) return std::nullopt;
    return page_.innerText(element);
}

std::optional<std::string> StationPage::title() {
    return firstLinkText(contract::kTitle);
}

std::optional<std::string> StationPage::album() {
    return firstLinkText(contract::kAlbum);
}

std::optional<std::string> StationPage::artist() {
    return firstLinkText(contract::kArtist);
}

std::optional<std::string> StationPage::coverAddress() {
    auto cover = firstInside(contract::kCover, "img");
    if (!cover) return std::nullopt;
    return page_.src(*cover);
}

StationPage::Bytes StationPage::coverPicture(std::string_view address) {
    return page_.elementImageOf(contract::coverPicture(address));
}

std::optional<page::PageObject> StationPage::background() {
    page::PageObject element;
    if (!page_.findElement(contract::kBackground, element)) return std::nullopt;
    return element;
}

StationPage::Bytes StationPage::backgroundPicture() {
    return page_.elementImageOf(contract::kBackground);
}

std::optional<page::PageObject> StationPage::lyricsList() {
    page::PageObject list;
    if (!page_.findElement(contract::kLyrics, list)) return std::nullopt;
    return list;
}

page::PageObjectList StationPage::linesOf(const page::PageObject& lyrics) {
    page::PageObjectList lines;
    // An empty object, left by a failed find, gives no lines without asking the page.
    if (!lyrics.empty()) page_.getElementsByTagName(lyrics, "li", &lines);
    return lines;
}

std::optional<std::vector<std::string>> StationPage::lineTexts(const page::PageObjectList& lines) {
    std::vector<std::string> texts;
    for (const auto& line : lines) {
        texts.push_back(page_.innerText(line));
        // One failed read throws away every text read so far, so the caller never keeps a partly
        // blank list.
        if (!line.lastError().empty()) return std::nullopt;
    }
    return texts;
}

int StationPage::currentLyricLine() {
    page::PageObject list;
    // A miss leaves the list empty, so linesOf() gives no lines and the answer is 0.
    page_.findElement(contract::kLyrics, list);
    return currentLineOf(linesOf(list));
}

int StationPage::currentLineOf(const page::PageObjectList& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The class must be equal, not merely contained: a line with one more class is not
        // current. If the third line carries it, the answer is 3.
        if (page_.attribute(lines[i], "className") == contract::kCurrentLineClass) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

const char* StationPage::queryOf(Link which) {
    switch (which) {
        case Link::Resume:
            return contract::kResumeLink;
        case Link::Pause:
            return contract::kPlayLink;
        case Link::Next:
            return contract::kNextLink;
        case Link::ChannelList:
            return contract::kListLink;
        case Link::PlayerView:
            return contract::kBackLink;
        case Link::Like:
            return contract::kLikeLink;
        case Link::Trash:
            return contract::kTrashLink;
    }
    // Reached only for a value outside the enum; it falls back to the play link's query.
    return contract::kPlayLink;
}

std::optional<page::PageObject> StationPage::link(Link which) {
    page::PageObject element;
    // Only "a" elements are searched, as a click finds its link.
    if (!page_.findElement(queryOf(which), element, "a")) return std::nullopt;
    return element;
}

std::optional<bool> StationPage::liked() {
    const auto like = link(Link::Like);
    if (!like) return std::nullopt;
    // Liked when "liked" appears anywhere in the class name.
    return page_.attribute(*like, "className").find(contract::kLikedClass) != std::string::npos;
}

void StationPage::click(Link which) {
    page_.clickLink(queryOf(which));
}

bool StationPage::hasPlayControl() {
    page::PageObject element;
    // No tag is given, so an element of any kind counts.
    return page_.findElement(contract::kPlayLink, element);
}

std::optional<std::string> StationPage::errorCode() {
    page::PageObject code;
    if (!page_.findElement(contract::kErrorCode, code)) return std::nullopt;
    return page_.innerText(code);
}

bool StationPage::reload() {
    page::cdp::PageHost* host = page_.host();
    // Without a ready host nothing is started, and the answer is false.
    if (!host || !host->ready()) return false;
    // A renew that fails still counts when the host is no longer ready, because the page is then
    // being replaced anyway.
    return host->renew() || !host->ready();
}

std::uint64_t StationPage::readStamp() const {
    const page::cdp::PageHost* host = page_.host();
    // The sum moves whenever either count moves.
    return host ? host->changes() + host->pageCalls() : 0;
}

std::uint64_t StationPage::incarnation() const {
    const page::cdp::PageHost* host = page_.host();
    return host ? host->incarnation() : 0;
}

ChannelPage::Readiness StationPage::readiness() {
    const page::cdp::PageHost* host = page_.host();
    if (!host || !host->ready()) return Readiness::NotYet;
    // The document is ensured before its fields are read.
    page_.ensureDocument();
    // The blank page a new renderer or browser starts on is complete as well, and the browser
    // may answer the navigation away from it before it reports it gone: giving up on the channel
    // there would lose it for good.
    if (page_.document().text("URL") == "about:blank") return Readiness::NotYet;
    const std::string state = page_.document().text("readyState");
    // "complete" is Complete and "interactive" is Parsed; "loading" or any other state is NotYet.
    if (state == "complete") return Readiness::Complete;
    return state == "interactive" ? Readiness::Parsed : Readiness::NotYet;
}

ChannelPage::Entry StationPage::entry(std::string_view name) {
    const std::optional<std::string> query = ChannelCatalogue::queryFor(name);
    // A name the catalogue lacks is Unknown, which the keeper treats as nothing to click.
    if (!query) return Entry::Unknown;
    page::PageObject element;
    return page_.findElement(*query, element) ? Entry::Present : Entry::Missing;
}

void StationPage::choose(std::string_view name) {
    const std::optional<std::string> query = ChannelCatalogue::queryFor(name);
    if (!query) return;
    // The page's entries answer the first click by switching and the second by going on (or
    // resuming), so two clicks in a row leave the chosen entry playing whatever state it was in.
    for (int click = 0; click < 2; ++click) {
        // A fresh reference each time: a second find that fails must click nothing.
        page::PageObject entry;
        page_.findElement(*query, entry);
        page_.click(entry);
    }
}

}  // namespace app
