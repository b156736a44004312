#pragma once

#include <memory>

#include "page/cdp/PageHost.h"
#include "platform/WindowSystem.h"

namespace app {

// The player's one top-level window and its page host, the hidden browser that holds the
// station's page. The browser is not started here: start-up starts it once the splash shows.
class PlayerForm {
public:
    static constexpr platform::Rect kBounds{50, 50, 1200, 610};

    PlayerForm(platform::WindowSystem& windows, platform::EventLoop& loop,
               page::cdp::PageHost::Options hostOptions = {});
    // Ends the browser's whole process tree and removes its own folder (a temporary profile
    // too), then the window if it is still there.
    ~PlayerForm();
    PlayerForm(const PlayerForm&) = delete;
    PlayerForm& operator=(const PlayerForm&) = delete;

    platform::WindowId window() const { return window_; }
    bool windowAlive() const { return windows_.exists(window_); }
    page::cdp::PageHost& host() { return *host_; }
    // Brings the window to the front of the desktop.
    void activate() { windows_.activate(window_); }
    // Whether the user works in the player's window now.
    bool active() const { return windows_.isActive(window_); }
    // Asks the window to close, as its close button does (the hide effect plays first).
    void close();

private:
    platform::WindowSystem& windows_;
    platform::WindowId window_ = 0;
    std::unique_ptr<page::cdp::PageHost> host_;
};

}  // namespace app
