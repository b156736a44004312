#pragma once

#include <systemd/sd-bus.h>

#include <cstddef>
#include <deque>
#include <functional>

#include "app/desktop/SessionBus.h"

namespace app {

// The player's commands that came in bus messages (a media key, a choice in the tray's menu, a
// bubble's button), waiting to run after the messages of that wake-up are answered: never from
// inside the bus library, so a command may run the loop (page waits do). They run in the order
// they came, also when one of them runs the loop and more come meanwhile.
class WaitingCommands {
public:
    // Commands beyond this many are refused: a client that floods the bus gets errors back, and
    // the player is not kept busy long after the flood.
    static constexpr std::size_t kMaxWaiting = 32;

    explicit WaitingCommands(SessionBus& session);
    ~WaitingCommands();
    WaitingCommands(const WaitingCommands&) = delete;
    WaitingCommands& operator=(const WaitingCommands&) = delete;

    // False when too many wait already.
    bool add(std::function<void()> command);
    // Runs what waits now, for a command that comes other than by a bus message.
    void run();

    // The error a method call gets when add() refused its command.
    static int refuse(sd_bus_error* error);

private:
    SessionBus& session_;
    std::size_t followUp_ = 0;
    std::deque<std::function<void()>> waiting_;
    bool running_ = false;
};

}  // namespace app
