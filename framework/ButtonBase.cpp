/*
 * Turns the input control's mouse messages into the button's normal, hover and pressed states,
 * following the rules laid out in ButtonBase.h. handleMessage reads hover and capture from the
 * routing and moves the state either through changeState, which tells onStateChanged only of real
 * changes, or through leaveHover, which resets first and tells afterwards. resetState is the one
 * place that takes back the hand cursor set on hover, and it is all the destructor does.
 */
#include "framework/ButtonBase.h"

#include <string>

#include "framework/FrameworkContext.h"
#include "framework/WindowCursor.h"
#include "platform/CursorKinds.h"
#include "platform/Messages.h"

namespace framework {

using namespace platform::msg;

ButtonBase::~ButtonBase() {
    resetState();
}

int ButtonBase::handleMessage(platform::WindowId hwnd, ControlId id, std::uint32_t msg,
                              std::uintptr_t, std::intptr_t) {
    const ControlId input = inputControl();
    // Messages for any other control skip every rule below.
    if (id != input) return 1;
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            captureMouse(hwnd, input);
            changeState(kPressed, Cause::Press);
            break;
        case WM_LBUTTONUP:
            // With the option on, a release away from the button is what ends its highlight;
            // without it, a release outside finds the state already normal from the leave message,
            // and only a pressed state turns to hover.
            if (keepsHoverWhileCaptured_ && !isHovered(input)) {
                leaveHover(Cause::Release);
            } else if (state_ == kPressed) {
                changeState(kHover, Cause::Release);
            }
            break;
        case WM_MOUSEHOVER: {
            const std::string tip = tipText();
            if (!tip.empty()) showTip(hwnd, tip, 0, 0);
            FrameworkContext* ctx = context();
            if (handCursor_ && hwnd && ctx) {
                ctx->windowCursor().set(hwnd, platform::kCursorHand, {}, {}, {});
                // Set only when the hand was asked for and a window and context exist, so that
                // resetState knows which window's cursor to put back.
                handWindow_ = hwnd;
            }
            // Entered while the mouse is captured: the press that captured it is still going on.
            changeState(hasCapture(input) ? kPressed : kHover, Cause::Enter);
            break;
        }
        case WM_MOUSELEAVE:
            if (!keepsHoverWhileCaptured_ || !hasCapture(input)) leaveHover(Cause::Leave);
            break;
        default:
            break;
    }
    return 1;
}

void ButtonBase::onStateChanged(int previous, Cause) {
    // Pressing, or releasing over the button, changes nothing such a button shows.
    if ((previous != kNormal) != isHighlighted()) invalidateRect();
}

void ButtonBase::leaveHover(Cause cause) {
    const int previous = state_;
    resetState();
    // The cursor goes back even when the state was already normal, while onStateChanged hears only
    // of an actual change, such as hover to normal, which repaints.
    if (previous != kNormal) onStateChanged(previous, cause);
}

void ButtonBase::resetState() {
    state_ = kNormal;
    if (!handWindow_) return;
    const platform::WindowId window = handWindow_;
    // Cleared before the call, so a second reset stops at the check above; without a context the
    // window is forgotten and its cursor is left as it is.
    handWindow_ = 0;
    if (FrameworkContext* ctx = context()) ctx->windowCursor().set(window, 0, {}, {}, {});
}

void ButtonBase::changeState(int state, Cause cause) {
    if (state == state_) return;
    const int previous = state_;
    state_ = state;
    onStateChanged(previous, cause);
}

}  // namespace framework
