#include "app/PlayerMpris.h"

#include "app/PlayerCommands.h"
#include "drawing/Image.h"

namespace app {

PlayerMpris::PlayerMpris(platform::EventLoop& loop, PlayerGlobals& g, std::function<void()> raise,
                         std::function<void()> quit)
    : loop_(loop),
      g_(g),
      raise_(std::move(raise)),
      quit_(std::move(quit)),
      cover_(CoverFile::userRuntimeDirectory()),
      alive_(std::make_shared<bool>(true)) {
    loop_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) connect();
    });
    // Hooks stay for the loop's life: the weak reference lets this one outlive the object.
    loop_.addPrepareHook([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) follow();
        return false;
    });
}

PlayerMpris::~PlayerMpris() = default;

void PlayerMpris::connect() {
    service_ = MprisService::connect(loop_, commands());
    follow();
}

MprisService::Commands PlayerMpris::commands() {
    // A command from the desktop is the user's input as much as a click.
    auto toggle = [this] {
        g_.pageReload->noteInput();
        setPlayState(g_, PlayMode::Toggle);
        syncPlayStateToPage(g_);
    };
    auto next = [this] {
        g_.pageReload->noteInput();
        playNext(g_);
    };
    return {
        .playPause = toggle,
        .play = [this, toggle] { if (showsPaused(g_)) toggle(); },
        .pause = [this, toggle] { if (!showsPaused(g_)) toggle(); },
        .next = next,
        .raise = raise_,
        .quit = quit_,
    };
}

void PlayerMpris::follow() {
    // Nothing to follow before the window is built or once it is being unmade.
    if (!service_ || !g_.playPauseButton || !g_.titleLabel || !g_.albumLabel ||
        !g_.artistLabel || !g_.coverPicture) {
        return;
    }
    service_->setPlaying(!showsPaused(g_));
    if (shown_.title != g_.titleLabel->text() || shown_.album != g_.albumLabel->text() ||
        shown_.artist != g_.artistLabel->text() || shown_.lyrics != g_.lyricLines) {
        shown_ = {g_.titleLabel->text(), g_.albumLabel->text(), g_.artistLabel->text(),
                  g_.lyricLines};
        service_->setSong(shown_);
    }
    // The picture box is the truth: it changes only once a new cover has been taken.
    const drawing::Image* picture = g_.coverPicture->image();
    if (picture != coverShown_) {
        coverShown_ = picture;
        // Before the page's first cover the box shows none of the song's; a cover the window
        // could not take, or a file that cannot be written, gives no cover either.
        const bool songCover = picture && !picture->isNull() && !g_.lastCoverAddress.empty();
        service_->setCoverAddress(
            cover_.write(songCover ? picture->encode(drawing::ImageFormat::Png)
                                   : std::vector<std::uint8_t>()));
    }
}

}  // namespace app
