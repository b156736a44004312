#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/EventLoop.h"

namespace app {

// One player per user and display. The first player listens on a socket of the abstract
// namespace named after the user and the display; a player started later finds it there, asks it
// to come to the front (to open the page it was given, if any, and to show its page for logging
// in, if asked to), and ends.
//
// The socket works with or without a session bus. Abstract names are open to every user of the
// machine, so both ends check who the other is (SO_PEERCRED): a player never obeys, nor talks
// to, a process of another user.
class SingleInstance {
public:
    enum class Outcome {
        First,  // this is the player; serve() answers the later ones
        Told,   // a player runs and was told; this process ends
        Alone,  // no socket to be had (or nobody answered): run without
    };
    // How long a later player waits for the first one's answer.
    static constexpr int kAnswerTimeoutMs = 5000;
    // Connections that have not said what they want yet; the oldest goes when more come.
    static constexpr std::size_t kMaxWaiting = 8;

    // What a later player asks of the first.
    struct Request {
        // The address the user named, empty for none.
        std::string page;
        // Show the page in a window, where the user can log in.
        bool login = false;

        bool operator==(const Request&) const = default;
    };
    // A request is one line: "raise", "page ADDRESS", "login" or "login ADDRESS". The line without
    // its end, and back; nothing for a line that is no request.
    static std::string lineOf(const Request& request);
    static std::optional<Request> parse(std::string_view line);

    SingleInstance(const std::string& display, const Request& request);
    // Stops serving first: the loop must still be there if serve() was called.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Outcome outcome() const { return outcome_; }
    // Whether a player of this user answers on the display, without asking it anything.
    static bool answers(const std::string& display);

    // Answers later players from the loop: `onRequest` gets what each one asked for.
    void serve(platform::EventLoop& loop, std::function<void(const Request&)> onRequest);
    // Leaves the loop (before it goes) and gives the name up: a player started from then on is
    // the first.
    void stopServing();

private:
    struct Waiting {
        platform::EventLoop::WatchId watch = 0;
        std::string received;
        std::uint64_t order = 0;
    };
    bool tell(int fd, const Request& request);
    void accept();
    void receive(int fd);
    void drop(int fd);

    Outcome outcome_ = Outcome::Alone;
    int listenFd_ = -1;
    platform::EventLoop* loop_ = nullptr;
    platform::EventLoop::WatchId listenWatch_ = 0;
    std::function<void(const Request&)> onRequest_;
    std::map<int, Waiting> waiting_;
    std::uint64_t accepted_ = 0;
};

}  // namespace app
