#pragma once

namespace app {

// The drawn interface of the player window is built control by control by the Player's build
// operations (PlayerLayout.cpp, PlayerPanel.cpp). The sizes come from the window's size at
// start-up (1200 x 610 gives a client area of 1188 x 598).

// The font of every text of the player.
inline constexpr const char* kPlayerFont = "微软雅黑";

}  // namespace app
