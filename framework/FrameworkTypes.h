#pragma once

#include <cstdint>
#include <functional>

#include "platform/WindowSystem.h"

namespace framework {

// A control is named by its id everywhere outside the object that registered it: hover, press,
// focus, timers and tooltips keep ids and look them up again, so a control that died is simply
// not found. Ids start at a random value and only grow; 0 never names a control.
using ControlId = std::int32_t;

// The trailing optional id of most Control operations: "the control the call is made on".
constexpr ControlId kSelf = -1;

// The application's callback and the control's message entry share this shape:
// (system window or 0, control id, message, wParam, lParam). A result of 0 stops the message.
using EventCallback = std::function<int(platform::WindowId, ControlId, std::uint32_t msg,
                                        std::uintptr_t wParam, std::intptr_t lParam)>;
using EventEntry = EventCallback;

// Insets of a control's client area, in which its children are placed.
// What a control's transition does: nothing, a cross-fade from the content as it was to the
// content as it is painted next, or a fade between snapshots the caller drew.
enum class TransitionMode { Off, CrossFade, SnapshotFade };

struct Padding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Padding&) const = default;
};

// The framework's own messages. Mouse, key and window messages keep the numbers of
// platform/Messages.h.
constexpr std::uint32_t FXM_REPAINT = 10001;    // wParam 0: render and present; 1: render only
constexpr std::uint32_t FXM_FLUSH = 10002;      // posts FXM_REPAINT (0, 0) to the window
constexpr std::uint32_t FXM_MOVED = 10003;      // wParam x, lParam y
constexpr std::uint32_t FXM_RESIZED = 10004;    // wParam width, lParam height
constexpr std::uint32_t FXM_SETFOCUS = 10005;   // wParam: the control to make pressed
constexpr std::uint32_t FXM_KILLFOCUS = 10006;  // clear the pressed control
constexpr std::uint32_t FXM_ENABLE = 10007;     // wParam 1 disabled, 0 enabled
constexpr std::uint32_t FXM_PAINT = 10008;
constexpr std::uint32_t FXM_CLICK = 10010;
constexpr std::uint32_t FXM_SCROLLED = 10011;  // a scrollbar's position really changed
// What the two kinds of channel button raise on a click, so the program can tell them apart.
constexpr std::uint32_t CHANNEL_A_CLICKED = 2050;
constexpr std::uint32_t CHANNEL_B_CLICKED = 2051;

// Kind name of a skinned top-level window; the painting and routing rules single it out.
inline constexpr const char* kWindowKind = "FXCl_WINDOW";

}  // namespace framework
