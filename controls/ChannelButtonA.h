#pragma once

#include <string>

#include "controls/ChannelButton.h"

namespace controls {

// A scene button at the top of the channel panel, 140 x 80: the icon above, the name below, blue
// while lit. Raises CHANNEL_A_CLICKED.
class ChannelButtonA : public ChannelButton {
public:
    static constexpr const char* kKind = "频道按钮A";

    using ChannelButton::ChannelButton;

    framework::ControlId create(framework::ControlId parent, int x, int y,
                                const drawing::Image* image, const std::string& name);
};

}  // namespace controls
