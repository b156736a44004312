#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/BusPicture.h"
#include "app/desktop/SessionBus.h"
#include "app/desktop/WaitingCommands.h"

struct sd_bus_slot;

namespace app {

// Tells the user of a new song through the desktop's notification server
// (org.freedesktop.Notifications): one bubble, replaced in place by the next song's.
//
// Every call is asynchronous: a server that is missing, slow or gone never holds the loop. While
// one notification waits for its answer, a newer song takes the place of any other still
// waiting, so songs that change faster than the server answers end in the newest one shown.
// When the server offers actions, the bubble carries the ones the player has; the user's choice
// comes back as the player's own command, run outside the bus library as MPRIS commands are.
class SongNotifier {
public:
    static constexpr const char* kServerName = "org.freedesktop.Notifications";
    static constexpr const char* kNextAction = "next";
    static constexpr const char* kLikeAction = "like";

    struct Actions {
        std::function<void()> next;
        // Offered only for a likable song.
        std::function<void()> like;
    };
    struct Song {
        std::string title;
        std::string artist;
        std::string album;
        // As the notification's image-data hint wants it: RGBA.
        BusPicture cover;
        // Whether the bubble offers 喜欢: the page can like the song, and it is not liked yet.
        bool likable = false;
        bool operator==(const Song&) const = default;
    };

    // Null when the bus refuses what the notifier needs; the player then runs without.
    static std::unique_ptr<SongNotifier> connect(SessionBus& session, Actions actions);
    ~SongNotifier();
    SongNotifier(const SongNotifier&) = delete;
    SongNotifier& operator=(const SongNotifier&) = delete;

    void show(const Song& song);

    // The id the server gave the bubble shown last; 0 before the first.
    std::uint32_t bubble() const { return bubble_; }
    // Whether the server said it shows actions.
    bool serverHasActions() const { return hasActions_; }

private:
    SongNotifier(SessionBus& session, Actions actions);
    bool start();
    void askCapabilities();
    void send(const Song& song);

    friend struct NotifierBusEntries;

    SessionBus& session_;
    Actions actions_;
    sd_bus_slot* actionSlot_ = nullptr;
    sd_bus_slot* ownerSlot_ = nullptr;
    sd_bus_slot* capabilitiesCall_ = nullptr;
    sd_bus_slot* notifyCall_ = nullptr;
    std::uint32_t bubble_ = 0;
    bool hasActions_ = false;
    std::unique_ptr<Song> waiting_;
    WaitingCommands chosen_;
};

}  // namespace app
