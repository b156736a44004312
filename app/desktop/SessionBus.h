#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/EventLoop.h"

struct sd_bus;

namespace app {

// The player's one connection to the session bus, which the media controls, the tray icon and
// the song notifications share. Its descriptor is one more descriptor of the user-interface
// loop; the library's own time-outs (only while a call of ours waits for its answer) are one
// more loop timer, so an idle connection wakes nobody.
//
// What the library holds is handled when the descriptor is ready; after each such turn the
// services' follow-ups run, outside the library, where they may run the loop themselves.
// A connection that breaks is closed and not come back to: bus() is null from then on.
class SessionBus {
public:
    // Null when there is no session bus or it cannot be reached: the player then runs without.
    static std::unique_ptr<SessionBus> open(platform::EventLoop& loop);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    sd_bus* bus() const { return bus_; }
    bool connected() const { return bus_ != nullptr; }
    platform::EventLoop& loop() const { return loop_; }

    // Runs after every turn that handled bus messages; forget() with the number it gave.
    std::size_t afterMessages(std::function<void()> work);
    void forget(std::size_t id);
    // A service queued a message or a call: the connection may now wait to write, or have a
    // time-out to keep.
    void sent();
    // A service made a call and waited for its answer: what came meanwhile is only in the
    // library's memory, where poll() does not see it; it is handled after this turn.
    void catchUp();

private:
    explicit SessionBus(platform::EventLoop& loop);
    void onReady();
    // Handles what the library holds; false when the connection broke.
    bool dispatch();
    void watch();
    void close();

    platform::EventLoop& loop_;
    sd_bus* bus_ = nullptr;
    platform::EventLoop::WatchId watch_ = 0;
    int watchedEvents_ = 0;
    platform::EventLoop::TimerId timer_ = 0;
    std::uint64_t timerDue_ = 0;
    std::vector<std::pair<std::size_t, std::function<void()>>> followUps_;
    std::size_t followUpsMade_ = 0;
    // Lets a posted task know whether the object is still there.
    std::shared_ptr<bool> alive_;
};

}  // namespace app
