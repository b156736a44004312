#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "page/cdp/CallRegistry.h"
#include "page/cdp/Reply.h"
#include "page/cdp/Transport.h"
#include "platform/EventLoop.h"

namespace page::cdp {

// One DevTools protocol connection: NUL-framed JSON messages over a transport, commands with ids,
// answers matched to their callers, events handed to one handler.
//
// A synchronous call waits in a nested run of the event loop, so timers and input keep running
// meanwhile (and may make calls of their own); it never waits longer than its time-out. When the
// transport closes, every pending call fails at once.
class Connection {
public:
    // Called for every event as it is read. It must not wait for an answer (the bytes of the
    // answer might be the ones still being read): work that needs calls is posted to the loop.
    using EventHandler = std::function<void(const std::string& method, const nlohmann::json& params,
                                            const std::string& sessionId)>;

    // The largest message accepted; a longer one means the other side is broken.
    static constexpr std::size_t kMaxMessageBytes = 512u << 20;

    Connection(platform::EventLoop& loop, std::unique_ptr<Transport> transport);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Reply call(std::string_view method, nlohmann::json params, const std::string& sessionId,
               std::chrono::milliseconds timeout);
    struct Command {
        std::string method;
        nlohmann::json params;
    };
    // Sends the commands at once and waits for all their answers as call() waits for one, so
    // the browser works through them without waiting for the next to arrive. The answers come
    // in the commands' order.
    std::vector<Reply> callAll(std::vector<Command> commands, const std::string& sessionId,
                               std::chrono::milliseconds timeout);
    // Sends without waiting. `done` (optional) gets the answer, or the failure when the answer
    // cannot come within the time-out.
    void send(std::string_view method, nlohmann::json params, const std::string& sessionId,
              std::chrono::milliseconds timeout = std::chrono::seconds(10),
              CallRegistry::Done done = {});

    void setEventHandler(EventHandler handler) { eventHandler_ = std::move(handler); }
    // Fails the session's pending calls now (its page crashed: no answer will come).
    void failSession(const std::string& sessionId, const std::string& why);

    bool closed() const { return closed_; }
    // Whether a synchronous call of any connection is waiting on this thread (the caller runs
    // inside its wait).
    static bool callsWaiting();
    // Commands sent, each one a round trip for the browser; for tests and benchmarks.
    std::uint64_t roundTrips() const { return roundTrips_; }
    std::size_t pendingCount() const { return registry_.size(); }
    // Messages that were not valid protocol JSON (dropped, their call failed when it had an id).
    std::uint64_t malformedMessages() const { return malformed_; }

private:
    void onBytes(std::string_view bytes);
    void onMessage(std::string_view text);
    void onClosed();
    std::uint64_t transmit(std::string_view method, nlohmann::json&& params,
                           const std::string& sessionId, platform::EventLoop::TimePoint deadline,
                           CallRegistry::Done done);
    // Keeps a loop timer at the earliest deadline of the calls sent without waiting, so that
    // each fails when its time is up, whether or not anything else happens meanwhile.
    void armExpiry();
    void onExpiry();

    platform::EventLoop& loop_;
    std::unique_ptr<Transport> transport_;
    CallRegistry registry_;
    platform::EventLoop::TimerId expiryTimer_ = 0;
    platform::EventLoop::TimePoint expiryDue_{};
    EventHandler eventHandler_;
    std::string incoming_;
    std::size_t scanned_ = 0;
    bool closed_ = false;
    // LANQI_CDP_TRACE in the environment prints every call with its time, every answer as it
    // comes, and every event with the gist of its parameters, to standard error: for developers
    // looking at what the player asks of the browser.
    bool trace_ = false;
    std::uint64_t roundTrips_ = 0;
    std::uint64_t malformed_ = 0;
    // Guards the connection's life inside callbacks that may destroy it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace page::cdp
