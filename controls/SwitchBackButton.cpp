/*
 * Implements the two-faced switch/back button. create loads both arrow images into the button's
 * own store. setState flips which face entry paint reads. handleMessage adds one rule to
 * ButtonBase's hover handling: the hover darkening ends whenever the left button is released on
 * this button.
 */
#include "controls/SwitchBackButton.h"

#include <string>

#include "drawing/FontResource.h"
#include "drawing/GlowText.h"
#include "drawing/Painting.h"
#include "framework/FrameworkContext.h"
#include "framework/ImageDrawing.h"
#include "platform/Messages.h"
#include "resources/SpritePicture.h"

namespace controls {

namespace {

// Where a face puts its arrow and its text.
struct Face {
    const char* arrow;
    float arrowX;
    const char* text;
    drawing::RectF textBox;
};
// Indexed by face_, so the order must match kSwitch (0) and kBack (1); each entry gives the
// arrow's image name and x offset and the label's box.
constexpr Face kFaces[] = {
    {"换台箭头", 20, "换台", {55, 120, 60, 35}},
    {"返回箭头", 51, "返回", {5, 120, 60, 35}},
};
constexpr float kArrowY = 93.5f;
// A translucent black wash over the whole button while highlighted.
constexpr std::uint32_t kHoverFill = 0x32000000;
constexpr std::uint32_t kTextColor = 0xFFFFFFFF;

}  // namespace

framework::ControlId SwitchBackButton::create(framework::ControlId parent, int x, int y) {
    const framework::ControlId id = registerControl(x, y, kWidth, kHeight, kKind);
    if (!id) return 0;
    if (parent) addChild(id, parent);
    setHandCursor(true);
    setKeepsHoverWhileCaptured(true);
    // Without a context the scale falls back to 1.
    const int pictureScale = framework::pictureScaleFor(context() ? context()->scale() : 1);
    for (const Face& face : kFaces) {
        // Only images missing from the store are loaded, so a second create does not load
        // duplicates.
        if (!arrows_.imageNamed(face.arrow)) {
            arrows_.loadImage(resources::spritePicture(face.arrow, pictureScale), face.arrow,
                              pictureScale);
        }
    }
    face_ = kSwitch;
    invalidateRect();
    return id;
}

void SwitchBackButton::setState(std::optional<int> state) {
    // Without a value the face toggles.
    const int next = state.value_or(face_ == kSwitch ? kBack : kSwitch);
    if ((next != kSwitch && next != kBack) || next == face_) return;
    // Hover ends before the face changes.
    leaveHover();
    face_ = next;
    invalidateRect();
}

void SwitchBackButton::destroy() {
    unregisterControl();
    arrows_.releaseAll();
    resetState();
}

int SwitchBackButton::handleMessage(platform::WindowId hwnd, framework::ControlId id,
                                    std::uint32_t msg, std::uintptr_t wParam,
                                    std::intptr_t lParam) {
    // The base rules run first; the extra release handling comes after them.
    ButtonBase::handleMessage(hwnd, id, msg, wParam, lParam);
    // The click that comes with this release usually flips the button to its other face, which
    // the pointer has not been moved onto yet.
    if (id == this->id() && msg == platform::msg::WM_LBUTTONUP) leaveHover(Cause::Release);
    return 1;
}

void SwitchBackButton::paint() {
    cairo_t* cr = contentGraphics();
    if (!cr) return;
    if (isHighlighted()) {
        drawing::fillRect(cr, {0, 0, static_cast<float>(width()), static_cast<float>(height())},
                          kHoverFill);
    }
    // face_ is only ever kSwitch or kBack, so this index stays in range.
    const Face& face = kFaces[face_];
    const drawing::Image* arrow = arrows_.imageNamed(face.arrow);
    // A missing or empty arrow is skipped, while the label is still drawn.
    if (arrow && !arrow->isNull()) framework::drawImageAt(cr, *arrow, face.arrowX, kArrowY);
    drawing::FontResource font;
    // The font is created anew on every paint at size 24.
    font.create("微软雅黑", 24);
    drawing::drawGlowText(cr, face.text, face.textBox, font, nullptr, kTextColor, 0);
}

}  // namespace controls
