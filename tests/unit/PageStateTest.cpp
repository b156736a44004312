/*
 * Drives PageState with browser protocol events built by hand and checks three things it works
 * out: whether the page counts as loading, how a navigation still awaiting its answer counts, and
 * which execution contexts it follows. Each test makes a manual-time EventLoop and a PageState
 * over it, and sets the top frame before any event goes through take(method, params). The helpers
 * in the anonymous namespace build the method and parameter pairs that take receives. Table-driven
 * cases run in a loop, and SCOPED_TRACE names the case that fails.
 */
#include "page/cdp/PageState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "page/cdp/PageAgent.h"

using nlohmann::json;
using page::cdp::PageState;
using platform::EventLoop;

// The page state is fed the browser's events by hand here; the page tests see it follow a real
// browser.

namespace {

// The top frame's id. It is passed to setTopFrame, and it is the only frame that navigated() and
// context() ever report.
const std::string kTop = "TOP";

// A protocol method name with its parameters, handed as a pair to PageState::take.
struct Event {
    std::string method;
    json params;
};

Event started(const std::string& frame) {
    return {"Page.frameStartedLoading", {{"frameId", frame}}};
}
Event stopped(const std::string& frame) {
    return {"Page.frameStoppedLoading", {{"frameId", frame}}};
}
Event detached(const std::string& frame) {
    return {"Page.frameDetached", {{"frameId", frame}}};
}
// The loader defaults to L1. The worker case passes an empty loader, and the navigation cases
// choose L1 or L2 to sit before or after the navigation.
Event request(const std::string& id, const std::string& type, const std::string& frame,
              const std::string& loader = "L1") {
    return {"Network.requestWillBeSent",
            {{"requestId", id}, {"type", type}, {"frameId", frame}, {"loaderId", loader}}};
}
Event finished(const std::string& id) {
    return {"Network.loadingFinished", {{"requestId", id}}};
}
// Only the top frame navigates here. The loader id it reports decides which earlier requests still
// belong to the current document.
Event navigated(const std::string& loader) {
    return {"Page.frameNavigated", {{"frame", {{"id", kTop}, {"loaderId", loader}}}}};
}
// The context lives in the top frame. isDefault marks the page's own world; a non-default context
// named kAgentWorld is the agent's.
Event context(int id, const std::string& unique, const std::string& name, bool isDefault) {
    return {"Runtime.executionContextCreated",
            {{"context",
              {{"id", id},
               {"uniqueId", unique},
               {"name", name},
               {"auxData", {{"frameId", kTop}, {"isDefault", isDefault}}}}}}};
}

}  // namespace

TEST(PageState, LoadsWhileAFrameLoadsOrWhatItsDocumentNeedsIsOnItsWay) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        bool loading;
    };
    // An XHR and a Script request with no loader never count. A stopped frame still counts its
    // pictures until it is detached. A top navigation to loader L2 drops requests made under L1
    // and keeps those made under L2.
    const std::vector<Case> cases = {
        {"nothing told", {}, false},
        {"the top frame loads", {started(kTop)}, true},
        {"and has stopped", {started(kTop), stopped(kTop)}, false},
        {"a picture is on its way", {request("1", "Image", kTop)}, true},
        {"and has arrived", {request("1", "Image", kTop), finished("1")}, false},
        {"a fetch of the page's script", {request("1", "XHR", kTop)}, false},
        {"a worker's own script", {request("1", "Script", kTop, "")}, false},
        // The end of a frame's document is sometimes never told: its frame's stop ends it.
        {"a document whose end was lost", {request("1", "Document", "F"), stopped("F")}, false},
        {"a picture of a frame that stopped", {request("1", "Image", "F"), stopped("F")}, true},
        {"a picture of a frame that left",
         {request("1", "Image", "F"), stopped("F"), detached("F")},
         false},
        {"a picture of the document navigated from",
         {request("1", "Image", kTop, "L1"), navigated("L2")},
         false},
        {"a picture of the document navigated to",
         {request("1", "Image", kTop, "L2"), navigated("L2")},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh loop and state, so no event carries over between cases. The
        // manual time source fires timers only when the test runs the loop.
        EventLoop loop(EventLoop::TimeSource::Manual);
        PageState state(loop);
        state.setTopFrame(kTop);
        for (const Event& e : c.events) state.take(e.method, e.params);
        EXPECT_EQ(state.loading(), c.loading);
    }
}

TEST(PageState, ANavigationCountsAsLoadingUnlessItsLoadWasToldMeanwhile) {
    struct Case {
        const char* name;
        std::vector<Event> whileAnswerAwaited;
        bool loading;
    };
    const std::vector<Case> cases = {
        {"no notice yet", {}, true},
        {"the load started", {started(kTop)}, true},
        {"the load started and ended", {started(kTop), stopped(kTop)}, false},
        {"only another frame loaded", {started("F"), stopped("F")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventLoop loop(EventLoop::TimeSource::Manual);
        PageState state(loop);
        state.setTopFrame(kTop);
        // The count of top-frame starts is read before the events arrive.
        // countAsLoadingUnlessTold(before) then keeps the page loading unless a start of the top
        // frame after that count has also stopped. A frame other than the top never settles it.
        const std::uint64_t before = state.topFrameStarts();
        for (const Event& e : c.whileAnswerAwaited) state.take(e.method, e.params);
        state.countAsLoadingUnlessTold(before);
        EXPECT_EQ(state.loading(), c.loading);
    }
}

TEST(PageState, FollowsThePlayersWorldAndTellsWhichContextWent) {
    EventLoop loop(EventLoop::TimeSource::Manual);
    PageState state(loop);
    state.setTopFrame(kTop);
    std::vector<std::string> gone;
    // Collects, in order, each context id the state reports as gone.
    state.setContextGoneListener([&](const std::string& c) { gone.push_back(c); });
    // Marked as reloading before any context arrives; the agent world's context clears the mark,
    // as checked below.
    state.setReloading(true);

    // The unnamed default world becomes the page context.
    state.take(context(1, "page-1", "", true).method, context(1, "page-1", "", true).params);
    const Event agent = context(2, "agent-2", page::cdp::kAgentWorld, false);
    state.take(agent.method, agent.params);
    EXPECT_EQ(state.pageContext(), "page-1");
    EXPECT_EQ(state.agentContext(), "agent-2");
    EXPECT_TRUE(state.live("agent-2"));
    EXPECT_FALSE(state.reloading()) << "the reloaded document has its agent";

    // Told by number only: the unique id known for it goes.
    state.take("Runtime.executionContextDestroyed", {{"executionContextId", 2}});
    EXPECT_EQ(gone, std::vector<std::string>{"agent-2"});
    EXPECT_EQ(state.agentContext(), "");
    EXPECT_FALSE(state.live("agent-2"));

    // A world made on demand is named by its number until the browser tells its unique id.
    state.adoptAgentWorld(7);
    EXPECT_EQ(state.agentContext(), "#7");
    EXPECT_TRUE(state.live("#7"));

    // Clearing all contexts must raise the change counter. It reports one gone entry, an empty id,
    // rather than the on-demand world's "#7".
    const std::uint64_t changes = state.changes();
    state.take("Runtime.executionContextsCleared", json::object());
    EXPECT_EQ(gone, (std::vector<std::string>{"agent-2", ""}));
    EXPECT_EQ(state.agentContext(), "");
    EXPECT_EQ(state.pageContext(), "");
    EXPECT_FALSE(state.live("#7"));
    EXPECT_GT(state.changes(), changes);
}
