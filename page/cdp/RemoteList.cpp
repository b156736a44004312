#include "page/cdp/RemoteList.h"

#include <algorithm>

#include "page/cdp/PageHost.h"

namespace page::cdp {

RemoteList::~RemoteList() {
    if (!hostAlive_.expired() && host_) host_->release(*this);
}

bool RemoteList::fresh() {
    // Every way a list can die (a navigation, a crash, a new browser) takes its context with it.
    // What the page reported is taken in by the event loop, which reads the browser's pipe
    // whenever it has something: a reader polling from a timer sees all that came before it.
    return !hostAlive_.expired() && host_ && host_->alive(*this);
}

const Value* RemoteList::keptValue(int index, const std::string& key) {
    if (index < -1 || values_.empty() || !fresh()) return nullptr;
    auto column = values_.find(key);
    const std::size_t slot = static_cast<std::size_t>(index + 1);
    if (column == values_.end() || slot >= column->second.size() || !column->second[slot].watch) {
        return nullptr;
    }
    return &column->second[slot].value;
}

std::shared_ptr<RemoteList> RemoteList::keptList(int index, const std::string& key) {
    if (lists_.empty() || !fresh()) return nullptr;
    auto it = lists_.find({index, key});
    return it == lists_.end() ? nullptr : it->second.list;
}

void RemoteList::keep(int index, const std::string& key, Value value, std::uint64_t watch) {
    if (index < -1) return;
    const std::size_t slot = static_cast<std::size_t>(index + 1);
    auto& column = values_[key];
    if (column.size() <= slot) column.resize(std::max(slot + 1, length_ + 1));
    column[slot] = Kept{std::move(value), watch};
}

void RemoteList::keepList(int index, const std::string& key, std::shared_ptr<RemoteList> list,
                          std::uint64_t watch) {
    lists_[{index, key}] = KeptList{std::move(list), watch};
}

void RemoteList::drop(int index, const std::string& key, std::uint64_t watch) {
    auto column = values_.find(key);
    if (column != values_.end()) {
        auto dropAt = [&](std::size_t slot) {
            if (slot < column->second.size() && column->second[slot].watch == watch) {
                column->second[slot] = Kept{};
            }
        };
        if (index == -2) {
            for (std::size_t slot = 0; slot < column->second.size(); ++slot) dropAt(slot);
        } else if (index >= -1) {
            dropAt(static_cast<std::size_t>(index + 1));
        }
    }
    auto it = lists_.find({index, key});
    if (it != lists_.end() && it->second.watch == watch) lists_.erase(it);
}

void RemoteList::forget() {
    values_.clear();
    lists_.clear();
}

}  // namespace page::cdp
