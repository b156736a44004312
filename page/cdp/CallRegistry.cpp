/*
 * Keeps waiting commands in a map ordered by id and hands each answer or failure to its entry's
 * callback exactly once, since every path takes the entry out before the callback runs.
 */
#include "page/cdp/CallRegistry.h"

#include <algorithm>
#include <vector>

namespace page::cdp {

std::uint64_t CallRegistry::add(std::string method, std::string sessionId, TimePoint deadline,
                                Done done) {
    // Ids count up from 1 and are never reused, so 0 never names an entry.
    std::uint64_t id = nextId_++;
    entries_.emplace(id, Entry{std::move(method), std::move(sessionId), deadline, std::move(done)});
    return id;
}

bool CallRegistry::resolve(std::uint64_t id, Reply&& reply) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return false;
    // Erasing before the callback means a callback that resolves the same id again gets false.
    Done done = std::move(it->second.done);
    entries_.erase(it);
    if (done) done(std::move(reply));
    return true;
}

void CallRegistry::cancel(std::uint64_t id) {
    entries_.erase(id);
}

CallRegistry::TimePoint CallRegistry::nextDeadline() const {
    TimePoint next = TimePoint::max();
    // A linear scan of every entry; an empty registry leaves max().
    for (const auto& [id, entry] : entries_) next = std::min(next, entry.deadline);
    return next;
}

const std::string* CallRegistry::methodOf(std::uint64_t id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second.method;
}

template <typename Pred>
void CallRegistry::failWhere(Pred pred, const std::string& why) {
    // Take the entries out first: a callback may add or cancel entries.
    std::vector<std::pair<std::string, Done>> failed;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (pred(it->second)) {
            failed.emplace_back(it->second.method, std::move(it->second.done));
            // erase returns the following entry, so the loop stays valid while removing.
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [method, done] : failed) {
        if (done) done(Reply::failure(method + ": " + why));
    }
}

void CallRegistry::failAll(const std::string& why) {
    failWhere([](const Entry&) { return true; }, why);
}

void CallRegistry::failSession(const std::string& sessionId, const std::string& why) {
    failWhere([&](const Entry& e) { return e.sessionId == sessionId; }, why);
}

void CallRegistry::expire(TimePoint now) {
    // A deadline equal to now counts as passed, and an entry added with max() never expires here.
    failWhere([&](const Entry& e) { return e.deadline <= now; }, "timed out");
}

}  // namespace page::cdp
