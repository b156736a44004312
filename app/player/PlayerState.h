#pragma once

#include <string>
#include <vector>

namespace drawing {
class Image;
}

namespace app {

// What the player is doing and showing, as a plain value. The window's controls show it; they
// never hold it. Observers (the desktop's media controls) are told when it changed.

enum class PlayState {
    Playing,  // the button offers pause
    Paused,   // the button offers play; the veil covers the cover
};

// The channel panel: closed, sliding in, open, sliding out.
enum class PanelState { Closed, Opening, Open, Closing };

// The splash that hides the window until the page is ready: covering, sliding away, gone.
enum class SplashState { Up, Leaving, Gone };

// The song as the window shows it, read from the page.
struct SongFacts {
    std::string title;
    std::string album;
    std::string artist;
    // The lines the lyrics view shows.
    std::vector<std::string> lyrics;
    // The src of the cover taken last; empty before the page's first cover.
    std::string coverAddress;
    // The cover picture shown, borrowed from the player's images; null for none.
    const drawing::Image* cover = nullptr;
    // Whether the page says the song is liked, as the like button shows it.
    bool liked = false;

    bool operator==(const SongFacts&) const = default;
};

// The page's optional commands it offers; the buttons of those it lacks do nothing.
struct PageOffers {
    bool like = false;
    bool trash = false;

    bool operator==(const PageOffers&) const = default;
};

struct PlayerState {
    PlayState play = PlayState::Playing;
    PanelState panel = PanelState::Closed;
    SplashState splash = SplashState::Up;
    // Put away from the desktop's tray: not shown, not minimised, still playing.
    bool windowHidden = false;
    // The name of the channel the page plays, as the window shows it.
    std::string channel;
    SongFacts song;
    PageOffers offers;

    bool operator==(const PlayerState&) const = default;
};

}  // namespace app
