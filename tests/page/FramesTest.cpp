// A page nobody looks at gets its frames when it asks for them, at the pace the player reads it,
// and none when it does not ask; its timers run as ever. The default browser (the headless shell)
// leaves its frames to the player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "PageTestSupport.h"

using namespace std::chrono_literals;
using pagetest::SharedBrowser;

namespace {

long counter(page::PageAutomation& page, const char* name) {
    return std::atol(page.evaluateScript(name).c_str());
}

}  // namespace

TEST(Frames, APageThatMovesOnInFrameCallbacksMovesOnAtTheReadingPace) {
    auto page = pagetest::openPage(pagetest::fixtureUrl("animated.html"));
    ASSERT_TRUE(page);
    auto& loop = SharedBrowser::loop();
    ASSERT_TRUE(SharedBrowser::host().givesFrames()) << "the default browser draws on its own";
    const auto start = loop.now();
    const long before = counter(*page, "frameCallbacks");
    std::set<std::string> lines;
    // A new line every half second, through eight lines.
    EXPECT_TRUE(pagetest::waitFor(loop, 30s, [&] {
        lines.insert(page->innerTextOf("className=current"));
        return lines.size() >= 5;
    })) << lines.size() << " lines seen";
    const long callbacks = counter(*page, "frameCallbacks") - before;
    const auto elapsed = loop.now() - start;
    // A frame every 100 ms at the most, not one for every frame of a display.
    EXPECT_LE(callbacks, elapsed / 100ms + 2) << callbacks << " frames in "
                                              << elapsed / 1ms << " ms";
    EXPECT_GT(callbacks, 0);
}

TEST(Frames, APageThatAsksForNoFrameGetsNoneWhileItsTimersRun) {
    auto page = pagetest::openPage(pagetest::fixtureUrl("animated.html?still"));
    ASSERT_TRUE(page);
    auto& loop = SharedBrowser::loop();
    auto& host = SharedBrowser::host();
    ASSERT_TRUE(host.givesFrames()) << "the default browser draws on its own";
    const std::uint64_t frames = host.framesGiven();
    const long ticks = counter(*page, "timerTicks");
    EXPECT_TRUE(pagetest::waitFor(loop, 20s, [&] { return counter(*page, "timerTicks") >= ticks + 10; }));
    EXPECT_EQ(host.framesGiven(), frames);
    EXPECT_EQ(counter(*page, "frameCallbacks"), 0);
}
