#pragma once

#include "platform/WindowSystem.h"

// Where the player's parts are: rectangles in the window's client coordinates, as the player
// lays them out for its 1200 x 610 window at (50, 50) with a 6-pixel shadow ring.
namespace e2etest::layout {

using platform::Point;
using platform::Rect;

constexpr Point kClientOrigin{56, 56};  // on the screen
constexpr Rect kClient{0, 0, 1188, 598};
constexpr Rect kWindowOnScreen{50, 50, 1200, 610};

constexpr Rect kChannelName{265, 60, 110, 30};
constexpr Rect kSpectrum{245, 75, 14, 10};
constexpr Rect kCover{255, 110, 240, 240};
constexpr Rect kTitle{255, 360, 240, 25};
constexpr Rect kAlbum{255, 385, 240, 20};
constexpr Rect kArtist{255, 405, 240, 20};
constexpr Rect kPlayPause{275, 440, 20, 20};
constexpr Rect kNext{335, 440, 20, 20};
constexpr Rect kLike{395, 440, 20, 20};
constexpr Rect kTrash{455, 440, 20, 20};
constexpr Rect kLyrics{525, 120, 270, 390};
constexpr Rect kSwitchStrip{1073, 150, 115, 275};
constexpr Rect kCloseButton{1156, 0, 32, 23};
// The footer's line that tells when the page lacks what the player reads.
constexpr Rect kHealthLine{80, 560, 600, 20};
// The line in which the splash tells what keeps the player from playing.
constexpr Rect kSplashNotice{0, 339, 1188, 24};
// A bare spot of the background, left of the song card: the mouse rests there between clicks,
// so no hover look or tip stays on the parts a test looks at.
constexpr Point kRestingPlace{120, 520};

// The open channel panel: its content starts right of the 115-pixel switch strip, below the
// 60-pixel top strip, and shows down to the footer (client y 560).
constexpr Point kPanelContentOrigin{115, 60};
constexpr int kPanelScrollLimit = 220;

inline Point centre(Rect r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
inline Rect onScreen(Rect r) { return {r.x + kClientOrigin.x, r.y + kClientOrigin.y, r.width, r.height}; }
inline Point onScreen(Point p) { return {p.x + kClientOrigin.x, p.y + kClientOrigin.y}; }

// The scene buttons 1 to 6 and the channel grid (column 1 to 6, row 1 to 10) of the open,
// unscrolled panel, in client coordinates.
inline Rect sceneButton(int index) {
    return {kPanelContentOrigin.x + 20 + 170 * (index - 1), kPanelContentOrigin.y + 45, 140, 80};
}
inline Rect channelButton(int column, int row) {
    return {kPanelContentOrigin.x + 20 + 170 * (column - 1),
            kPanelContentOrigin.y + 185 + 55 * (row - 1), 140, 40};
}
// A bare spot of the panel's content in every scroll position: the gap between the first two
// columns, which no button, title or hint covers.
constexpr Point kPanelGap{kPanelContentOrigin.x + 175, kPanelContentOrigin.y + 140};

}  // namespace e2etest::layout
