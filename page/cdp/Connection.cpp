#include "page/cdp/Connection.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace page::cdp {

namespace {

using Json = nlohmann::json;

// Chromium writes the id first in every answer. When the rest of an answer cannot be parsed (a
// lone surrogate escape, for example), the id still lets its caller fail at once instead of
// waiting for its time-out.
bool leadingId(std::string_view text, std::uint64_t& id) {
    constexpr std::string_view prefix = "{\"id\":";
    if (text.substr(0, prefix.size()) != prefix) return false;
    std::size_t i = prefix.size();
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    id = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (id > (UINT64_MAX - 9) / 10) return false;
        id = id * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    return true;
}

// The deadlines of the calls waiting on this thread, innermost last. A call made inside another's
// wait (a timer's poll that runs meanwhile) gives up by that call's deadline, so that no call
// outlasts its own time-out because of what ran during it.
thread_local std::vector<platform::EventLoop::TimePoint> waitingDeadlines;

// Enough of an event to follow one request or frame through the trace, and nothing else: no
// headers, cookies, payloads or query strings, which may carry what the user signed in with.
Json traceGist(const Json& params) {
    static constexpr const char* kKept[] = {"requestId", "loaderId", "frameId", "parentFrameId",
                                           "type", "errorText", "canceled", "reason"};
    const auto withoutQuery = [](const Json& url) {
        return url.is_string() ? Json(url.get<std::string>().substr(
                                     0, url.get<std::string>().find_first_of("?#")))
                               : Json();
    };
    Json gist = Json::object();
    if (!params.is_object()) return gist;
    for (const char* name : kKept) {
        if (auto it = params.find(name); it != params.end() && !it->is_structured()) {
            gist[name] = *it;
        }
    }
    if (auto it = params.find("url"); it != params.end()) gist["url"] = withoutQuery(*it);
    for (const char* holder : {"request", "response", "frame"}) {
        auto it = params.find(holder);
        if (it == params.end() || !it->is_object()) continue;
        gist[holder] = withoutQuery(it->value("url", Json()));
        if (holder == std::string_view("frame")) gist["frameId"] = it->value("id", Json());
    }
    return gist;
}

}  // namespace

Connection::Connection(platform::EventLoop& loop, std::unique_ptr<Transport> transport)
    : loop_(loop),
      transport_(std::move(transport)),
      trace_(std::getenv("LANQI_CDP_TRACE") != nullptr) {
    std::weak_ptr<bool> alive = alive_;
    transport_->setReceiver(Transport::Receiver{
        [this, alive](std::string_view bytes) {
            if (!alive.expired()) onBytes(bytes);
        },
        [this, alive] {
            if (!alive.expired()) onClosed();
        },
    });
    closed_ = transport_->closed();
}

bool Connection::callsWaiting() {
    return !waitingDeadlines.empty();
}

Connection::~Connection() {
    alive_.reset();
    if (expiryTimer_) loop_.killTimer(expiryTimer_);
    registry_.failAll("connection ended");
}

std::uint64_t Connection::transmit(std::string_view method, Json&& params,
                                   const std::string& sessionId,
                                   platform::EventLoop::TimePoint deadline,
                                   CallRegistry::Done done) {
    if (closed_) {
        if (done) done(Reply::failure(std::string(method) + ": the browser connection is closed"));
        return 0;
    }
    std::uint64_t id = registry_.add(std::string(method), sessionId, deadline, std::move(done));
    armExpiry();
    Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (message["params"].is_null()) message["params"] = Json::object();
    if (!sessionId.empty()) message["sessionId"] = sessionId;
    // Text from pages and users may hold invalid UTF-8; it is replaced rather than refused.
    std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    text.push_back('\0');
    ++roundTrips_;
    if (!transport_->send(text)) {
        // The transport closed while sending; its close notice has failed the entry already.
        registry_.resolve(
            id, Reply::failure(std::string(method) + ": the browser connection is closed"));
        return 0;
    }
    return id;
}

Reply Connection::call(std::string_view method, Json params, const std::string& sessionId,
                       std::chrono::milliseconds timeout) {
    std::vector<Command> one;
    one.push_back({std::string(method), std::move(params)});
    return std::move(callAll(std::move(one), sessionId, timeout).front());
}

std::vector<Reply> Connection::callAll(std::vector<Command> commands, const std::string& sessionId,
                                       std::chrono::milliseconds timeout) {
    struct State {
        std::size_t left = 0;
        std::vector<std::optional<Reply>> replies;
    };
    auto state = std::make_shared<State>();
    state->replies.resize(commands.size());
    const auto start = loop_.now();
    auto deadline = start + timeout;
    const bool nested = !waitingDeadlines.empty() && waitingDeadlines.back() < deadline;
    const auto failAll = [&](const std::string& why) {
        std::vector<Reply> failed;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            failed.push_back(state->replies[i] ? std::move(*state->replies[i])
                                               : Reply::failure(commands[i].method + why));
        }
        return failed;
    };
    if (nested) {
        deadline = waitingDeadlines.back();
        if (deadline <= start) return failAll(": the call it runs inside is out of time");
    }
    // The wait below gives up by the deadline and says why; the registry keeps no deadline of its
    // own for these, so that the answer to the caller never depends on which of the two came
    // first.
    std::vector<std::uint64_t> ids;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        ++state->left;
        ids.push_back(transmit(commands[i].method, std::move(commands[i].params), sessionId,
                               platform::EventLoop::TimePoint::max(), [state, i](Reply&& r) {
                                   state->replies[i] = std::move(r);
                                   --state->left;
                               }));
    }
    std::weak_ptr<bool> alive = alive_;
    if (state->left > 0) {
        waitingDeadlines.push_back(deadline);
        loop_.runUntil(deadline, [&] { return state->left == 0 || alive.expired(); });
        waitingDeadlines.pop_back();
    }
    if (trace_) {
        const auto us =
            std::chrono::duration_cast<std::chrono::microseconds>(loop_.now() - start).count();
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const auto& reply = state->replies[i];
            std::fprintf(stderr, "[cdp] %s %lld us %s\n", commands[i].method.c_str(),
                         static_cast<long long>(us),
                         !reply      ? "(timed out)"
                         : reply->ok ? ""
                                     : reply->error.c_str());
        }
    }
    if (state->left == 0) return failAll("");
    if (alive.expired()) return failAll(": connection ended");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!state->replies[i]) registry_.cancel(ids[i]);
    }
    // Cut short for the waiting call, this says nothing about the page.
    return failAll(nested ? ": the call it runs inside is out of time" : ": timed out");
}

void Connection::send(std::string_view method, Json params, const std::string& sessionId,
                      std::chrono::milliseconds timeout, CallRegistry::Done done) {
    transmit(method, std::move(params), sessionId, loop_.now() + timeout, std::move(done));
}

void Connection::armExpiry() {
    const auto next = registry_.nextDeadline();
    // A timer that fires no later is there already; it arms the next one when it fires.
    if (next == platform::EventLoop::TimePoint::max() || (expiryTimer_ && expiryDue_ <= next)) {
        return;
    }
    if (expiryTimer_) loop_.killTimer(expiryTimer_);
    expiryDue_ = next;
    const auto delay = std::max(std::chrono::milliseconds(1),
                                std::chrono::ceil<std::chrono::milliseconds>(next - loop_.now()));
    std::weak_ptr<bool> alive = alive_;
    expiryTimer_ = loop_.addTimer(delay, [this, alive] {
        if (!alive.expired()) onExpiry();
    });
}

void Connection::onExpiry() {
    loop_.killTimer(expiryTimer_);
    expiryTimer_ = 0;
    std::weak_ptr<bool> alive = alive_;
    registry_.expire(loop_.now());
    // A failed caller may have ended the connection.
    if (!alive.expired()) armExpiry();
}

void Connection::failSession(const std::string& sessionId, const std::string& why) {
    registry_.failSession(sessionId, why);
}

void Connection::onBytes(std::string_view bytes) {
    if (closed_) return;
    incoming_.append(bytes);
    std::size_t start = 0;
    std::weak_ptr<bool> alive = alive_;
    for (;;) {
        const void* nul =
            std::memchr(incoming_.data() + scanned_, '\0', incoming_.size() - scanned_);
        if (!nul) break;
        std::size_t end = static_cast<const char*>(nul) - incoming_.data();
        onMessage(std::string_view(incoming_).substr(start, end - start));
        if (alive.expired()) return;
        start = end + 1;
        scanned_ = start;
    }
    incoming_.erase(0, start);
    scanned_ = incoming_.size();
    if (incoming_.size() > kMaxMessageBytes) {
        incoming_.clear();
        scanned_ = 0;
        ++malformed_;
        onClosed();
    }
}

void Connection::onMessage(std::string_view text) {
    Json message = Json::parse(text.begin(), text.end(), nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        ++malformed_;
        std::uint64_t id = 0;
        if (leadingId(text, id)) registry_.resolve(id, Reply::failure("malformed answer"));
        return;
    }
    auto idIt = message.find("id");
    if (idIt != message.end()) {
        if (!idIt->is_number_unsigned()) {
            ++malformed_;
            return;
        }
        std::uint64_t id = idIt->get<std::uint64_t>();
        if (trace_) {
            // Where an answer falls among the events: the call's own line comes when its wait ends.
            const std::string* method = registry_.methodOf(id);
            std::fprintf(stderr, "[cdp answer] %s\n", method ? method->c_str() : "?");
        }
        Reply reply;
        auto error = message.find("error");
        if (error != message.end()) {
            const std::string* method = registry_.methodOf(id);
            std::string what =
                error->is_object() && error->contains("message") && (*error)["message"].is_string()
                    ? (*error)["message"].get<std::string>()
                    : std::string("error");
            reply = Reply::failure((method ? *method + ": " : std::string()) + what);
        } else {
            reply.ok = true;
            auto result = message.find("result");
            if (result != message.end()) reply.result = std::move(*result);
        }
        registry_.resolve(id, std::move(reply));
        return;
    }
    auto method = message.find("method");
    if (method == message.end() || !method->is_string()) {
        ++malformed_;
        return;
    }
    std::string sessionId;
    auto session = message.find("sessionId");
    if (session != message.end() && session->is_string()) sessionId = session->get<std::string>();
    static const Json kEmpty = Json::object();
    auto params = message.find("params");
    if (trace_) {
        constexpr std::size_t kShown = 600;
        const std::string shown =
            traceGist(params != message.end() ? *params : kEmpty)
                .dump(-1, ' ', false, Json::error_handler_t::replace);
        std::fprintf(stderr, "[cdp event] %s %.8s %.*s\n", method->get<std::string>().c_str(),
                     sessionId.c_str(), static_cast<int>(std::min(shown.size(), kShown)),
                     shown.c_str());
    }
    if (eventHandler_) {
        try {
            eventHandler_(method->get<std::string>(), params != message.end() ? *params : kEmpty,
                          sessionId);
        } catch (const std::exception&) {
            ++malformed_;  // an event of a shape its handler did not expect
        }
    }
}

void Connection::onClosed() {
    if (closed_) return;
    closed_ = true;
    registry_.failAll("the browser connection closed");
    if (eventHandler_) eventHandler_("Connection.closed", Json::object(), std::string());
}

}  // namespace page::cdp
