// The frames a page gets when the player gives them: at the reading pace while the page asks,
// back to back while a picture is taken, none otherwise; one at a time.
#include "page/cdp/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;
using page::cdp::FramePacer;
using platform::EventLoop;

namespace {

// A browser that draws each frame `drawTime` after it was sent, or never.
class FakeBrowser {
public:
    FakeBrowser(EventLoop& loop, std::chrono::milliseconds drawTime, bool draws = true)
        : loop_(loop), drawTime_(drawTime), draws_(draws) {}

    FramePacer::SendFrame sender() {
        return [this](std::function<void(bool)> done) {
            sent.push_back(loop_.now());
            if (!draws_) return;
            auto timer = std::make_shared<EventLoop::TimerId>(0);
            *timer = loop_.addTimer(drawTime_, [this, timer, done] {
                loop_.killTimer(*timer);
                done(true);
            });
        };
    }
    std::chrono::milliseconds shortestGap() const {
        std::chrono::milliseconds gap = 1h;
        for (std::size_t i = 1; i < sent.size(); ++i) {
            gap = std::min(gap,
                           std::chrono::duration_cast<std::chrono::milliseconds>(sent[i] - sent[i - 1]));
        }
        return gap;
    }

    std::vector<EventLoop::TimePoint> sent;

private:
    EventLoop& loop_;
    std::chrono::milliseconds drawTime_;
    bool draws_;
};

}  // namespace

TEST(FramePacer, APageThatKeepsAskingGetsFramesAtTheReadingPace) {
    struct Row {
        const char* name;
        bool active;
        std::chrono::milliseconds askEvery;  // 0: the page never asks
        std::size_t atLeast, atMost;         // frames over 2 s, the one at the start included
    };
    const Row rows[] = {
        {"asking at every display frame", true, 16ms, 19, 21},
        {"asking now and then", true, 450ms, 5, 6},
        {"never asking", true, 0ms, 1, 1},
        {"a browser that draws its own frames", false, 16ms, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EventLoop loop(EventLoop::TimeSource::Manual);
        FakeBrowser browser(loop, 5ms);
        FramePacer pacer(loop, browser.sender(), 100ms);
        pacer.setActive(row.active);
        EventLoop::TimerId asking = 0;
        if (row.askEvery > 0ms) asking = loop.addTimer(row.askEvery, [&] { pacer.pageAsked(); });
        loop.runFor(2s);
        loop.killTimer(asking);
        EXPECT_GE(browser.sent.size(), row.atLeast);
        EXPECT_LE(browser.sent.size(), row.atMost);
        EXPECT_EQ(pacer.framesSent(), browser.sent.size());
        if (browser.sent.size() > 1) {
            EXPECT_GE(browser.shortestGap(), 100ms);
        }
    }
}

TEST(FramePacer, APictureGetsFramesBackToBackUntilItIsTaken) {
    EventLoop loop(EventLoop::TimeSource::Manual);
    FakeBrowser browser(loop, 5ms);
    FramePacer pacer(loop, browser.sender(), 100ms);
    pacer.setActive(true);
    loop.runFor(1s);
    ASSERT_EQ(browser.sent.size(), 1u);
    {
        const FramePacer::Drawing drawing = pacer.drawing();
        loop.runFor(100ms);
        // One every 5 ms, each sent once the one before was drawn.
        EXPECT_GE(browser.sent.size(), 15u);
        EXPECT_GE(browser.shortestGap(), 5ms);
    }
    const std::size_t afterPicture = browser.sent.size();
    loop.runFor(1s);
    EXPECT_LE(browser.sent.size(), afterPicture + 1) << "frames went on after the picture";
}

TEST(FramePacer, OneFrameAtATimeAndAFrameNeverDrawnIsForgottenWhenThePageGoes) {
    EventLoop loop(EventLoop::TimeSource::Manual);
    FakeBrowser browser(loop, 5ms, false);
    FramePacer pacer(loop, browser.sender(), 100ms);
    pacer.setActive(true);
    const EventLoop::TimerId asking = loop.addTimer(16ms, [&] { pacer.pageAsked(); });
    {
        const FramePacer::Drawing drawing = pacer.drawing();
        loop.runFor(1s);
    }
    EXPECT_EQ(browser.sent.size(), 1u);
    // A page that went away (a crash, a new page) and came back starts again.
    pacer.setActive(false);
    pacer.setActive(true);
    loop.runFor(1s);
    loop.killTimer(asking);
    EXPECT_EQ(browser.sent.size(), 2u);
}
