#pragma once

#include <string>

#include "drawing/Image.h"
#include "framework/ButtonBase.h"

namespace controls {

// The small picture buttons under the cover (play or pause, next, like, trash): the picture at
// its natural size, darkened while the pointer is over the button, with the hand cursor and the
// tip text. A button dragged out of while pressed stays darkened until the release.
//
// The picture is borrowed: the caller keeps it alive while the button shows it.
class AppButton : public framework::ButtonBase {
public:
    static constexpr const char* kKind = "漫音行按钮";
    // Added to red, green and blue while hovered: white shows as 70 % grey.
    static constexpr float kHoverBrightness = -0.3f;

    using ButtonBase::ButtonBase;

    // Registers the button as a child of `parent` with the picture (may be null) and the tip
    // text (empty: no tip).
    framework::ControlId create(framework::ControlId parent, int x, int y, int width, int height,
                                const drawing::Image* image, const std::string& tipText);
    void setImage(const drawing::Image* image);
    const drawing::Image* image() const { return image_; }
    // Unregisters the button and forgets its picture and its hover.
    void destroy();

    // The picture at its natural size from the top-left corner, cut at the button's edges.
    void paint() override;

private:
    const drawing::Image* image_ = nullptr;
};

}  // namespace controls
