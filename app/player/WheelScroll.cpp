/*
 * Turns a wheel message's signed high-word delta into a scroll position one fixed step up or down.
 */
#include "app/player/WheelScroll.h"

namespace app {

int wheelScrollTarget(int position, std::uintptr_t wParam) {
    const auto delta = static_cast<std::int16_t>((wParam >> 16) & 0xFFFF);
    if (delta < 0) return position + kWheelScrollStep;
    if (delta > 0) return position - kWheelScrollStep;
    return position;
}

}  // namespace app
