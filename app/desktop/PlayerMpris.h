#pragma once

#include <functional>
#include <memory>

#include "app/desktop/CoverFile.h"
#include "app/desktop/MprisService.h"
#include "app/player/Player.h"

namespace app {

// The player's side of MPRIS: an observer of the player's state that tells the bus service what
// the window shows (play state, song, cover, lyrics), and answers the service's commands the way
// the window's buttons do. The service announces only what really changed; the cover is written
// to a private file only when the window takes a new one.
class PlayerMpris {
public:
    // `quit` closes the window the way its close button does.
    PlayerMpris(Player& player, std::function<void()> quit);
    ~PlayerMpris();
    PlayerMpris(const PlayerMpris&) = delete;
    PlayerMpris& operator=(const PlayerMpris&) = delete;

    // Serves the player on the bus from now on; the connection outlives this object.
    void connect(SessionBus& session);

private:
    void follow(const PlayerState& state);
    MprisService::Commands commands();

    Player& player_;
    std::function<void()> quit_;
    std::size_t observer_ = 0;
    std::unique_ptr<MprisService> service_;
    CoverFile cover_;
    MprisService::Song shown_;
    // The picture the written file was made from; compared, never read.
    const drawing::Image* coverShown_ = nullptr;
};

}  // namespace app
