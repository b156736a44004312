#include "page/cdp/BrowserSession.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "page/cdp/Guarded.h"
#include "page/cdp/PageAgent.h"
#include "page/cdp/PageState.h"
#include "page/cdp/PipeTransport.h"

namespace page::cdp {

namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// The first answers of a freshly started browser take a while on a loaded machine.
constexpr std::chrono::milliseconds kStartTimeout{15000};
// How long a probe of a page that stopped answering may take before the next one goes out.
constexpr std::chrono::seconds kProbeTimeout{30};
// A recovery put off while a call waits (its calls would wait inside that one), or while another
// recovery runs.
constexpr std::chrono::milliseconds kRecoveryAfterCalls{20};
constexpr std::chrono::milliseconds kRecoveryAfterRecovery{100};
// A frame the browser did not draw in this time is given up on; the next one may come.
constexpr std::chrono::milliseconds kFrameTimeout{5000};
// How long a browser that did not answer at its start may take to be seen ending, when its
// closed pipe told that it ends.
constexpr std::chrono::milliseconds kEndedWait{200};
// A browser that cannot start (or keeps dying) is tried again after 1 s, 2 s, 4 s ... up to 30 s.
constexpr std::chrono::milliseconds kRetryFirst{1000};
constexpr std::chrono::milliseconds kRetryLongest{30000};
// How long a page closed for its browser to be replaced may take to run its handlers for leaving.
constexpr std::chrono::milliseconds kLeaveWait{5000};

}  // namespace

BrowserSession::BrowserSession(platform::EventLoop& loop, Options options, PageState& page)
    : loop_(loop),
      options_(std::move(options)),
      page_(page),
      frames_(loop, [this](std::function<void(bool)> drawn) {
          if (!connection_) return drawn(false);
          send("HeadlessExperimental.beginFrame", Json::object(), kFrameTimeout,
               [drawn = std::move(drawn)](Reply&& r) { drawn(r.ok); });
      }) {
    std::random_device random;
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", random(), random(), random(), random());
    token_ = text;
}

BrowserSession::~BrowserSession() {
    alive_.reset();
    stop();
}

bool BrowserSession::ready() const {
    return state_ == State::Ready && !unresponsive_ && connection_ && !connection_->closed();
}

std::uint64_t BrowserSession::roundTrips() const {
    return roundTripsBefore_ + (connection_ ? connection_->roundTrips() : 0);
}

Reply BrowserSession::call(const std::string& method, Json params,
                           std::chrono::milliseconds timeout) {
    if (!connection_) return Reply::failure(method + ": no browser");
    ++pageCalls_;
    std::uint64_t incarnation = page_.incarnation();
    Reply r = connection_->call(method, std::move(params), sessionId_, timeout);
    if (!r.ok && incarnation == page_.incarnation() && state_ == State::Ready &&
        r.error.ends_with(": timed out")) {
        markUnresponsive();
    }
    return r;
}

void BrowserSession::send(const std::string& method, Json params,
                          std::chrono::milliseconds timeout, CallRegistry::Done done) {
    if (connection_) connection_->send(method, std::move(params), sessionId_, timeout, std::move(done));
}

void BrowserSession::markUnresponsive() {
    // A page whose script never yields answers nothing; rather than have every poll wait for its
    // time-out, calls fail at once until a probe is answered.
    if (unresponsive_) return;
    unresponsive_ = true;
    page_.noteChange();
    sendProbe();
}

void BrowserSession::sendProbe() {
    if (!connection_ || connection_->closed() || !unresponsive_) return;
    std::weak_ptr<bool> alive = alive_;
    std::uint64_t incarnation = page_.incarnation();
    connection_->send("Runtime.evaluate", {{"expression", "0"}}, sessionId_, kProbeTimeout,
                      [this, alive, incarnation](Reply&& r) {
                          if (alive.expired() || incarnation != page_.incarnation()) return;
                          if (r.ok) {
                              unresponsive_ = false;
                              page_.noteChange();
                          } else {
                              // Called from inside the registry: the next probe goes out later.
                              loop_.post([this, alive] {
                                  if (!alive.expired()) sendProbe();
                              });
                          }
                      });
}

bool BrowserSession::start() {
    if (ready()) return true;
    stop();
    if (!launch("")) {
        stop();
        return false;
    }
    return true;
}

void BrowserSession::stop() {
    if (recoveryTimer_) loop_.killTimer(recoveryTimer_);
    recoveryTimer_ = 0;
    state_ = State::Stopped;
    unresponsive_ = false;
    windowed_ = false;
    leaving_ = false;
    frames_.setActive(false);
    page_.setReloading(false);
    if (connection_) {
        // Asked to close, the browser saves what it keeps and ends its helpers itself; it is
        // ended by signal only when it does not (BrowserProcess::endProcesses).
        if (!connection_->closed()) connection_->send("Browser.close", Json::object(), "");
        roundTripsBefore_ += connection_->roundTrips();
    }
    connection_.reset();
    if (process_) process_->stop();
    process_.reset();
    retired_.reset();
    page_.clear();
    page_.newIncarnation();
    page_.noteChange();
}

bool BrowserSession::spawnProcess() {
    error_.clear();
    BrowserProcess::Options browser = options_.browser;
    windowed_ = shown_;
    if (windowed_) {
        browser.window = true;
        // As large as the viewport of a hidden page, which the page is laid out for.
        browser.extraArguments.push_back("--window-size=" + std::to_string(options_.viewportWidth) +
                                         "," + std::to_string(options_.viewportHeight));
    }
    process_ = std::make_unique<BrowserProcess>();
    const bool started = retired_ ? process_->startOnProfileOf(*retired_, browser)
                                  : process_->start(browser);
    // Its profile went over to the new browser.
    retired_.reset();
    if (!started) {
        error_ = process_->error();
        return false;
    }
    frameControl_ = process_->kind() == BrowserProcess::Kind::HeadlessShell;
    int writeFd = process_->takeWriteFd();
    int readFd = process_->takeReadFd();
    connection_ = std::make_unique<Connection>(
        loop_, std::make_unique<PipeTransport>(loop_, writeFd, readFd));
    std::weak_ptr<bool> alive = alive_;
    connection_->setEventHandler(
        [this, alive](const std::string& method, const Json& params, const std::string& session) {
            if (alive.expired()) return;
            // An event of an unexpected shape is ignored like one of an unknown kind.
            guarded([&] { onEvent(method, params, session); }, [](const std::exception&) {});
        });
    browserGone_ = false;
    return true;
}

void BrowserSession::retire() {
    if (connection_) roundTripsBefore_ += connection_->roundTrips();
    connection_.reset();
    if (process_) {
        process_->endProcesses();
        retired_ = std::move(process_);
    }
}

bool BrowserSession::launch(const std::string& address) {
    if (!spawnProcess()) return false;
    if (!attachPage(address)) {
        // A program that is no browser ends as it starts, which says more than its silence.
        const std::string ended = process_->endedBecause(kEndedWait);
        if (!ended.empty()) error_ = ended;
        if (error_.empty()) error_ = "the browser did not open its page";
        return false;
    }
    return true;
}

bool BrowserSession::attachPage(const std::string& address, bool newPage) {
    return guarded(
        [&] {
            sessionId_.clear();
            targetId_.clear();
            frames_.setActive(false);
            // The browser's own first page draws its frames by itself; where the player can give
            // them, the page it uses is one of its own making, and the first one goes.
            std::string firstPage;
            if (!newPage) {
                Reply targets =
                    connection_->call("Target.getTargets", Json::object(), "", kStartTimeout);
                if (!targets.ok) {
                    error_ = "the browser does not answer: " + targets.error;
                    return false;
                }
                for (const auto& info : targets.result.value("targetInfos", Json::array())) {
                    if (info.value("type", "") == "page") {
                        firstPage = info.value("targetId", "");
                        break;
                    }
                }
            }
            if (!frameControl_) targetId_ = firstPage;
            if (targetId_.empty()) {
                Json params = {{"url", "about:blank"}};
                if (frameControl_) params["enableBeginFrameControl"] = true;
                Reply created =
                    connection_->call("Target.createTarget", std::move(params), "", kStartTimeout);
                if (!created.ok) {
                    error_ = "the browser cannot open a page: " + created.error;
                    return false;
                }
                targetId_ = created.result.value("targetId", "");
                if (!firstPage.empty()) {
                    connection_->send("Target.closeTarget", {{"targetId", firstPage}}, "");
                }
            }
            page_.setTopFrame(targetId_);
            Reply attached =
                connection_->call("Target.attachToTarget",
                                  {{"targetId", targetId_}, {"flatten", true}}, "", kStartTimeout);
            if (!attached.ok) {
                error_ = "cannot attach to the browser's page: " + attached.error;
                return false;
            }
            sessionId_ = attached.result.value("sessionId", "");
            return prepareAttachedPage(address);
        },
        [this](const std::exception& e) {
            error_ = std::string("unexpected answer from the browser: ") + e.what();
            return false;
        });
}

bool BrowserSession::prepareAttachedPage(const std::string& address) {
    std::vector<Connection::Command> setup = {
        {"Page.enable", Json::object()},
        {"Page.addScriptToEvaluateOnNewDocument",
         {{"source", pageBridgeSource(token_)}, {"runImmediately", true}}},
        {"Page.addScriptToEvaluateOnNewDocument",
         {{"source", pageAgentSource(token_)},
          {"worldName", kAgentWorld},
          {"runImmediately", true}}},
        // Only to know when pictures and style sheets are on their way; no bodies are kept.
        {"Network.enable", {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}}},
        {"Runtime.enable", Json::object()},
    };
    // A window has the size the user gives it.
    if (!windowed_) {
        setup.push_back({"Emulation.setDeviceMetricsOverride",
                         {{"width", options_.viewportWidth},
                          {"height", options_.viewportHeight},
                          {"deviceScaleFactor", 1},
                          {"mobile", false}}});
    }
    if (frameControl_) {
        // The agent tells through it when the page asks for a frame.
        setup.push_back({"Runtime.addBinding",
                         {{"name", kFrameBinding}, {"executionContextName", kAgentWorld}}});
    }
    const std::vector<Reply> replies =
        connection_->callAll(std::move(setup), sessionId_, kStartTimeout);
    for (const Reply& r : replies) {
        if (!r.ok) {
            error_ = "cannot prepare the browser's page: " + r.error;
            return false;
        }
    }
    if (!address.empty()) {
        // Only now that the page's renderer has taken the scripts: they run before any script of
        // the page. The browser answers a navigation itself, and one sent with the set-up could
        // load the page before its renderer took them.
        const std::uint64_t starts = page_.topFrameStarts();
        Reply navigated =
            connection_->call("Page.navigate", {{"url", address}}, sessionId_, kStartTimeout);
        if (!navigated.ok) {
            error_ = "cannot load the page: " + navigated.error;
            return false;
        }
        page_.countAsLoadingUnlessTold(starts);
    }
    state_ = State::Ready;
    frames_.setActive(frameControl_);
    page_.newIncarnation();
    page_.noteChange();
    return true;
}

bool BrowserSession::navigate(const std::string& address) {
    lastAddress_ = address;
    return guarded(
        [&] {
            if (!ready()) return false;
            const std::uint64_t starts = page_.topFrameStarts();
            Reply r = call("Page.navigate", {{"url", address}}, options_.callTimeout);
            loadError_ = r.ok ? r.result.value("errorText", std::string()) : std::string();
            if (r.ok && r.result.contains("frameId")) {
                page_.countAsLoadingUnlessTold(starts);
                page_.noteChange();
            }
            return r.ok;
        },
        [](const std::exception&) { return false; });
}

void BrowserSession::onEvent(const std::string& method, const Json& params,
                             const std::string& sessionId) {
    if (method == "Connection.closed") {
        onPageGone("the browser closed its pipe", true);
        return;
    }
    if (sessionId.empty()) {
        if (method == "Target.detachedFromTarget" &&
            params.value("sessionId", std::string()) == sessionId_) {
            if (leaving_) {
                leftPage_ = true;
                return;
            }
            onPageGone("the page was closed", true);
        } else if (method == "Target.targetCrashed" &&
                   params.value("targetId", std::string()) == targetId_) {
            onPageGone("the page crashed", false);
        }
        return;
    }
    if (sessionId != sessionId_) return;

    if (method == "Page.javascriptDialogOpening") {
        // No page may block the player: every dialog is dismissed at once. Leaving the page is
        // allowed, so that a page cannot keep the player from navigating.
        bool leave = params.value("type", std::string()) == "beforeunload";
        send("Page.handleJavaScriptDialog", {{"accept", leave}});
    } else if (method == "Runtime.bindingCalled" &&
               params.value("name", std::string()) == kFrameBinding) {
        frames_.pageAsked();
    } else if (method == "Inspector.targetCrashed") {
        onPageGone("the page crashed", false);
    } else if (method == "Inspector.detached") {
        onPageGone("the page was detached", true);
    } else {
        page_.take(method, params);
    }
}

void BrowserSession::onPageGone(const std::string& why, bool browserGone) {
    if (state_ == State::Stopped) return;
    unresponsive_ = false;
    frames_.setActive(false);
    const bool lostReadyPage = state_ == State::Ready;
    if (windowed_ && browserGone) {
        // The user closed the window (or its browser died): the page goes back to a hidden one.
        shown_ = false;
    } else if (lostReadyPage && !leaving_) {
        ++crashes_;
    }
    page_.newIncarnation();
    page_.clear();
    browserGone_ = browserGone_ || browserGone;
    error_ = why;
    page_.noteChange();
    // A dead page never answers: its callers are told at once instead of at their time-outs.
    if (connection_) connection_->failSession(sessionId_, why);
    state_ = State::Recovering;
    scheduleRecovery(0ms);
    if (lostReadyPage && pageLostListener_) pageLostListener_();
}

void BrowserSession::scheduleRecovery(std::chrono::milliseconds delay) {
    if (recoveryTimer_) return;
    std::weak_ptr<bool> alive = alive_;
    recoveryTimer_ = loop_.addTimer(std::max(delay, 1ms), [this, alive] {
        if (alive.expired()) return;
        loop_.killTimer(recoveryTimer_);
        recoveryTimer_ = 0;
        recover();
    });
}

void BrowserSession::recover() {
    if (state_ != State::Recovering) return;
    // Its calls would wait inside someone else's call, which could not return meanwhile.
    if (Connection::callsWaiting()) {
        scheduleRecovery(kRecoveryAfterCalls);
        return;
    }
    if (recovering_) {
        // A crash noticed while recovering: the running attempt finishes first.
        scheduleRecovery(kRecoveryAfterRecovery);
        return;
    }
    recovering_ = true;
    std::weak_ptr<bool> alive = alive_;
    const std::string address = lastAddress_.empty() ? "about:blank" : lastAddress_;
    bool ok = false;
    if (!browserGone_ && connection_ && !connection_->closed()) {
        // The renderer died but the browser lives: loading the page again brings a new one.
        const std::uint64_t starts = page_.topFrameStarts();
        Reply r = call("Page.navigate", {{"url", address}}, options_.callTimeout);
        if (alive.expired()) return;
        ok = r.ok;
        if (ok) {
            page_.countAsLoadingUnlessTold(starts);
            state_ = State::Ready;
            frames_.setActive(frameControl_);
            page_.setReloading(true);
        }
    }
    if (!ok) {
        if (leaving_) {
            // The page runs its handlers for leaving (it may keep what it keeps then) before its
            // browser is ended, which would let it run none.
            loop_.runUntil(loop_.now() + kLeaveWait, [&] {
                return alive.expired() || leftPage_ || !connection_ || connection_->closed();
            });
            if (alive.expired()) return;
            leaving_ = false;
        }
        retire();
        const bool window = shown_;
        ok = launch(address);
        if (alive.expired()) return;
        if (ok) page_.setReloading(true);
        if (!ok && window) {
            // The page goes back to a hidden browser, as soon as after a first failure.
            shown_ = false;
            failedRecoveries_ = 0;
            if (options_.browser.notice) {
                options_.browser.notice("the page cannot be shown in a window: " + error_);
            }
        }
    }
    recovering_ = false;
    page_.noteChange();
    if (ok && state_ == State::Ready) {
        ++recoveries_;
        failedRecoveries_ = 0;
        error_.clear();
        // Asked for while a hidden browser was on its way.
        if (shown_ && !windowed_) moveToWindow();
    } else {
        // A browser that cannot start (or keeps dying) is tried again less and less often.
        state_ = State::Recovering;
        ++failedRecoveries_;
        constexpr int kLastDoubling = 5;
        scheduleRecovery(std::min(
            kRetryLongest, kRetryFirst * (1 << std::min(failedRecoveries_ - 1, kLastDoubling))));
    }
}

void BrowserSession::show() {
    if (shown_) {
        // An open window comes to the front.
        if (windowed_ && state_ == State::Ready && connection_ && !connection_->closed()) {
            connection_->send("Target.activateTarget", {{"targetId", targetId_}}, "");
        }
        return;
    }
    shown_ = true;
    // Stopped, the next start opens the window; a recovery on its way opens it with a new
    // browser.
    if (state_ == State::Ready) {
        moveToWindow();
    } else if (state_ == State::Recovering) {
        browserGone_ = true;
    }
}

void BrowserSession::moveToWindow() {
    // Two browsers cannot share a profile: the hidden one ends before the other starts. Its page
    // is closed as a user closes a tab, so that it runs its handlers for leaving; the recovery
    // waits for that, ends the browser and starts the one with the window in its place.
    leaving_ = true;
    leftPage_ = false;
    if (connection_ && !connection_->closed()) {
        connection_->send("Target.closeTarget", {{"targetId", targetId_}}, "");
    }
    onPageGone("the page moves to a window", true);
}

bool BrowserSession::renew() {
    // Its calls would wait inside someone else's call, which could not return meanwhile. A page
    // in a window is the user's to work on: it stays.
    if (!ready() || lastAddress_.empty() || recovering_ || windowed_ ||
        Connection::callsWaiting()) {
        return false;
    }
    const std::string oldPage = targetId_;
    const std::string oldSession = sessionId_;
    // Until the new page is attached, calls fail at once as during a recovery; the old page's
    // objects are gone from now on.
    state_ = State::Recovering;
    page_.newIncarnation();
    page_.clear();
    page_.noteChange();
    recovering_ = true;
    std::weak_ptr<bool> alive = alive_;
    const bool ok = attachPage(lastAddress_, true);
    if (alive.expired()) return false;
    recovering_ = false;
    // Only now: the old page plays on while the new one starts.
    if (connection_ && !connection_->closed()) {
        connection_->send("Target.closeTarget", {{"targetId", oldPage}}, "");
    }
    // The calls still waiting in the old page (the agent's waits for its reports) are never
    // answered once it is closed: its callers are told now, as for a page that died.
    if (connection_) connection_->failSession(oldSession, "the page was replaced");
    page_.noteChange();
    if (!ok || state_ != State::Ready) {
        // A browser that cannot open a page is replaced, as after a crash.
        browserGone_ = true;
        state_ = State::Recovering;
        scheduleRecovery(0ms);
        return false;
    }
    page_.setReloading(true);
    return true;
}

}  // namespace page::cdp
