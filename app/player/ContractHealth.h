#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "controls/Label.h"
#include "framework/Control.h"
#include "platform/EventLoop.h"

namespace app {

// Whether the page still shows what the player reads. When the service redesigns its page, the
// player's queries find nothing and it would show blanks without a word; instead, once the page
// has gone without the song title, the lyrics list or the play link for a while, and was complete
// meanwhile, one short line in the footer says which are missing, and it goes as soon as they are
// back.
//
// The grace time lets a page build its elements after its load and take them out for a moment
// at a song change. Polls that find the page loading neither start nor end it: a service page
// fetches things all the time, and a loading page is not judged.
class ContractHealth {
public:
    static constexpr std::chrono::milliseconds kGrace{5000};

    // What a poll found on the page.
    struct Findings {
        bool complete = false;
        // The page host's incarnation: a page loaded again after a crash gets its grace again.
        std::uint64_t document = 0;
        bool title = false;
        bool lyrics = false;
        bool playLink = false;
        // The optional links: their absence is told only once this document has shown them.
        bool like = false;
        bool trash = false;
    };

    explicit ContractHealth(platform::EventLoop& loop);
    ~ContractHealth();
    ContractHealth(const ContractHealth&) = delete;
    ContractHealth& operator=(const ContractHealth&) = delete;

    // Places the line, empty, in the footer row.
    void create(framework::ControlId parent, int x, int y, int width, int height);

    // What a poll found; the poll has looked for the elements already, so nothing is read twice.
    void observe(const Findings& found);

    // What the footer line says now; empty while the page meets the contract.
    std::string text() const { return line_.text(); }
    framework::ControlId id() const { return line_.id(); }

private:
    void judge();
    void recheckAt(platform::EventLoop::TimePoint when);

    platform::EventLoop& loop_;
    controls::Label line_;
    Findings last_;
    // The optional links the document has shown.
    bool likeSeen_ = false;
    bool trashSeen_ = false;
    // Since when a complete page has been seen without some of the elements.
    std::optional<platform::EventLoop::TimePoint> missingSince_;
    // Judges again when the grace ends, so that the line comes also when no poll follows.
    platform::EventLoop::TimerId graceTimer_ = 0;
};

}  // namespace app
