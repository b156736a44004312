/*
 * Turns SIGTERM and SIGINT into a callback on the event loop: the handler writes one byte to a
 * non-blocking pipe, and the loop watches the pipe's read end and empties it in drain().
 */
#include "app/program/ShutdownSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace app {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The write end of the pipe, for the handler; -1 while no object exists.
volatile std::sig_atomic_t gWriteFd = -1;

void writeSignalByte(int signal) {
    // errno is restored so that the code the signal interrupted sees its own value.
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    if (gWriteFd >= 0) [[maybe_unused]]
        ssize_t written = write(gWriteFd, &byte, 1);
    errno = saved;
}

}  // namespace

ShutdownSignals::ShutdownSignals(platform::EventLoop& loop, std::function<void()> onSignal)
    : loop_(loop), onSignal_(std::move(onSignal)) {
    int fds[2];
    // Without a pipe no handler is installed, and the signals keep their default handling.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readFd_ = fds[0];
    gWriteFd = fds[1];
    watch_ = loop_.watchFd(readFd_, POLLIN, [this](short) { drain(); });
    struct sigaction action {};
    action.sa_handler = writeSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

ShutdownSignals::~ShutdownSignals() {
    for (int signal : kSignals) std::signal(signal, SIG_DFL);
    if (watch_) loop_.unwatchFd(watch_);
    const int writeFd = gWriteFd;
    // Cleared before the close so that a late handler cannot write to a closed descriptor.
    gWriteFd = -1;
    if (writeFd >= 0) close(writeFd);
    if (readFd_ >= 0) close(readFd_);
}

void ShutdownSignals::drain() {
    char bytes[16];
    bool any = false;
    while (read(readFd_, bytes, sizeof bytes) > 0) any = true;
    // Several signals that arrive before one drain give a single call.
    if (any && onSignal_) onSignal_();
}

}  // namespace app
