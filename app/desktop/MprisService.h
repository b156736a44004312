#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/SessionBus.h"
#include "app/desktop/WaitingCommands.h"
#include "platform/EventLoop.h"

struct sd_bus_slot;

namespace app {

// The player as the desktop's media controls see it (sound menus, media keys, playerctl): the
// MPRIS2 interfaces on the player's session bus connection, served from the user-interface loop.
//
// The player tells it what it shows (play state, song, cover address); each real change is
// announced once, and telling it the same again announces nothing. What bus clients ask for
// comes back as the player's own commands, run after the bus messages of that wake-up are
// answered: never from inside the bus library, so a command may run the loop (page waits do).
// Next requests reach the player at most once every kNextSpacing; any number of them in between
// fold into one more at its end, so a client that floods Next skips a few songs, not a thousand,
// and the window keeps answering meanwhile.
class MprisService {
public:
    static constexpr const char* kBusName = "org.mpris.MediaPlayer2.lanqifm";
    static constexpr std::chrono::milliseconds kNextSpacing{250};

    struct Commands {
        std::function<void()> playPause;
        std::function<void()> play;
        std::function<void()> pause;
        std::function<void()> next;
        std::function<void()> raise;
        std::function<void()> quit;
    };
    struct Song {
        std::string title;
        std::string album;
        std::string artist;
        std::vector<std::string> lyrics;
        // Whether the listener likes it, as "xesam:userRating" 1.0 or 0.0; nothing when the
        // page cannot say.
        std::optional<bool> liked;
        bool operator==(const Song&) const = default;
    };

    // Serves the interfaces on the connection and takes the player's name (or, while another
    // player holds it, the same name with ".instance" and the process id). Null when the bus
    // refuses: the player then runs without.
    static std::unique_ptr<MprisService> connect(SessionBus& session, Commands commands);
    ~MprisService();
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    void setPlaying(bool playing);
    void setSong(const Song& song);
    // The cover picture's file: address; empty: no cover to show.
    void setCoverAddress(const std::string& address);

    const std::string& busName() const { return busName_; }
    // Whether the connection still stands (a bus that went away is not come back to).
    bool connected() const { return session_.connected(); }

private:
    enum class Command { PlayPause, Play, Pause, Next, Raise, Quit };

    MprisService(SessionBus& session, Commands commands);
    bool start();
    void disconnect();
    void announce(const char* property);
    // Queues a command; false when too many wait.
    bool request(Command command);
    bool requestNext();
    void run(Command command);
    std::string trackPath() const;

    // The bus library's entries into the object (method calls, property reads).
    friend struct MprisBusEntries;

    SessionBus& session_;
    platform::EventLoop& loop_;
    Commands commands_;
    sd_bus_slot* rootSlot_ = nullptr;
    sd_bus_slot* playerSlot_ = nullptr;
    std::string busName_;

    bool playing_ = false;
    Song song_;
    std::uint64_t track_ = 0;
    std::string coverAddress_;

    WaitingCommands waiting_;
    platform::EventLoop::TimerId nextTimer_ = 0;
    bool nextFolded_ = false;
};

}  // namespace app
