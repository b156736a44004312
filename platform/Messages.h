#pragma once

#include <cstdint>

// The message numbers the framework routes. They keep the values of the desktop system the
// player's behaviour was first written for, because the routing rules are stated in them; the
// backends translate their native events into these.
namespace platform::msg {

constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_MOVE = 0x0003;  // lParam: x low word, y high word (screen)
constexpr std::uint32_t WM_SIZE = 0x0005;  // wParam 0 restored, 1 minimised, 2 maximised
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_SHOWWINDOW = 0x0018;
constexpr std::uint32_t WM_SETCURSOR = 0x0020;
constexpr std::uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr std::uint32_t WM_NCHITTEST = 0x0084;
constexpr std::uint32_t WM_NCMOUSEMOVE = 0x00A0;
constexpr std::uint32_t WM_NCLBUTTONDOWN = 0x00A1;
constexpr std::uint32_t WM_NCLBUTTONUP = 0x00A2;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_IME_KEYLAST = 0x010F;
constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
constexpr std::uint32_t WM_TIMER = 0x0113;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;  // wParam high word: +120 away, -120 toward
constexpr std::uint32_t WM_MOUSEHOVER = 0x02A1;
constexpr std::uint32_t WM_MOUSELEAVE = 0x02A3;
// The work area changed (the framework recomputes its maximised size).
constexpr std::uint32_t WM_WORKAREA_CHANGED = 877;
// Whether alpha is composited changed; wParam 1 when it now is. This system's own message.
constexpr std::uint32_t WM_COMPOSITING_CHANGED = 0x8001;

// wParam of WM_SIZE.
constexpr std::uintptr_t SIZE_RESTORED = 0;
constexpr std::uintptr_t SIZE_MINIMIZED = 1;
constexpr std::uintptr_t SIZE_MAXIMIZED = 2;

// wParam of WM_SYSCOMMAND.
constexpr std::uintptr_t SC_SIZE = 0xF000;
constexpr std::uintptr_t SC_MOVE = 0xF010;
constexpr std::uintptr_t SC_MINIMIZE = 0xF020;
constexpr std::uintptr_t SC_MAXIMIZE = 0xF030;
constexpr std::uintptr_t SC_RESTORE = 0xF120;

// Hit-test code of WM_NCLBUTTONDOWN that means "the caption": move the window.
constexpr std::uintptr_t HTCAPTION = 2;

// Key state bits in wParam of mouse messages.
constexpr std::uintptr_t MK_LBUTTON = 0x0001;
constexpr std::uintptr_t MK_RBUTTON = 0x0002;
constexpr std::uintptr_t MK_SHIFT = 0x0004;
constexpr std::uintptr_t MK_CONTROL = 0x0008;
constexpr std::uintptr_t MK_MBUTTON = 0x0010;

inline std::intptr_t makePointParam(int x, int y) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                      static_cast<std::uint32_t>(x & 0xFFFF));
}
inline int pointParamX(std::intptr_t lParam) { return static_cast<std::int16_t>(lParam & 0xFFFF); }
inline int pointParamY(std::intptr_t lParam) {
    return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
}

}  // namespace platform::msg
