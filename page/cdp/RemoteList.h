#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "page/cdp/Value.h"

namespace page::cdp {

class PageHost;

// An array that lives in the page (in the player's own isolated world, in the registry of the
// page's agent), holding the objects the player refers to: a page object is "entry i of such an
// array", so a list of two thousand elements is one remote object, not two thousand.
//
// It also remembers what was read through it (the mirror): values of properties that only change
// with the document's content, lists found inside its entries and query results. Everything
// remembered belongs to one state of the page and is forgotten as soon as the page host reports
// a change (the page's own agent notices every change of the document and tells the player).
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

    // The mirror; index -1 is the array itself. A lookup first drops everything remembered when
    // the page has changed since it was stored. A value is stored with the page generation taken
    // before it was read, and only if no change was reported since.
    std::uint64_t generation();
    const Value* cachedValue(int index, const std::string& key);
    void storeValue(int index, const std::string& key, Value value, std::uint64_t readAt);
    std::shared_ptr<RemoteList> cachedList(int index, const std::string& key);
    void storeList(int index, const std::string& key, std::shared_ptr<RemoteList> list,
                   std::uint64_t readAt);
    void forget();

    // What the mirror holds, fresh or not: a refresh after a change is planned from it.
    const std::map<std::pair<int, std::string>, std::shared_ptr<RemoteList>>& rememberedLists()
        const {
        return lists_;
    }
    std::vector<std::string> rememberedKeys(int index) const;

private:
    friend class PageHost;
    RemoteList() = default;
    bool cacheFresh();
    bool storable(std::uint64_t readAt);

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

    std::uint64_t cacheGeneration_ = 0;
    std::vector<std::unordered_map<std::string, Value>> values_;
    std::map<std::pair<int, std::string>, std::shared_ptr<RemoteList>> lists_;
};

}  // namespace page::cdp
