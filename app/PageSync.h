#pragma once

#include "app/PlayerGlobals.h"

namespace app {

// The player shows what the page shows, learnt only by reading the page: pollPage copies the
// channel, the song's facts and its cover every 100 ms and starts the lyrics; followLyrics marks
// the page's current lyric line every 10 ms. A step whose element is missing is skipped; the next
// run tries again.
//
// Both find the same again for as long as the page layer's mirror answers their reads and
// nothing in it moves. So a run that asked the page nothing while nothing moved puts its timer to
// sleep, and the page host's notice of a change wakes both timers on their own phases: the page
// is followed as closely as by ticking on, without waking the player while the page is still.

void pollPage(PlayerGlobals& g);
// Replaces the lines of the lyrics view by the lines of the page's lyrics list, when it has any.
void loadLyrics(PlayerGlobals& g, const page::PageObject& lyrics);
void followLyrics(PlayerGlobals& g);
// Lets the page host's notices of changes wake the page timers; once the page is attached.
void wakeOnPageChanges(PlayerGlobals& g);

}  // namespace app
