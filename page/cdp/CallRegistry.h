#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "page/cdp/Reply.h"

namespace page::cdp {

// Every command that waits for an answer, keyed by its id, with its method name (for the error
// text) and its deadline. An answer resolves its entry; a closed pipe or a crashed page fails
// every affected entry at once, so no caller waits for an answer that cannot come.
class CallRegistry {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Done = std::function<void(Reply&&)>;

    std::uint64_t add(std::string method, std::string sessionId, TimePoint deadline, Done done);
    // False when the id is unknown (already answered, timed out or cancelled).
    bool resolve(std::uint64_t id, Reply&& reply);
    // Forgets the entry without calling it (its waiter gave up).
    void cancel(std::uint64_t id);
    void failAll(const std::string& why);
    void failSession(const std::string& sessionId, const std::string& why);
    // Fails the entries whose deadline has passed.
    void expire(TimePoint now);

    // The earliest deadline of an entry; TimePoint::max() when there is none.
    TimePoint nextDeadline() const;

    std::size_t size() const { return entries_.size(); }
    bool contains(std::uint64_t id) const { return entries_.count(id) != 0; }
    const std::string* methodOf(std::uint64_t id) const;

private:
    struct Entry {
        std::string method;
        std::string sessionId;
        TimePoint deadline;
        Done done;
    };
    template <typename Pred>
    void failWhere(Pred pred, const std::string& why);

    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t nextId_ = 1;
};

}  // namespace page::cdp
