#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/SessionBus.h"

struct sd_bus_message;
struct sd_bus_slot;

namespace app {

// The player's icon in the desktop's tray: a StatusNotifierItem on the player's session bus
// connection, registered with the panel's StatusNotifierWatcher, with its menu served over the
// dbusmenu interface. Without a watcher on the bus nothing shows, and nothing else changes; a
// watcher that comes later (a panel started again) has the icon registered with it then.
//
// What the panel asks of the menu is answered from the menu the player set last. Clicks on the
// icon and choices in the menu come back as the player's commands, run outside the bus library
// after the bus messages of that wake-up are answered, as MPRIS commands are.
class TrayIcon {
public:
    static constexpr const char* kItemPath = "/StatusNotifierItem";
    static constexpr const char* kMenuPath = "/MenuBar";
    static constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
    // Choices waiting to run beyond this are refused with an error to the panel.
    static constexpr std::size_t kMaxWaiting = 32;

    struct MenuItem {
        // Unique in the menu, above 0 (the root).
        int id = 0;
        std::string label;
        bool separator = false;
        bool enabled = true;
        std::vector<MenuItem> children;
        bool operator==(const MenuItem&) const = default;
    };
    struct Commands {
        // A click on the icon.
        std::function<void()> activate;
        // A click on a menu entry without children, by its id.
        std::function<void(int id)> choose;
    };

    // Null when the bus refuses the item's name or objects: the player then runs without.
    static std::unique_ptr<TrayIcon> connect(SessionBus& session, Commands commands);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // The menu's entries under its root; a real change is told to the panel once.
    void setMenu(std::vector<MenuItem> items);
    void setToolTip(const std::string& title, const std::string& text);

    const std::string& busName() const { return busName_; }
    // Whether a watcher took the item, as far as its last answer said.
    bool registered() const { return registered_; }
    std::uint32_t menuRevision() const { return revision_; }

private:
    TrayIcon(SessionBus& session, Commands commands);
    bool start();
    void registerWithWatcher();
    void runWaiting();
    const MenuItem* find(int id) const;

    friend struct TrayBusEntries;

    SessionBus& session_;
    Commands commands_;
    sd_bus_slot* itemSlot_ = nullptr;
    sd_bus_slot* menuSlot_ = nullptr;
    sd_bus_slot* watcherSlot_ = nullptr;
    sd_bus_slot* registerCall_ = nullptr;
    std::size_t followUp_ = 0;
    std::string busName_;
    bool registered_ = false;

    MenuItem root_;
    std::uint32_t revision_ = 1;
    std::string toolTipTitle_;
    std::string toolTipText_;
    // 0: the icon was clicked; otherwise the chosen entry's id.
    std::deque<int> waiting_;
};

}  // namespace app
