/*
 * Starts a private Xvfb server as a child process, optionally with an xcompmgr compositing manager
 * on it, and stops both on destruction. The constructor forks Xvfb with a pipe on descriptor 3 and
 * reads the display number the server writes there once ready. Only then does it launch the
 * compositor and wait for it to own the compositing selection. display_ is set only when every
 * step succeeded.
 */
#include "XvfbServer.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace e2etest {

namespace {

using Clock = std::chrono::steady_clock;

// Whether a compositing manager has taken the screen's selection within the time.
bool compositorArrives(const std::string& display, std::chrono::seconds limit) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    const Atom selection = XInternAtom(d, "_NET_WM_CM_S0", False);
    bool owned = false;
    // Checks every 20 ms until the selection has an owner or the limit passes; the display is
    // closed either way.
    for (const auto deadline = Clock::now() + limit; !owned && Clock::now() < deadline;) {
        owned = XGetSelectionOwner(d, selection) != 0;
        if (!owned) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(d);
    return owned;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Blocks until the child has ended, so no zombie is left behind.
    waitpid(pid, nullptr, 0);
}

}  // namespace

XvfbServer::XvfbServer(bool withCompositor) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // A test killed for taking too long must not leave its X server behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may die before prctl takes effect, and then no signal would come; the child
        // exits instead.
        if (getppid() != parent) _exit(127);
        dup2(fds[1], 3);  // dup2 clears close-on-exec on the copy
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Closing the parent's write end lets read return 0 (n <= 0 breaks the loop) if Xvfb exits
    // without writing.
    close(fds[1]);
    // The number comes once the server is ready; a loaded machine may take a few seconds.
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (pid_ > 0 && Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // The 100 ms wait lets the loop recheck the 30 s deadline.
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[16];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
        if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    const auto end = number.find('\n');
    // Without a newline the server never reported a number, so display_ stays empty; "99\n" gives
    // ":99".
    if (end == std::string::npos || end == 0) return;
    const std::string display = ":" + number.substr(0, end);
    if (withCompositor) {
        compositor_ = fork();
        if (compositor_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execlp("xcompmgr", "xcompmgr", "-d", display.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (!compositorArrives(display, std::chrono::seconds(30))) return;
    }
    display_ = display;
}

XvfbServer::~XvfbServer() {
    // The compositor is an X client of the server, so it is stopped first.
    stop(compositor_);
    stop(pid_);
}

}  // namespace e2etest
