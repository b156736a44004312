#include "page/cdp/PageState.h"

#include <algorithm>

#include "page/cdp/PageAgent.h"

namespace page::cdp {

namespace {

using Json = nlohmann::json;

// Requests that never report their end must not keep the page busy for ever.
constexpr std::chrono::seconds kRequestForgetAfter{30};

}  // namespace

PageState::PageState(platform::EventLoop& loop) : loop_(loop) {}

PageState::~PageState() {
    alive_.reset();
}

void PageState::noteChange() {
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

void PageState::clearContexts() {
    if (contextGone_) contextGone_("");
    liveContexts_.clear();
    uniqueOf_.clear();
    agentContext_.clear();
    pageContext_.clear();
}

void PageState::clear() {
    clearContexts();
    loadingFrames_.clear();
    pendingRequests_.clear();
}

void PageState::adoptAgentWorld(int executionContextId) {
    auto known = uniqueOf_.find(executionContextId);
    agentContext_ = known != uniqueOf_.end() ? known->second
                                             : "#" + std::to_string(executionContextId);
    liveContexts_.insert(agentContext_);
}

void PageState::countAsLoadingUnlessTold(std::uint64_t startsBefore) {
    // When the notice came while the answer was awaited, the notices tell the load from start to
    // end, and the end may have come too.
    if (topFrameStarts_ == startsBefore) loadingFrames_.insert(topFrame_);
}

bool PageState::loading() const {
    if (!loadingFrames_.empty()) return true;
    auto now = loop_.now();
    return std::any_of(pendingRequests_.begin(), pendingRequests_.end(),
                       [&](const auto& r) { return now - r.second.started < kRequestForgetAfter; });
}

void PageState::take(const std::string& method, const Json& params) {
    if (method == "Runtime.executionContextCreated") {
        contextCreated(params.value("context", Json::object()));
    } else if (method == "Runtime.executionContextDestroyed") {
        contextDestroyed(params);
    } else if (method == "Runtime.executionContextsCleared") {
        clearContexts();
        noteChange();
    } else if (method == "Page.frameNavigated") {
        // A new top-level document: what the old one still waited for no longer counts (the
        // browser does not always report the end of a request it dropped).
        const Json& frame = params.value("frame", Json::object());
        if (frame.value("id", std::string()) == topFrame_ && !frame.contains("parentId")) {
            std::string loader = frame.value("loaderId", std::string());
            std::erase_if(pendingRequests_,
                          [&](const auto& r) { return r.second.loaderId != loader; });
        }
        noteChange();
    } else if (method == "Page.frameStartedLoading") {
        const std::string frame = params.value("frameId", std::string());
        loadingFrames_.insert(frame);
        if (frame == topFrame_) ++topFrameStarts_;
        noteChange();
    } else if (method == "Page.frameStoppedLoading" || method == "Page.frameDetached") {
        frameStoppedOrDetached(params.value("frameId", std::string()),
                               method == "Page.frameDetached");
    } else if (method == "Network.requestWillBeSent") {
        requestSent(params);
    } else if (method == "Network.loadingFinished" || method == "Network.loadingFailed") {
        const bool wasBusy = loading();
        pendingRequests_.erase(params.value("requestId", std::string()));
        if (wasBusy && !loading()) noteChange();
    }
}

void PageState::contextCreated(const Json& ctx) {
    int id = ctx.value("id", 0);
    std::string unique = ctx.value("uniqueId", "#" + std::to_string(id));
    liveContexts_.insert(unique);
    uniqueOf_[id] = unique;
    noteChange();
    const Json& aux = ctx.value("auxData", Json::object());
    if (aux.value("frameId", std::string()) == topFrame_) {
        if (ctx.value("name", std::string()) == kAgentWorld) {
            agentContext_ = unique;
            reloading_ = false;
        }
        if (aux.value("isDefault", false)) pageContext_ = unique;
    }
}

void PageState::contextDestroyed(const Json& params) {
    std::string unique = params.value("executionContextUniqueId", std::string());
    if (unique.empty()) {
        auto it = uniqueOf_.find(params.value("executionContextId", 0));
        if (it != uniqueOf_.end()) unique = it->second;
    }
    liveContexts_.erase(unique);
    if (unique == agentContext_) agentContext_.clear();
    if (contextGone_ && !unique.empty()) contextGone_(unique);
    if (unique == pageContext_) pageContext_.clear();
    noteChange();
}

void PageState::frameStoppedOrDetached(const std::string& frame, bool detached) {
    loadingFrames_.erase(frame);
    if (frame == topFrame_) reloading_ = false;
    // A frame that stopped loading has its document whole, whether or not the end of its
    // request was told; a frame gone from the page (removed, or moved to a process of its own,
    // which reports to its own target) ends everything it asked for here.
    std::erase_if(pendingRequests_, [&](const auto& r) {
        return r.second.frameId == frame && (detached || r.second.document);
    });
    noteChange();
}

void PageState::requestSent(const Json& params) {
    static const std::set<std::string> kLoadingTypes = {"Document", "Stylesheet", "Image",
                                                        "Script", "Font"};
    // A request of no document load is a worker's own script: its end is told to the worker,
    // which the host does not attach to, so it would keep the page busy until forgotten.
    if (!kLoadingTypes.count(params.value("type", std::string())) ||
        params.value("loaderId", std::string()).empty()) {
        return;
    }
    const bool wasBusy = loading();
    pendingRequests_[params.value("requestId", std::string())] =
        Request{params.value("loaderId", std::string()), params.value("frameId", std::string()),
                params.value("type", std::string()) == "Document", loop_.now()};
    if (!wasBusy) noteChange();
}

}  // namespace page::cdp
