#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/CoverFile.h"
#include "app/MprisService.h"
#include "app/PlayerGlobals.h"

namespace app {

// The player's side of MPRIS: it tells the bus service what the window shows (play state, song,
// cover, lyrics) and answers the service's commands the way the window's buttons do.
//
// What the window shows is compared before every wait of the loop, which costs a few string
// comparisons and no wake-up of its own; the service announces only what really changed. The
// cover is written to a private file only when the window takes a new one.
class PlayerMpris {
public:
    // `raise` brings the window back; `quit` closes it the way its close button does. The bus is
    // reached once the loop runs, so that the splash is not held up.
    PlayerMpris(platform::EventLoop& loop, PlayerGlobals& g, std::function<void()> raise,
                std::function<void()> quit);
    ~PlayerMpris();
    PlayerMpris(const PlayerMpris&) = delete;
    PlayerMpris& operator=(const PlayerMpris&) = delete;

    // Null without a session bus.
    MprisService* service() const { return service_.get(); }

private:
    void connect();
    void follow();
    MprisService::Commands commands();

    platform::EventLoop& loop_;
    PlayerGlobals& g_;
    std::function<void()> raise_;
    std::function<void()> quit_;
    std::unique_ptr<MprisService> service_;
    CoverFile cover_;
    MprisService::Song shown_;
    // The picture the written file was made from; compared, never read.
    const drawing::Image* coverShown_ = nullptr;
    std::shared_ptr<bool> alive_;
};

}  // namespace app
