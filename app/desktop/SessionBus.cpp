#include "app/desktop/SessionBus.h"

#include <systemd/sd-bus.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace app {

namespace {

// How many bus messages one wake-up handles before the rest of the loop gets its turn.
constexpr int kMessagesPerTurn = 64;
// The bus is local: a daemon or a peer that does not answer within this is not waited for.
constexpr std::uint64_t kCallTimeoutUs = 3'000'000;

std::uint64_t monotonicNowUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

}  // namespace

SessionBus::SessionBus(platform::EventLoop& loop)
    : loop_(loop), alive_(std::make_shared<bool>(true)) {}

SessionBus::~SessionBus() {
    close();
}

std::unique_ptr<SessionBus> SessionBus::open(platform::EventLoop& loop) {
    std::unique_ptr<SessionBus> session(new SessionBus(loop));
    if (sd_bus_open_user(&session->bus_) < 0) {
        session->bus_ = nullptr;
        return nullptr;
    }
    sd_bus_set_method_call_timeout(session->bus_, kCallTimeoutUs);
    session->watch();
    if (!session->connected()) return nullptr;
    return session;
}

void SessionBus::close() {
    if (watch_) loop_.unwatchFd(watch_);
    watch_ = 0;
    if (timer_) loop_.killTimer(timer_);
    timer_ = 0;
    // Nothing is flushed, so a stuck daemon cannot hold us up; the services' slots keep the
    // closed connection's memory until they let go of them.
    if (bus_) bus_ = sd_bus_close_unref(bus_);
}

std::size_t SessionBus::afterMessages(std::function<void()> work) {
    followUps_.emplace_back(++followUpsMade_, std::move(work));
    return followUpsMade_;
}

void SessionBus::forget(std::size_t id) {
    std::erase_if(followUps_, [id](const auto& entry) { return entry.first == id; });
}

void SessionBus::sent() {
    watch();
}

void SessionBus::watch() {
    if (!bus_) return;
    const int fd = sd_bus_get_fd(bus_);
    const int events = sd_bus_get_events(bus_);
    std::uint64_t due = 0;
    if (fd < 0 || events < 0 || sd_bus_get_timeout(bus_, &due) < 0) {
        close();
        return;
    }
    if (!watch_ || events != watchedEvents_) {
        if (watch_) loop_.unwatchFd(watch_);
        watchedEvents_ = events;
        watch_ = loop_.watchFd(fd, static_cast<short>(events), [this](short) { onReady(); });
    }
    if (due == timerDue_ && (timer_ || due == UINT64_MAX)) return;
    if (timer_) loop_.killTimer(timer_);
    timer_ = 0;
    timerDue_ = due;
    if (due == UINT64_MAX) return;
    const std::uint64_t now = monotonicNowUs();
    const auto wait = std::chrono::milliseconds(due > now ? (due - now + 999) / 1000 : 0);
    timer_ = loop_.addTimer(wait, [this] {
        loop_.killTimer(timer_);
        timer_ = 0;
        timerDue_ = 0;
        onReady();
    });
}

void SessionBus::onReady() {
    if (!bus_) return;
    if (!dispatch()) {
        close();
        return;
    }
    // A follow-up may run the loop, which may bring this back nested: each runs its own turn.
    const auto followUps = followUps_;
    for (const auto& [id, work] : followUps) {
        if (std::any_of(followUps_.begin(), followUps_.end(),
                        [id = id](const auto& entry) { return entry.first == id; })) {
            work();
        }
    }
    watch();
}

void SessionBus::catchUp() {
    loop_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) onReady();
    });
}

bool SessionBus::dispatch() {
    for (int i = 0; i < kMessagesPerTurn; ++i) {
        const int r = sd_bus_process(bus_, nullptr);
        if (r < 0) return false;
        if (r == 0) return true;
    }
    // More may wait in the library's memory: come back after the rest of this turn of the loop.
    catchUp();
    return true;
}

}  // namespace app
