/*
 * Keeps a tray icon's menu and tooltip in step with the player's state and turns the icon's click
 * and menu choices into player operations. The constructor subscribes to state changes, but
 * nothing is shown until connect() builds the icon; after that, every state change rebuilds the
 * whole menu and tooltip. Menu ids link the two directions: menuFor() numbers scene and channel
 * entries by their place in the catalogue, and choose() maps an id back through the same catalogue
 * lists.
 */
#include "app/desktop/PlayerTray.h"

#include "app/station/ChannelCatalogue.h"
#include "drawing/Image.h"
#include "resources/EmbeddedPictures.h"

namespace app {

namespace {

constexpr const char* kAppTitle = "岚栖FM";

TrayIcon::MenuItem entry(int id, const char* label) {
    TrayIcon::MenuItem item;
    item.id = id;
    item.label = label;
    return item;
}

TrayIcon::MenuItem separator(int id) {
    TrayIcon::MenuItem item;
    item.id = id;
    item.separator = true;
    return item;
}

}  // namespace

PlayerTray::PlayerTray(Player& player, std::function<void()> quit, bool canLogIn)
    : player_(player), quit_(std::move(quit)), canLogIn_(canLogIn) {
    observer_ = player_.observe([this](const PlayerState& state) { follow(state); });
}

PlayerTray::~PlayerTray() {
    player_.forget(observer_);
}

void PlayerTray::connect(SessionBus& session) {
    icon_ = TrayIcon::connect(session,
                              {
                                  .activate = [this] { player_.toggleWindow(); },
                                  .choose = [this](int id) { choose(id); },
                              },
                              iconPixmaps());
    follow(player_.state());
}

std::vector<BusPicture> PlayerTray::iconPixmaps() {
    const drawing::Image icon = drawing::Image::decode(resources::programIcon());
    std::vector<BusPicture> pixmaps;
    // A size whose picture comes out empty is left out, so the list can hold fewer than five
    // pictures, or none.
    for (const int side : {16, 22, 24, 32, 48}) {
        BusPicture pixmap = BusPicture::of(&icon, side, BusPicture::Order::Argb);
        if (!pixmap.bytes.empty()) pixmaps.push_back(std::move(pixmap));
    }
    return pixmaps;
}

std::vector<TrayIcon::MenuItem> PlayerTray::menuFor(const PlayerState& state, bool canLogIn) {
    TrayIcon::MenuItem scenes = entry(kScenes, "场景");
    const auto sceneList = ChannelCatalogue::scenes();
    // Scene i gets id kFirstScene + i, so the third scene is 13; choose() reverses this with the
    // same catalogue order.
    for (std::size_t i = 0; i < sceneList.size(); ++i) {
        scenes.children.push_back(entry(kFirstScene + static_cast<int>(i), sceneList[i].name));
    }
    // The panel shows each category's channels in its column.
    TrayIcon::MenuItem channels = entry(kChannels, "频道");
    const auto categories = ChannelCatalogue::categories();
    const auto channelList = ChannelCatalogue::channels();
    for (std::size_t c = 0; c < categories.size(); ++c) {
        TrayIcon::MenuItem category =
            entry(kFirstCategory + static_cast<int>(c), categories[c].title);
        // A channel's id comes from its index in the whole channel list, not its place within the
        // category. A channel at index 5 is 105 whichever column it sits in, and a channel whose x
        // matches no category shows in no column.
        for (std::size_t i = 0; i < channelList.size(); ++i) {
            if (channelList[i].x != categories[c].x) continue;
            category.children.push_back(
                entry(kFirstChannel + static_cast<int>(i), channelList[i].name));
        }
        channels.children.push_back(std::move(category));
    }
    // The first label names what choosing it does: pause while playing, resume otherwise.
    std::vector<TrayIcon::MenuItem> menu{
        entry(kPlayPause, state.play == PlayState::Playing ? "暂停" : "继续"),
        entry(kNext, "下一首"),
    };
    // The page's own commands, where it has them.
    if (state.offers.like) {
        menu.push_back(entry(kLike, "喜欢"));
        // The tick mirrors whether the song is liked; choosing the entry toggles that state.
        menu.back().checked = state.song.liked;
    }
    if (state.offers.trash) menu.push_back(entry(kTrash, "不再播放"));
    // Separators use ids 3, 4 and 6, which no Entry value and no scene or channel range uses, so
    // choose() ignores them.
    menu.push_back(separator(3));
    menu.push_back(std::move(scenes));
    menu.push_back(std::move(channels));
    menu.push_back(separator(4));
    menu.push_back(entry(kWindow, state.windowHidden ? "显示窗口" : "隐藏窗口"));
    if (canLogIn) menu.push_back(entry(kLogin, "登录…"));
    menu.push_back(separator(6));
    menu.push_back(entry(kQuit, "退出"));
    return menu;
}

void PlayerTray::follow(const PlayerState& state) {
    // Until connect() has built an icon, state changes are dropped here.
    if (!icon_) return;
    icon_->setMenu(menuFor(state, canLogIn_));
    const SongFacts& song = state.song;
    std::string text = song.artist;
    // The dash appears only between two non-empty parts: artist "A" with album "B" gives "A — B",
    // while artist "A" with no album gives "A".
    if (!song.artist.empty() && !song.album.empty()) text += " — ";
    text += song.album;
    icon_->setToolTip(song.title.empty() ? kAppTitle : song.title, text);
}

// The user input is noted before any branch runs, even for ids that match none. The catalogues are
// read again so that the ranges checked match the lists the menu was built from; an id outside
// every range, such as a category's, does nothing.
void PlayerTray::choose(int id) {
    // A choice in the tray is the user's input as much as a click.
    player_.noteUserInput();
    const auto scenes = ChannelCatalogue::scenes();
    const auto channels = ChannelCatalogue::channels();
    if (id == kPlayPause) {
        player_.togglePlayback();
    } else if (id == kNext) {
        player_.playNext();
    } else if (id == kLike) {
        player_.toggleLike();
    } else if (id == kTrash) {
        player_.trashSong();
    } else if (id == kWindow) {
        player_.toggleWindow();
    } else if (id == kLogin) {
        player_.openLogin();
    } else if (id == kQuit) {
        if (quit_) quit_();
    } else if (id >= kFirstScene && id < kFirstScene + static_cast<int>(scenes.size())) {
        player_.choose(scenes[static_cast<std::size_t>(id - kFirstScene)].name);
    } else if (id >= kFirstChannel && id < kFirstChannel + static_cast<int>(channels.size())) {
        player_.choose(channels[static_cast<std::size_t>(id - kFirstChannel)].name);
    }
}

}  // namespace app
