#pragma once

#include <cstdint>

#include "framework/Control.h"

namespace framework {

// What every button of the framework and the player shares: the rules of press, drag out, drag
// back in and release. The pointer and capture facts come from the input routing (isHovered,
// hasCapture); from them the button keeps the state it shows: normal, hover or pressed.
//
//   enter            hover, or pressed when the button still holds the capture of its press;
//                    the tip text shows when there is one, and the hand cursor when asked for
//   left down/double pressed, and the button takes the capture
//   leave            normal (but see setKeepsHoverWhileCaptured)
//   left up          pressed becomes hover
//
// The click itself is the routing's FXM_CLICK, raised when the release is over the pressed
// button. A subclass draws the state and reacts to its changes in onStateChanged.
class ButtonBase : public Control {
public:
    enum State { kNormal = 0, kHover = 1, kPressed = 2 };
    // What made the state change, for onStateChanged.
    enum class Cause { Press, Release, Enter, Leave };

    using Control::Control;
    // Puts the window's own cursor back when the button still shows the hand.
    ~ButtonBase() override;

    int state() const { return state_; }
    // Hover or pressed: the pointer is over the button, or its press is still going on.
    bool isHighlighted() const { return state_ != kNormal; }

    // The rules above for the input control's messages. Always 1: the message goes on to the
    // callbacks.
    int handleMessage(platform::WindowId hwnd, ControlId id, std::uint32_t msg,
                      std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    // Hook: the state went from `previous` to state() because of `cause`; called only for real
    // changes. Here it marks the button for repainting when it turns highlighted or back, all that
    // a button needs that only darkens or lights up under the pointer.
    virtual void onStateChanged(int previous, Cause cause);

    // The hand cursor over the whole window while the state is not normal (setWindowCursor); the
    // window's own cursor returns with the normal state. Off by default.
    void setHandCursor(bool on) { handCursor_ = on; }
    // With this on, a button dragged out of while it holds the capture keeps its hover or pressed
    // state, and a release outside it is what makes it normal. Off by default: it turns normal as
    // soon as the pointer leaves.
    void setKeepsHoverWhileCaptured(bool on) { keepsHoverWhileCaptured_ = on; }
    // The control whose messages, hover and capture the rules follow (kSelf by default): a
    // button covered by a child that catches its input names that child and routes the child's
    // messages to itself. Messages of other controls are left alone.
    void setInputControl(ControlId id) { inputControl_ = id; }
    ControlId inputControl() const { return resolve(inputControl_); }

    // Makes the state normal (putting the cursor back) and tells onStateChanged with `cause`.
    void leaveHover(Cause cause = Cause::Leave);
    // Forgets the state without telling anyone, for a button that unregisters.
    void resetState();

private:
    void changeState(int state, Cause cause);

    int state_ = kNormal;
    bool handCursor_ = false;
    bool keepsHoverWhileCaptured_ = false;
    ControlId inputControl_ = kSelf;
    // The window that shows the hand because of this button; 0 when none does.
    platform::WindowId handWindow_ = 0;
};

}  // namespace framework
