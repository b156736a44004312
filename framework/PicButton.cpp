/*
 * Holds four borrowed picture pointers indexed by button state (0 normal, 1 hover, 2 pressed, 3
 * disabled), fills missing ones at creation and repaints when they change. The base class tracks
 * state and handles messages; onStateChanged starts a cross-fade on every state change, and paint
 * stretches the picture of the current state, or the disabled one while disabled, over the whole
 * button.
 */
#include "framework/PicButton.h"

#include "framework/ImageDrawing.h"

namespace framework {

PicButton::~PicButton() {
    destroy();
}

ControlId PicButton::create(ControlId parent, int x, int y, int width, int height,
                            const drawing::Image* normal, const drawing::Image* hover,
                            const drawing::Image* pressed, const std::string& tipText,
                            EventCallback callback) {
    // Each fallback uses the slot already filled, so if only normal is given, all four slots point
    // at it.
    images_[0] = normal;
    images_[1] = hover ? hover : normal;
    images_[2] = pressed ? pressed : images_[1];
    images_[3] = normal;
    const ControlId id = registerControl(x, y, width, height, kKind);
    if (!id) return 0;
    if (parent) addChild(id, parent);
    setDisabledAlpha(255);
    setTipText(tipText);
    setEventCallback(std::move(callback));
    invalidateRect();
    return id;
}

void PicButton::setImages(const drawing::Image* normal, const drawing::Image* hover,
                          const drawing::Image* pressed, const drawing::Image* disabled) {
    const drawing::Image* given[4] = {normal, hover, pressed, disabled};
    for (int i = 0; i < 4; ++i) {
        // A null argument leaves its slot as it is, so this call never empties a slot; only
        // destroy clears them all.
        if (given[i]) images_[i] = given[i];
    }
    invalidateRect();
}

void PicButton::destroy() {
    unregisterControl();
    images_ = {};
    resetState();
}

const drawing::Image* PicButton::image(int index) const {
    return index >= 0 && index < 4 ? images_[index] : nullptr;
}

int PicButton::handleMessage(platform::WindowId hwnd, ControlId id, std::uint32_t msg,
                             std::uintptr_t wParam, std::intptr_t lParam) {
    ButtonBase::handleMessage(hwnd, id, msg, wParam, lParam);
    // The base handling always runs first and the answer is always 1; the disabled picture may
    // differ from the state's, so enabling or disabling must redraw.
    if (msg == FXM_ENABLE && images_[3]) invalidateRect();
    return 1;
}

void PicButton::onStateChanged(int, Cause cause) {
    // The pressed picture comes in over the old one, which stays opaque beneath it.
    startCrossFade(10, 25, {}, cause == Cause::Press);
}

void PicButton::paint() {
    const drawing::Image* picture = isDisabled() ? images_[3] : images_[state()];
    cairo_t* cr = contentGraphics();
    // Nothing is drawn when the slot is null, the image is empty or there is no graphics context.
    if (!picture || picture->isNull() || !cr) return;
    drawImage(cr, *picture, {0, 0, static_cast<float>(width()), static_cast<float>(height())},
              static_cast<int>(ImageMode::Stretch));
}

}  // namespace framework
