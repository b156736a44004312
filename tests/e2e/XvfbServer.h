#pragma once

#include <string>
#include <sys/types.h>

namespace e2etest {

// An X server of the test's own: the player's window always lands on an empty screen that no
// other test, window manager or user window covers, and tests can run side by side. -displayfd
// lets the server pick a free display number and say it once it accepts connections. With a
// compositing manager (xcompmgr) windows show their alpha and window effects their frames.
class XvfbServer {
public:
    explicit XvfbServer(bool withCompositor = false);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty when the server (or the compositing manager) did not start.
    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    pid_t compositor_ = -1;
    std::string display_;
};

}  // namespace e2etest
