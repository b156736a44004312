#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "page/cdp/BrowserSession.h"
#include "page/cdp/PageState.h"
#include "page/cdp/RemoteList.h"
#include "page/cdp/Value.h"
#include "platform/EventLoop.h"

namespace page::cdp {

class AgentCalls;

// The page host: one browser, headless unless the page is shown, one page in it, and the player's
// view of that page.
//
// The browser and its page session, with the recovery of a lost page, are the BrowserSession's;
// what the browser's events tell of the page (contexts, frames, the loading state) is the
// PageState's; the calls of the player's agent in the page and the answers it keeps are the
// AgentCalls'. While the page is down every call fails at once, so the player's page operations
// give their empty results instead of waiting.
//
// All calls are synchronous for their caller and wait in a nested run of the event loop, never
// longer than the call time-out.
class PageHost {
public:
    using Options = BrowserSession::Options;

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
    bool start() { return session_.start(); }
    void stop() { session_.stop(); }
    // A page session that is attached and not known to be dead or hung.
    bool ready() const { return session_.ready(); }
    const std::string& error() const { return session_.error(); }

    // Loads the address in the page and remembers it for recovery. True when the browser
    // accepted the navigation (a failed load still shows an error page and counts).
    bool navigate(const std::string& address) { return session_.navigate(address); }
    // Why the browser could not load the address navigate() last gave it, as the browser names
    // the error ("net::ERR_FILE_NOT_FOUND"); empty when it could, or when it did not answer.
    const std::string& loadError() const { return session_.loadError(); }
    // Loads the last address again in a new page of the same browser and closes the old page.
    // A navigation keeps the renderer process the site had, with all the memory it grew; a new
    // page gets a process of its own, and the old one ends with its page. The page is down
    // meanwhile, as in a recovery. False when it cannot be done now (the page is not ready, or a
    // call waits: its calls would wait inside that one), when the page is shown (see showPage),
    // or when the browser opened no new page; the browser is then replaced as after a crash.
    bool renew() { return session_.renew(); }
    // Shows the page in a window of the full browser on the same profile, where the user can work
    // on the page itself (log in to the service); the player goes on reading and driving it
    // there. The hidden browser ends first, as two browsers cannot share a profile, and the page
    // is loaded again in the window, as after a lost page (the page-lost listener is told). When
    // the user closes the window, a hidden browser takes its place the same way. A window that
    // is open comes to the front. Asked for before start(), start() opens the window.
    void showPage() { session_.show(); }
    // The page is shown in a window, or is about to be.
    bool pageShown() const { return session_.shown(); }
    // The page is still loading: a frame loads or a document, style sheet, script, font or
    // picture is on its way.
    bool busy() const { return session_.recovering() || page_.loading(); }

    // Bumped when the page's objects are all gone (a crash, a new browser).
    std::uint64_t incarnation() const { return page_.incarnation(); }

    // Moves whenever a read of the page may give something new: the page's agent reported
    // answers that changed, the page navigated, started or stopped loading, gained or lost an
    // execution context, crashed, hung or answered again, or a new browser started. While it
    // stands still, every read answered from the mirror gives the same answer again.
    std::uint64_t changes() const { return page_.changes(); }
    // Calls sent to the page so far. A poll during which it stood still asked the page nothing:
    // its reads were answered from the mirror, or failed at once while the page was down.
    std::uint64_t pageCalls() const { return session_.pageCalls(); }
    // Called from the event loop, once after changes() moved, however often it moved meanwhile;
    // so a poller may sleep while nothing moves.
    void setChangeListener(std::function<void()> listener) {
        page_.setChangeListener(std::move(listener));
    }
    // Called once when the page the player was reading is lost (its renderer crashed or hung for
    // good, or the browser went away), from inside the page host's event handling: the page host
    // brings a new one by itself, on which whatever the listener chose before is gone. Not called
    // for a renew(), which its caller asked for.
    void setPageLostListener(std::function<void()> listener) {
        session_.setPageLostListener(std::move(listener));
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
    // A PNG picture of a rectangle of the page in page coordinates (CSS pixels), rendered at
    // `scale` device pixels to one of the page's.
    std::vector<unsigned char> capturePng(double x, double y, double width, double height,
                                          double scale = 1);
    // The bytes of a resource the page's main frame loaded (a picture, as the page got it);
    // empty when the browser no longer has it.
    std::vector<unsigned char> resourceBytes(const std::string& url);

    // Protocol round trips so far (commands sent); benchmarks and tests read it.
    std::uint64_t roundTrips() const { return session_.roundTrips(); }
    // Whether the page gets its frames from the player (the headless shell draws none on its
    // own), and how many it was given so far; for tests and benchmarks.
    bool givesFrames() const { return session_.frames().active(); }
    std::uint64_t framesGiven() const { return session_.frames().framesSent(); }
    // Crashes noticed and recoveries completed, for tests.
    int crashes() const { return session_.crashes(); }
    int recoveries() const { return session_.recoveries(); }
    pid_t browserPid() const { return session_.browserPid(); }
    // Sends a raw command to the page session and waits for the answer; for tests that need to
    // reach the browser directly.
    Reply rawCall(const std::string& method,
                  const nlohmann::json& params = nlohmann::json::object());

private:
    friend class RemoteList;
    friend class AgentCalls;

    // Points the list at the agent of the current top-level document, installing the agent
    // where the document has none yet.
    bool resolveDocument(RemoteList& list);
    bool resolveAgent(RemoteList& list);
    std::shared_ptr<RemoteList> makeList(std::uint64_t id, std::size_t length,
                                         const std::string& context);
    bool usable(const std::shared_ptr<RemoteList>& list, std::string& error);
    void release(const RemoteList& list);
    Outcome evaluate(const std::string& script, bool wantText);
    std::vector<unsigned char> capture(double x, double y, double width, double height,
                                       double scale);
    std::vector<unsigned char> resource(const std::string& url);
    void noteChange() { page_.noteChange(); }
    Reply call(const std::string& method, nlohmann::json params) {
        return session_.call(method, std::move(params), session_.options().callTimeout);
    }

    platform::EventLoop& loop_;
    PageState page_;
    // The calls to the agent of the current top-level document, which every call runs on, and
    // the questions it keeps. Made before the session, which clears the page state, and with it
    // the questions, until its end.
    std::unique_ptr<AgentCalls> agent_;
    BrowserSession session_;
    std::shared_ptr<RemoteList> document_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace page::cdp
