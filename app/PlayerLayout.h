#pragma once

#include "app/PlayerGlobals.h"
#include "framework/FrameworkTypes.h"
#include "platform/WindowSystem.h"

namespace app {

// The drawn interface of the player window, control by control. The sizes come from the
// window's size at start-up (1200 x 610 gives a client area of 1188 x 598); nothing is laid out
// again afterwards.

// The font of every text of the player.
inline constexpr const char* kPlayerFont = "微软雅黑";

// Takes over the form window with `callback` as the window's event callback and builds the top
// strip, the content area, the logo and the footer.
void buildFrame(PlayerGlobals& g, platform::WindowId form, framework::EventCallback callback);
// The player view: channel name and spectrum, the white panel with cover, song facts and
// buttons, the lyrics panel and the switch strip; ends with loadLogoAndSpectrum.
void buildPlayerPage(PlayerGlobals& g);
// The dark cover with the logo that hides the window until the page is ready.
void buildSplash(PlayerGlobals& g);
// The logo into the top strip and the animated spectrum beside the channel name.
void loadLogoAndSpectrum(PlayerGlobals& g);

}  // namespace app
