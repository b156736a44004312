#include "framework/ControlRecord.h"

#include "framework/ControlRegistry.h"

namespace framework {

void ControlRecord::markNeedsCompose() {
    needsCompose = true;
    if (registry) {
        registry->flagUpward(*this);
    } else {
        subtreeDirty = true;
    }
}

void ControlRecord::markContentDirty() {
    contentDirty = true;
    markNeedsCompose();
}

}  // namespace framework
