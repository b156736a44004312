#include "app/desktop/PlayerNotifications.h"

#include <cmath>

namespace app {

PlayerNotifications::PlayerNotifications(Player& player, std::function<bool()> windowActive)
    : player_(player), windowActive_(std::move(windowActive)) {
    observer_ = player_.observe([this](const PlayerState& state) { follow(state); });
}

PlayerNotifications::~PlayerNotifications() {
    player_.forget(observer_);
    if (settle_) session_->loop().killTimer(settle_);
}

void PlayerNotifications::connect(SessionBus& session) {
    session_ = &session;
    notifier_ = SongNotifier::connect(session, actions());
    // The song playing when the bus is reached was seen in the window: it is not news.
    seen_ = player_.state().song.title;
}

SongNotifier::Actions PlayerNotifications::actions() {
    // A choice in the bubble is the user's input as much as a click.
    return {
        .next =
            [this] {
                player_.noteUserInput();
                player_.playNext();
            },
        // 喜欢 only likes: a song liked since its bubble came is not taken back by it.
        .like =
            [this] {
                player_.noteUserInput();
                if (!player_.state().song.liked) player_.toggleLike();
            },
    };
}

void PlayerNotifications::follow(const PlayerState& state) {
    if (!notifier_) return;
    const SongFacts& song = state.song;
    if (song.title != seen_) {
        seen_ = song.title;
        coverBefore_ = song.cover;
        told_.clear();
        if (song.title.empty()) return;
        if (settle_) session_->loop().killTimer(settle_);
        settle_ = session_->loop().addTimer(kSettle, [this] {
            session_->loop().killTimer(settle_);
            settle_ = 0;
            tell();
        });
        return;
    }
    // A cover that comes after the bubble is shown is put into it, in place.
    if (!told_.empty() && song.title == told_ && song.cover != coverBefore_) tell();
}

void PlayerNotifications::tell() {
    const PlayerState& state = player_.state();
    const SongFacts& song = state.song;
    if (song.title.empty() || song.title != seen_) return;
    if (told_ != song.title && windowActive_ && windowActive_()) return;
    told_ = song.title;
    const bool songCover = song.cover != coverBefore_;
    // Told once with it: a later tell is only for a cover yet to come.
    coverBefore_ = song.cover;
    const int coverSide = static_cast<int>(std::lround(kCoverSide * player_.windowScale()));
    notifier_->show({
        .title = song.title,
        .artist = song.artist,
        .album = song.album,
        .cover = songCover ? BusPicture::of(song.cover, coverSide, BusPicture::Order::Rgba)
                           : BusPicture(),
        .likable = state.offers.like && !song.liked,
    });
}

}  // namespace app
