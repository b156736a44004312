#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "page/cdp/Value.h"

namespace page::cdp {

class PageHost;

// An array that lives in the page (in the player's own isolated world, in the registry of the
// page's agent), holding the objects the player refers to: a page object is "entry i of such an
// array", so a list of two thousand elements is one remote object, not two thousand.
//
// It also holds the mirror: answers that the page's agent keeps as standing questions (property
// values of its entries, matches over it, lists found inside its entries). The agent asks them
// again when the document changes and reports the answers that changed, so a kept answer is as
// fresh as a read; an answer the agent stops following is dropped here.
//
// Released in the page when the last holder lets go; a release after the page navigated or
// crashed is harmless (the browser has dropped the object already).
class RemoteList {
public:
    ~RemoteList();
    RemoteList(const RemoteList&) = delete;
    RemoteList& operator=(const RemoteList&) = delete;

    std::size_t size() const { return length_; }
    // The host that made the list, or null once that host is gone.
    PageHost* host() const { return hostAlive_.expired() ? nullptr : host_; }

    // Whether a read of one entry should read that property of every entry at once (a list of
    // elements found inside an element: the player walks it whole, lyric lines).
    bool readsWhole() const { return readsWhole_; }
    void setReadsWhole(bool whole) { readsWhole_ = whole; }

    // A kept answer; index -1 is the array itself. What the page reported is taken in by the
    // event loop as it arrives.
    const Value* keptValue(int index, const std::string& key);
    std::shared_ptr<RemoteList> keptList(int index, const std::string& key);

private:
    friend class PageHost;
    friend class AgentCalls;
    RemoteList() = default;
    bool fresh();
    void keep(int index, const std::string& key, Value value, std::uint64_t watch);
    void keepList(int index, const std::string& key, std::shared_ptr<RemoteList> list,
                  std::uint64_t watch);
    // Drops what the question `watch` kept under `key` (at `index`, or at every entry for -2).
    void drop(int index, const std::string& key, std::uint64_t watch);
    void forget();

    PageHost* host_ = nullptr;
    std::weak_ptr<bool> hostAlive_;
    // The list's id in the page agent's registry (0: none yet).
    std::uint64_t id_ = 0;
    std::string context_;
    // Set when the browser no longer knows the object (its context is gone).
    bool dead_ = false;
    std::uint64_t incarnation_ = 0;
    std::size_t length_ = 0;
    // The list that stands for the current top-level document: it follows navigations and
    // restarts by resolving itself again.
    bool tracksTopDocument_ = false;
    bool readsWhole_ = false;

    // A kept value and the question that keeps it (0: none).
    struct Kept {
        Value value;
        std::uint64_t watch = 0;
    };
    struct KeptList {
        std::shared_ptr<RemoteList> list;
        std::uint64_t watch = 0;
    };
    // By key, a column of values: entry i at i + 1, the list itself at 0. The player reads one
    // property of every entry in turn, and a column keeps those reads close together.
    std::unordered_map<std::string, std::vector<Kept>> values_;
    std::map<std::pair<int, std::string>, KeptList> lists_;
};

}  // namespace page::cdp
