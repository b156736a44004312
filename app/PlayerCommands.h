#pragma once

#include <cstdint>

#include "app/PlayerGlobals.h"

namespace app {

// The player's answers to the mouse: play and pause, next song, the channel panel and its
// scrolling. The play state is the player's own and lives in the tip of the play/pause button;
// the page's real state is never read back.

enum class PlayMode { ShowPlaying, Toggle };

// The window's event callback; answers 1 to everything.
int onPlayerEvent(PlayerGlobals& g, platform::WindowId window, framework::ControlId id,
                  std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
// Changes only what the player shows: the button's picture and tip and the veil over the cover.
void setPlayState(PlayerGlobals& g, PlayMode mode);
// Clicks the page's play link that matches the shown state and starts or stops the spectrum.
void syncPlayStateToPage(PlayerGlobals& g);
void playNext(PlayerGlobals& g);
void scrollChannels(PlayerGlobals& g);

// Whether the shown state is paused.
bool showsPaused(const PlayerGlobals& g);

}  // namespace app
