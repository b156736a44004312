#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace testbus {

// A session bus of the test's own: a dbus-daemon started for it, named in
// DBUS_SESSION_BUS_ADDRESS while the object lives (programs the test starts inherit it), and
// ended with it. Nothing the test does reaches the user's real session bus.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previous_ = old;
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            close(pipeFds[0]);
            const std::string printAddress = "--print-address=" + std::to_string(pipeFds[1]);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                   printAddress.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        // The daemon writes its address once it accepts connections; end of file means it
        // could not start.
        char c = 0;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n') address_ += c;
        close(pipeFds[0]);
        if (address_.empty()) return;
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~PrivateSessionBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (previous_) {
            setenv("DBUS_SESSION_BUS_ADDRESS", previous_->c_str(), 1);
        } else {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the daemon did not start (dbus-daemon is not installed).
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
    std::optional<std::string> previous_;
};

}  // namespace testbus
