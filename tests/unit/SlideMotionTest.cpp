/*
 * Tests SlideMotion by starting a slide between two positions and calling advance until a tick
 * reports finished. An opening from 0 to -1073 must take forty ticks that never move back and end
 * exactly on the target. A closing from -1073 to 0 must mirror the opening and end at zero.
 * Calling start again mid-slide restarts progress from the new start, and easeOut clamps progress
 * outside 0..1.
 */
#include "app/player/SlideMotion.h"

#include <gtest/gtest.h>

#include <vector>

using app::SlideMotion;

namespace {

// Starts one motion and collects ticks up to and including the first finished one. The cap of 100
// stops a motion that never finishes from looping forever; the size assertions then fail instead.
std::vector<SlideMotion::Tick> runSlide(int from, int to) {
    SlideMotion motion;
    motion.start(from, to);
    std::vector<SlideMotion::Tick> ticks;
    for (int i = 0; i < 100; ++i) {
        ticks.push_back(motion.advance());
        if (ticks.back().finished) break;
    }
    return ticks;
}

}  // namespace

TEST(SlideMotionTest, OpeningTakesFortyTicksAndEndsExactly) {
    auto ticks = runSlide(0, -1073);
    ASSERT_EQ(ticks.size(), 40u);
    // Tick number (from 1) and the position it places.
    const std::pair<int, int> expected[] = {
        {1, -78}, {2, -153}, {3, -223}, {20, -938}, {38, -1072}, {39, -1072}, {40, -1073},
    };
    for (auto [tick, position] : expected) {
        EXPECT_EQ(ticks[tick - 1].position, position) << "tick " << tick;
        EXPECT_EQ(ticks[tick - 1].finished, tick == 40) << "tick " << tick;
    }
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        EXPECT_LE(ticks[i].position, ticks[i - 1].position) << "never moves back";
    }
}

TEST(SlideMotionTest, ClosingMirrorsTheOpeningAndEndsAtZero) {
    auto ticks = runSlide(-1073, 0);
    ASSERT_EQ(ticks.size(), 40u);
    EXPECT_EQ(ticks[0].position, -994);  // -994.52, truncated toward zero
    EXPECT_EQ(ticks[38].position, 0);    // -0.0... truncates toward zero
    EXPECT_EQ(ticks[39].position, 0);
    EXPECT_TRUE(ticks[39].finished);
}

TEST(SlideMotionTest, StartingAgainRestartsTheProgressFromTheNewStart) {
    SlideMotion motion;
    motion.start(0, -1073);
    for (int i = 0; i < 10; ++i) motion.advance();
    motion.start(-1073, 0);
    // Ten ticks of the opening are thrown away by the new start. The first tick after it is
    // therefore the same -994 as the first tick of a fresh closing slide.
    EXPECT_EQ(motion.progress(), 0);
    EXPECT_EQ(motion.advance().position, -994);
}

TEST(SlideMotionTest, EaseOutClampsItsProgress) {
    const std::tuple<double, double> rows[] = {
        {-0.5, 0}, {0, 0}, {0.5, 87.5}, {1, 100}, {1.5, 100}, {1.00000001, 100},
    };
    // Inputs below 0 give the start value and inputs above 1 give the end value, even when only
    // just above 1.
    for (auto [t, value] : rows) EXPECT_DOUBLE_EQ(SlideMotion::easeOut(t, 0, 100), value) << t;
}
