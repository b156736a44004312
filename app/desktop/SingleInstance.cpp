/*
 * Makes sure one player runs per user and display, using a listening socket in the abstract Unix
 * namespace. The first process to bind the name keeps it. A later process connects instead, sends
 * its request as one text line and counts as Told only on an "ok" reply. Once serve() has hooked
 * the listening socket into the event loop, accept() admits connections from the same user.
 * receive() collects each one's line, parses it, replies, closes the connection and hands the
 * request to the callback.
 */
#include "app/desktop/SingleInstance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/station/PageAddress.h"

namespace app {

namespace {

// Longer requests are refused.
constexpr std::size_t kMaxRequest = 64 * 1024;

// sun_path[0] stays zero from the reset, which makes the name abstract. The length counts the NUL
// plus the name's bytes, with no terminator. For uid 1000 and display ":0", the name is
// "lanqifm-1000-:0" (15 bytes) and the length is offsetof(sun_path) + 16.
socklen_t addressOf(const std::string& display, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // The abstract namespace: a leading NUL, no file, gone with the process.
    std::string name = "lanqifm-" + std::to_string(geteuid()) + "-" + display;
    name.resize(std::min(name.size(), sizeof address.sun_path - 1));
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// Compares the peer's uid, as the kernel reports it, with our effective uid; if the query fails,
// the peer counts as another user.
bool sameUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == geteuid();
}

// Partial sends are resumed and EINTR is retried. MSG_NOSIGNAL turns a closed peer into a failed
// send rather than SIGPIPE.
bool sendAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// "login" with or without a page, "raise" with none, "page" with one; parse() accepts exactly
// these forms.
std::string SingleInstance::lineOf(const Request& request) {
    const std::string verb = request.login ? "login" : request.page.empty() ? "raise" : "page";
    return request.page.empty() ? verb : verb + " " + request.page;
}

// The verb runs up to the first space, and the rest is the page, which must pass isPageAddress. So
// "raise x" is rejected, and "page" without a page is rejected too.
std::optional<SingleInstance::Request> SingleInstance::parse(std::string_view line) {
    const std::size_t space = line.find(' ');
    const std::string_view verb = line.substr(0, space);
    Request request;
    request.login = verb == "login";
    if (space != std::string_view::npos) {
        request.page = line.substr(space + 1);
        if (!isPageAddress(request.page)) return std::nullopt;
    }
    const bool known = request.login || (verb == "raise" && space == std::string_view::npos) ||
                       (verb == "page" && space != std::string_view::npos);
    return known ? std::optional(request) : std::nullopt;
}

SingleInstance::SingleInstance(const std::string& display, const Request& request) {
    sockaddr_un address{};
    const socklen_t length = addressOf(display, address);
    // Twice: a player that was ending when we asked leaves the name free for a second try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
            listen(fd, static_cast<int>(kMaxWaiting)) == 0) {
            listenFd_ = fd;
            outcome_ = Outcome::First;
            return;
        }
        // errno is read before close(), which may overwrite it.
        const bool taken = errno == EADDRINUSE;
        close(fd);
        if (!taken) return;
        const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0) return;
        // If the connect is refused, the holder has just ended, and the loop tries to bind once
        // more.
        if (connect(client, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            // Someone else's socket under our name is not our player.
            const bool told = sameUser(client) && tell(client, request);
            close(client);
            if (told) outcome_ = Outcome::Told;
            return;
        }
        close(client);
    }
}

// A probe that connects and closes without sending anything; receive() sees the end of stream and
// drops it.
bool SingleInstance::answers(const std::string& display) {
    sockaddr_un address{};
    const socklen_t length = addressOf(display, address);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A connection closed before it says anything is dropped by the player unanswered.
    const bool ours = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                      sameUser(fd);
    close(fd);
    return ours;
}

SingleInstance::~SingleInstance() {
    stopServing();
    if (listenFd_ >= 0) close(listenFd_);
}

// Setting loop_ to null makes a second call do nothing, and the destructor then closes listenFd_
// only when serving never began.
void SingleInstance::stopServing() {
    if (!loop_) return;
    while (!waiting_.empty()) drop(waiting_.begin()->first);
    loop_->unwatchFd(listenWatch_);
    listenWatch_ = 0;
    loop_ = nullptr;
    onRequest_ = nullptr;
    // The name is free at once for a player started while this one ends.
    close(listenFd_);
    listenFd_ = -1;
}

// Reads until a newline arrives, waiting up to kAnswerTimeoutMs for each chunk; any reply but
// exactly "ok\n" counts as failure.
bool SingleInstance::tell(int fd, const Request& request) {
    if (!sendAll(fd, lineOf(request) + "\n")) return false;
    std::string answer;
    pollfd ready{fd, POLLIN, 0};
    while (answer.find('\n') == std::string::npos && poll(&ready, 1, kAnswerTimeoutMs) > 0) {
        char buffer[16];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer == "ok\n";
}

void SingleInstance::serve(platform::EventLoop& loop,
                           std::function<void(const Request&)> onRequest) {
    // Only the process that holds the name serves, and only once.
    if (listenFd_ < 0 || loop_) return;
    loop_ = &loop;
    onRequest_ = std::move(onRequest);
    listenWatch_ = loop.watchFd(listenFd_, POLLIN, [this](short) { accept(); });
}

void SingleInstance::accept() {
    // The descriptor is non-blocking, so recv() in receive() returns EAGAIN rather than stalling
    // the loop.
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (!sameUser(fd)) {
        close(fd);
        return;
    }
    // When kMaxWaiting connections are already waiting, the one accepted first is dropped to make
    // room.
    if (waiting_.size() >= kMaxWaiting) {
        const auto oldest = std::min_element(
            waiting_.begin(), waiting_.end(),
            [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
        drop(oldest->first);
    }
    Waiting& entry = waiting_[fd];
    entry.order = ++accepted_;
    entry.watch = loop_->watchFd(fd, POLLIN, [this, fd](short) { receive(fd); });
}

void SingleInstance::receive(int fd) {
    auto it = waiting_.find(fd);
    if (it == waiting_.end()) return;
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // Wait for the next readiness; end of stream or a real error drops the connection.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        drop(fd);
        return;
    }
    std::string& received = it->second.received;
    received.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = received.find('\n');
    if (end == std::string::npos) {
        if (received.size() > kMaxRequest) drop(fd);
        return;
    }
    // Only the first line counts; bytes after it are ignored. The parsed request holds its own
    // copy of the page, so drop() may free the buffer.
    const std::optional<Request> request = parse(std::string_view(received).substr(0, end));
    if (!request) {
        drop(fd);
        return;
    }
    // Answered before the work: the later player may end at once.
    sendAll(fd, "ok\n");
    // The connection is gone before the callback runs, so the callback never finds it still
    // waiting.
    drop(fd);
    if (onRequest_) onRequest_(*request);
}

void SingleInstance::drop(int fd) {
    auto it = waiting_.find(fd);
    if (it == waiting_.end()) return;
    // The watch is removed before the descriptor closes, so the loop never polls a closed number
    // that a new descriptor may reuse.
    loop_->unwatchFd(it->second.watch);
    waiting_.erase(it);
    close(fd);
}

}  // namespace app
