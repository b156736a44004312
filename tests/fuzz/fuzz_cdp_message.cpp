// Feeds arbitrary bytes, in arbitrary chunks, to the DevTools connection as if the browser sent
// them; pending calls and events must survive whatever arrives.
//
// Seeds: tests/fuzz/seeds/cdp_message (answers, an error, events, a stream with a broken frame).
// The first byte is also the first byte of the stream: white space keeps the first frame valid.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "page/cdp/Connection.h"
#include "platform/EventLoop.h"

namespace {

class FuzzTransport : public page::cdp::Transport {
public:
    void setReceiver(Receiver receiver) override { receiver_ = std::move(receiver); }
    bool send(std::string_view) override { return !closed_; }
    bool closed() const override { return closed_; }
    void deliver(std::string_view bytes) { receiver_.onBytes(bytes); }
    void close() {
        closed_ = true;
        receiver_.onClosed();
    }

private:
    Receiver receiver_;
    bool closed_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::EventLoop loop;
    auto transport = std::make_unique<FuzzTransport>();
    FuzzTransport* fake = transport.get();
    page::cdp::Connection connection(loop, std::move(transport));
    int events = 0;
    connection.setEventHandler(
        [&](const std::string&, const nlohmann::json&, const std::string&) { ++events; });
    // A few calls waiting for answers whose ids the input may name.
    for (int i = 0; i < 3; ++i) connection.send("Runtime.evaluate", nlohmann::json::object(), "S");
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first byte chooses the chunk size, so that frames split at every place.
    std::size_t chunk = size ? (data[0] % 64) + 1 : 1;
    for (std::size_t pos = 0; pos < bytes.size(); pos += chunk)
        fake->deliver(bytes.substr(pos, chunk));
    fake->close();
    // A closed connection has failed every call: none may wait for an answer that cannot come.
    if (connection.pendingCount() != 0) std::abort();
    return 0;
}
