#pragma once

#include <functional>
#include <string_view>

namespace page::cdp {

// A byte stream to the browser and back. The connection frames messages itself, so a transport
// only moves bytes: the real one is the browser's debugging pipe, tests use a fake.
class Transport {
public:
    struct Receiver {
        // Bytes as they arrive, in any chunking.
        std::function<void(std::string_view bytes)> onBytes;
        // The other side is gone; no bytes follow.
        std::function<void()> onClosed;
    };

    virtual ~Transport() = default;

    // Installs where incoming bytes go. Called once, before the first send.
    virtual void setReceiver(Receiver receiver) = 0;
    // Queues the bytes for the other side; false once the transport is closed.
    virtual bool send(std::string_view bytes) = 0;
    virtual bool closed() const = 0;
};

}  // namespace page::cdp
