#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pagetest {

// A small HTTP server on 127.0.0.1 for page tests that need real addresses: two origins
// (127.0.0.1 and localhost on the same port), a request that never gets its answer, a slow one.
// Files come from tests/fixtures/pages; "/hang/..." never answers (until the server stops),
// "/slow/<ms>/<file>" answers after a delay.
class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;
    // Adds a page served from memory.
    void put(const std::string& path, const std::string& body,
             const std::string& type = "text/html");

private:
    void acceptLoop();
    void serve(int fd);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<int> clients_;
    std::map<std::string, std::pair<std::string, std::string>> pages_;
};

}  // namespace pagetest
