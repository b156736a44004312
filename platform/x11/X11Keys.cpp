/*
 * Maps an X keysym to the framework's virtual-key code with range checks for letters, digits and
 * function keys, then a switch over named keys; anything else gives 0, which the key handler takes
 * as a key to ignore.
 */
#include "platform/x11/X11Keys.h"

#include <X11/keysym.h>

namespace platform {

std::uintptr_t virtualKeyOf(KeySym sym) {
    // Lowercase letters fold to capitals: XK_q gives 'Q'.
    if (sym >= XK_a && sym <= XK_z) return sym - XK_a + 'A';
    if (sym >= XK_A && sym <= XK_Z) return sym;
    if (sym >= XK_0 && sym <= XK_9) return sym;
    // F1 to F12 take consecutive codes from 0x70: XK_F5 gives 0x74.
    if (sym >= XK_F1 && sym <= XK_F12) return 0x70 + (sym - XK_F1);
    switch (sym) {
        case XK_BackSpace: return 0x08;
        case XK_Tab: return 0x09;
        // Main and keypad Enter share one code.
        case XK_Return:
        case XK_KP_Enter: return 0x0D;
        case XK_Shift_L:
        case XK_Shift_R: return 0x10;
        case XK_Control_L:
        case XK_Control_R: return 0x11;
        case XK_Alt_L:
        case XK_Alt_R: return 0x12;
        case XK_Pause: return 0x13;
        case XK_Escape: return 0x1B;
        case XK_space: return 0x20;
        case XK_Page_Up: return 0x21;
        case XK_Page_Down: return 0x22;
        case XK_End: return 0x23;
        case XK_Home: return 0x24;
        case XK_Left: return 0x25;
        case XK_Up: return 0x26;
        case XK_Right: return 0x27;
        case XK_Down: return 0x28;
        case XK_Insert: return 0x2D;
        case XK_Delete: return 0x2E;
        default: return 0;
    }
}

}  // namespace platform
