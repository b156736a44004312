/*
 * Builds the grid kind of channel button from one fixed Look and lets the program replace its icon
 * later.
 */
#include "controls/ChannelButtonB.h"

#include "framework/ImageDrawing.h"

namespace controls {

framework::ControlId ChannelButtonB::create(framework::ControlId parent, int x, int y,
                                            const drawing::Image* image, const std::string& name) {
    // Static: the button keeps only a pointer to this Look.
    static constexpr Look kLook{
        .kind = kKind,
        .width = 140,
        .height = 40,
        .iconBox = {15, 9, 22, 22},
        .iconMode = static_cast<int>(framework::ImageMode::Fit),
        .nameBox = {0, 0, 140, 40},
        .nameAlignment = Label::kDefaultAlignment,
        .litFill = 0x82000000,
        .clickEvent = framework::CHANNEL_B_CLICKED,
    };
    return createButton(kLook, parent, x, y, image, name);
}

void ChannelButtonB::setIcon(const drawing::Image* image) {
    // setImage stops any animation, so play must follow; play ignores a still picture.
    icon().setImage(image);
    icon().play();
}

}  // namespace controls
