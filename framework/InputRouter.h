#pragma once

#include <cstdint>

#include "framework/FrameworkTypes.h"
#include "platform/WindowSystem.h"

namespace framework {

class Control;
class SkinWindow;
struct ControlRecord;

// Focus by program: asks the control's top-level window to make the control the pressed one, as a
// press on it would (FXM_SETFOCUS), or to make no control pressed (FXM_KILLFOCUS). Nothing
// happens for an unknown control or one that is not inside a skinned window.
void requestFocus(Control& control, ControlId id = kSelf);
void clearFocus(Control& control, ControlId id = kSelf);

// The border or corner of a skinned window that the pointer sizes it by; each value is the
// edge's code in the system size command.
enum class SizingEdge {
    NoEdge = 0,
    Left = 1,
    Right = 2,
    Top = 3,
    TopLeft = 4,
    TopRight = 5,
    Bottom = 6,
    BottomLeft = 7,
    BottomRight = 8,
};

// The input routing of one skinned top-level window. Its controls are no system windows, so the
// router decides which control a message is for: it hit-tests the control tree at the position
// of every pointer message (move, press, release, wheel), tracks hover, press, focus and capture, turns a press and a release over the same control
// into FXM_CLICK, and passes each message through the chain the window's dispatchMessage runs
// (class handler, control callback, window callback by bubbling, default handling).
//
// It is the one owner of the window's input state: the hovered, pressed and focus-return
// controls, who holds the capture, and the sizing by the borders the framework draws. It alone
// writes the hovered, pressed and captured flags of the control records; controls read them
// (Control::isHovered, isPressed, hasCapture) and take the capture through it
// (Control::captureMouse).
//
// Every step looks controls up by id again: a handler may unregister any control, the window
// included, and a control that is gone simply drops out of the routing.
class InputRouter {
public:
    explicit InputRouter(SkinWindow& window) : window_(window) {}
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    // The procedure of the window's system window. 1 when the message went through every stage,
    // 0 when a stage stopped it.
    std::intptr_t hostWindowProc(platform::WindowId hwnd, std::uint32_t msg, std::uintptr_t wParam,
                                 std::intptr_t lParam);

    // The deepest visible, non-transparent, enabled and shown control under the screen point,
    // searched from `container` (0: the window) whose parent's client origin is (originX,
    // originY). 0 when the point hits no control of the window.
    ControlId hitTest(int x, int y, ControlId container = 0, int originX = 0, int originY = 0,
                      int depth = 0) const;
    // Makes `id` (0: none) the hovered control: it gets WM_MOUSEHOVER unless another control holds
    // the capture, and the one hovered before gets WM_MOUSELEAVE.
    void setHoverControl(platform::WindowId hwnd, ControlId id);
    // What a left press does to the focus: `id` (0: empty space) becomes the pressed control and
    // gets WM_SETFOCUS, the one before loses it (WM_KILLFOCUS). A control that keeps the focus away
    // is pressed only until its click, and the focus goes back where it was.
    void setPressedControl(platform::WindowId hwnd, ControlId id);
    // Keys to the pressed control when it is not the hovered one; mouse messages to the pressed
    // control while it holds the capture; FXM_CLICK on a left release over it.
    int routeToPressed(ControlId pressed, platform::WindowId hwnd, std::uint32_t msg,
                       std::uintptr_t wParam, std::intptr_t lParam);

    // Border sizing for one message: sizing cursors over the border zones, a press there starts
    // sizing (with the mouse captured), moves resize down to the minimum size, the release ends
    // it. Returns the system size command of the edge in use (0 when none).
    int trackSizing(platform::WindowId hwnd, std::uint32_t msg);
    // Ends a sizing of this window that is still going on (the window goes away).
    void abandonSizing();
    // Whether this window is being sized by its borders right now.
    bool isSizing() const { return sizing_.sizing; }
    // Whether the pointer is over a sizing border, which then shows its sizing cursor.
    bool sizingCursorActive() const { return sizingCursorActive_; }

    // Marks `id` as holding the capture and captures the mouse for hwnd.
    void captureMouse(platform::WindowId hwnd, ControlId id);

    // The control under the pointer, the pressed (focused) control and the control the focus
    // goes back to after the click of a control that keeps the focus away; 0 for none.
    ControlId hoverControl() const { return hoverId_; }
    ControlId pressedControl() const { return pressedId_; }
    ControlId focusReturnControl() const { return focusReturnId_; }

private:
    // Sizing by the borders. Its capture keeps every other window from starting a sizing of its
    // own meanwhile.
    struct BorderSizing {
        bool sizing = false;
        SizingEdge edge = SizingEdge::NoEdge;
        int command = 0;
        int grabX = 0;
        int grabY = 0;
        bool pressOutside = false;
    };

    ControlRecord* find(ControlId id) const;
    bool holdsCapture(platform::WindowId hwnd) const;
    // Calls the control's event entry; -1 when it is gone.
    int send(ControlId id, platform::WindowId hwnd, std::uint32_t msg, std::uintptr_t wParam = 0,
             std::intptr_t lParam = 0);

    SkinWindow& window_;
    ControlId hoverId_ = 0;
    ControlId pressedId_ = 0;
    ControlId focusReturnId_ = 0;
    bool sizingCursorActive_ = false;
    BorderSizing sizing_;
};

}  // namespace framework
