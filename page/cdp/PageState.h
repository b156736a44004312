#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "platform/EventLoop.h"

namespace page::cdp {

// What the page host knows of its page from the browser's events: the execution contexts (the
// player's world and the page's own world of the top-level document among them), the frames
// that load and the requests on their way, and how often a read of the page may have changed.
//
// It only listens: nothing here sends to the browser, so it can be fed events by hand.
class PageState {
public:
    explicit PageState(platform::EventLoop& loop);
    ~PageState();
    PageState(const PageState&) = delete;
    PageState& operator=(const PageState&) = delete;

    // The page's top-level frame (its target id), whose documents the player works in.
    void setTopFrame(std::string frameId) { topFrame_ = std::move(frameId); }
    // Takes in one event of the page's session; events of other kinds are left alone.
    void take(const std::string& method, const nlohmann::json& params);

    // Called with the unique id of an execution context that went away, or with "" when they all
    // did: what was kept there went with it.
    void setContextGoneListener(std::function<void(const std::string& context)> listener) {
        contextGone_ = std::move(listener);
    }
    bool live(const std::string& context) const { return liveContexts_.count(context) != 0; }
    // The browser no longer knows the context, though it has not said so yet.
    void forgetContext(const std::string& context) { liveContexts_.erase(context); }
    // The player's world in the top-level document, "" while it has none.
    const std::string& agentContext() const { return agentContext_; }
    // The player's world made on demand, by the number the browser gave it; its unique id when
    // the browser told it already, else a name made of the number.
    void adoptAgentWorld(int executionContextId);
    // The page's own world in the top-level document, "" while it has none.
    const std::string& pageContext() const { return pageContext_; }

    // Forgets the contexts, frames and requests: the page's objects are all gone.
    void clear();
    // A page loaded again after it was lost: its new document has no agent yet until the agent's
    // world is made or the load has ended.
    bool reloading() const { return reloading_; }
    void setReloading(bool reloading) { reloading_ = reloading; }

    // The top frame's notices that it started loading, counted: a navigation's answer may come
    // after the load it started was told, or had even ended.
    std::uint64_t topFrameStarts() const { return topFrameStarts_; }
    // The page counts as loading from a navigation's answer on, before the browser's own notice
    // arrives, unless that notice came while the answer was awaited (topFrameStarts() moved
    // since `startsBefore`).
    void countAsLoadingUnlessTold(std::uint64_t startsBefore);
    // A frame loads, or a document, style sheet, script, font or picture is on its way.
    bool loading() const;

    // Bumped when the page's objects are all gone (a crash, a new browser, a new page).
    std::uint64_t incarnation() const { return incarnation_; }
    void newIncarnation() { ++incarnation_; }

    // See PageHost::changes() and PageHost::setChangeListener().
    std::uint64_t changes() const { return changes_; }
    void noteChange();
    void setChangeListener(std::function<void()> listener) {
        changeListener_ = std::move(listener);
    }

private:
    void clearContexts();
    void contextCreated(const nlohmann::json& context);
    void contextDestroyed(const nlohmann::json& params);
    void frameStoppedOrDetached(const std::string& frame, bool detached);
    void requestSent(const nlohmann::json& params);

    platform::EventLoop& loop_;
    std::string topFrame_;
    // Execution contexts by their unique id: the numeric ids start again in every renderer
    // process, so after a cross-process navigation an old number can name a new context.
    std::set<std::string> liveContexts_;
    std::map<int, std::string> uniqueOf_;
    std::string agentContext_;
    std::string pageContext_;
    std::function<void(const std::string&)> contextGone_;
    bool reloading_ = false;

    std::set<std::string> loadingFrames_;
    struct Request {
        std::string loaderId;
        std::string frameId;
        // A frame's own document: the browser tells its start, the renderer its end, which is
        // lost when the renderer had not yet taken Network.enable, or the document stopped
        // arriving, or its frame moved to a process of its own.
        bool document = false;
        platform::EventLoop::TimePoint started;
    };
    std::map<std::string, Request> pendingRequests_;
    std::uint64_t topFrameStarts_ = 0;

    std::uint64_t incarnation_ = 1;
    std::uint64_t changes_ = 0;
    std::function<void()> changeListener_;
    bool changeNoticePosted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace page::cdp
