#pragma once

#include <cstdint>
#include <string_view>

#include "app/PlayerGlobals.h"

namespace app {

// The channel panel: six scene buttons, six category titles and the channel grid on a content
// that scrolls 220 pixels, parked right of the player view until the slide brings it in.

void buildChannelPanel(PlayerGlobals& g);
// On a click of a scene or channel button: chooses that entry on the page, shows the playing
// state and slides the panel out. Other messages do nothing.
void onChannelChosen(PlayerGlobals& g, platform::WindowId window, framework::ControlId id,
                     std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
// Marks the button of the channel the page plays, with the moving spectrum as its icon.
void markCurrentChannel(PlayerGlobals& g);
// Chooses an entry on the page as the panel does: finds it by the query and clicks it, twice.
void chooseOnPage(PlayerGlobals& g, std::string_view query);

}  // namespace app
