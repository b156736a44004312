#include "app/desktop/PlayerNotifications.h"

#include <algorithm>
#include <cmath>

#include "drawing/Image.h"
#include "drawing/Transforms.h"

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
    // A choice in the bubble is the user's input as much as a click. The like row plugs in here
    // once the page offers like.
    return {
        .next =
            [this] {
                player_.noteUserInput();
                player_.playNext();
            },
        .like = {},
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
    const SongFacts& song = player_.state().song;
    if (song.title.empty() || song.title != seen_) return;
    if (told_ != song.title && windowActive_ && windowActive_()) return;
    told_ = song.title;
    const bool songCover = song.cover != coverBefore_;
    // Told once with it: a later tell is only for a cover yet to come.
    coverBefore_ = song.cover;
    const int coverSide = static_cast<int>(std::lround(kCoverSide * player_.windowScale()));
    notifier_->show({song.title, song.artist, song.album,
                     songCover ? pictureOf(song.cover, coverSide) : SongNotifier::Picture()});
}

SongNotifier::Picture PlayerNotifications::pictureOf(const drawing::Image* cover, int side) {
    if (!cover || cover->isNull()) return {};
    const drawing::Bitmap& full = cover->bitmap();
    if (full.isEmpty()) return {};
    const int longer = std::max(full.width(), full.height());
    const double scale = longer > side ? static_cast<double>(side) / longer : 1.0;
    const int width = std::max(1, static_cast<int>(full.width() * scale));
    const int height = std::max(1, static_cast<int>(full.height() * scale));
    const drawing::Bitmap scaled = drawing::scaledCopy(full, width, height);
    if (scaled.isEmpty()) return {};
    SongNotifier::Picture picture{width, height, {}};
    picture.rgba.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = scaled.row(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = row[x];
            const std::uint32_t alpha = pixel >> 24;
            auto straight = [alpha](std::uint32_t channel) {
                return static_cast<std::uint8_t>(alpha ? std::min<std::uint32_t>(255, channel * 255 / alpha) : 0);
            };
            picture.rgba.push_back(straight((pixel >> 16) & 0xFF));
            picture.rgba.push_back(straight((pixel >> 8) & 0xFF));
            picture.rgba.push_back(straight(pixel & 0xFF));
            picture.rgba.push_back(static_cast<std::uint8_t>(alpha));
        }
    }
    return picture;
}

}  // namespace app
