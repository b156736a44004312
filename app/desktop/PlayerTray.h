#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/desktop/SessionBus.h"
#include "app/desktop/TrayIcon.h"
#include "app/player/Player.h"

namespace app {

// The player's side of the tray icon: an observer of the player's state that keeps the icon's
// tooltip and menu to what the window shows, and answers a click on the icon and the menu's
// choices through the same operations as the window's buttons and channel panel.
class PlayerTray {
public:
    // The menu's fixed entries; scenes and channels follow their place in the catalogue.
    enum Entry : int {
        kPlayPause = 1,
        kNext = 2,
        kLike = 8,
        kTrash = 9,
        kWindow = 5,
        kQuit = 7,
        kLogin = 17,
        kScenes = 10,
        kFirstScene = 11,
        kChannels = 20,
        kFirstCategory = 21,
        kFirstChannel = 100,
    };

    // `quit` closes the window the way its close button does. `canLogIn`: whether the page can be
    // shown in a window for logging in (a display and the full browser are there).
    PlayerTray(Player& player, std::function<void()> quit, bool canLogIn);
    ~PlayerTray();
    PlayerTray(const PlayerTray&) = delete;
    PlayerTray& operator=(const PlayerTray&) = delete;

    void connect(SessionBus& session);

    // The menu for the state; 登录… only where the page can be shown for logging in.
    static std::vector<TrayIcon::MenuItem> menuFor(const PlayerState& state, bool canLogIn);
    // The program's icon in the sizes panels draw it at, for a panel that does not find it by
    // its name.
    static std::vector<BusPicture> iconPixmaps();

private:
    void follow(const PlayerState& state);
    void choose(int id);

    Player& player_;
    std::function<void()> quit_;
    bool canLogIn_;
    std::size_t observer_ = 0;
    std::unique_ptr<TrayIcon> icon_;
};

}  // namespace app
