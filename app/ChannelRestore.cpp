#include "app/ChannelRestore.h"

#include "app/ChannelCatalogue.h"
#include "app/ChannelPanel.h"
#include "app/PlayerCommands.h"

namespace app {

namespace {

// The reloaded page's document is parsed: its scripts have run and its entries answer clicks,
// whether or not its pictures have all arrived.
bool reloadedPageParsed(PlayerGlobals& g, bool& complete) {
    const page::cdp::PageHost* host = g.page->host();
    if (!host || !host->ready()) return false;
    g.page->ensureDocument();
    // The blank page a new renderer or browser starts on is complete as well, and the browser
    // may answer the navigation away from it before it reports it gone: giving up on the channel
    // there would lose it for good.
    if (g.page->document().text("URL") == "about:blank") return false;
    const std::string state = g.page->document().text("readyState");
    complete = state == "complete";
    return complete || state == "interactive";
}

}  // namespace

int pageCrashes(const PlayerGlobals& g) {
    const page::cdp::PageHost* host = g.page->host();
    return host ? host->crashes() : 0;
}

void noteChosenChannel(PlayerGlobals& g, const std::string& name) {
    g.recovery.lastChannel = name;
    if (!g.recovery.channelToRestore.empty()) g.recovery.channelToRestore = name;
}

void followRecovery(PlayerGlobals& g, int crashesBeforePoll) {
    PlayerGlobals::Recovery& recovery = g.recovery;
    const int crashes = pageCrashes(g);
    if (crashes != recovery.crashesSeen) {
        recovery.crashesSeen = crashes;
        // A second crash before the first was mended keeps the channel of the first.
        if (recovery.channelToRestore.empty()) recovery.channelToRestore = recovery.lastChannel;
        return;
    }
    if (!recovery.channelToRestore.empty()) {
        bool complete = false;
        if (!reloadedPageParsed(g, complete)) return;
        if (auto query = ChannelCatalogue::queryFor(recovery.channelToRestore)) {
            // A page may build its panel after parsing; a complete page without the entry has
            // lost the channel for good.
            page::PageObject entry;
            if (!g.page->findElement(*query, entry) && !complete) return;
            chooseOnPage(g, *query);
        }
        recovery.channelToRestore.clear();
        // The entry plays after its two clicks, as the reloaded page plays its first channel by
        // itself: a player the user paused, before the crash or since, pauses the page again.
        if (showsPaused(g)) syncPlayStateToPage(g);
        return;
    }
    if (crashesBeforePoll == crashes) {
        const std::string shown = g.channelNameLabel->text();
        if (!shown.empty()) recovery.lastChannel = shown;
    }
}

}  // namespace app
