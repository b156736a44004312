#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/ControlRecord.h"

namespace framework {

// The table of all control records, sorted by id, with an index by id. Ids only grow, so a new
// record is always appended and the table never needs sorting; lookups go through the index,
// because every walk over the tree looks each control up by id.
class ControlRegistry {
public:
    // Null for 0, for an id that was never handed out and for one that was unregistered.
    ControlRecord* find(ControlId id) const;
    // Appends the record; refuses (null) an id that is not larger than every id in the table.
    ControlRecord* append(std::unique_ptr<ControlRecord> record);
    // Takes the record out; null when it is not there.
    std::unique_ptr<ControlRecord> remove(ControlId id);

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const std::vector<std::unique_ptr<ControlRecord>>& records() const { return records_; }

    // Counts removals, so a walk over the tree can tell cheaply whether a record it holds may
    // have gone while a handler ran.
    std::uint64_t generation() const { return generation_; }

    // Sets subtreeDirty on `record` and every control above it. The whole chain is walked, not
    // only up to the first flagged control: a subtree that was flagged before it moved under a
    // new parent leaves that parent unflagged.
    void flagUpward(ControlRecord& record) const;

private:
    std::vector<std::unique_ptr<ControlRecord>> records_;
    std::unordered_map<ControlId, ControlRecord*> byId_;
    std::uint64_t generation_ = 0;
};

}  // namespace framework
