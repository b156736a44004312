#include "framework/ControlRegistry.h"

#include <algorithm>

namespace framework {

namespace {
template <typename Records>
auto lowerBound(Records& records, ControlId id) {
    return std::lower_bound(
        records.begin(), records.end(), id,
        [](const std::unique_ptr<ControlRecord>& r, ControlId key) { return r->id < key; });
}
}  // namespace

ControlRecord* ControlRegistry::find(ControlId id) const {
    if (id == 0 || records_.empty()) return nullptr;
    auto it = lowerBound(records_, id);
    return it != records_.end() && (*it)->id == id ? it->get() : nullptr;
}

ControlRecord* ControlRegistry::append(std::unique_ptr<ControlRecord> record) {
    if (!record || record->id <= 0 || (!records_.empty() && records_.back()->id >= record->id)) {
        return nullptr;
    }
    records_.push_back(std::move(record));
    return records_.back().get();
}

std::unique_ptr<ControlRecord> ControlRegistry::remove(ControlId id) {
    if (id == 0) return nullptr;
    auto it = lowerBound(records_, id);
    if (it == records_.end() || (*it)->id != id) return nullptr;
    std::unique_ptr<ControlRecord> record = std::move(*it);
    records_.erase(it);
    ++generation_;
    return record;
}

}  // namespace framework
