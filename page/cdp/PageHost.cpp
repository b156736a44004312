#include "page/cdp/PageHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "page/cdp/AgentCalls.h"
#include "page/cdp/Base64.h"
#include "page/cdp/PageAgent.h"
#include "page/cdp/PipeTransport.h"

namespace page::cdp {

namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// The first answers of a freshly started browser take a while on a loaded machine.
constexpr std::chrono::milliseconds kStartTimeout{15000};
// Requests that never report their end must not keep the page busy for ever.
constexpr std::chrono::seconds kRequestForgetAfter{30};
// How long a probe of a page that stopped answering may take before the next one goes out.
constexpr std::chrono::seconds kProbeTimeout{30};
// A recovery put off while a call waits (its calls would wait inside that one), or while another
// recovery runs.
constexpr std::chrono::milliseconds kRecoveryAfterCalls{20};
constexpr std::chrono::milliseconds kRecoveryAfterRecovery{100};
// A browser that cannot start (or keeps dying) is tried again after 1 s, 2 s, 4 s ... up to 30 s.
constexpr std::chrono::milliseconds kRetryFirst{1000};
constexpr std::chrono::milliseconds kRetryLongest{30000};
}  // namespace

PageHost::PageHost(platform::EventLoop& loop, Options options)
    : loop_(loop), options_(std::move(options)), agent_(std::make_unique<AgentCalls>(*this)) {
    // Names the events between the player's two scripts in the page; a page cannot guess it.
    std::random_device random;
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", random(), random(), random(), random());
    token_ = text;
}

PageHost::~PageHost() {
    alive_.reset();
    stop();
}

bool PageHost::ready() const {
    return state_ == State::Ready && !unresponsive_ && connection_ && !connection_->closed();
}

std::uint64_t PageHost::roundTrips() const {
    return roundTripsBefore_ + (connection_ ? connection_->roundTrips() : 0);
}

Reply PageHost::call(const std::string& method, Json params, std::chrono::milliseconds timeout) {
    if (!connection_) return Reply::failure(method + ": no browser");
    ++pageCalls_;
    std::uint64_t incarnation = incarnation_;
    Reply r = connection_->call(method, std::move(params), sessionId_, timeout);
    if (!r.ok && incarnation == incarnation_ && state_ == State::Ready &&
        r.error.ends_with(": timed out")) {
        markUnresponsive();
    }
    return r;
}

Reply PageHost::rawCall(const std::string& method, const Json& params) {
    return call(method, params, options_.callTimeout);
}

void PageHost::markUnresponsive() {
    // A page whose script never yields answers nothing; rather than have every poll wait for its
    // time-out, calls fail at once until a probe is answered.
    if (unresponsive_) return;
    unresponsive_ = true;
    noteChange();
    sendProbe();
}

void PageHost::sendProbe() {
    if (!connection_ || connection_->closed() || !unresponsive_) return;
    std::weak_ptr<bool> alive = alive_;
    std::uint64_t incarnation = incarnation_;
    connection_->send("Runtime.evaluate", {{"expression", "0"}}, sessionId_, kProbeTimeout,
                      [this, alive, incarnation](Reply&& r) {
                          if (alive.expired() || incarnation != incarnation_) return;
                          if (r.ok) {
                              unresponsive_ = false;
                              noteChange();
                          } else {
                              // Called from inside the registry: the next probe goes out later.
                              loop_.post([this, alive] {
                                  if (!alive.expired()) sendProbe();
                              });
                          }
                      });
}

bool PageHost::start() {
    if (ready()) return true;
    stop();
    if (!launch("")) {
        stop();
        return false;
    }
    return true;
}

void PageHost::stop() {
    if (recoveryTimer_) loop_.killTimer(recoveryTimer_);
    recoveryTimer_ = 0;
    state_ = State::Stopped;
    unresponsive_ = false;
    reloading_ = false;
    if (connection_) roundTripsBefore_ += connection_->roundTrips();
    connection_.reset();
    if (process_) process_->stop();
    process_.reset();
    retired_.reset();
    clearContexts();
    loadingFrames_.clear();
    pendingRequests_.clear();
    ++incarnation_;
    noteChange();
}

void PageHost::noteChange() {
    ++changes_;
    if (!changeListener_ || changeNoticePosted_) return;
    // Posted, not called: a change is often noticed deep inside someone's call to the page.
    changeNoticePosted_ = true;
    std::weak_ptr<bool> alive = alive_;
    loop_.post([this, alive] {
        if (alive.expired()) return;
        changeNoticePosted_ = false;
        if (changeListener_) changeListener_();
    });
}

void PageHost::clearContexts() {
    agent_->forgetQuestions();
    liveContexts_.clear();
    uniqueOf_.clear();
    agentContext_.clear();
    pageContext_.clear();
}

void PageHost::addContext(Json& params, const std::string& context) {
    if (context.empty()) return;
    // A context known only by its number (see resolveDocument) is named by it.
    if (context.front() == '#') {
        params["contextId"] = std::atoi(context.c_str() + 1);
    } else {
        params["uniqueContextId"] = context;
    }
}

bool PageHost::spawnProcess() {
    error_.clear();
    process_ = std::make_unique<BrowserProcess>();
    if (!process_->start(options_.browser)) {
        error_ = process_->error();
        return false;
    }
    int writeFd = process_->takeWriteFd();
    int readFd = process_->takeReadFd();
    connection_ = std::make_unique<Connection>(
        loop_, std::make_unique<PipeTransport>(loop_, writeFd, readFd));
    std::weak_ptr<bool> alive = alive_;
    connection_->setEventHandler(
        [this, alive](const std::string& method, const Json& params, const std::string& session) {
            if (!alive.expired()) onEvent(method, params, session);
        });
    browserGone_ = false;
    return true;
}

bool PageHost::launch(const std::string& address) {
    if (!spawnProcess()) return false;
    if (retired_) {
        // The dead browser's profile goes while the new one starts up, which takes longer.
        std::weak_ptr<bool> alive = alive_;
        loop_.post([this, alive] {
            if (!alive.expired()) retired_.reset();
        });
    }
    if (!attachPage(address)) {
        if (error_.empty()) error_ = "the browser did not open its page";
        return false;
    }
    return true;
}

bool PageHost::attachPageChecked(const std::string& address, bool newPage) {
    sessionId_.clear();
    targetId_.clear();
    if (!newPage) {
        Reply targets = connection_->call("Target.getTargets", Json::object(), "", kStartTimeout);
        if (!targets.ok) {
            error_ = "the browser does not answer: " + targets.error;
            return false;
        }
        for (const auto& info : targets.result.value("targetInfos", Json::array())) {
            if (info.value("type", "") == "page") {
                targetId_ = info.value("targetId", "");
                break;
            }
        }
    }
    if (targetId_.empty()) {
        Reply created =
            connection_->call("Target.createTarget", {{"url", "about:blank"}}, "", kStartTimeout);
        if (!created.ok) {
            error_ = "the browser cannot open a page: " + created.error;
            return false;
        }
        targetId_ = created.result.value("targetId", "");
    }
    Reply attached = connection_->call(
        "Target.attachToTarget", {{"targetId", targetId_}, {"flatten", true}}, "", kStartTimeout);
    if (!attached.ok) {
        error_ = "cannot attach to the browser's page: " + attached.error;
        return false;
    }
    sessionId_ = attached.result.value("sessionId", "");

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
        {"Emulation.setDeviceMetricsOverride",
         {{"width", options_.viewportWidth},
          {"height", options_.viewportHeight},
          {"deviceScaleFactor", 1},
          {"mobile", false}}},
    };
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
        const std::uint64_t starts = topFrameStarts_;
        Reply navigated =
            connection_->call("Page.navigate", {{"url", address}}, sessionId_, kStartTimeout);
        if (!navigated.ok) {
            error_ = "cannot load the page: " + navigated.error;
            return false;
        }
        countAsLoadingUnlessTold(starts);
    }
    state_ = State::Ready;
    ++incarnation_;
    noteChange();
    return true;
}

bool PageHost::navigateChecked(const std::string& address) {
    lastAddress_ = address;
    if (!ready()) return false;
    const std::uint64_t starts = topFrameStarts_;
    Reply r = call("Page.navigate", {{"url", address}}, options_.callTimeout);
    if (r.ok && r.result.contains("frameId")) {
        countAsLoadingUnlessTold(starts);
        noteChange();
    }
    return r.ok;
}

void PageHost::countAsLoadingUnlessTold(std::uint64_t topFrameStartsBefore) {
    // The page counts as loading from the navigation's answer on, before the browser's own
    // notice arrives. When that notice came while the answer was awaited, the notices tell the
    // load from start to end, and the end may have come too.
    if (topFrameStarts_ == topFrameStartsBefore) loadingFrames_.insert(targetId_);
}

bool PageHost::busy() const {
    if (state_ == State::Recovering) return true;
    if (!loadingFrames_.empty()) return true;
    auto now = loop_.now();
    return std::any_of(pendingRequests_.begin(), pendingRequests_.end(),
                       [&](const auto& r) { return now - r.second.started < kRequestForgetAfter; });
}

void PageHost::handleEvent(const std::string& method, const Json& params,
                           const std::string& sessionId) {
    if (method == "Connection.closed") {
        onPageGone("the browser closed its pipe", true);
        return;
    }
    if (sessionId.empty()) {
        if (method == "Target.detachedFromTarget" &&
            params.value("sessionId", std::string()) == sessionId_) {
            onPageGone("the page was closed", true);
        } else if (method == "Target.targetCrashed" &&
                   params.value("targetId", std::string()) == targetId_) {
            onPageGone("the page crashed", false);
        }
        return;
    }
    if (sessionId != sessionId_) return;

    if (method == "Runtime.executionContextCreated") {
        const Json& ctx = params.value("context", Json::object());
        int id = ctx.value("id", 0);
        std::string unique = ctx.value("uniqueId", "#" + std::to_string(id));
        liveContexts_.insert(unique);
        uniqueOf_[id] = unique;
        noteChange();
        const Json& aux = ctx.value("auxData", Json::object());
        if (aux.value("frameId", std::string()) == targetId_) {
            if (ctx.value("name", std::string()) == kAgentWorld) {
                agentContext_ = unique;
                reloading_ = false;
            }
            if (aux.value("isDefault", false)) pageContext_ = unique;
        }
    } else if (method == "Runtime.executionContextDestroyed") {
        std::string unique = params.value("executionContextUniqueId", std::string());
        if (unique.empty()) {
            auto it = uniqueOf_.find(params.value("executionContextId", 0));
            if (it != uniqueOf_.end()) unique = it->second;
        }
        liveContexts_.erase(unique);
        if (unique == agentContext_) agentContext_.clear();
        // The questions kept there went with it.
        if (unique == agent_->root().context) agent_->forgetQuestions();
        if (unique == pageContext_) pageContext_.clear();
        noteChange();
    } else if (method == "Runtime.executionContextsCleared") {
        clearContexts();
        noteChange();
    } else if (method == "Page.frameNavigated") {
        // A new top-level document: what the old one still waited for no longer counts (the
        // browser does not always report the end of a request it dropped).
        const Json& frame = params.value("frame", Json::object());
        if (frame.value("id", std::string()) == targetId_ && !frame.contains("parentId")) {
            std::string loader = frame.value("loaderId", std::string());
            std::erase_if(pendingRequests_,
                          [&](const auto& r) { return r.second.loaderId != loader; });
        }
        noteChange();
    } else if (method == "Page.frameStartedLoading") {
        const std::string frame = params.value("frameId", std::string());
        loadingFrames_.insert(frame);
        if (frame == targetId_) ++topFrameStarts_;
        noteChange();
    } else if (method == "Page.frameStoppedLoading" || method == "Page.frameDetached") {
        const std::string frame = params.value("frameId", std::string());
        loadingFrames_.erase(frame);
        if (frame == targetId_) reloading_ = false;
        // A frame that stopped loading has its document whole, whether or not the end of its
        // request was told; a frame gone from the page (removed, or moved to a process of its
        // own, which reports to its own target) ends everything it asked for here.
        const bool detached = method == "Page.frameDetached";
        std::erase_if(pendingRequests_, [&](const auto& r) {
            return r.second.frameId == frame && (detached || r.second.document);
        });
        noteChange();
    } else if (method == "Page.javascriptDialogOpening") {
        // No page may block the player: every dialog is dismissed at once. Leaving the page is
        // allowed, so that a page cannot keep the player from navigating.
        bool leave = params.value("type", std::string()) == "beforeunload";
        connection_->send("Page.handleJavaScriptDialog", {{"accept", leave}}, sessionId_);
    } else if (method == "Network.requestWillBeSent") {
        static const std::set<std::string> kLoadingTypes = {"Document", "Stylesheet", "Image",
                                                            "Script", "Font"};
        // A request of no document load is a worker's own script: its end is told to the
        // worker, which the host does not attach to, so it would keep the page busy until
        // forgotten.
        if (kLoadingTypes.count(params.value("type", std::string())) &&
            !params.value("loaderId", std::string()).empty()) {
            const bool wasBusy = busy();
            pendingRequests_[params.value("requestId", std::string())] = Request{
                params.value("loaderId", std::string()), params.value("frameId", std::string()),
                params.value("type", std::string()) == "Document", loop_.now()};
            if (!wasBusy) noteChange();
        }
    } else if (method == "Network.loadingFinished" || method == "Network.loadingFailed") {
        const bool wasBusy = busy();
        pendingRequests_.erase(params.value("requestId", std::string()));
        if (wasBusy && !busy()) noteChange();
    } else if (method == "Inspector.targetCrashed") {
        onPageGone("the page crashed", false);
    } else if (method == "Inspector.detached") {
        onPageGone("the page was detached", true);
    }
}

void PageHost::onPageGone(const std::string& why, bool browserGone) {
    if (state_ == State::Stopped) return;
    unresponsive_ = false;
    const bool lostReadyPage = state_ == State::Ready;
    if (lostReadyPage) ++crashes_;
    ++incarnation_;
    clearContexts();
    loadingFrames_.clear();
    pendingRequests_.clear();
    browserGone_ = browserGone_ || browserGone;
    error_ = why;
    noteChange();
    // A dead page never answers: its callers are told at once instead of at their time-outs.
    if (connection_) connection_->failSession(sessionId_, why);
    state_ = State::Recovering;
    scheduleRecovery(0ms);
    if (lostReadyPage && pageLostListener_) pageLostListener_();
}

void PageHost::scheduleRecovery(std::chrono::milliseconds delay) {
    if (recoveryTimer_) return;
    std::weak_ptr<bool> alive = alive_;
    recoveryTimer_ = loop_.addTimer(std::max(delay, 1ms), [this, alive] {
        if (alive.expired()) return;
        loop_.killTimer(recoveryTimer_);
        recoveryTimer_ = 0;
        recover();
    });
}

void PageHost::recover() {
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
        const std::uint64_t starts = topFrameStarts_;
        Reply r = call("Page.navigate", {{"url", address}}, options_.callTimeout);
        if (alive.expired()) return;
        ok = r.ok;
        if (ok) {
            countAsLoadingUnlessTold(starts);
            state_ = State::Ready;
            reloading_ = true;
        }
    }
    if (!ok) {
        if (connection_) roundTripsBefore_ += connection_->roundTrips();
        connection_.reset();
        if (process_) {
            process_->endProcesses();
            retired_ = std::move(process_);
        }
        ok = launch(address);
        if (alive.expired()) return;
        if (ok) reloading_ = true;
    }
    recovering_ = false;
    noteChange();
    if (ok && state_ == State::Ready) {
        ++recoveries_;
        failedRecoveries_ = 0;
        error_.clear();
    } else {
        // A browser that cannot start (or keeps dying) is tried again less and less often.
        state_ = State::Recovering;
        ++failedRecoveries_;
        constexpr int kLastDoubling = 5;
        scheduleRecovery(std::min(
            kRetryLongest, kRetryFirst * (1 << std::min(failedRecoveries_ - 1, kLastDoubling))));
    }
}

bool PageHost::renew() {
    // Its calls would wait inside someone else's call, which could not return meanwhile.
    if (!ready() || lastAddress_.empty() || recovering_ || Connection::callsWaiting()) {
        return false;
    }
    const std::string oldPage = targetId_;
    // Until the new page is attached, calls fail at once as during a recovery; the old page's
    // objects are gone from now on.
    state_ = State::Recovering;
    ++incarnation_;
    clearContexts();
    loadingFrames_.clear();
    pendingRequests_.clear();
    noteChange();
    recovering_ = true;
    std::weak_ptr<bool> alive = alive_;
    const bool ok = attachPage(lastAddress_, true);
    if (alive.expired()) return false;
    recovering_ = false;
    // Only now: the old page plays on while the new one starts.
    if (connection_ && !connection_->closed()) {
        connection_->send("Target.closeTarget", {{"targetId", oldPage}}, "");
    }
    noteChange();
    if (!ok || state_ != State::Ready) {
        // A browser that cannot open a page is replaced, as after a crash.
        browserGone_ = true;
        state_ = State::Recovering;
        scheduleRecovery(0ms);
        return false;
    }
    reloading_ = true;
    return true;
}

bool PageHost::alive(const RemoteList& list) const {
    return !list.dead_ && list.id_ != 0 && list.incarnation_ == incarnation_ &&
           state_ == State::Ready && liveContexts_.count(list.context_) != 0;
}

std::shared_ptr<RemoteList> PageHost::document() {
    if (!document_) {
        document_.reset(new RemoteList());
        document_->host_ = this;
        document_->hostAlive_ = alive_;
        document_->tracksTopDocument_ = true;
    }
    if (ready() && !alive(*document_)) resolveDocument(*document_);
    return document_;
}

bool PageHost::resolveDocumentChecked(RemoteList& list) {
    if (!ready()) return false;
    // After a crash the page is loaded again; its document has no agent until it has started.
    // Until then calls fail at once rather than wait for a renderer that is still starting.
    if (reloading_ && agentContext_.empty()) return false;
    if (agentContext_.empty()) {
        // A document made before the agent was installed has no world of the player yet.
        Reply world =
            call("Page.createIsolatedWorld", {{"frameId", targetId_}, {"worldName", kAgentWorld}},
                 options_.callTimeout);
        if (!world.ok) return false;
        int id = world.result.value("executionContextId", 0);
        if (!id) return false;
        auto known = uniqueOf_.find(id);
        agentContext_ = known != uniqueOf_.end() ? known->second : "#" + std::to_string(id);
        liveContexts_.insert(agentContext_);
    }
    std::string context = agentContext_;
    std::uint64_t incarnation = incarnation_;
    std::uint64_t id = agent_->newListId();
    // The agent is installed with every document; evaluating it again only makes sure (it
    // returns at once when present). The result is the agent's handle that calls run on.
    Json params = {{"expression", pageAgentSource(token_) + "\n;__lanqi.root(" +
                                      std::to_string(id) + ");__lanqi"},
                   {"silent", true}};
    addContext(params, context);
    Reply r = call("Runtime.evaluate", std::move(params), options_.callTimeout);
    if (!r.ok || r.result.contains("exceptionDetails")) return false;
    const Json& obj = r.result.value("result", Json::object());
    if (!obj.contains("objectId") || incarnation != incarnation_ ||
        liveContexts_.count(context) == 0) {
        return false;
    }
    agent_->setRoot({obj["objectId"].get<std::string>(), context, incarnation});
    release(list);
    list.id_ = id;
    list.context_ = context;
    list.dead_ = false;
    list.incarnation_ = incarnation_;
    list.length_ = 1;
    list.forget();
    return true;
}

std::shared_ptr<RemoteList> PageHost::makeList(std::uint64_t id, std::size_t length,
                                               const std::string& context) {
    std::shared_ptr<RemoteList> list(new RemoteList());
    list->host_ = this;
    list->hostAlive_ = alive_;
    list->id_ = id;
    list->context_ = context;
    list->incarnation_ = incarnation_;
    list->length_ = length;
    return list;
}

void PageHost::release(const RemoteList& list) {
    if (list.id_ == 0 || !alive(list) || list.context_ != agent_->root().context) return;
    agent_->release(list.id_);
}

bool PageHost::usable(const std::shared_ptr<RemoteList>& list, std::string& error) {
    if (!list) {
        error = "对象为空";
        return false;
    }
    if (!ready()) {
        error = error_.empty() ? "the page is not ready" : error_;
        return false;
    }
    if (!alive(*list) && !(list->tracksTopDocument_ && resolveDocument(*list))) {
        error = "the page object is gone";
        return false;
    }
    if (list->context_ != agent_->root().context || agent_->root().objectId.empty()) {
        error = "the page object is gone";
        return false;
    }
    return true;
}

PageHost::Outcome PageHost::evaluateChecked(const std::string& script, bool wantText) {
    Outcome out;
    if (!ready()) {
        out.error = error_.empty() ? "the page is not ready" : error_;
        return out;
    }
    Json params = {{"expression", script}, {"silent", true}, {"returnByValue", false}};
    addContext(params, pageContext_);
    Reply r = call("Runtime.evaluate", std::move(params), options_.callTimeout);
    // What the script changed reaches the kept answers before anyone reads them again.
    agent_->takeReports();
    if (failedEvaluation(r, out.error)) return out;
    const Json& obj = r.result.value("result", Json::object());
    std::string type = obj.value("type", std::string());
    out.ok = true;
    if (obj.contains("objectId")) {
        if (wantText) {
            // Objects read as the page itself would write them into a text.
            Reply text =
                call("Runtime.callFunctionOn",
                     {{"functionDeclaration",
                       "function() { try { return String(this); } catch (e) { return ''; } }"},
                      {"objectId", obj["objectId"]},
                      {"returnByValue", true},
                      {"silent", true}},
                     options_.callTimeout);
            if (text.ok)
                out.value =
                    fromJson(text.result.value("result", Json::object()).value("value", Json()));
        }
        if (connection_) {
            connection_->send("Runtime.releaseObject", {{"objectId", obj["objectId"]}}, sessionId_);
        }
        if (obj.value("subtype", std::string()) == "null") out.value = Value::str("");
        return out;
    }
    if (!wantText) return out;
    if (type == "string") {
        out.value = Value::str(obj.value("value", std::string()));
    } else if (type == "undefined") {
        out.value = Value::str("undefined");
    } else if (obj.contains("unserializableValue")) {
        std::string u = obj["unserializableValue"].get<std::string>();
        if (u == "-0") u = "0";
        if (!u.empty() && u.back() == 'n') u.pop_back();  // a BigInt
        out.value = Value::str(u);
    } else if (type == "boolean") {
        out.value = Value::str(obj.value("value", false) ? "true" : "false");
    } else if (type == "number") {
        out.value = Value::str(obj.value("description", std::string()));
    } else if (obj.value("subtype", std::string()) == "null") {
        out.value = Value::str("");
    } else {
        out.value = Value::str(obj.value("description", std::string()));
    }
    return out;
}

std::vector<unsigned char> PageHost::captureChecked(double x, double y, double width,
                                                    double height) {
    if (!ready() || !(width >= 1) || !(height >= 1)) return {};
    Reply r =
        call("Page.captureScreenshot",
             {{"format", "png"},
              {"clip", {{"x", x}, {"y", y}, {"width", width}, {"height", height}, {"scale", 1}}},
              {"captureBeyondViewport", true},
              {"fromSurface", true}},
             options_.screenshotTimeout);
    if (!r.ok || !r.result.contains("data") || !r.result["data"].is_string()) return {};
    return decodeBase64(r.result["data"].get<std::string>());
}

std::vector<unsigned char> PageHost::resourceBytesChecked(const std::string& url) {
    if (!ready() || url.empty()) return {};
    Reply r = call("Page.getResourceContent", {{"frameId", targetId_}, {"url", url}},
                   options_.screenshotTimeout);
    if (!r.ok || !r.result.contains("content") || !r.result["content"].is_string()) return {};
    const std::string& content = r.result["content"].get_ref<const std::string&>();
    if (r.result.value("base64Encoded", false)) return decodeBase64(content);
    return {content.begin(), content.end()};
}

// ---- guards ------------------------------------------------------------------------------------
// Messages from the browser are read with the JSON library, which throws on a value of an
// unexpected type. Nothing may leave the page layer by an exception: each entry point turns one
// into a failed result.

void PageHost::onEvent(const std::string& method, const Json& params,
                       const std::string& sessionId) {
    try {
        handleEvent(method, params, sessionId);
    } catch (const std::exception&) {
        // An event of an unexpected shape is ignored like one of an unknown kind.
    }
}

bool PageHost::attachPage(const std::string& address, bool newPage) {
    try {
        return attachPageChecked(address, newPage);
    } catch (const std::exception& e) {
        error_ = std::string("unexpected answer from the browser: ") + e.what();
        return false;
    }
}

bool PageHost::resolveDocument(RemoteList& list) {
    try {
        return resolveDocumentChecked(list);
    } catch (const std::exception&) {
        return false;
    }
}

bool PageHost::navigate(const std::string& address) {
    try {
        return navigateChecked(address);
    } catch (const std::exception&) {
        return false;
    }
}

PageHost::Outcome PageHost::invoke(const std::shared_ptr<RemoteList>& list, int index,
                                   std::string_view method, const std::vector<Value>& args,
                                   bool wantList, const Keep* keep) {
    try {
        Outcome out;
        if (!usable(list, out.error)) return out;
        return agent_->invoke(list, index, method, args, wantList, keep);
    } catch (const std::exception& e) {
        Outcome out;
        out.error = e.what();
        return out;
    }
}

PageHost::Outcome PageHost::evaluateInPage(const std::string& script, bool wantText) {
    try {
        return evaluateChecked(script, wantText);
    } catch (const std::exception& e) {
        Outcome out;
        out.error = e.what();
        return out;
    }
}

std::vector<unsigned char> PageHost::capturePng(double x, double y, double width, double height) {
    try {
        return captureChecked(x, y, width, height);
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<unsigned char> PageHost::resourceBytes(const std::string& url) {
    try {
        return resourceBytesChecked(url);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace page::cdp
