/*
 * Keeps the records in a vector in ascending id order, with a hash index beside it. Append and
 * remove keep both in step and set or clear each record's pointer back to the registry. Remove
 * also bumps the generation, and flagUpward walks parents through the index.
 */
#include "framework/ControlRegistry.h"

#include <algorithm>

namespace framework {

ControlRecord* ControlRegistry::find(ControlId id) const {
    const auto it = byId_.find(id);
    return it != byId_.end() ? it->second : nullptr;
}

ControlRecord* ControlRegistry::append(std::unique_ptr<ControlRecord> record) {
    // Ids must rise strictly, which keeps the vector sorted for the binary search in remove. A
    // null record, or an id of 0 or below, is refused.
    if (!record || record->id <= 0 || (!records_.empty() && records_.back()->id >= record->id)) {
        return nullptr;
    }
    record->registry = this;
    byId_.emplace(record->id, record.get());
    records_.push_back(std::move(record));
    return records_.back().get();
}

std::unique_ptr<ControlRecord> ControlRegistry::remove(ControlId id) {
    if (byId_.erase(id) == 0) return nullptr;
    auto it = std::lower_bound(
        records_.begin(), records_.end(), id,
        [](const std::unique_ptr<ControlRecord>& r, ControlId key) { return r->id < key; });
    std::unique_ptr<ControlRecord> record = std::move(*it);
    records_.erase(it);
    record->registry = nullptr;
    ++generation_;
    return record;
}

void ControlRegistry::flagUpward(ControlRecord& record) const {
    // Bounded by the number of records, so even a damaged tree cannot loop.
    std::size_t steps = records_.size();
    for (ControlRecord* r = &record; r && steps--; r = find(r->parentId)) r->subtreeDirty = true;
}

}  // namespace framework
