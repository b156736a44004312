#pragma once

#include <cstdint>

namespace app {

// How far one wheel notch scrolls the channel list.
constexpr int kWheelScrollStep = 20;

// The scroll position a wheel message asks for: the delta is the signed high word of wParam;
// towards the user (negative) scrolls down one step, away from the user up one step, zero not at
// all. The scroll bar keeps the answer inside its range.
int wheelScrollTarget(int position, std::uintptr_t wParam);

}  // namespace app
