#pragma once

#include "app/PlayerGlobals.h"

namespace app {

// Opening and closing the channel panel: the player view and the panel glued to its right edge
// slide together until only the switch strip of the player view shows (or back), easing out over
// 40 ticks of slideTimer, while the page turns to its own channel list or back.

// A slide started while another runs starts from its own fixed start, not from where the view is.
void openChannelPanel(PlayerGlobals& g);
void closeChannelPanel(PlayerGlobals& g);
void slideStep(PlayerGlobals& g);
void placePlayerPage(PlayerGlobals& g, int x);

}  // namespace app
