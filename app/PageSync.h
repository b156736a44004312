#pragma once

#include "app/PlayerGlobals.h"

namespace app {

// The player shows what the page shows, learnt only by reading the page: pollPage copies the
// channel, the song's facts and its cover every 100 ms and starts the lyrics; followLyrics marks
// the page's current lyric line every 10 ms. A step whose element is missing is skipped; the next
// run tries again.

void pollPage(PlayerGlobals& g);
// Replaces the lines of the lyrics view by the page's lines, when the page has any.
void loadLyrics(PlayerGlobals& g);
void followLyrics(PlayerGlobals& g);

}  // namespace app
