#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/desktop/SessionBus.h"
#include "app/desktop/SongNotifier.h"
#include "app/player/Player.h"

namespace drawing {
class Image;
}

namespace app {

// The player's side of the song notifications: an observer of the player's state that tells
// the user of each new song while the player's window is not the one the user works in. The
// bubble's actions go through the same operations as the window's buttons.
class PlayerNotifications {
public:
    // Covers are sent at most this many pixels on their longer side, times the window's scale:
    // the bubble is shown on the same screen.
    static constexpr int kCoverSide = 128;
    // A new song's facts come one page read after another: the bubble waits this long after the
    // title changed, so that it tells of one song, whole. A newer song within it takes its place.
    static constexpr std::chrono::milliseconds kSettle{500};

    // `windowActive` tells whether the user works in the player's window now.
    PlayerNotifications(Player& player, std::function<bool()> windowActive);
    ~PlayerNotifications();
    PlayerNotifications(const PlayerNotifications&) = delete;
    PlayerNotifications& operator=(const PlayerNotifications&) = delete;

    void connect(SessionBus& session);

private:
    void follow(const PlayerState& state);
    void tell();
    SongNotifier::Actions actions();

    Player& player_;
    std::function<bool()> windowActive_;
    std::size_t observer_ = 0;
    SessionBus* session_ = nullptr;
    std::unique_ptr<SongNotifier> notifier_;
    platform::EventLoop::TimerId settle_ = 0;
    // The title last seen, the song the bubble tells of, and the cover the song had when its
    // title came (another song's, until the page's next cover is taken); compared, never read.
    std::string seen_;
    std::string told_;
    const drawing::Image* coverBefore_ = nullptr;
};

}  // namespace app
