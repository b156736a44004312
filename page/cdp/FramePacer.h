#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/EventLoop.h"

namespace page::cdp {

// The frames of a page whose browser draws none on its own (begin-frame control): nobody looks
// at the page, so it gets a frame only when something needs one. The page asks for one when its
// script waits for an animation frame (its animation loop, a lyric line moved on in a frame
// callback): those come at most `askedInterval` apart, the pace at which the player reads the
// page. A picture of the page needs frames until it is drawn: while one is taken they follow one
// another. Everything else of the page (timers, sound, changes of the document) runs without
// frames; animations of style sheets stand still between them, unseen.
//
// Off (the full browser, which draws its own frames), it sends nothing.
class FramePacer {
public:
    // Sends one frame to the page and calls `done` with whether it was drawn, once the browser
    // answered (or the request failed).
    using SendFrame = std::function<void(std::function<void(bool drawn)> done)>;

    FramePacer(platform::EventLoop& loop, SendFrame send,
               std::chrono::milliseconds askedInterval = std::chrono::milliseconds(100));
    ~FramePacer();
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    // On while the page's browser leaves its frames to the player; turning it on gives the page
    // a frame at once (it may have asked already), turning it off forgets what was asked for.
    void setActive(bool active);
    bool active() const { return active_; }
    // The page's script asked for an animation frame.
    void pageAsked();

    // While one lives, frames follow one another: a picture the browser takes waits for one.
    class Drawing {
    public:
        Drawing(Drawing&& other) noexcept;
        Drawing& operator=(Drawing&&) = delete;
        ~Drawing();

    private:
        friend class FramePacer;
        explicit Drawing(FramePacer* pacer);
        FramePacer* pacer_;
        std::weak_ptr<bool> alive_;
    };
    Drawing drawing();

    // Frames sent so far, for tests and benchmarks.
    std::uint64_t framesSent() const { return framesSent_; }

private:
    void schedule();
    void sendNow();
    void onDrawn();

    platform::EventLoop& loop_;
    SendFrame send_;
    std::chrono::milliseconds askedInterval_;
    bool active_ = false;
    bool asked_ = false;
    int drawings_ = 0;
    bool inFlight_ = false;
    platform::EventLoop::TimePoint lastSent_{};
    platform::EventLoop::TimerId timer_ = 0;
    std::uint64_t framesSent_ = 0;
    // A frame's answer may come after the pacer, or its page, is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::uint64_t generation_ = 0;
};

}  // namespace page::cdp
