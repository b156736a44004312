/*
 * Tests how the picture box animates and draws. Frames of a decoded animated GIF advance on timers
 * of an event loop whose time moves only inside runFor or runUntil. Frame positions can be set,
 * played, paused and stopped, and the drawn result is compared with the drawImage routine. SetUp
 * creates a 20 x 20 container as the parent. shown() renders the box alone and samples its
 * composed bitmap. Each test creates the box itself, and the tests that loop over cases destroy it
 * before the next create.
 */
#include "controls/PictureBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "DrawingTestSupport.h"
#include "controls/Container.h"
#include "drawing/DrawingSurface.h"
#include "framework/FrameworkContext.h"
#include "framework/ImageDrawing.h"
#include "platform/offscreen/OffscreenWindowSystem.h"
#include "tests/support/TestGif.h"

using namespace std::chrono_literals;
using controls::Container;
using controls::PictureBox;
using drawing::Image;

namespace {

// Colours are written as 0xRRGGBB without alpha, which is how shown() reports them.
constexpr std::uint32_t kRed = 0xFF0000, kLime = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

Image gif(const std::vector<std::uint32_t>& colours, const std::vector<int>& delays) {
    // Every frame is 2 x 2 and one colour. Delays are in the GIF's stored units, which the first
    // test shows as 10 ms each.
    return Image::decode(testgif::animatedGif(2, 2, colours, delays));
}

Image still(std::uint32_t colour) {
    drawing::Bitmap bitmap(2, 2);
    // Opaque alpha is added so the colour read back by shown() matches the one given.
    drawing::testing::fill(bitmap, 0xFF000000 | colour);
    return Image::fromBitmap(std::move(bitmap));
}

class PictureBoxTest : public ::testing::Test {
protected:
    void SetUp() override { parent.create(0, 0, 0, 20, 20); }

    // Renders the box alone and answers the colour it shows (0xRRGGBB).
    std::uint32_t shown() {
        box.render(box.id(), false);
        // Each frame is one colour, so the top-left pixel is enough; the alpha byte is masked
        // away.
        return box.composedBitmap()->pixel(0, 0) & 0xFFFFFF;
    }

    // With manual time, timers fire only inside runFor or runUntil, so frame changes land on
    // exact, repeatable milliseconds.
    platform::EventLoop loop{platform::EventLoop::TimeSource::Manual};
    platform::OffscreenWindowSystem windows{loop};
    framework::FrameworkContext context{windows};
    Container parent{context};
    PictureBox box{context};
    // Played as 100, 200 and 100 ms.
    Image threeFrames = gif({kRed, kLime, kBlue}, {10, 20, 10});
};

}  // namespace

TEST_F(PictureBoxTest, FramesStayForTheirStoredDelaysEveryLoop) {
    struct Case {
        std::vector<int> delays;
        std::vector<int> expectedMs;  // one loop
    };
    const Case cases[] = {
        {{10, 20, 10}, {100, 200, 100}},
        {{0, 5, 1}, {100, 50, 10}},  // a stored 0 plays 100 ms; small delays are kept as they are
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.delays));
        const Image picture = gif({kRed, kLime, kBlue}, c.delays);
        // The decoder keeps the stored delays as they are, 0 included; the 100 ms for a 0 is
        // applied only when the box plays the frames.
        ASSERT_EQ(picture.frameDelays(), c.delays);
        box.create(parent.id(), 0, 0, 2, 2, &picture, 0);
        ASSERT_EQ(shown(), kRed);
        box.play();
        EXPECT_TRUE(box.isPlaying());

        // One millisecond at a time for two loops and a bit: when does the picture change?
        const std::vector<std::uint32_t> colours = {kRed, kLime, kBlue};
        int loopMs = 0;
        for (int ms : c.expectedMs) loopMs += ms;
        const auto start = loop.now();
        // Each entry holds a colour and the millisecond it first showed; red starts at 0.
        std::vector<std::pair<std::uint32_t, int>> runs = {{kRed, 0}};
        // Two loops give six changes after the first red, so seven entries in all, and the extra 5
        // ms lets the last change land. For {10, 20, 10} a loop is 400 ms, and the changes come at
        // 100, 300, 400, 500, 700 and 800 ms, inside the 805 ms run.
        for (int ms = 1; ms <= 2 * loopMs + 5; ++ms) {
            loop.runUntil(start + std::chrono::milliseconds(ms));
            const std::uint32_t colour = shown();
            if (colour != runs.back().first) runs.push_back({colour, ms});
        }
        ASSERT_EQ(runs.size(), 7u);
        // The time from one change to the next must equal that frame's expected time, for each of
        // the six runs.
        for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
            EXPECT_EQ(runs[i].first, colours[i % 3]) << "run " << i;
            EXPECT_EQ(runs[i + 1].second - runs[i].second, c.expectedMs[i % 3]) << "run " << i;
        }
        box.destroy();
    }
}

TEST_F(PictureBoxTest, SetFrameNumberClampsToTheLastFrameAndIgnoresBelowMinusOne) {
    struct Case {
        int from;
        int given;
        int expected;
    };
    // -1 selects the last position, 3. Anything above 3 is clamped to 3. A value below -1, such as
    // -2, is ignored and keeps the earlier position. Values in range are kept as given.
    const Case cases[] = {
        {0, -1, 3}, {0, 4, 3}, {0, 100, 3}, {1, -2, 1}, {0, 2, 2}, {3, 0, 0},
    };
    box.create(parent.id(), 0, 0, 2, 2, &threeFrames, 0);
    // Three frames give four positions; as frameColour shows, positions 0 and 1 both show the
    // first frame.
    EXPECT_EQ(box.framePositionCount(), 4);
    const std::uint32_t frameColour[] = {kRed, kRed, kLime, kBlue};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " then " << c.given);
        // Setting from first gives each case a known starting position, whatever the earlier cases
        // left.
        box.setFrameNumber(c.from);
        box.setFrameNumber(c.given);
        EXPECT_EQ(box.frameNumber(), c.expected);
        EXPECT_EQ(shown(), frameColour[c.expected]);
    }
}

TEST_F(PictureBoxTest, PlayDoesNothingOnAStillPictureOrWhilePlaying) {
    const Image picture = still(kWhite);
    box.create(parent.id(), 0, 0, 2, 2, &picture, 0);
    EXPECT_EQ(box.framePositionCount(), 1);
    box.play();
    EXPECT_FALSE(box.isPlaying());
    EXPECT_EQ(box.frameNumber(), 0);
    EXPECT_TRUE(box.mediaTimers().empty());

    box.setImage(&threeFrames);
    box.play();
    // Play moves to position 1 at once.
    ASSERT_EQ(box.frameNumber(), 1);
    const auto timers = box.mediaTimers();
    // A second play while playing neither advances the frame nor changes the timers.
    box.play();
    EXPECT_EQ(box.frameNumber(), 1);
    EXPECT_EQ(box.mediaTimers(), timers);
}

TEST_F(PictureBoxTest, PauseKeepsTheFrameStopRewindsToTheFirst) {
    box.create(parent.id(), 0, 0, 2, 2, &threeFrames, 0);
    box.play();
    loop.runFor(150ms);
    // By 150 ms the first frame's 100 ms has passed, so the second frame, lime, shows at position
    // 2.
    ASSERT_EQ(shown(), kLime);
    box.pause();
    loop.runFor(1s);
    EXPECT_FALSE(box.isPlaying());
    EXPECT_EQ(box.frameNumber(), 2);
    EXPECT_EQ(shown(), kLime);

    box.play();  // goes on with the next frame
    EXPECT_EQ(box.frameNumber(), 3);
    // Stop rewinds to position 0, which still shows red, and removes the timers.
    box.stop();
    EXPECT_FALSE(box.isPlaying());
    EXPECT_EQ(box.frameNumber(), 0);
    EXPECT_EQ(shown(), kRed);
    EXPECT_TRUE(box.mediaTimers().empty());
}

TEST_F(PictureBoxTest, ANewPictureRewindsAndBringsItsOwnFrames) {
    const Image picture = still(kWhite);
    box.create(parent.id(), 0, 0, 2, 2, &threeFrames, 0);
    box.play();
    loop.runFor(150ms);

    // A new picture stops playback and rewinds to 0; a still picture brings no frame delays.
    box.setImage(&picture);
    EXPECT_FALSE(box.isPlaying());
    EXPECT_EQ(box.frameNumber(), 0);
    EXPECT_TRUE(box.frameDelays().empty());
    EXPECT_EQ(shown(), kWhite);

    // No picture at all: no frames of the old one linger to be played over nothing.
    box.setImage(&threeFrames);
    box.setImage(nullptr);
    EXPECT_TRUE(box.frameDelays().empty());
    EXPECT_EQ(box.framePositionCount(), 1);
    box.play();
    EXPECT_FALSE(box.isPlaying());
    // With no picture nothing is drawn, so the masked pixel reads 0.
    EXPECT_EQ(shown(), 0u);
}

TEST_F(PictureBoxTest, AHiddenBoxKeepsCountingFramesWithoutRepainting) {
    box.create(parent.id(), 0, 0, 2, 2, &threeFrames, 0);
    // Rendering first clears the content-dirty flag, so the later check sees only what the ticks
    // did.
    box.render(box.id(), false);
    box.setVisible(false);
    box.play();
    loop.runFor(150ms);
    // Frames still advance while hidden: after 150 ms position 2 is reached, as in the visible
    // case.
    EXPECT_EQ(box.frameNumber(), 2);
    EXPECT_FALSE(context.registry().find(box.id())->contentDirty);
}

TEST_F(PictureBoxTest, DestroyStopsTheAnimationAndForgetsThePicture) {
    box.create(parent.id(), 0, 0, 2, 2, &threeFrames, 0);
    box.play();
    box.destroy();
    EXPECT_EQ(box.image(), nullptr);
    EXPECT_FALSE(box.isPlaying());
    EXPECT_EQ(box.frameNumber(), 0);
    EXPECT_TRUE(box.mediaTimers().empty());
    loop.runFor(1s);  // no tick reaches the unregistered box
    EXPECT_EQ(box.frameNumber(), 0);
}

TEST_F(PictureBoxTest, DrawModesPlaceThePictureAsTheDrawImageRoutine) {
    // A 4 x 2 picture, left half red and right half blue, in a 10 x 6 box.
    drawing::Bitmap halves(4, 2);
    for (int x = 0; x < 4; ++x) {
        halves.setPixel(x, 0, x < 2 ? 0xFFFF0000 : 0xFF0000FF);
        halves.setPixel(x, 1, x < 2 ? 0xFFFF0000 : 0xFF0000FF);
    }
    const Image picture = Image::fromBitmap(std::move(halves));
    struct Case {
        int given;
        int stored;
    };
    // Modes 0 to 3 are stored as given; 7 and -1 are stored as 0.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        box.create(parent.id(), 0, 0, 10, 6, &picture, c.given);
        EXPECT_EQ(box.drawMode(), c.stored);
        box.render(box.id(), false);

        // The expected picture is one pixel wider and taller than the box, so the comparison also
        // covers a column and a row just outside it. It is drawn with the stored mode and a 10 x 6
        // box.
        drawing::Bitmap expected(11, 7);
        drawing::DrawingSurface surface;
        framework::drawImage(surface.createWithGraphics(expected), picture, {0, 0, 10, 6}, c.stored,
                             10, 6);
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 11; ++x) {
                ASSERT_EQ(box.composedBitmap()->pixel(x, y), expected.pixel(x, y)) << x << "," << y;
            }
        }
        box.destroy();
    }
}

TEST_F(PictureBoxTest, SetDrawModeIgnoresValuesOutsideTheFourModes) {
    box.create(parent.id(), 0, 0, 2, 2, &threeFrames, 3);
    // Rendering clears the dirty flag, so each rejected mode can be seen to leave it clear.
    box.render(box.id(), false);
    for (int mode : {7, -1, 4}) {
        box.setDrawMode(mode);
        EXPECT_EQ(box.drawMode(), 3);
        EXPECT_FALSE(context.registry().find(box.id())->contentDirty);
    }
    // A mode within 0 to 3 is stored and marks the content dirty for repainting.
    box.setDrawMode(2);
    EXPECT_EQ(box.drawMode(), 2);
    EXPECT_TRUE(context.registry().find(box.id())->contentDirty);
}
