#pragma once

#include "framework/Control.h"

namespace controls {

// A control that only groups others: it draws nothing and lets every message pass, and moving,
// hiding or fading it moves, hides or fades the controls inside it.
class Container : public framework::Control {
public:
    static constexpr const char* kKind = "FXCL_CONTAINER";

    using Control::Control;

    // Registers the container and adds it to `parent` when one is given (0: none).
    framework::ControlId create(framework::ControlId parent, int x, int y, int width, int height);
    // Unregisters it; its children stay registered, without a parent.
    void destroy();
};

}  // namespace controls
