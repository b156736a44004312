#pragma once

#include <string>

#include "app/PlayerGlobals.h"

namespace app {

// When the browser or its page crashes, the page host loads the start page again, which plays
// its first channel. The player then chooses the channel it showed before the crash again, with
// the same two clicks as the channel panel, as soon as the reloaded page is parsed and shows the
// channel's entry.

// The page host's crash count so far (0 without a host).
int pageCrashes(const PlayerGlobals& g);
// The user chose a channel on the panel: it is the one to bring back, also when a page being
// replaced gets the earlier one chosen again.
void noteChosenChannel(PlayerGlobals& g, const std::string& name);
// Run at the end of every poll; `crashesBeforePoll` is pageCrashes at the poll's start, so that a
// channel read while the page died is not taken for the one to bring back.
void followRecovery(PlayerGlobals& g, int crashesBeforePoll);

}  // namespace app
