/*
 * Checks that wheelScrollTarget moves the position by exactly 20 against the sign of the wheel
 * delta in the high word, whatever the delta's size, and that clamping its result stops repeated
 * notches at the range's end.
 */
#include "app/player/WheelScroll.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Puts the delta into bits 16 to 31 as a 16-bit two's-complement word with a zero low word: -120
// becomes 0xFF88 << 16.
std::uintptr_t wheel(int delta) {
    return static_cast<std::uintptr_t>(static_cast<std::uint16_t>(delta)) << 16;
}

}  // namespace

TEST(WheelScrollTest, EachNotchMovesOneStepBySign) {
    const std::tuple<int, int, int> rows[] = {
        // position, delta, target
        {0, -120, 20}, {100, -120, 120}, {100, 120, 80}, {0, 120, -20},
        {100, 0, 100}, {100, -1, 120},   {100, 1, 80},   {100, -32768, 120},
    };
    for (auto [position, delta, target] : rows) {
        EXPECT_EQ(app::wheelScrollTarget(position, wheel(delta)), target) << delta;
    }
}

TEST(WheelScrollTest, ElevenNotchesTowardsTheUserReachTheEndOfTheRangeAndNoFurther) {
    // The channel panel's scroll bar keeps its position within 0..220.
    int position = 0;
    for (int notch = 1; notch <= 12; ++notch) {
        position = std::clamp(app::wheelScrollTarget(position, wheel(-120)), 0, 220);
        EXPECT_EQ(position, std::min(notch * 20, 220)) << notch;
    }
}

TEST(WheelScrollTest, LowWordOfWParamIsIgnored) {
    EXPECT_EQ(app::wheelScrollTarget(40, wheel(-120) | 0x0008), 60);
}
