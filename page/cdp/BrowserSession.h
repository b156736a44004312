#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "page/cdp/BrowserProcess.h"
#include "page/cdp/Connection.h"
#include "page/cdp/FramePacer.h"
#include "page/cdp/Reply.h"
#include "platform/EventLoop.h"

namespace page::cdp {

class PageState;

// The browser the page host drives and the one page session in it: it starts the browser,
// attaches to its page, prepares it (the player's scripts, the viewport), and keeps it alive.
//
// When the page's renderer dies it loads the last address again; when the browser dies (the pipe
// closes) it starts a new one on the same profile and does the same, less and less often while
// that fails. A page that stops answering is probed until it answers again. Meanwhile every call
// fails at once. Dialogs of the page are dismissed as they open. All other events of the page's
// session go to the page state, which it also tells when the page's objects are gone.
//
// The page may also be shown: a browser with a window takes the hidden one's place the way a new
// browser takes a dead one's, and when the user closes the window a hidden one takes its place
// again.
class BrowserSession {
public:
    struct Options {
        BrowserProcess::Options browser;
        // A desktop-sized viewport: a page laid out in a tiny one would give blank pictures.
        int viewportWidth = 1280;
        int viewportHeight = 800;
        std::chrono::milliseconds callTimeout{2000};
        // The longest wait for a picture of the page.
        std::chrono::milliseconds screenshotTimeout{10000};
    };

    BrowserSession(platform::EventLoop& loop, Options options, PageState& page);
    ~BrowserSession();
    BrowserSession(const BrowserSession&) = delete;
    BrowserSession& operator=(const BrowserSession&) = delete;

    // See PageHost for these.
    bool start();
    void stop();
    bool ready() const;
    const std::string& error() const { return error_; }
    bool navigate(const std::string& address);
    const std::string& loadError() const { return loadError_; }
    bool renew();
    void show();
    bool shown() const { return shown_; }
    // Attached to a page, which may not be answering now.
    bool attached() const { return state_ == State::Ready; }
    // Not ready for calls yet or again: a lost page comes back, or a new one is on its way.
    bool recovering() const { return state_ == State::Recovering; }
    void setPageLostListener(std::function<void()> listener) {
        pageLostListener_ = std::move(listener);
    }

    // A call on the page's session. A page that lets it time out counts as hung from then on.
    Reply call(const std::string& method, nlohmann::json params,
               std::chrono::milliseconds timeout);
    // Sends on the page's session without waiting; nothing when there is no browser.
    void send(const std::string& method, nlohmann::json params,
              std::chrono::milliseconds timeout = std::chrono::seconds(10),
              CallRegistry::Done done = {});

    const Options& options() const { return options_; }
    // The page's frames, given by the player where the browser draws none on its own.
    FramePacer& frames() { return frames_; }
    const FramePacer& frames() const { return frames_; }
    // The page's target id, which is also its top-level frame's id.
    const std::string& targetId() const { return targetId_; }
    // Names the events between the player's two scripts in the page; a page cannot guess it.
    const std::string& token() const { return token_; }

    std::uint64_t pageCalls() const { return pageCalls_; }
    std::uint64_t roundTrips() const;
    int crashes() const { return crashes_; }
    int recoveries() const { return recoveries_; }
    pid_t browserPid() const { return process_ ? process_->pid() : -1; }

private:
    enum class State { Stopped, Ready, Recovering };

    // Starts a browser, with a window when the page is to be shown.
    bool spawnProcess();
    // Starts a browser, attaches to its page and, unless `address` is empty, loads it there.
    bool launch(const std::string& address);
    // Attaches to the browser's page, or with `newPage` to a new one, and unless `address` is
    // empty loads it there.
    bool attachPage(const std::string& address, bool newPage = false);
    bool prepareAttachedPage(const std::string& address);
    // Lets go of a browser that died (or is being replaced) and its connection; the next one
    // takes its folder (with a temporary profile) over.
    void retire();
    void onEvent(const std::string& method, const nlohmann::json& params,
                 const std::string& sessionId);
    void onPageGone(const std::string& why, bool browserGone);
    void scheduleRecovery(std::chrono::milliseconds delay);
    void recover();
    void markUnresponsive();
    void sendProbe();
    // Replaces the hidden browser by one with a window, as a dead browser is replaced.
    void moveToWindow();

    platform::EventLoop& loop_;
    Options options_;
    PageState& page_;
    // The browser draws the page's frames only when the player asks (the headless shell).
    bool frameControl_ = false;
    FramePacer frames_;
    std::unique_ptr<BrowserProcess> process_;
    // A browser that died or was replaced, its processes ended, whose folder (with a temporary
    // profile) the next one takes over.
    std::unique_ptr<BrowserProcess> retired_;
    std::unique_ptr<Connection> connection_;
    State state_ = State::Stopped;
    std::string error_;
    std::string targetId_;
    std::string sessionId_;
    std::string lastAddress_;
    std::string loadError_;
    std::string token_;
    std::function<void()> pageLostListener_;

    std::uint64_t pageCalls_ = 0;
    std::uint64_t roundTripsBefore_ = 0;
    int crashes_ = 0;
    int recoveries_ = 0;
    bool browserGone_ = false;
    bool recovering_ = false;
    // A call to the page timed out: later calls fail at once until the page answers again.
    bool unresponsive_ = false;
    // The page is to be shown in a window, and whether the browser that runs has one.
    bool shown_ = false;
    bool windowed_ = false;
    // The page is being closed for its browser to be replaced, and whether it has gone.
    bool leaving_ = false;
    bool leftPage_ = false;
    int failedRecoveries_ = 0;
    platform::EventLoop::TimerId recoveryTimer_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace page::cdp
