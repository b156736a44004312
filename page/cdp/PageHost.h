#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "page/cdp/BrowserProcess.h"
#include "page/cdp/Connection.h"
#include "page/cdp/RemoteList.h"
#include "page/cdp/Value.h"
#include "platform/EventLoop.h"

namespace page::cdp {

class AgentCalls;

// The page host: one headless browser, one page in it, and the player's view of that page.
//
// It starts the browser, attaches to its page with a flattened session, keeps track of the
// page's execution contexts, its loading state, its dialogs (always dismissed) and its health.
// When the page's renderer dies it loads the last address again; when the browser dies (the pipe
// closes) it starts a new one and does the same. Meanwhile every call fails at once, so the
// player's page operations give their empty results instead of waiting.
//
// All calls are synchronous for their caller and wait in a nested run of the event loop, never
// longer than the call time-out.
class PageHost {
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

    // What an agent call produced: a value, or a list that now lives in the page.
    struct Outcome {
        bool ok = false;
        Value value;
        std::shared_ptr<RemoteList> list;
        // For agent methods that read one property of every entry.
        std::vector<Value> values;
        std::string error;
        // The answer is kept in the mirror (see Keep).
        bool kept = false;
    };
    // Where the answer of a call is kept when the page's agent can follow it (it can unless the
    // answer may change without any change of the document): entry `index` of the list the call
    // runs on (-1: the list itself) under `key`; `perEntry` keeps the answer's value for every
    // entry at that entry.
    struct Keep {
        int index = -1;
        std::string key;
        bool perEntry = false;
    };

    PageHost(platform::EventLoop& loop, Options options);
    explicit PageHost(platform::EventLoop& loop) : PageHost(loop, Options()) {}
    ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // Starts the browser and attaches to its page. False with error() set when that fails
    // (a missing browser, for example); a later start() may try again.
    bool start();
    void stop();
    // A page session that is attached and not known to be dead or hung.
    bool ready() const;
    const std::string& error() const { return error_; }

    // Loads the address in the page and remembers it for recovery. True when the browser
    // accepted the navigation (a failed load still shows an error page and counts).
    bool navigate(const std::string& address);
    const std::string& lastAddress() const { return lastAddress_; }
    // Loads the last address again in a new page of the same browser and closes the old page.
    // A navigation keeps the renderer process the site had, with all the memory it grew; a new
    // page gets a process of its own, and the old one ends with its page. The page is down
    // meanwhile, as in a recovery. False when it cannot be done now (the page is not ready, or a
    // call waits: its calls would wait inside that one) or the browser opened no new page; the
    // browser is then replaced as after a crash.
    bool renew();
    // The page is still loading: a frame loads or a document, style sheet, script, font or
    // picture is on its way.
    bool busy() const;

    // Bumped when the page's objects are all gone (a crash, a new browser).
    std::uint64_t incarnation() const { return incarnation_; }

    // Moves whenever a read of the page may give something new: the page's agent reported
    // answers that changed, the page navigated, started or stopped loading, gained or lost an
    // execution context, crashed, hung or answered again, or a new browser started. While it
    // stands still, every read answered from the mirror gives the same answer again.
    std::uint64_t changes() const { return changes_; }
    // Calls sent to the page so far. A poll during which it stood still asked the page nothing:
    // its reads were answered from the mirror, or failed at once while the page was down.
    std::uint64_t pageCalls() const { return pageCalls_; }
    // Called from the event loop, once after changes() moved, however often it moved meanwhile;
    // so a poller may sleep while nothing moves.
    void setChangeListener(std::function<void()> listener) {
        changeListener_ = std::move(listener);
    }
    // Called once when the page the player was reading is lost (its renderer crashed or hung for
    // good, or the browser went away), from inside the page host's event handling: the page host
    // brings a new one by itself, on which whatever the listener chose before is gone. Not called
    // for a renew(), which its caller asked for.
    void setPageLostListener(std::function<void()> listener) {
        pageLostListener_ = std::move(listener);
    }

    // The one-entry list holding the current top-level document in the player's world; it
    // follows navigations and restarts.
    std::shared_ptr<RemoteList> document();
    // Whether the list's objects still exist (their page has not navigated away or crashed).
    bool alive(const RemoteList& list) const;

    // Runs an agent method on entry `index` of the list (-1: the list itself) and returns its
    // value, or, for `wantList`, the array it returns as a new remote list. With `keep`, the
    // answer is also kept in the list's mirror for as long as the page's agent follows it.
    Outcome invoke(const std::shared_ptr<RemoteList>& list, int index, std::string_view method,
                   const std::vector<Value>& args, bool wantList, const Keep* keep = nullptr);
    // Runs the caller's script in the page's own world, as the page's scripts run; returns its
    // value as text ("" when it throws or does not compile).
    Outcome evaluateInPage(const std::string& script, bool wantText);
    // A PNG picture of a rectangle of the page in page coordinates (CSS pixels).
    std::vector<unsigned char> capturePng(double x, double y, double width, double height);
    // The bytes of a resource the page's main frame loaded (a picture, as the page got it);
    // empty when the browser no longer has it.
    std::vector<unsigned char> resourceBytes(const std::string& url);

    // Protocol round trips so far (commands sent); benchmarks and tests read it.
    std::uint64_t roundTrips() const;
    // Crashes noticed and recoveries completed, for tests.
    int crashes() const { return crashes_; }
    int recoveries() const { return recoveries_; }
    pid_t browserPid() const { return process_ ? process_->pid() : -1; }
    // Sends a raw command to the page session and waits for the answer; for tests that need to
    // reach the browser directly.
    Reply rawCall(const std::string& method,
                  const nlohmann::json& params = nlohmann::json::object());

private:
    friend class RemoteList;
    friend class AgentCalls;
    enum class State { Stopped, Ready, Recovering };

    bool spawnProcess();
    // Starts a browser, attaches to its page and, unless `address` is empty, loads it there.
    bool launch(const std::string& address);
    // Attaches to the browser's page, or with `newPage` to a new one, and unless `address` is
    // empty loads it there.
    bool attachPage(const std::string& address, bool newPage = false);
    bool attachPageChecked(const std::string& address, bool newPage);
    bool navigateChecked(const std::string& address);
    void countAsLoadingUnlessTold(std::uint64_t topFrameStartsBefore);
    bool resolveDocumentChecked(RemoteList& list);
    void handleEvent(const std::string& method, const nlohmann::json& params,
                     const std::string& sessionId);
    Outcome evaluateChecked(const std::string& script, bool wantText);
    std::vector<unsigned char> captureChecked(double x, double y, double width, double height);
    std::vector<unsigned char> resourceBytesChecked(const std::string& url);
    void onEvent(const std::string& method, const nlohmann::json& params,
                 const std::string& sessionId);
    void onPageGone(const std::string& why, bool browserGone);
    void scheduleRecovery(std::chrono::milliseconds delay);
    void recover();
    bool resolveDocument(RemoteList& list);
    void markUnresponsive();
    void sendProbe();
    std::shared_ptr<RemoteList> makeList(std::uint64_t id, std::size_t length,
                                         const std::string& context);
    bool usable(const std::shared_ptr<RemoteList>& list, std::string& error);
    void clearContexts();
    void noteChange();
    static void addContext(nlohmann::json& params, const std::string& context);
    void release(const RemoteList& list);
    Reply call(const std::string& method, nlohmann::json params, std::chrono::milliseconds timeout);

    platform::EventLoop& loop_;
    Options options_;
    std::unique_ptr<BrowserProcess> process_;
    // A browser that died, its processes ended, whose profile is removed while the next one
    // starts.
    std::unique_ptr<BrowserProcess> retired_;
    std::unique_ptr<Connection> connection_;
    State state_ = State::Stopped;
    std::string error_;
    std::string targetId_;
    std::string sessionId_;
    std::string lastAddress_;
    std::string token_;

    // Execution contexts by their unique id: the numeric ids start again in every renderer
    // process, so after a cross-process navigation an old number can name a new context.
    std::set<std::string> liveContexts_;
    std::map<int, std::string> uniqueOf_;
    std::string agentContext_;
    std::string pageContext_;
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
    // The top frame's notices that it started loading, counted: a navigation's answer may come
    // after the load it started was told, or had even ended.
    std::uint64_t topFrameStarts_ = 0;

    std::uint64_t incarnation_ = 1;
    std::uint64_t changes_ = 0;
    std::uint64_t pageCalls_ = 0;
    std::function<void()> changeListener_;
    std::function<void()> pageLostListener_;
    bool changeNoticePosted_ = false;
    std::uint64_t roundTripsBefore_ = 0;
    int crashes_ = 0;
    int recoveries_ = 0;
    bool browserGone_ = false;
    bool recovering_ = false;
    // A recovery loaded the page again and its new document has no agent yet.
    bool reloading_ = false;
    // A call to the page timed out: later calls fail at once until the page answers again.
    bool unresponsive_ = false;
    int failedRecoveries_ = 0;
    platform::EventLoop::TimerId recoveryTimer_ = 0;
    std::shared_ptr<RemoteList> document_;
    // The calls to the agent of the current top-level document, which every call runs on, and
    // the questions it keeps.
    std::unique_ptr<AgentCalls> agent_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace page::cdp
