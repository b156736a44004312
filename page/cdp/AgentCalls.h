#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "page/cdp/PageHost.h"
#include "page/cdp/Reply.h"
#include "page/cdp/Value.h"

namespace page::cdp {

// The page host's side of the call protocol of the page's agent (see PageAgent.h): each call
// runs one agent method on an entry of a list that lives in the page; lists the player let go of
// and questions it dropped travel with the next call. It also keeps the player's standing
// questions: the answers the agent follows are kept in the mirror of the lists (see RemoteList),
// and two calls wait in the page for the agent's reports of answers that changed.
//
// One per page host, for the agent of the page's current top-level document.
class AgentCalls {
public:
    // The agent the calls run on: its handle, in its execution context, of a page incarnation.
    struct Root {
        std::string objectId;
        std::string context;
        std::uint64_t incarnation = 0;
    };

    explicit AgentCalls(PageHost& host) : host_(host) {}
    AgentCalls(const AgentCalls&) = delete;
    AgentCalls& operator=(const AgentCalls&) = delete;

    const Root& root() const { return root_; }
    // The agent of a new document (or the same one again); nothing of an old agent's is owed to
    // a new one.
    void setRoot(Root root);
    // An id for a list the agent is to hold.
    std::uint64_t newListId() { return nextListId_++; }

    // Runs the method on a list the caller found usable (see PageHost::invoke).
    PageHost::Outcome invoke(const std::shared_ptr<RemoteList>& list, int index,
                             std::string_view method, const std::vector<Value>& args, bool wantList,
                             const PageHost::Keep* keep);
    // Takes in what the page changed meanwhile (a script of the player's ran), so that the kept
    // answers are right before anyone reads them again.
    void takeReports();
    // The list with this id is no longer held by anyone. The agent drops the questions kept on it
    // with it; whoever slept on their answers is told (the change count moves), for a read of the
    // same elements now goes to the page and may give something new.
    void release(std::uint64_t listId);
    // The questions are gone with their document.
    void forgetQuestions() {
        watches_.clear();
        questionsOfList_.clear();
    }

private:
    Reply call(nlohmann::json control, nlohmann::json arguments);
    void readOutcome(const nlohmann::json& value, const std::string& context, std::uint64_t newId,
                     PageHost::Outcome& out);
    void applyUpdates(const nlohmann::json& updates);
    // Keeps calls waiting in the page while questions are kept; the agent answers them with the
    // answers that changed.
    void awaitReports();
    void keepAnswer(std::uint64_t watch, std::uint64_t seq,
                    const std::shared_ptr<RemoteList>& owner, const PageHost::Outcome& out);
    void forgetQuestion(std::uint64_t watch);

    PageHost& host_;
    Root root_;
    std::uint64_t nextListId_ = 1;
    // The questions the page's agent keeps for the mirror, by id: where their answers live and
    // the sequence number of the last answer taken in (answers can arrive out of order: a
    // report read while the call that asked is still waiting for its turn).
    struct Watch {
        std::weak_ptr<RemoteList> list;
        std::uint64_t listId = 0;
        int index = -1;
        std::string key;
        bool perEntry = false;
        bool isList = false;
        std::uint64_t seq = 0;
    };
    std::unordered_map<std::uint64_t, Watch> watches_;
    // The questions kept on each list, by the list's id.
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> questionsOfList_;
    std::uint64_t nextWatchId_ = 1;
    // The highest sequence number of the reports taken in: every report up to it has arrived
    // (each answer carries all the reports not yet acknowledged).
    std::uint64_t reportsTaken_ = 0;
    // Questions the agent may keep although their call failed on the way back.
    std::vector<std::uint64_t> droppedWatches_;
    int waitsOut_ = 0;
    std::vector<std::uint64_t> pendingReleases_;
};

}  // namespace page::cdp
