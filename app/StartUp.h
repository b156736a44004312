#pragma once

#include <string>

#include "app/PlayerForm.h"
#include "app/PlayerGlobals.h"
#include "controls/Label.h"
#include "controls/Timer.h"

namespace app {

// How the player window comes to life: the window is built and shows the splash from its first
// frame while the page loads in the hidden browser; once the page is complete the page's
// background picture becomes the window's, polling starts and the splash slides away.
//
// Neither a page that never completes nor a browser that cannot be started leaves the user
// without a word: the splash then says so in one line while the player keeps trying.
class StartUp {
public:
    // How long a page may take before the splash says it cannot be opened.
    static constexpr int kSlowPageMs = 10000;
    // How often a browser that could not be started, or a start page that could not be loaded,
    // is tried again.
    static constexpr int kRetryMs = 5000;

    StartUp(platform::EventLoop& loop, PlayerGlobals& g, PlayerForm& form,
            std::string startAddress);
    StartUp(const StartUp&) = delete;
    StartUp& operator=(const StartUp&) = delete;

    // The window exists: attach the page, build the interface, show the splash, start waiting.
    void onPlayerWindowCreated();
    // Each tick of the first phase: waits (up to 5 s, the loop running meanwhile) for the page to
    // complete, then switches to polling. Harmless when repeated.
    void waitForPage();
    // The page's background picture becomes the window's; the splash slides away in any case.
    void takeBackground();

    bool splashGone() const { return splashGone_; }
    // The line the splash shows (empty while all goes well).
    std::string noticeText() const;

private:
    // Starts the browser and opens the start page in it; false (with the error told) when the
    // browser cannot be started.
    bool startBrowser();
    // The page host shows its error page instead of the start page: loads the start page again
    // now and then.
    void retryStartPage();
    void slideSplashAway();
    void splashStep();
    void showNotice(const std::string& text);
    platform::EventLoop& loop_;
    PlayerGlobals& g_;
    PlayerForm& form_;
    std::string startAddress_;

    bool browserStarted_ = false;
    bool startingBrowser_ = false;
    std::string lastBrowserError_;
    platform::EventLoop::TimePoint lastBrowserTry_{};
    platform::EventLoop::TimePoint loadingSince_{};
    platform::EventLoop::TimePoint lastNavigation_{};
    bool slowPageTold_ = false;

    controls::Label splashNotice_;
    controls::Timer splashTimer_;
    bool splashLeaving_ = false;
    bool splashGone_ = false;
};

}  // namespace app
