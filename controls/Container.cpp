/*
 * Registers a grouping control under an optional parent and unregisters it.
 */
#include "controls/Container.h"

namespace controls {

framework::ControlId Container::create(framework::ControlId parent, int x, int y, int width,
                                       int height) {
    const framework::ControlId id = registerControl(x, y, width, height, kKind);
    // A failed registration (id 0) is never added to a parent.
    if (id && parent) addChild(id, parent);
    return id;
}

void Container::destroy() {
    unregisterControl();
}

}  // namespace controls
