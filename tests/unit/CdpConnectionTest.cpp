/*
 * Exercises the browser connection over a fake transport that records what is sent and lets each
 * test deliver answers, events or a close in any chunking. Every message is JSON followed by one
 * NUL byte. Fixture wires an EventLoop, the fake and the Connection together. answerWith posts a
 * reply to the loop for each command sent, so a blocking call hears its answer only while it runs
 * the loop. The tests cover matching by id, error text, batches, time-outs in real and manual
 * time, closing, failing a session, malformed input and calls nested inside another call's wait.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "page/cdp/Connection.h"
#include "platform/EventLoop.h"

using namespace std::chrono_literals;
using nlohmann::json;
using page::cdp::Connection;
using page::cdp::Reply;
using page::cdp::Transport;
using platform::EventLoop;

namespace {

// Stands in for the browser: records what is sent and lets the test answer, in any chunking.
class FakeTransport : public Transport {
public:
    // Keeps the receiver the connection registers; deliver and close reach the connection only
    // through it.
    void setReceiver(Receiver receiver) override { receiver_ = std::move(receiver); }
    bool send(std::string_view bytes) override {
        // After close() a send is refused and nothing is recorded.
        if (closed_) return false;
        sent.emplace_back(bytes);
        // onSend runs inside send, before it returns. The hooks in these tests post or schedule
        // their answers on the loop rather than delivering inside the send.
        if (onSend) onSend(sent.back());
        return true;
    }
    bool closed() const override { return closed_; }

    void deliver(std::string_view bytes) { receiver_.onBytes(bytes); }
    // Marks the transport closed before notifying, so anything the connection tries to send while
    // handling onClosed is refused.
    void close() {
        closed_ = true;
        receiver_.onClosed();
    }
    // The message of the last send, without its NUL.
    json lastMessage() const {
        // Copies the last frame, checks and strips its NUL terminator, then parses it; json::parse
        // throws if the text is not JSON.
        std::string text = sent.back();
        EXPECT_EQ(text.back(), '\0');
        text.pop_back();
        return json::parse(text);
    }

    std::vector<std::string> sent;
    std::function<void(const std::string&)> onSend;

private:
    Receiver receiver_;
    bool closed_ = false;
};

// Frames a message as the browser does: a compact JSON dump followed by exactly one NUL byte.
std::string frame(const json& message) {
    return message.dump() + std::string(1, '\0');
}

struct Fixture {
    EventLoop loop;
    FakeTransport* transport;
    std::unique_ptr<Connection> connection;
    // Real time by default. The tests that count ticks or time-outs pass Manual, so their outcome
    // does not depend on machine load.
    explicit Fixture(EventLoop::TimeSource time = EventLoop::TimeSource::Real) : loop(time) {
        auto fake = std::make_unique<FakeTransport>();
        // Keeps a raw pointer before ownership moves into the Connection; it is valid only as long
        // as connection lives.
        transport = fake.get();
        connection = std::make_unique<Connection>(loop, std::move(fake));
    }
    // Answers the command just sent, from the loop, as the browser would.
    void answerWith(std::function<json(const json& command)> answer) {
        // The command is parsed at send time and captured by value, because by the time the posted
        // task runs, sent.back() may hold a later command.
        transport->onSend = [this, answer](const std::string&) {
            json command = transport->lastMessage();
            // Posting instead of delivering keeps the answer out of the send call; it arrives only
            // when the waiting caller runs the loop.
            loop.post([this, answer, command] { transport->deliver(frame(answer(command))); });
        };
    }
};

}  // namespace

TEST(CdpConnection, CallIsAnsweredByItsIdWithTheSessionAndMethodSent) {
    Fixture f;
    f.answerWith([](const json& c) { return json{{"id", c["id"]}, {"result", {{"x", 7}}}}; });
    // call blocks while running the loop, until the answer with the same id arrives or 1 s has
    // passed.
    Reply r = f.connection->call("Runtime.evaluate", {{"expression", "1"}}, "S1", 1s);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.result["x"], 7);
    json sent = f.transport->lastMessage();
    EXPECT_EQ(sent["method"], "Runtime.evaluate");
    EXPECT_EQ(sent["sessionId"], "S1");
    EXPECT_EQ(sent["params"]["expression"], "1");
    // One answered call counts one round trip and leaves nothing pending.
    EXPECT_EQ(f.connection->roundTrips(), 1u);
    EXPECT_EQ(f.connection->pendingCount(), 0u);
}

TEST(CdpConnection, ErrorAnswerCarriesTheMethodAndTheBrowsersMessage) {
    Fixture f;
    f.answerWith([](const json& c) {
        return json{{"id", c["id"]}, {"error", {{"code", -32000}, {"message", "No node"}}}};
    });
    Reply r = f.connection->call("DOM.focus", json::object(), "", 1s);
    EXPECT_FALSE(r.ok);
    // The error text is the method name, a colon and the browser's message; the numeric code
    // -32000 does not appear in it.
    EXPECT_EQ(r.error, "DOM.focus: No node");
}

TEST(CdpConnection, CommandsCalledTogetherAreAllSentBeforeAnyAnswerAndAnsweredInTheirOrder) {
    Fixture f;
    std::size_t sentBeforeFirstAnswer = 0;
    // The browser answers the last command first and never answers "Lost".
    f.transport->onSend = [&](const std::string&) {
        // The answers are posted only once all three commands are in sent, so
        // sentBeforeFirstAnswer shows that callAll sends the whole batch before waiting.
        if (f.transport->sent.size() < 3) return;
        sentBeforeFirstAnswer = f.transport->sent.size();
        f.loop.post([&] {
            // Answers id 3 before id 1 and never answers id 2. Replies must therefore be matched
            // by id, and the second command must time out after 200 ms. The test relies on the ids
            // being 1, 2 and 3 in command order.
            for (int id : {3, 1}) {
                f.transport->deliver(frame({{"id", id}, {"result", {{"n", id}}}}));
            }
        });
    };
    std::vector<Connection::Command> commands = {
        {"First", json::object()}, {"Lost", json::object()}, {"Third", json::object()}};
    // Replies come back in the order of the commands, not the order the answers arrived in.
    const std::vector<Reply> replies = f.connection->callAll(std::move(commands), "S", 200ms);
    EXPECT_EQ(sentBeforeFirstAnswer, 3u);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_TRUE(replies[0].ok);
    EXPECT_EQ(replies[0].result["n"], 1);
    // A time-out reads as the method name followed by ": timed out".
    EXPECT_EQ(replies[1].error, "Lost: timed out");
    EXPECT_TRUE(replies[2].ok);
    EXPECT_EQ(replies[2].result["n"], 3);
    EXPECT_EQ(f.transport->lastMessage()["sessionId"], "S");
    EXPECT_EQ(f.connection->pendingCount(), 0u);
}

TEST(CdpConnection, ClosingUnderAPendingCallFailsItAtOnce) {
    Fixture f;
    // The close is posted, so it happens while call is waiting on the loop rather than inside
    // send.
    f.transport->onSend = [&](const std::string&) { f.loop.post([&] { f.transport->close(); }); };
    auto start = f.loop.now();
    Reply r = f.connection->call("Page.navigate", {{"url", "about:blank"}}, "S", 5s);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Page.navigate"), std::string::npos);
    // Closing must end the wait at once, far short of the 5 s time-out.
    EXPECT_LT(f.loop.now() - start, 1s);
    EXPECT_TRUE(f.connection->closed());
    // Later calls fail at once without sending.
    std::size_t sentBefore = f.transport->sent.size();
    EXPECT_FALSE(f.connection->call("Runtime.evaluate", json::object(), "S", 5s).ok);
    EXPECT_EQ(f.transport->sent.size(), sentBefore);
}

TEST(CdpConnection, EveryPendingCallFailsWhenThePipeCloses) {
    Fixture f;
    std::vector<std::string> failures;
    for (int i = 0; i < 3; ++i) {
        // send does not wait: it registers the callback and returns, leaving the call pending.
        f.connection->send("Runtime.evaluate", json::object(), "S", 10s,
                           [&](Reply&& r) { failures.push_back(r.error); });
    }
    EXPECT_EQ(f.connection->pendingCount(), 3u);
    // close() runs onClosed synchronously, so all three callbacks have run by the next line.
    f.transport->close();
    EXPECT_EQ(failures.size(), 3u);
    EXPECT_EQ(f.connection->pendingCount(), 0u);
}

TEST(CdpConnection, CallsSentWithoutWaitingFailWhenTheirTimeIsUpWithNothingElseHappening) {
    Fixture f(EventLoop::TimeSource::Manual);
    struct Case {
        const char* method;
        std::chrono::milliseconds timeout;
        bool answered;
        // What the call has heard 150 ms after it was sent ("" for nothing yet).
        const char* heard;
    };
    const std::vector<Case> cases = {
        {"Short", 50ms, false, "Short: timed out"},
        {"Answered", 50ms, true, "ok"},
        {"Later", 100ms, false, "Later: timed out"},
        {"Long", 10s, false, ""},
    };
    std::vector<std::string> heard(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        f.connection->send(cases[i].method, json::object(), "S", cases[i].timeout,
                           [&heard, i](Reply&& r) { heard[i] = r.ok ? "ok" : r.error; });
        if (cases[i].answered) {
            // The answer is delivered right after the send, using the id just sent, so this call
            // completes before any time passes.
            f.transport->deliver(frame({{"id", f.transport->lastMessage()["id"]}, {"result", {}}}));
        }
    }
    // After 150 ms the 50 ms and 100 ms calls have timed out and the answered one has reported ok,
    // leaving only Long pending.
    f.loop.runFor(150ms);
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(heard[i], cases[i].heard) << i;
    EXPECT_EQ(f.connection->pendingCount(), 1u);
    // Another 10 s carries the clock past Long's deadline, so it times out too and nothing stays
    // pending.
    f.loop.runFor(10s);
    EXPECT_EQ(heard.back(), "Long: timed out");
    EXPECT_EQ(f.connection->pendingCount(), 0u);
}

TEST(CdpConnection, FailingASessionFailsOnlyItsCalls) {
    std::vector<std::string> failed;  // outlives the connection, which fails "B" when it ends
    Fixture f;
    f.connection->send("A", json::object(), "crashed", 10s,
                       [&](Reply&&) { failed.push_back("A"); });
    f.connection->send("B", json::object(), "other", 10s, [&](Reply&&) { failed.push_back("B"); });
    // failSession matches calls by the session id they were sent with; B was sent on "other", so
    // it stays pending.
    f.connection->failSession("crashed", "Target crashed");
    EXPECT_EQ(failed, std::vector<std::string>{"A"});
    EXPECT_EQ(f.connection->pendingCount(), 1u);
}

TEST(CdpConnection, CallTimesOutWithoutAnAnswerAndKeepsTheLoopRunning) {
    // Virtual time: on a loaded machine a real 100 ms wait may see only one or two 10 ms ticks.
    Fixture f(EventLoop::TimeSource::Manual);
    int ticks = 0;
    // The 10 ms timer shows that the loop keeps running while call waits; 100 ms of waiting must
    // fire it at least 9 times.
    f.loop.addTimer(10ms, [&] { ++ticks; });
    auto start = f.loop.now();
    Reply r = f.connection->call("Runtime.evaluate", json::object(), "S", 100ms);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Runtime.evaluate: timed out");
    EXPECT_GE(f.loop.now() - start, 100ms);
    EXPECT_GE(ticks, 9);
    EXPECT_EQ(f.connection->pendingCount(), 0u);
    // A late answer to the abandoned call is dropped quietly.
    f.transport->deliver(frame({{"id", 1}, {"result", json::object()}}));
}

TEST(CdpConnection, MessagesSplitAndJoinedAcrossReadsAreFramedByNul) {
    Fixture f;
    std::vector<std::string> events;
    f.connection->setEventHandler([&](const std::string& method, const json& params,
                                      const std::string&) {
        events.push_back(method + ":" + std::to_string(params.value("n", std::string()).size()));
    });
    std::string big(3u << 20, 'x');  // a picture-sized message
    std::string bytes = frame({{"method", "Big"}, {"params", {{"n", big}}}}) +
                        frame({{"method", "Small"}, {"params", {{"n", "ab"}}}});
    // Odd chunk sizes so that NULs fall at the start, the middle and the end of chunks.
    std::size_t pos = 0, chunk = 1;
    while (pos < bytes.size()) {
        std::size_t n = std::min(chunk, bytes.size() - pos);
        f.transport->deliver(std::string_view(bytes).substr(pos, n));
        pos += n;
        // Chunk sizes run 1, 8, 57, 400 and onwards, wrapping modulo 65521, so they vary widely
        // and the 3 MiB message spans many deliveries.
        chunk = chunk * 7 % 65521 + 1;
    }
    // Each message reaches the handler once, whole and in order, with the big string's length
    // intact.
    EXPECT_EQ(events, (std::vector<std::string>{"Big:" + std::to_string(big.size()), "Small:2"}));
}

TEST(CdpConnection, MalformedMessagesAreDroppedAndFailTheirCallWhenTheIdIsReadable) {
    Fixture f;
    std::string failure;
    f.connection->send("Runtime.callFunctionOn", json::object(), "S", 10s,
                       [&](Reply&& r) { failure = r.error; });
    std::vector<std::string> events;
    f.connection->setEventHandler(
        [&](const std::string& m, const json&, const std::string&) { events.push_back(m); });
    const std::vector<std::string> garbage = {
        "",
        "{",
        "[1,2]",
        "\"text\"",
        "{\"id\":\"x\"}",
        "{\"params\":{}}",
        "\xff\xfe{}",
        "{\"method\":5}",
        "{\"id\":-3,\"result\":{}}",
        // A lone surrogate escape: the JSON reader refuses it, the id is still read.
        "{\"id\":1,\"result\":{\"value\":\"\\ud800\"}}",
    };
    // Each garbage text is delivered as its own NUL-terminated frame.
    for (const auto& g : garbage) f.transport->deliver(g + std::string(1, '\0'));
    // Only the surrogate item has a usable id, 1, which the test relies on being the pending
    // call's id. That call fails with "malformed answer"; the ids "x" and -3 match nothing.
    EXPECT_EQ(failure, "malformed answer");
    EXPECT_TRUE(events.empty());
    // Every one of the garbage items counts as malformed, the empty frame included.
    EXPECT_EQ(f.connection->malformedMessages(), garbage.size());
    // The connection still works.
    f.transport->deliver(frame({{"method", "Page.loadEventFired"}, {"params", json::object()}}));
    EXPECT_EQ(events, std::vector<std::string>{"Page.loadEventFired"});
}

TEST(CdpConnection, InvalidUtf8InParametersIsReplacedNotThrown) {
    Fixture f;
    // The bytes 0xff 0xfe are not valid UTF-8. The send must still produce parseable JSON, with
    // the text on both sides of them kept.
    f.connection->send("Runtime.evaluate",
                       {{"expression", std::string("a\xff\xfe"
                                                   "b")}},
                       "S");
    json sent = f.transport->lastMessage();
    EXPECT_EQ(sent["params"]["expression"].get<std::string>().front(), 'a');
    EXPECT_EQ(sent["params"]["expression"].get<std::string>().back(), 'b');
}

TEST(CdpConnection, CallsMadeFromInsideAWaitAreAnsweredIndependently) {
    Fixture f;
    // The outer answer comes late; a timer makes a call of its own meanwhile.
    f.transport->onSend = [&](const std::string&) {
        json c = f.transport->lastMessage();
        // Outer is answered after 50 ms and any other command after 1 ms, so the inner call starts
        // and finishes while the outer call is still waiting.
        auto delay = c["method"] == "Outer" ? 50ms : 1ms;
        f.loop.addTimer(delay, [&f, c, id = std::make_shared<EventLoop::TimerId>(0)] {
            f.transport->deliver(frame({{"id", c["id"]}, {"result", {{"m", c["method"]}}}}));
        });
    };
    std::string inner;
    EventLoop::TimerId timer = 0;
    timer = f.loop.addTimer(5ms, [&] {
        // The timer kills itself on its first run, so the nested call is made only once.
        f.loop.killTimer(timer);
        // This call runs its own wait inside the outer call's wait, on the same loop.
        inner = f.connection->call("Inner", json::object(), "S", 1s).result.value("m", "");
    });
    Reply outer = f.connection->call("Outer", json::object(), "S", 1s);
    EXPECT_EQ(outer.result.value("m", ""), "Outer");
    EXPECT_EQ(inner, "Inner");
}

TEST(CdpConnection, ACallMadeInsideAnothersWaitGivesUpByThatCallsDeadline) {
    Fixture f;
    // Nothing is ever answered. A timer's call inside the outer wait must not keep the outer
    // call past its own time-out.
    std::string inner;
    EventLoop::TimerId timer = 0;
    timer = f.loop.addTimer(5ms, [&] {
        f.loop.killTimer(timer);
        // The inner call asks for 10 s, but it runs inside the outer wait. It is given up when the
        // outer call's 100 ms run out, with its own error text.
        inner = f.connection->call("Inner", json::object(), "S", 10s).error;
    });
    const auto start = f.loop.now();
    Reply outer = f.connection->call("Outer", json::object(), "S", 100ms);
    EXPECT_EQ(outer.error, "Outer: timed out");
    EXPECT_EQ(inner, "Inner: the call it runs inside is out of time");
    EXPECT_LT(f.loop.now() - start, 5s) << "the inner call's own ten seconds";
    EXPECT_EQ(f.connection->pendingCount(), 0u);
}
