#pragma once

#include <string>

#include "controls/ChannelButton.h"

namespace controls {

// A channel button of the channel grid, 140 x 40: a small icon on the left, the name centred,
// darker while lit. Raises CHANNEL_B_CLICKED. The program shows the spectrum animation as the
// icon of the channel that plays.
class ChannelButtonB : public ChannelButton {
public:
    static constexpr const char* kKind = "频道按钮B";

    using ChannelButton::ChannelButton;

    framework::ControlId create(framework::ControlId parent, int x, int y,
                                const drawing::Image* image, const std::string& name);
    // Shows the picture (null: none) as the icon and starts it moving when it is animated.
    void setIcon(const drawing::Image* image);
};

}  // namespace controls
