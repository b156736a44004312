#pragma once

#include <optional>

#include "framework/ButtonBase.h"
#include "framework/ImageStore.h"

namespace controls {

// The tall strip at the right edge of the player page: "换台" with an arrow towards the channel
// panel, or "返回" with an arrow back, white on a darkened strip while the pointer is over it.
// The arrows come from the sprite sheet into an image store of the button's own.
class SwitchBackButton : public framework::ButtonBase {
public:
    static constexpr const char* kKind = "换台返回按钮";
    static constexpr int kWidth = 115;
    static constexpr int kHeight = 275;
    // What the button shows: the way to the channel panel, or the way back to the player page.
    static constexpr int kSwitch = 0;
    static constexpr int kBack = 1;

    using ButtonBase::ButtonBase;

    // Registers the button, kWidth x kHeight, as a child of `parent`, showing kSwitch.
    framework::ControlId create(framework::ControlId parent, int x, int y);
    // Shows kSwitch or kBack (other values are ignored, the shown one does nothing); without a
    // value, the other one. A change ends the darkening: the new face has not been pointed at.
    void setState(std::optional<int> state = {});
    // kSwitch or kBack. (The pointer's state, hover or pressed, is isHighlighted.)
    int state() const { return face_; }
    // Unregisters the button and releases its arrows.
    void destroy();

    // The button's rules, except that a release always ends the darkening, also over the button.
    int handleMessage(platform::WindowId hwnd, framework::ControlId id, std::uint32_t msg,
                      std::uintptr_t wParam, std::intptr_t lParam) override;
    void paint() override;

private:
    framework::ImageStore arrows_;
    int face_ = kSwitch;
};

}  // namespace controls
