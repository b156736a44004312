/*
 * Serves in-memory pages and files from the root over HTTP on a loopback port, one worker thread
 * per connection, and records each request's target and cookie header for the test to read. The
 * constructor binds and starts the accept thread; acceptLoop hands each socket to serve, which
 * parses only the request head, logs it, then picks a page by path prefix: hang, unfinished, slow,
 * or plain. All shared state (log, cookie, pages, sockets, workers) sits behind one mutex, and the
 * destructor stops the acceptor before it wakes and joins the workers.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace pagetest {

// Port 0 lets the kernel pick a free port, which getsockname then reads back; the accept thread
// starts last, once the socket listens.
LoopbackServer::LoopbackServer(std::string root) : root_(std::move(root)) {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never beyond this machine
    addr.sin_port = 0;
    bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(listenFd_, 64);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// The order matters: shutting the listening socket makes accept4 fail so the acceptor sees
// stopping_ and ends, and joining it first means no worker is added while the open client sockets
// are shut down, which wakes workers blocked in read or poll so they can be joined.
LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    shutdown(listenFd_, SHUT_RDWR);
    acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        for (int fd : clients_) shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : workers_) t.join();
    close(listenFd_);
}

std::string LoopbackServer::url(const std::string& path, const std::string& host) const {
    return "http://" + host + ":" + std::to_string(port_) + path;
}

void LoopbackServer::put(const std::string& path, const std::string& body,
                         const std::string& type) {
    std::lock_guard lock(mutex_);
    pages_[path] = {body, type};
}

std::vector<std::string> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> LoopbackServer::cookies() const {
    std::lock_guard lock(mutex_);
    return cookies_;
}

void LoopbackServer::giveCookie(const std::string& cookie) {
    std::lock_guard lock(mutex_);
    cookieGiven_ = cookie;
}

bool LoopbackServer::waitForRequests(
    std::chrono::milliseconds limit,
    const std::function<bool(const std::vector<std::string>&)>& done) const {
    std::unique_lock lock(mutex_);
    return requested_.wait_for(lock, limit, [&] { return done(requests_); });
}

void LoopbackServer::acceptLoop() {
    while (!stopping_) {
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (stopping_) return;
            continue;
        }
        // The lock is held while the worker is created, and the worker takes it again to drop and
        // close its socket, so the destructor never shuts down a socket number that was already
        // closed.
        std::lock_guard lock(mutex_);
        clients_.push_back(fd);
        workers_.emplace_back([this, fd] {
            serve(fd);
            std::lock_guard done(mutex_);
            std::erase(clients_, fd);
            close(fd);
        });
    }
}

namespace {

std::string typeOf(const std::string& path) {
    if (path.ends_with(".png")) return "image/png";
    if (path.ends_with(".css")) return "text/css";
    if (path.ends_with(".js")) return "text/javascript";
    if (path.ends_with(".jpg")) return "image/jpeg";
    return "text/html; charset=utf-8";
}

// The value of the request's header, named as the browser spells it, or "".
std::string headerOf(const std::string& request, const std::string& name) {
    const std::size_t at = request.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    // The value starts past "\r\n", the name and ": ", that is name size plus 4: for "\r\nCookie:
    // a=1\r\n" it is "a=1".
    const std::size_t start = at + name.size() + 4;
    return request.substr(start, request.find("\r\n", start) - start);
}

// Waits for the socket to close or the time to pass; false when it closed.
bool sleepUnlessClosed(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    // poll returns 0 only when the time passed with nothing to read; the peer closing (or sending
    // more) makes the socket readable and ends the wait early.
    return poll(&p, 1, ms) == 0;
}

}  // namespace

void LoopbackServer::serve(int fd) {
    std::string request;
    char buf[4096];
    // Only the request head is read; a connection that closes before its blank line is neither
    // logged nor answered.
    while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return;
        request.append(buf, n);
    }
    std::istringstream first(request.substr(0, request.find("\r\n")));
    std::string method, path;
    first >> method >> path;
    std::string setCookie;
    {
        std::lock_guard lock(mutex_);
        // The target is logged with its query, before the query is stripped below.
        requests_.push_back(path);
        cookies_.push_back(headerOf(request, "Cookie"));
        if (!cookieGiven_.empty()) {
            setCookie = "Set-Cookie: " + cookieGiven_ + "; Max-Age=31536000; Path=/\r\n";
        }
    }
    requested_.notify_all();
    path = path.substr(0, path.find('?'));

    std::string body, type;
    bool found = false;
    // A hung request is logged but never answered; the worker waits until the browser closes or
    // the server stops.
    if (path.rfind("/hang/", 0) == 0) {
        while (!stopping_ && sleepUnlessClosed(fd, 100)) {
        }
        return;
    }
    // Promises one byte more than it sends, and holds the connection open meanwhile.
    const bool unfinished = path.rfind("/unfinished/", 0) == 0;
    // Drops the 11 characters of "/unfinished", so "/unfinished/a.html" is served as "/a.html".
    if (unfinished) path = path.substr(11);
    if (path.rfind("/slow/", 0) == 0) {
        // For "/slow/250/a.html" the next slash is at 9, the delay is 250 ms and the page served
        // is "/a.html"; the delay ends early if the browser closes.
        std::size_t slash = path.find('/', 6);
        int ms = std::atoi(path.substr(6, slash - 6).c_str());
        sleepUnlessClosed(fd, ms);
        path = path.substr(slash);
    }
    {
        std::lock_guard lock(mutex_);
        auto it = pages_.find(path);
        if (it != pages_.end()) {
            body = it->second.first;
            type = it->second.second;
            found = true;
        }
    }
    // Pages put in memory win over files; a path with ".." never reaches the file system and gets
    // a 404 with an empty text/plain body.
    if (!found && path.find("..") == std::string::npos) {
        std::ifstream file(root_ + path, std::ios::binary);
        if (file) {
            body.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            type = typeOf(path);
            found = true;
        }
    }
    std::string head = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
    head += "Content-Type: " + (found ? type : std::string("text/plain")) + "\r\n" + setCookie;
    // For an unfinished answer the length promises one byte more than is sent, so the browser
    // keeps waiting for the rest of the body.
    head += "Content-Length: " + std::to_string(body.size() + (unfinished ? 1 : 0)) +
            "\r\nConnection: close\r\n\r\n";
    std::string all = head + body;
    for (std::size_t off = 0; off < all.size();) {
        ssize_t n = send(fd, all.data() + off, all.size() - off, MSG_NOSIGNAL);
        if (n <= 0) break;
        off += n;
    }
    if (unfinished) {
        while (!stopping_ && sleepUnlessClosed(fd, 100)) {
        }
        return;
    }
    // Ending the write side tells the browser the answer is complete; the worker then gives it up
    // to a second to close first before its socket is closed.
    shutdown(fd, SHUT_WR);
    sleepUnlessClosed(fd, 1000);
}

}  // namespace pagetest
