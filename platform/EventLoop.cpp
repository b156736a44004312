#include "platform/EventLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

EventLoop::EventLoop(TimeSource source)
    : source_(source), manualNow_(Clock::now()), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

EventLoop::~EventLoop() {
    stepTimes_.report();
    if (wakeFd_ >= 0) close(wakeFd_);
}

EventLoop::TimePoint EventLoop::now() const {
    return source_ == TimeSource::Manual ? manualNow_ : Clock::now();
}

EventLoop::TimerId EventLoop::addTimer(std::chrono::milliseconds interval,
                                       std::function<void()> tick) {
    if (interval.count() < 1 || !tick) return 0;
    auto timer = std::make_shared<Timer>();
    timer->interval = interval;
    timer->due = now() + interval;
    timer->tick = std::move(tick);
    TimerId id = nextId_++;
    timers_.emplace(id, std::move(timer));
    return id;
}

void EventLoop::killTimer(TimerId id) { timers_.erase(id); }

bool EventLoop::hasTimer(TimerId id) const { return timers_.count(id) != 0; }

EventLoop::WatchId EventLoop::watchFd(int fd, short events, std::function<void(short)> onReady) {
    if (fd < 0 || !onReady) return 0;
    WatchId id = nextId_++;
    watches_.emplace(id, std::make_shared<Watch>(Watch{fd, events, std::move(onReady)}));
    return id;
}

void EventLoop::unwatchFd(WatchId id) { watches_.erase(id); }

void EventLoop::addPrepareHook(std::function<bool()> hook) {
    prepareHooks_.push_back(std::move(hook));
}

void EventLoop::post(std::function<void()> task) {
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(task));
    }
    std::uint64_t one = 1;
    // A full counter already means "wake up"; nothing else can go wrong with an eventfd write.
    [[maybe_unused]] ssize_t written = write(wakeFd_, &one, sizeof one);
}

void EventLoop::run() {
    while (!quitRequested_) step(TimePoint::max());
    quitRequested_ = false;
}

void EventLoop::quit() { quitRequested_ = true; }

bool EventLoop::runUntil(TimePoint deadline, const std::function<bool()>& done) {
    while (!quitRequested_) {
        if (done && done()) return true;
        if (now() >= deadline) return false;
        step(deadline);
    }
    return done && done();
}

bool EventLoop::runFor(Duration duration, const std::function<bool()>& done) {
    return runUntil(now() + duration, done);
}

EventLoop::TimePoint EventLoop::nextTimerDue() const {
    TimePoint next = TimePoint::max();
    for (const auto& [id, timer] : timers_) {
        if (!timer->running) next = std::min(next, timer->due);
    }
    return next;
}

void EventLoop::step(TimePoint deadline) {
    stepTimes_.beginStep();
    bool handled = false;
    for (std::size_t i = 0; i < prepareHooks_.size(); ++i) handled |= prepareHooks_[i]();
    handled |= runPostedTasks();

    const TimePoint timerDue = nextTimerDue();
    TimePoint wakeAt = std::min(deadline, timerDue);
    int timeoutMs = -1;
    if (source_ == TimeSource::Manual || handled) {
        // Virtual time never sleeps but jumps to the next thing that is due; and work already
        // done in this step may have met the caller's condition, which is checked first.
        timeoutMs = 0;
    } else if (wakeAt != TimePoint::max()) {
        auto left = wakeAt - Clock::now();
        // Round up so that a wake-up never comes before the timer is due and spins.
        timeoutMs = left <= Duration::zero()
                        ? 0
                        : static_cast<int>(std::min<std::int64_t>(
                              std::chrono::ceil<std::chrono::milliseconds>(left).count(), 1 << 30));
    }

    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Watch>> polled;
    fds.push_back({wakeFd_, POLLIN, 0});
    for (const auto& [id, watch] : watches_) {
        fds.push_back({watch->fd, watch->events, 0});
        polled.push_back(watch);
    }
    stepTimes_.beginWait();
    int ready = poll(fds.data(), fds.size(), timeoutMs);
    stepTimes_.endWait();
    if (source_ == TimeSource::Real || ready > 0) ++wakeups_;
    if (source_ == TimeSource::Manual && !handled && ready <= 0 && wakeAt != TimePoint::max() &&
        wakeAt > manualNow_) {
        // Virtual time jumps where real time would have slept: a timer falling due there wakes
        // the loop as it would in real time; the end of the caller's run does not.
        if (timerDue == wakeAt) ++wakeups_;
        manualNow_ = wakeAt;
    }

    if (ready > 0) {
        if (fds[0].revents) drainWakeFd();
        for (std::size_t i = 1; i < fds.size(); ++i) {
            // A callback may have removed a later watch; the shared pointer keeps it alive, and
            // the check below skips it.
            const auto& watch = polled[i - 1];
            if (!fds[i].revents) continue;
            bool stillWatched = std::any_of(watches_.begin(), watches_.end(),
                                            [&](const auto& w) { return w.second == watch; });
            if (stillWatched) watch->onReady(fds[i].revents);
        }
    }
    runDueTimers();
    runPostedTasks();
    stepTimes_.endStep();
}

void EventLoop::runDueTimers() {
    TimePoint current = now();
    std::vector<std::pair<TimerId, std::shared_ptr<Timer>>> due;
    for (const auto& [id, timer] : timers_) {
        if (!timer->running && timer->due <= current) due.emplace_back(id, timer);
    }
    // Ties tick in the order the timers were made.
    std::stable_sort(due.begin(), due.end(),
              [](const auto& a, const auto& b) { return a.second->due < b.second->due; });
    for (auto& [id, timer] : due) {
        auto it = timers_.find(id);
        if (it == timers_.end() || it->second != timer) continue;  // killed by an earlier tick
        timer->due += timer->interval;
        // Missed ticks are dropped, not replayed: one tick per free moment of the loop.
        if (timer->due <= current) timer->due = current + timer->interval;
        timer->running = true;
        auto tick = timer->tick;  // the callback may kill its own timer
        tick();
        timer->running = false;
    }
}

bool EventLoop::runPostedTasks() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(postedMutex_);
        tasks.swap(posted_);
    }
    for (auto& task : tasks) task();
    return !tasks.empty();
}

void EventLoop::drainWakeFd() {
    std::uint64_t count;
    while (read(wakeFd_, &count, sizeof count) > 0) {
    }
}

}  // namespace platform
