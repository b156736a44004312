#pragma once

#include <string>

#include "page/cdp/Transport.h"
#include "platform/EventLoop.h"

namespace page::cdp {

// The browser's debugging pipe: one descriptor to write to, one to read from, both non-blocking
// and watched by the event loop. Writes that do not fit into the pipe wait in a buffer that the
// loop flushes, so a slow reader on the other side never blocks the user-interface thread.
class PipeTransport : public Transport {
public:
    // Takes ownership of both descriptors.
    PipeTransport(platform::EventLoop& loop, int writeFd, int readFd);
    ~PipeTransport() override;
    PipeTransport(const PipeTransport&) = delete;
    PipeTransport& operator=(const PipeTransport&) = delete;

    void setReceiver(Receiver receiver) override;
    bool send(std::string_view bytes) override;
    bool closed() const override { return closed_; }

private:
    void readAvailable();
    void flush();
    void closeNow();

    platform::EventLoop& loop_;
    int writeFd_;
    int readFd_;
    platform::EventLoop::WatchId readWatch_ = 0;
    platform::EventLoop::WatchId writeWatch_ = 0;
    std::string outgoing_;
    Receiver receiver_;
    bool closed_ = false;
    bool reading_ = false;
};

}  // namespace page::cdp
