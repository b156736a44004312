/*
 * A channel button is one registered control with three children: an icon, a name label and a
 * full-size overlay that takes the input. createButton builds them from the caller's Look, which
 * is kept by pointer and so must outlive the button. paint fills only the parent's background, lit
 * or unlit, and a click on the overlay becomes the look's click event.
 */
#include "controls/ChannelButton.h"

#include "drawing/Painting.h"

namespace controls {

namespace {
constexpr std::uint32_t kUnlitFill = 0x28000000;
constexpr std::uint32_t kNameColor = 0xFFE6E6E6;
constexpr int kNameSize = 16;
}  // namespace

ChannelButton::ChannelButton(framework::FrameworkContext& context)
    : ButtonBase(context), icon_(context), name_(context), overlay_(context) {}

framework::ControlId ChannelButton::createButton(const Look& look, framework::ControlId parent,
                                                 int x, int y, const drawing::Image* image,
                                                 const std::string& name) {
    const framework::ControlId id = registerControl(x, y, look.width, look.height, look.kind);
    if (!id) return 0;
    if (parent) addChild(id, parent);
    look_ = &look;
    // In this order, so that the overlay is on top and every hit test finds it.
    icon_.create(id, look.iconBox.x, look.iconBox.y, look.iconBox.width, look.iconBox.height, image,
                 look.iconMode);
    name_.create(id, look.nameBox.x, look.nameBox.y, look.nameBox.width, look.nameBox.height, name,
                 "微软雅黑", kNameSize, kNameColor, 0, 0, look.nameAlignment);
    overlay_.create(id, 0, 0, look.width, look.height, "");
    // The overlay forwards its events to this button's entry point and is made the input control,
    // so clicks reach handleMessage under the overlay's id.
    overlay_.setEventCallback(eventEntryPointer());
    setInputControl(overlay_.id());
    setHandCursor(true);
    setKeepsHoverWhileCaptured(true);
    invalidateRect();
    return id;
}

void ChannelButton::setSelected(int selected) {
    // Any nonzero value counts as 1, so setSelected(5) after setSelected(1) does not repaint.
    const int value = selected != 0 ? 1 : 0;
    if (value == selected_) return;
    selected_ = value;
    invalidateRect();
}

void ChannelButton::destroy() {
    overlay_.destroy();
    name_.destroy();
    icon_.destroy();
    unregisterControl();
    resetState();
}

int ChannelButton::handleMessage(platform::WindowId hwnd, framework::ControlId id,
                                 std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    ButtonBase::handleMessage(hwnd, id, msg, wParam, lParam);
    // The base handling runs for every message first. The click event is sent only for the
    // overlay's FXM_CLICK, only once a look is set, and the result is 1 either way.
    if (look_ && id == overlay_.id() && msg == framework::FXM_CLICK) {
        sendEvent(this->id(), 0, look_->clickEvent);
    }
    return 1;
}

void ChannelButton::paint() {
    cairo_t* cr = contentGraphics();
    if (!cr || !look_) return;
    const bool lit = isHighlighted() || selected_;
    drawing::fillRect(cr, {0, 0, static_cast<float>(width()), static_cast<float>(height())},
                      lit ? look_->litFill : kUnlitFill);
}

}  // namespace controls
