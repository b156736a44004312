/*
 * Moves bytes over two non-blocking pipe descriptors driven by the event loop. setReceiver starts
 * a read watch that drains the read end on each readiness and hands every chunk to onBytes. send
 * appends to a buffer that flush writes out, and when the pipe is full a write watch resumes the
 * flush later. End of file, a read error or a write error goes through closeNow, which stops both
 * watches, drops unsent bytes and calls onClosed.
 */
#include "page/cdp/PipeTransport.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace page::cdp {

namespace {

void makeNonBlocking(int fd) {
    if (fd < 0) return;
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

PipeTransport::PipeTransport(platform::EventLoop& loop, int writeFd, int readFd)
    : loop_(loop), writeFd_(writeFd), readFd_(readFd) {
    makeNonBlocking(writeFd_);
    makeNonBlocking(readFd_);
    // A missing descriptor leaves the transport closed from the start, so send returns false and
    // setReceiver installs no watch.
    if (writeFd_ < 0 || readFd_ < 0) closed_ = true;
}

PipeTransport::~PipeTransport() {
    if (readWatch_) loop_.unwatchFd(readWatch_);
    if (writeWatch_) loop_.unwatchFd(writeWatch_);
    if (writeFd_ >= 0) close(writeFd_);
    if (readFd_ >= 0) close(readFd_);
}

void PipeTransport::setReceiver(Receiver receiver) {
    receiver_ = std::move(receiver);
    if (!closed_ && !readWatch_) {
        readWatch_ = loop_.watchFd(readFd_, POLLIN, [this](short) { readAvailable(); });
    }
}

bool PipeTransport::send(std::string_view bytes) {
    if (closed_) return false;
    outgoing_.append(bytes);
    flush();
    // False when this very flush hit a write error and closed the transport.
    return !closed_;
}

void PipeTransport::readAvailable() {
    // A receiver may start a nested run of the loop that reports this descriptor again; the
    // outer read finishes the job, so the inner one has nothing to do.
    if (reading_ || closed_) return;
    reading_ = true;
    char buffer[1 << 16];
    bool gone = false;
    for (;;) {
        ssize_t n = read(readFd_, buffer, sizeof buffer);
        if (n > 0) {
            if (receiver_.onBytes) receiver_.onBytes(std::string_view(buffer, n));
            // A send made from inside onBytes can fail and close the transport; reading stops
            // there.
            if (closed_) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        gone = true;  // end of file or a real error: the browser is gone
        break;
    }
    reading_ = false;
    if (gone) closeNow();
}

void PipeTransport::flush() {
    while (!outgoing_.empty()) {
        ssize_t n = write(writeFd_, outgoing_.data(), outgoing_.size());
        if (n > 0) {
            // A full pipe takes only part of the buffer: with 100 bytes queued and 60 written, the
            // remaining 40 go on the next round.
            outgoing_.erase(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!writeWatch_) {
                writeWatch_ = loop_.watchFd(writeFd_, POLLOUT, [this](short) { flush(); });
            }
            return;
        }
        closeNow();  // EPIPE: nobody reads the other end any more
        return;
    }
    // With the buffer empty, the write watch is dropped so the loop stops waking for a writable
    // pipe.
    if (writeWatch_) {
        loop_.unwatchFd(writeWatch_);
        writeWatch_ = 0;
    }
}

void PipeTransport::closeNow() {
    if (closed_) return;
    closed_ = true;
    if (readWatch_) loop_.unwatchFd(readWatch_);
    if (writeWatch_) loop_.unwatchFd(writeWatch_);
    readWatch_ = writeWatch_ = 0;
    outgoing_.clear();
    // closed_ is already set here, so a send or close from onClosed does nothing more.
    if (receiver_.onClosed) receiver_.onClosed();
}

}  // namespace page::cdp
