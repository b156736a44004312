#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/SessionBus.h"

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
        // Empty while the page offers no like: the bubble then has no such button.
        std::function<void()> like;
    };
    // The cover as the notification's image-data hint wants it: rows of RGBA bytes.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba;
        bool operator==(const Picture&) const = default;
    };
    struct Song {
        std::string title;
        std::string artist;
        std::string album;
        Picture cover;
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
    void runChosen();

    friend struct NotifierBusEntries;

    SessionBus& session_;
    Actions actions_;
    sd_bus_slot* actionSlot_ = nullptr;
    sd_bus_slot* ownerSlot_ = nullptr;
    sd_bus_slot* capabilitiesCall_ = nullptr;
    sd_bus_slot* notifyCall_ = nullptr;
    std::size_t followUp_ = 0;
    std::uint32_t bubble_ = 0;
    bool hasActions_ = false;
    std::unique_ptr<Song> waiting_;
    std::deque<std::string> chosen_;
};

}  // namespace app
