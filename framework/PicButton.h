#pragma once

#include <array>
#include <optional>
#include <string>

#include "drawing/Image.h"
#include "framework/ButtonBase.h"

namespace framework {

// A button drawn entirely from pictures: one each for normal, hover, pressed and disabled.
// Changing state cross-fades from the old picture to the new one. It shows its tip text while
// hovered and reports clicks through the standard routing: FXM_CLICK reaches its callback and,
// by bubbling, the window's.
//
// The pictures are borrowed: the caller keeps them alive (an ImageStore, usually) for as long as
// the button shows them.
class PicButton : public ButtonBase {
public:
    static constexpr const char* kKind = "FXCL_PICBUTTON";

    using ButtonBase::ButtonBase;
    ~PicButton() override;

    // Registers the button (kind "FXCL_PICBUTTON"), adds it to `parent` when one is given (0:
    // none) and sets its pictures, tip and callback. A missing hover picture falls back to the
    // normal one, a missing pressed picture to the hover one; the disabled picture starts as the
    // normal one. A disabled button is drawn at full opacity with its disabled picture.
    ControlId create(ControlId parent, int x, int y, int width, int height,
                     const drawing::Image* normal, const drawing::Image* hover = nullptr,
                     const drawing::Image* pressed = nullptr, const std::string& tipText = {},
                     EventCallback callback = {});
    // Replaces the pictures that are given (non-null) and keeps the others.
    void setImages(const drawing::Image* normal, const drawing::Image* hover = nullptr,
                   const drawing::Image* pressed = nullptr,
                   const drawing::Image* disabled = nullptr);
    // Unregisters the button, forgets its pictures (they are not released) and returns it to
    // the normal state; the object can be created again.
    void destroy();

    // 0 normal, 1 hover, 2 pressed, 3 disabled; null when none is set.
    const drawing::Image* image(int index) const;

    // The button rules, and a repaint when it is enabled or disabled with a disabled picture.
    int handleMessage(platform::WindowId hwnd, ControlId id, std::uint32_t msg,
                      std::uintptr_t wParam, std::intptr_t lParam) override;
    // The picture of the state (the disabled one while disabled) stretched over the button.
    void paint() override;

protected:
    // A press fades the pressed picture in over the old one; every other change cross-fades.
    void onStateChanged(int previous, Cause cause) override;

private:
    std::array<const drawing::Image*, 4> images_{};
};

}  // namespace framework
