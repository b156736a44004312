/*
 * Builds the scene-button kind of channel button by passing one fixed Look to
 * ChannelButton::createButton.
 */
#include "controls/ChannelButtonA.h"

#include "framework/ImageDrawing.h"

namespace controls {

framework::ControlId ChannelButtonA::create(framework::ControlId parent, int x, int y,
                                            const drawing::Image* image, const std::string& name) {
    // Static, so the Look outlives every button: the base keeps only a pointer to it, not a copy.
    static constexpr Look kLook{
        .kind = kKind,
        .width = 140,
        .height = 80,
        .iconBox = {50, 10, 40, 40},
        .iconMode = static_cast<int>(framework::ImageMode::Stretch),
        .nameBox = {0, 55, 140, 20},
        .nameAlignment = Label::kCenter,
        .litFill = 0xFF3385FF,
        .clickEvent = framework::CHANNEL_A_CLICKED,
    };
    return createButton(kLook, parent, x, y, image, name);
}

}  // namespace controls
