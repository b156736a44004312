#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/EventLoop.h"

namespace app {

// One player per user and display. The first player listens on a socket of the abstract
// namespace named after the user and the display; a player started later finds it there, asks it
// to come to the front (and to open the page it was given, if any), and ends.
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

    // `page`: the address the user named, empty for none.
    SingleInstance(const std::string& display, const std::string& page);
    // Stops serving first: the loop must still be there if serve() was called.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Outcome outcome() const { return outcome_; }
    // Whether a player of this user answers on the display, without asking it anything.
    static bool answers(const std::string& display);

    // Answers later players from the loop: `onRequest` gets the page each one named (empty:
    // only come to the front).
    void serve(platform::EventLoop& loop, std::function<void(const std::string& page)> onRequest);
    // Leaves the loop (before it goes) and gives the name up: a player started from then on is
    // the first.
    void stopServing();

private:
    struct Waiting {
        platform::EventLoop::WatchId watch = 0;
        std::string received;
        std::uint64_t order = 0;
    };
    bool tell(int fd, const std::string& page);
    void accept();
    void receive(int fd);
    void drop(int fd);

    Outcome outcome_ = Outcome::Alone;
    int listenFd_ = -1;
    platform::EventLoop* loop_ = nullptr;
    platform::EventLoop::WatchId listenWatch_ = 0;
    std::function<void(const std::string&)> onRequest_;
    std::map<int, Waiting> waiting_;
    std::uint64_t accepted_ = 0;
};

}  // namespace app
