#include "app/ChannelRestore.h"

#include "app/ChannelCatalogue.h"
#include "app/ChannelPanel.h"
#include "app/PlayerCommands.h"

namespace app {

namespace {

bool reloadedPageComplete(PlayerGlobals& g) {
    const page::cdp::PageHost* host = g.page->host();
    if (!host || !host->ready()) return false;
    g.page->ensureDocument();
    return g.page->document().text("readyState") == "complete";
}

}  // namespace

int pageCrashes(const PlayerGlobals& g) {
    const page::cdp::PageHost* host = g.page->host();
    return host ? host->crashes() : 0;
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
        if (!reloadedPageComplete(g)) return;
        if (auto query = ChannelCatalogue::queryFor(recovery.channelToRestore)) {
            chooseOnPage(g, *query);
            setPlayState(g, PlayMode::ShowPlaying);
        }
        recovery.channelToRestore.clear();
        return;
    }
    if (crashesBeforePoll == crashes) {
        const std::string shown = g.channelNameLabel->text();
        if (!shown.empty()) recovery.lastChannel = shown;
    }
}

}  // namespace app
