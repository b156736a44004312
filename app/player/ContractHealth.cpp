/*
 * Keeps the footer line that names what the polls no longer find on the page. observe() folds each
 * poll into the optional links seen so far and the time since a complete page first lacked
 * something. It then calls judge(), which clears the line, sets a timer to judge again when the
 * grace ends, or lists what is missing.
 */
#include "app/player/ContractHealth.h"

#include "app/player/PlayerLayout.h"

namespace app {

namespace {

constexpr std::uint32_t kLineColor = 0xE6FFFFFF;

}  // namespace

ContractHealth::ContractHealth(platform::EventLoop& loop) : loop_(loop) {}

ContractHealth::~ContractHealth() {
    if (graceTimer_) loop_.killTimer(graceTimer_);
}

void ContractHealth::create(framework::ControlId parent, int x, int y, int width, int height) {
    line_.create(parent, x, y, width, height, "", kPlayerFont, 12, kLineColor, 0, 0,
                 controls::Label::kVCenter);
    line_.setWordWrap(0);
}

void ContractHealth::observe(const Findings& found) {
    // A new document forgets the optional links seen before, so its own must show before their
    // absence counts.
    if (found.document != last_.document) likeSeen_ = trashSeen_ = false;
    likeSeen_ = likeSeen_ || found.like;
    trashSeen_ = trashSeen_ || found.trash;
    const bool whole = found.title && found.lyrics && found.playLink &&
                       (found.like || !likeSeen_) && (found.trash || !trashSeen_);
    // The wait restarts on a new document or a whole page; only a complete page starts it.
    if (whole || found.document != last_.document) missingSince_.reset();
    if (!whole && found.complete && !missingSince_) missingSince_ = loop_.now();
    last_ = found;
    judge();
}

void ContractHealth::judge() {
    // Only one recheck timer is kept at a time.
    if (graceTimer_) loop_.killTimer(graceTimer_);
    graceTimer_ = 0;
    if (!missingSince_) {
        line_.setText("");
        return;
    }
    const platform::EventLoop::TimePoint due = *missingSince_ + kGrace;
    // Example: missing since 0 ms gives due 5000 ms, and a poll at 3000 ms sets a 2000 ms timer.
    if (loop_.now() < due) {
        recheckAt(due);
        return;
    }
    std::string missing;
    auto note = [&](bool present, const char* what) {
        if (present) return;
        if (!missing.empty()) missing += "、";
        missing += what;
    };
    note(last_.title, "歌名");
    note(last_.lyrics, "歌词");
    note(last_.playLink, "播放键");
    note(last_.like || !likeSeen_, "收藏键");
    note(last_.trash || !trashSeen_, "垃圾桶键");
    line_.setText("页面已改版，找不到" + missing);
}

void ContractHealth::recheckAt(platform::EventLoop::TimePoint when) {
    // Rounded up so the timer does not fire before due, which would only schedule another recheck.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - loop_.now());
    graceTimer_ = loop_.addTimer(wait, [this] { judge(); });
}

}  // namespace app
