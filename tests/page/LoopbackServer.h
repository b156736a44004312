#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pagetest {

// A small HTTP server on 127.0.0.1 for page tests that need real addresses: two origins
// (127.0.0.1 and localhost on the same port), a request that never gets its answer, a slow one.
// Files come from `root` (tests/fixtures/pages unless given); "/hang/..." never answers (until the
// server stops), "/slow/<ms>/<file>" answers after a delay, "/unfinished/<file>" sends all of the
// file but its answer never ends. Every request is logged with the cookies it carried, so a test
// can see what a page asked for and what the browser kept.
class LoopbackServer {
public:
    explicit LoopbackServer(std::string root = LANQI_SOURCE_DIR "/tests/fixtures/pages");
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;
    // Adds a page served from memory.
    void put(const std::string& path, const std::string& body,
             const std::string& type = "text/html");

    // The targets (path and query) of the requests received so far, in the order they came.
    std::vector<std::string> requests() const;
    // The Cookie header of each of those requests, in the same order ("" for none).
    std::vector<std::string> cookies() const;
    // Every answer from now on sets this cookie ("NAME=VALUE"), for the whole server and for a
    // year; empty: none.
    void giveCookie(const std::string& cookie);
    // Waits until `done` holds for the requests received so far, or the time is up; returns
    // whether it held.
    bool waitForRequests(std::chrono::milliseconds limit,
                         const std::function<bool(const std::vector<std::string>&)>& done) const;

private:
    void acceptLoop();
    void serve(int fd);

    std::string root_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    mutable std::condition_variable requested_;
    std::vector<std::string> requests_;
    std::vector<std::string> cookies_;
    std::string cookieGiven_;
    std::vector<std::thread> workers_;
    std::vector<int> clients_;
    std::map<std::string, std::pair<std::string, std::string>> pages_;
};

}  // namespace pagetest
