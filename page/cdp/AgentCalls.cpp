/*
 * Talks to the page's agent through Runtime.callFunctionOn on its root object and keeps the mirror
 * of watched answers current. invoke sends a control object with the list, the entry, the method
 * and, for a kept question, a watch id registered in watches_ and questionsOfList_. Every call
 * also carries the queued releases, the dropped watches and the highest report sequence taken.
 * Reports come back with answers, through takeReports, and through up to two waits held open by
 * awaitReports; applyUpdates writes them into the owning RemoteList by question id.
 */
#include "page/cdp/AgentCalls.h"

#include <algorithm>
#include <chrono>

#include "page/cdp/PageAgent.h"

namespace page::cdp {

namespace {

using Json = nlohmann::json;

// A call kept waiting for the agent's reports waits as long as nothing the player asked
// changes; this only bounds it.
constexpr std::chrono::hours kReportWaitLimit{24};
// Calls kept waiting for the agent's reports: two, so that reports the agent sends in two goes
// arrive without a round trip in between.
constexpr int kReportWaits = 2;
// Releases of lists travel with the next call; this many get a message of their own.
constexpr std::size_t kReleasesPerMessage = 1024;

}  // namespace

void AgentCalls::setRoot(Root root) {
    // Only a change of context or incarnation resets the queues and the report count; a root with
    // the same context and incarnation keeps them.
    if (root_.context != root.context || root_.incarnation != root.incarnation) {
        // A new agent: nothing of the old one's is owed to it.
        pendingReleases_.clear();
        droppedWatches_.clear();
        reportsTaken_ = 0;
    }
    root_ = std::move(root);
}

void AgentCalls::release(std::uint64_t listId) {
    auto kept = questionsOfList_.find(listId);
    if (kept != questionsOfList_.end()) {
        for (const std::uint64_t watch : kept->second) watches_.erase(watch);
        questionsOfList_.erase(kept);
        // The watches of a released list go at once, and the host is told that something changed.
        host_.noteChange();
    }
    pendingReleases_.push_back(listId);
    // Releases normally travel with the next call; only when 1024 are queued and the root is known
    // are they sent alone, without waiting for an answer.
    if (pendingReleases_.size() >= kReleasesPerMessage && !root_.objectId.empty()) {
        Json args = Json::array({Json{{"value", {{"r", pendingReleases_}}}}});
        pendingReleases_.clear();
        host_.session_.send("Runtime.callFunctionOn",
                            {{"functionDeclaration", agentCallFunction()},
                             {"objectId", root_.objectId},
                             {"arguments", std::move(args)},
                             {"returnByValue", true},
                             {"silent", true}});
    }
}

void AgentCalls::takeReports() {
    // Collecting is skipped when no question is watched, the host is not ready or the root is
    // unknown. The empty control still picks up the releases, dropped watches and acknowledgment
    // in call().
    if (watches_.empty() || !host_.ready() || root_.objectId.empty()) return;
    Reply taken = call(Json::object(), Json::array());
    if (taken.ok) {
        const Json& value = taken.result.value("result", Json::object()).value("value", Json());
        if (value.is_object() && value.contains("u")) applyUpdates(value["u"]);
    }
}

void AgentCalls::awaitReports() {
    // Fills the free slots up to kReportWaits; each wait sends the sequence number taken so far.
    while (waitsOut_ < kReportWaits && !watches_.empty() && host_.ready() &&
           !root_.objectId.empty()) {
        ++waitsOut_;
        std::weak_ptr<bool> alive = host_.alive_;
        const std::string context = root_.context;
        host_.session_.send(
            "Runtime.callFunctionOn",
            {{"functionDeclaration", agentWaitFunction()},
             {"objectId", root_.objectId},
             {"arguments", Json::array({Json{{"value", reportsTaken_}}})},
             {"awaitPromise", true},
             {"returnByValue", true},
             {"silent", true}},
            kReportWaitLimit, [this, alive, context](Reply&& r) {
                if (alive.expired()) return;
                // The slot is freed before the checks, so after a failed or stale wait a later
                // awaitReports can send a new one.
                --waitsOut_;
                // A wait of a document that is gone ends with an error.
                if (!r.ok || context != root_.context) return;
                try {
                    applyUpdates(r.result.value("result", Json::object()).value("value", Json()));
                } catch (const std::exception&) {
                    // An answer of an unexpected shape carries no reports.
                }
                // Called from inside the registry: the next wait goes out from the loop.
                host_.loop_.post([this, alive] {
                    if (!alive.expired()) awaitReports();
                });
            });
    }
}

void AgentCalls::applyUpdates(const Json& updates) {
    if (!updates.is_array()) return;
    for (const auto& u : updates) {
        // [question id, sequence number, kind, data]
        if (!u.is_array() || u.size() != 4 || !u[0].is_number_unsigned() ||
            !u[1].is_number_unsigned() || !u[2].is_string()) {
            continue;
        }
        // The acknowledged count rises with every well-formed report, even one for a question that
        // is no longer known.
        const std::uint64_t seq = u[1].get<std::uint64_t>();
        reportsTaken_ = std::max(reportsTaken_, seq);
        auto it = watches_.find(u[0].get<std::uint64_t>());
        if (it == watches_.end()) continue;
        Watch& w = it->second;
        const std::string& kind = u[2].get_ref<const std::string&>();
        auto list = w.list.lock();
        // Kind "x", or an owning list that is gone, ends the question: the kept answer is dropped
        // (a per-entry question passes -2 as the entry) and the watch is forgotten.
        if (!list || kind == "x") {
            if (list) list->drop(w.perEntry ? -2 : w.index, w.key, it->first);
            forgetQuestion(it->first);
            host_.noteChange();
            continue;
        }
        // Reports and the answer that starts a watch can arrive in any order. With w.seq at 7, a
        // report numbered 7 is skipped, while one numbered 9 applies and sets w.seq to 9.
        if (seq <= w.seq) continue;
        w.seq = seq;
        host_.noteChange();
        if (kind == "v") {
            list->keep(w.index, w.key, fromJson(u[3]), it->first);
        } else if (kind == "d" && u[3].is_array()) {
            for (const auto& change : u[3]) {
                if (!change.is_array() || change.size() != 2 || !change[0].is_number_unsigned()) {
                    continue;
                }
                const auto entry = change[0].get<std::uint64_t>();
                if (entry < list->size()) {
                    list->keep(static_cast<int>(entry), w.key, fromJson(change[1]), it->first);
                }
            }
        }
    }
}

Reply AgentCalls::call(Json control, Json arguments) {
    if (!pendingReleases_.empty()) {
        control["r"] = pendingReleases_;
        pendingReleases_.clear();
    }
    if (!droppedWatches_.empty()) {
        control["x"] = droppedWatches_;
        droppedWatches_.clear();
    }
    control["a"] = reportsTaken_;
    arguments.insert(arguments.begin(), Json{{"value", std::move(control)}});
    // Captured before the call, so the context forgotten below is the one this call was sent to.
    std::string context = root_.context;
    Reply r = host_.call("Runtime.callFunctionOn", {{"functionDeclaration", agentCallFunction()},
                                                    {"objectId", root_.objectId},
                                                    {"arguments", std::move(arguments)},
                                                    {"returnByValue", true},
                                                    {"silent", true}});
    if (!r.ok && (r.error.find("Cannot find context") != std::string::npos ||
                  r.error.find("Could not find object") != std::string::npos)) {
        // The context went away before the browser told us (a navigation under way).
        host_.page_.forgetContext(context);
    }
    return r;
}

void AgentCalls::readOutcome(const Json& value, const std::string& context, std::uint64_t newId,
                             PageHost::Outcome& out) {
    if (!value.is_object()) {
        out.error = "unexpected answer";
        return;
    }
    // Answers that changed elsewhere travel with every answer.
    if (value.contains("u")) applyUpdates(value["u"]);
    if (value.contains("e")) {
        out.error = value["e"].is_string() ? value["e"].get<std::string>() : "error";
        return;
    }
    if (value.contains("n")) {
        // A list count is accepted only when a list was asked for; the new list takes the id
        // reserved in invoke and the context the call was sent to.
        if (!newId) {
            out.error = "unexpected list";
            return;
        }
        out.list = host_.makeList(
            newId, value["n"].is_number_unsigned() ? value["n"].get<std::size_t>() : 0, context);
        out.ok = true;
        return;
    }
    const Json& v = value.value("v", Json());
    if (v.is_array()) {
        out.values.reserve(v.size());
        for (const auto& item : v) out.values.push_back(fromJson(item));
    } else {
        out.value = fromJson(v);
    }
    // A value answers only a request for no list: a list request answered with {"v":3} leaves ok
    // false with the error "not a list".
    out.ok = !newId;
    if (newId) out.error = "not a list";
}

PageHost::Outcome AgentCalls::invoke(const std::shared_ptr<RemoteList>& list, int index,
                                     std::string_view method, const std::vector<Value>& args,
                                     bool wantList, const PageHost::Keep* keep) {
    PageHost::Outcome out;
    // A list id is reserved only when a list is wanted; 0 marks that none is.
    const std::uint64_t newId = wantList ? newListId() : 0;
    Json control = {{"l", list->id_}, {"i", index}, {"m", method}, {"n", newId}};
    std::uint64_t watch = 0;
    if (keep) {
        watch = nextWatchId_++;
        control["w"] = watch;
        // Known before the answer: a report of a change can overtake it.
        watches_[watch] =
            Watch{list, list->id_, keep->index, keep->key, keep->perEntry, wantList, 0};
        questionsOfList_[list->id_].push_back(watch);
    }
    Json arguments = Json::array();
    for (const auto& a : args) arguments.push_back(Json{{"value", toJson(a)}});
    const std::string context = list->context_;
    Reply r = call(std::move(control), std::move(arguments));
    // The watch is forgotten and queued in droppedWatches_, so the next call carries its id under
    // "x".
    if (failedEvaluation(r, out.error)) {
        if (watch) {
            // The agent may have kept it before the answer was lost.
            forgetQuestion(watch);
            droppedWatches_.push_back(watch);
        }
        return out;
    }
    const Json& value = r.result.value("result", Json::object()).value("value", Json());
    readOutcome(value, context, newId, out);
    const Json& seq = value.is_object() ? value.value("w", Json()) : Json();
    // The answer is kept only when the call succeeded and the agent returned a sequence number for
    // the watch; otherwise the watch is forgotten locally.
    if (watch && out.ok && seq.is_number_unsigned()) {
        keepAnswer(watch, seq.get<std::uint64_t>(), list, out);
    } else if (watch) {
        forgetQuestion(watch);
    }
    return out;
}

void AgentCalls::keepAnswer(std::uint64_t watch, std::uint64_t seq,
                            const std::shared_ptr<RemoteList>& owner,
                            const PageHost::Outcome& out) {
    auto it = watches_.find(watch);
    // Dropped meanwhile, or a later report already took its place.
    if (it == watches_.end() || it->second.seq >= seq) return;
    Watch& w = it->second;
    w.seq = seq;
    // A list answer is kept as a list. A per-entry answer is kept as one value for each entry, up
    // to the shorter of the two counts. Anything else is kept as one value at w.index.
    if (w.isList) {
        owner->keepList(w.index, w.key, out.list, watch);
    } else if (w.perEntry) {
        for (std::size_t i = 0; i < out.values.size() && i < owner->size(); ++i) {
            owner->keep(static_cast<int>(i), w.key, out.values[i], watch);
        }
    } else {
        owner->keep(w.index, w.key, out.value, watch);
    }
    // Now that a watch is kept, report waits go out if fewer than two are open.
    awaitReports();
}

void AgentCalls::forgetQuestion(std::uint64_t watch) {
    auto it = watches_.find(watch);
    if (it == watches_.end()) return;
    // An id that is already gone, dropped by a report or a release, makes this a no-op; a list's
    // vector is removed when its last question goes.
    auto kept = questionsOfList_.find(it->second.listId);
    if (kept != questionsOfList_.end()) {
        std::erase(kept->second, watch);
        if (kept->second.empty()) questionsOfList_.erase(kept);
    }
    watches_.erase(it);
}

}  // namespace page::cdp
