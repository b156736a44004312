/*
 * Builds, places and relabels the three caption buttons of a window. make creates a PicButton
 * object for each slot on first use and keeps it, loads the pictures for the context's scale into
 * the local ImageStore, and creates each requested button as a child of the window. layout later
 * moves every made button to the place computed by position, so both steps share one formula.
 * Slots are close 0, minimise 1 and maximise 2, while the layout names Button1, Button2 and
 * Button3 stand for close, minimise and maximise. release destroys the buttons, frees the pictures
 * and zeroes the offset, but keeps the objects.
 */
#include "framework/CaptionButtons.h"

#include <vector>

#include "framework/CaptionImages.h"
#include "framework/Control.h"
#include "framework/FrameworkContext.h"

namespace framework {

CaptionButtons::CaptionButtons(Control& window) : window_(window) {}

void CaptionButtons::make(int flags, int inset) {
    FrameworkContext* ctx = window_.context();
    for (auto& button : buttons_) {
        // Objects made on an earlier call are reused; only empty slots get a new one.
        if (!button) button = std::make_unique<PicButton>(*ctx);
    }
    const double scale = ctx->scale();
    // Each picture is drawn at the context's scale and held in store_ until release empties it.
    auto load = [this, scale](CaptionImage which) {
        return store_.loadImage(captionImagePng(which, scale));
    };
    // Steps through CaptionImage by number: the normal, hover and down pictures of a button are
    // adjacent, so next(CloseNormal, 2) is CloseDown.
    auto next = [](CaptionImage which, int by) {
        return static_cast<CaptionImage>(static_cast<int>(which) + by);
    };
    auto make = [&](int slot, const char* name, int width, const drawing::Image* normal,
                    const drawing::Image* hover, const drawing::Image* down, const char* tip) {
        PicButton& button = *buttons_[slot];
        const ControlId buttonId =
            button.create(0, position(name, "x", inset), dy_, width, kCaptionButtonHeight, normal,
                          hover, down, tip, window_.eventEntryPointer());
        button.setKeepsFocus(true);
        window_.addChild(buttonId, window_.id());
    };
    // Made in this order, each button's place counts only the buttons made before it, which are
    // the ones to its right.
    if (flags & kClose) {
        const CaptionImage first = CaptionImage::CloseNormal;
        make(kCloseSlot, "Button1", kCloseButtonWidth, load(first), load(next(first, 1)),
             load(next(first, 2)), "关闭");
    }
    if (flags & kMaximize) {
        // Loads all six at once, maximise at 0..2 and restore at 3..5, since showMaximized later
        // swaps between the two halves.
        for (int i = 0; i < 6; ++i) maximizeImages_[i] = load(next(CaptionImage::MaximizeNormal, i));
        make(kMaximizeSlot, "Button3", kCaptionButtonWidth, maximizeImages_[0], maximizeImages_[1],
             maximizeImages_[2], "最大化");
    }
    if (flags & kMinimize) {
        const CaptionImage first = CaptionImage::MinimizeNormal;
        make(kMinimizeSlot, "Button2", kCaptionButtonWidth, load(first), load(next(first, 1)),
             load(next(first, 2)), "最小化");
    }
}

void CaptionButtons::release() {
    for (auto& button : buttons_) {
        if (button) button->destroy();
    }
    store_.releaseAll();
    maximizeImages_ = {};
    dx_ = 0;
    dy_ = 0;
}

const drawing::Image* CaptionButtons::image(int index) const {
    // An index outside 0..5 gives null, as does a slot not loaded yet.
    return index >= 0 && index < 6 ? maximizeImages_[index] : nullptr;
}

void CaptionButtons::setLayer(int layer) {
    // Layer 0 puts each button at z-index 0; layer -1 gives it the count of the window's children.
    if (layer != 0 && layer != -1) return;
    std::vector<ControlId> kids;
    const int count = window_.children(kids);
    for (auto& button : buttons_) {
        if (button && button->id()) window_.setZIndex(layer == 0 ? 0 : count, button->id());
    }
}

void CaptionButtons::setOffset(std::optional<int> dx, std::optional<int> dy) {
    // An empty optional keeps that axis's current offset, so setOffset({}, 4) changes only dy_.
    dx_ = dx.value_or(dx_);
    dy_ = dy.value_or(dy_);
}

bool CaptionButtons::made(int slot) const {
    // A slot counts as made only when its object exists and has a non-zero id.
    return buttons_[slot] && buttons_[slot]->id() != 0;
}

void CaptionButtons::layout(int inset) {
    // Names pair with slots by index: Button1 close, Button3 maximise, Button2 minimise.
    static constexpr const char* kNames[] = {"Button1", "Button3", "Button2"};
    static constexpr int kSlots[] = {kCloseSlot, kMaximizeSlot, kMinimizeSlot};
    for (int i = 0; i < 3; ++i) {
        if (!made(kSlots[i])) continue;
        buttons_[kSlots[i]]->setBounds(position(kNames[i], "x", inset),
                                       position(kNames[i], "y", inset), {}, {});
    }
}

int CaptionButtons::position(std::string_view name, std::string_view axis, int inset) const {
    const bool isX = axis == "x";
    // The axis is checked before the name; every button shares the same y, the vertical offset.
    if (!isX && axis != "y") return -1;
    if (name != "Button1" && name != "Button2" && name != "Button3") return -1;
    if (!isX) return dy_;
    const int closeWidth = made(kCloseSlot) ? kCloseButtonWidth : 0;
    const int maximizeWidth = made(kMaximizeSlot) ? kCaptionButtonWidth : 0;
    // Example: width 400, inset 5, dx 0 gives right 390; close at 358, maximise at 328 when close
    // is made (else 360), minimise at 298 when both are made.
    const int right = window_.width() - 2 * inset + dx_;
    if (name == "Button1") return right - kCloseButtonWidth;
    if (name == "Button3") return right - closeWidth - kCaptionButtonWidth;
    return right - closeWidth - maximizeWidth - kCaptionButtonWidth;
}

void CaptionButtons::showMaximized(bool maximized) {
    // Does nothing unless the maximise button exists and its pictures were loaded.
    if (!made(kMaximizeSlot) || !maximizeImages_[0]) return;
    PicButton& button = *buttons_[kMaximizeSlot];
    if (maximized) {
        button.setImages(maximizeImages_[3], maximizeImages_[4], maximizeImages_[5]);
        button.setTipText("还原");
    } else {
        button.setImages(maximizeImages_[0], maximizeImages_[1], maximizeImages_[2]);
        button.setTipText("最大化");
    }
}

CaptionButtons::Action CaptionButtons::actionOf(ControlId id) const {
    // Id 0 never matches, even if a slot's button still has id 0 because it was never created.
    if (id == 0) return Action::NoAction;
    if (buttons_[kCloseSlot] && id == buttons_[kCloseSlot]->id()) return Action::Close;
    if (buttons_[kMinimizeSlot] && id == buttons_[kMinimizeSlot]->id()) return Action::Minimize;
    if (buttons_[kMaximizeSlot] && id == buttons_[kMaximizeSlot]->id()) {
        return Action::ToggleMaximize;
    }
    return Action::NoAction;
}

}  // namespace framework
