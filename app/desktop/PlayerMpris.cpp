#include "app/desktop/PlayerMpris.h"

#include "drawing/Image.h"

namespace app {

PlayerMpris::PlayerMpris(Player& player, std::function<void()> quit)
    : player_(player), quit_(std::move(quit)), cover_(CoverFile::userRuntimeDirectory()) {
    observer_ = player_.observe([this](const PlayerState& state) { follow(state); });
}

PlayerMpris::~PlayerMpris() {
    player_.forget(observer_);
}

void PlayerMpris::connect(SessionBus& session) {
    service_ = MprisService::connect(session, commands());
    follow(player_.state());
}

MprisService::Commands PlayerMpris::commands() {
    // A command from the desktop is the user's input as much as a click.
    auto toggle = [this] {
        player_.noteUserInput();
        player_.togglePlayback();
    };
    auto paused = [this] { return player_.state().play == PlayState::Paused; };
    return {
        .playPause = toggle,
        .play = [toggle, paused] { if (paused()) toggle(); },
        .pause = [toggle, paused] { if (!paused()) toggle(); },
        .next =
            [this] {
                player_.noteUserInput();
                player_.playNext();
            },
        .raise = [this] { player_.raise(); },
        .quit = quit_,
    };
}

void PlayerMpris::follow(const PlayerState& state) {
    if (!service_) return;
    service_->setPlaying(state.play == PlayState::Playing);
    const SongFacts& song = state.song;
    const MprisService::Song now{song.title, song.album, song.artist, song.lyrics,
                                 state.offers.like ? std::optional<bool>(song.liked)
                                                   : std::nullopt};
    if (now != shown_) {
        shown_ = now;
        service_->setSong(shown_);
    }
    // The picture shown is the truth: it changes only once a new cover has been taken.
    if (song.cover != coverShown_) {
        coverShown_ = song.cover;
        // Before the page's first cover the window shows none of the song's; a cover the window
        // could not take, or a file that cannot be written, gives no cover either.
        const bool songCover = song.cover && !song.cover->isNull() && !song.coverAddress.empty();
        service_->setCoverAddress(
            cover_.write(songCover ? song.cover->encode(drawing::ImageFormat::Png)
                                   : std::vector<std::uint8_t>()));
    }
}

}  // namespace app
