#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/BusPicture.h"
#include "app/desktop/SessionBus.h"
#include "app/desktop/WaitingCommands.h"

struct sd_bus_message;
struct sd_bus_slot;

namespace app {

// The player's icon in the desktop's tray: a StatusNotifierItem on the player's session bus
// connection, registered with the panel's StatusNotifierWatcher, with its menu served over the
// dbusmenu interface. Without a watcher on the bus nothing shows, and nothing else changes; a
// watcher that comes later (a panel started again) has the icon registered with it then.
//
// What the panel asks of the menu is answered from the menu the player set last; a new menu is
// told to the panel as the menu interface wants it: entries that came or went as a new layout,
// changed labels and check marks of the entries that stayed as their changed properties. Clicks
// on the icon and choices in the menu come back as the player's commands, run outside the bus
// library after the bus messages of that wake-up are answered, as MPRIS commands are.
class TrayIcon {
public:
    static constexpr const char* kItemPath = "/StatusNotifierItem";
    static constexpr const char* kMenuPath = "/MenuBar";
    static constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

    struct MenuItem {
        // Unique in the menu, above 0 (the root).
        int id = 0;
        std::string label;
        bool separator = false;
        bool enabled = true;
        std::vector<MenuItem> children;
        // A check mark beside the label, ticked or not; none when empty.
        std::optional<bool> checked;
        bool operator==(const MenuItem&) const = default;
    };
    struct Commands {
        // A click on the icon.
        std::function<void()> activate;
        // A click on a menu entry without children, by its id.
        std::function<void(int id)> choose;
    };

    // `pixmaps` (ARGB, a few sizes) are the icon for a panel that does not find it by its name.
    // Null when the bus refuses the item's name or objects: the player then runs without.
    static std::unique_ptr<TrayIcon> connect(SessionBus& session, Commands commands,
                                             std::vector<BusPicture> pixmaps = {});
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
    TrayIcon(SessionBus& session, Commands commands, std::vector<BusPicture> pixmaps);
    bool start();
    void registerWithWatcher();
    // Tells the panel how the menu changed from `before`.
    void announceMenu(const MenuItem& before);
    const MenuItem* find(int id) const;

    friend struct TrayBusEntries;

    SessionBus& session_;
    Commands commands_;
    sd_bus_slot* itemSlot_ = nullptr;
    sd_bus_slot* menuSlot_ = nullptr;
    sd_bus_slot* watcherSlot_ = nullptr;
    sd_bus_slot* registerCall_ = nullptr;
    std::vector<BusPicture> pixmaps_;
    std::string busName_;
    bool registered_ = false;

    MenuItem root_;
    std::uint32_t revision_ = 1;
    std::string toolTipTitle_;
    std::string toolTipText_;
    WaitingCommands choices_;
};

}  // namespace app
