#include "framework/PicButton.h"

#include "framework/ImageDrawing.h"
#include "platform/Messages.h"

namespace framework {

using namespace platform::msg;

PicButton::~PicButton() {
    destroy();
}

ControlId PicButton::create(ControlId parent, int x, int y, int width, int height,
                            const drawing::Image* normal, const drawing::Image* hover,
                            const drawing::Image* pressed, const std::string& tipText,
                            EventCallback callback) {
    images_[0] = normal;
    images_[1] = hover ? hover : normal;
    images_[2] = pressed ? pressed : images_[1];
    images_[3] = normal;
    const ControlId id = createControl(x, y, width, height, kKind);
    if (!id) return 0;
    if (parent) addChild(id, parent);
    setDisabledAlpha(255);
    setTipText(tipText);
    setEventCallback(std::move(callback));
    invalidate();
    return id;
}

void PicButton::setImages(const drawing::Image* normal, const drawing::Image* hover,
                          const drawing::Image* pressed, const drawing::Image* disabled) {
    const drawing::Image* given[4] = {normal, hover, pressed, disabled};
    for (int i = 0; i < 4; ++i) {
        if (given[i]) images_[i] = given[i];
    }
    invalidate();
}

void PicButton::destroy() {
    unregister();
    images_ = {};
    state_ = kNormal;
}

const drawing::Image* PicButton::image(int index) const {
    return index >= 0 && index < 4 ? images_[index] : nullptr;
}

int PicButton::handleMessage(platform::WindowId hwnd, ControlId, std::uint32_t msg, std::uintptr_t,
                             std::intptr_t) {
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            grabMouse(hwnd);
            state_ = kPressed;
            // The pressed picture comes in over the old one, which stays opaque beneath it.
            fadeIn(10, 25, {}, true);
            break;
        case WM_LBUTTONUP:
            if (state_ == kPressed) {
                state_ = kHover;
                fadeIn();
            }
            break;
        case WM_MOUSEHOVER: {
            const std::string tip = tipText();
            if (!tip.empty()) showTipText(hwnd, tip);
            // Entered while the mouse is captured: the press that captured it is still going on.
            state_ = hasCapture() ? kPressed : kHover;
            fadeIn();
            break;
        }
        case WM_MOUSELEAVE:
            state_ = kNormal;
            fadeIn();
            break;
        case FXM_ENABLE:
            if (images_[3]) invalidate();
            break;
        default:
            break;
    }
    return 1;
}

void PicButton::paint() {
    const drawing::Image* picture = isDisabled() ? images_[3] : images_[state_];
    cairo_t* cr = graphics();
    if (!picture || picture->isNull() || !cr) return;
    drawImage(cr, *picture, {0, 0, static_cast<float>(width()), static_cast<float>(height())},
              static_cast<int>(ImageMode::Stretch));
}

}  // namespace framework
