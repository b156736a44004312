#include "app/PageSync.h"

#include "app/ChannelRestore.h"
#include "app/PageContract.h"
#include "app/PlayerCommands.h"

namespace app {

namespace {

constexpr const char* kCoverName = "封面";
constexpr int kLyricTickMs = 10;

using contract::firstInside;
using contract::firstLinkText;
using contract::lyricLines;

// Moves whenever a read of the page may give something new or a read went to the page; 0 when
// there is no page host to tell.
std::uint64_t readStamp(const PlayerGlobals& g) {
    const page::cdp::PageHost* host = g.page->host();
    return host ? host->changes() + host->pageCalls() : 0;
}

// A run that found the page as the run before it left it needs no successor until the page
// moves.
void sleepIfNothingMoved(const PlayerGlobals& g, controls::Timer& timer, std::uint64_t before) {
    if (g.page->host() && readStamp(g) == before) timer.sleep();
}

void takeCover(PlayerGlobals& g, const std::string& address) {
    // Remembered before taking it: a picture that cannot be taken is not tried again until the
    // page shows another cover.
    g.lastCoverAddress = address;
    const page::PageAutomation::Bytes bytes = g.page->elementImageOf("src=" + address);
    // The old picture goes only once the new one shows: taking it runs the loop, and the window
    // may paint the cover meanwhile.
    const drawing::Image* old = g.images->imageNamed(kCoverName);
    g.coverPicture->setImage(g.images->loadImage(bytes, kCoverName));
    g.images->releaseImage(old);
}

// Copies the page's channel, song facts and cover, and starts the lyrics; answers whether the
// song changed. What the footer's contract check needs is found along the way, each once.
bool showSong(PlayerGlobals& g, ContractHealth::Findings& found) {
    page::PageAutomation& page = *g.page;
    bool newSong = false;
    page::PageObject channel;
    if (page.findElement(contract::kChannelName, channel)) {
        g.channelNameLabel->setText(page.innerText(channel));
    }
    const auto title = firstLinkText(page, contract::kTitle);
    found.title = title.has_value();
    if (title) {
        // A new title is a new song: its lyrics are loaded afresh below. The emptied view is
        // shown empty at once, so that a song without lyrics does not show the last song's.
        if (*title != g.titleLabel->text()) {
            newSong = true;
            g.lyricsView->clearLines();
            g.lyricLines.clear();
            g.lyricsView->relayout();
        }
        g.titleLabel->setText(*title);
    }
    if (auto album = firstLinkText(page, contract::kAlbum)) g.albumLabel->setText(*album);
    if (auto artist = firstLinkText(page, contract::kArtist)) {
        g.artistLabel->setText(*artist);
    }
    if (auto cover = firstInside(page, contract::kCover, "img")) {
        const std::string address = page.src(*cover);
        if (address != g.lastCoverAddress && address != g.defaultCoverAddress && !page.busy()) {
            takeCover(g, address);
        }
    }
    page::PageObject lyrics;
    found.lyrics = page.findElement(contract::kLyrics, lyrics);
    if (g.lyricsView->lineCount() == 0) {
        loadLyrics(g, lyrics);
        g.lyricTimer->setInterval(kLyricTickMs);
    }
    page::PageObject playLink;
    found.playLink = page.findElement(contract::kPlayLink, playLink);
    return newSong;
}

// What the footer's contract check needs, looked for when no song is shown.
void lookForContract(page::PageAutomation& page, ContractHealth::Findings& found) {
    page::PageObject element;
    found.title = firstLinkText(page, contract::kTitle).has_value();
    found.lyrics = page.findElement(contract::kLyrics, element);
    found.playLink = page.findElement(contract::kPlayLink, element);
}

// The page is being loaded again, or its channel chosen again: what it shows meanwhile (its
// first channel) is nobody's choice, so the window goes on showing the song it showed. So from
// the crash on: the page host may have the page back before the next poll, with its facts still
// empty or its first channel's.
bool replacingPage(const PlayerGlobals& g) {
    return g.pageReload->reloading() || !g.recovery.channelToRestore.empty() ||
           pageCrashes(g) != g.recovery.crashesSeen;
}

// Nothing the user does or sees is in the middle of something: the music plays and the channel
// panel is closed and still. (PageReload itself waits for the user's input to rest.) The page
// may be loading: a service page fetches things at every song change.
bool quietMoment(const PlayerGlobals& g) {
    return !showsPaused(g) && g.switchButton->state() == 0 && g.slideTimer->interval() == 0;
}

// Loads the start page again in a new page with a renderer of its own, the old one closed, so
// that the memory the page grew is given back; followReload then has the channel chosen again.
void reloadPage(PlayerGlobals& g) {
    page::cdp::PageHost* host = g.page->host();
    if (!host || !host->ready()) return;
    // A browser that could not open the new page is being replaced: the channel is chosen again
    // once it is back, as after the reload.
    if (host->renew() || !host->ready()) g.pageReload->begin();
}

// Once the page loaded again has settled, the user's channel is chosen on it the way it is after
// a crash (which waits for the page to be complete).
void followReload(PlayerGlobals& g) {
    if (!g.pageReload->loadSettled(g.page->busy())) return;
    g.pageReload->end();
    g.recovery.channelToRestore = g.recovery.lastChannel;
}

}  // namespace

void pollPage(PlayerGlobals& g) {
    page::PageAutomation& page = *g.page;
    const int crashesBefore = pageCrashes(g);
    const std::uint64_t stamp = readStamp(g);

    ContractHealth::Findings found;
    if (replacingPage(g)) {
        lookForContract(page, found);
    } else if (showSong(g, found) && quietMoment(g) && g.pageReload->dueAtSongChange()) {
        reloadPage(g);
    }
    followReload(g);
    followRecovery(g, crashesBefore);
    found.complete = !page.busy();
    found.document = page.host() ? page.host()->incarnation() : 0;
    g.contractHealth->observe(found);
    // While the page loads, a cover waits for time to pass, which no notice tells.
    if (!page.busy()) sleepIfNothingMoved(g, *g.pollTimer, stamp);
}

void loadLyrics(PlayerGlobals& g, const page::PageObject& lyrics) {
    const page::PageObjectList lines = contract::linesOf(*g.page, lyrics);
    if (lines.empty()) return;
    // Read in full first: each read runs the loop, and nobody may see half a song's lines.
    std::vector<std::string> texts;
    for (const auto& line : lines) {
        texts.push_back(g.page->innerText(line));
        // A read the page did not answer (in time: thousands of lines on a loaded machine) leaves
        // the view empty, so that the next poll reads the lines again; taken as they are, the
        // lines it could not read would stay blank for the whole song.
        if (!line.lastError().empty()) return;
    }
    g.lyricsView->clearLines();
    for (const auto& text : texts) g.lyricsView->addLine(text);
    g.lyricLines = std::move(texts);
    g.lyricsView->relayout();
}

void followLyrics(PlayerGlobals& g) {
    const std::uint64_t stamp = readStamp(g);
    if (replacingPage(g)) {
        sleepIfNothingMoved(g, *g.lyricTimer, stamp);
        return;
    }
    const page::PageObjectList lines = lyricLines(*g.page);
    int current = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (g.page->attribute(lines[i], "className") == contract::kCurrentLineClass) {
            current = static_cast<int>(i) + 1;
            break;
        }
    }
    // 0 (no line marked) is ignored by the view, so the last marked line stays.
    g.lyricsView->setCurrentLine(current);
    sleepIfNothingMoved(g, *g.lyricTimer, stamp);
}

void wakeOnPageChanges(PlayerGlobals& g) {
    page::cdp::PageHost* host = g.page->host();
    if (!host) return;
    host->setChangeListener([&g] {
        // The notice may come while the globals are being unmade.
        if (g.pollTimer) g.pollTimer->wake();
        if (g.lyricTimer) g.lyricTimer->wake();
    });
}

}  // namespace app
