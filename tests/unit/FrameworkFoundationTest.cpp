/*
 * Checks the framework's foundations: OS version text mapped to codes, system colour values turned
 * into ARGB, the default style, control ids drawn from a random seed, the newest context acting as
 * current, controls unregistered when their context ends, and window classes with their message
 * handling. Every context is built on a Fixture, which pairs a manually timed event loop with an
 * offscreen window system. Controls register with whichever context is current when
 * registerControl is called.
 */
#include <gtest/gtest.h>

#include <set>

#include "framework/Color.h"
#include "framework/Control.h"
#include "framework/FrameworkContext.h"
#include "framework/OsVersion.h"
#include "platform/offscreen/OffscreenWindowSystem.h"

using namespace framework;
using platform::EventLoop;
using platform::OffscreenWindowSystem;
namespace msg = platform::msg;

namespace {

// loop is declared first, so it exists before windows is built on it and is destroyed after it.
struct Fixture {
    EventLoop loop{EventLoop::TimeSource::Manual};
    OffscreenWindowSystem windows{loop};
};

}  // namespace

// Only exact texts map to codes. "4.0", "10.0", the empty text, a trailing space and no text at
// all each give 0.
TEST(FrameworkFoundation, OsVersionCodes) {
    struct Case {
        std::optional<std::string_view> text;
        int code;
    } cases[] = {
        {"3.5", 1},  {"4.1", 2}, {"5.0", 5},  {"5.1", 6},        {"5.2", 7},
        {"6.0", 8},  {"6.1", 9}, {"6.2", 10}, {"6.3", 11},       {"4.0", 0},
        {"10.0", 0}, {"", 0},    {"6.3 ", 0}, {std::nullopt, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(osVersionCode(c.text), c.code) << (c.text ? *c.text : "<none>");
    }
}

TEST(FrameworkFoundation, ContextWithoutVersionTextHasCodeZero) {
    Fixture f;
    FrameworkContext context(f.windows);
    EXPECT_EQ(context.osVersionCode(), 0);
    // Options are given by designated initialisers; the empty idSeed leaves the seed to the
    // context.
    FrameworkContext withText(f.windows, {.osVersionText = "6.1", .idSeed = {}});
    EXPECT_EQ(withText.osVersionCode(), 9);
}

TEST(FrameworkFoundation, SystemRgbBecomesArgb) {
    struct Case {
        std::uint32_t rgbValue;
        std::uint8_t alpha;
        std::uint32_t argbValue;
    } cases[] = {
        {0x000000FF, 255, 0xFFFF0000},  // red sits in the low byte of a system value
        {0x0000FF00, 255, 0xFF00FF00}, {0x00FF0000, 255, 0xFF0000FF}, {0x00808080, 200, 0xC8808080},
        {0xFF000000, 0, 0x00000000},  // the unused top byte never leaks into alpha
    };
    for (const Case& c : cases) EXPECT_EQ(argbFromRgb(c.rgbValue, c.alpha), c.argbValue);
    // With alpha left out the result is opaque, so rgb must place red in the low byte, as a system
    // value does.
    EXPECT_EQ(argbFromRgb(rgb(1, 2, 3)), 0xFF010203u);
}

TEST(FrameworkFoundation, DefaultStyle) {
    Fixture f;
    FrameworkContext context(f.windows);
    const DefaultStyle& style = context.defaultStyle();
    EXPECT_EQ(style.baseColor, 0xFF808080u);
    EXPECT_EQ(style.textColor, 0xFF000000u);
    EXPECT_EQ(style.scrollbarColor, 0xFF808080u);
    EXPECT_EQ(style.highlightColor, 0xC8FFFFFFu);
    EXPECT_EQ(style.glowColor, 0x96000000u);
    EXPECT_EQ(style.fontName, "宋体");
    EXPECT_EQ(style.fontSize, 12);
    EXPECT_EQ(style.styleFlag, 0);
    // A fresh context has an empty work area and no tip.
    EXPECT_EQ(context.workArea(), platform::Rect{});
    EXPECT_EQ(context.tip(), nullptr);
}

// Ids count up from the context's seed in registration order: the first control gets seed + 1, the
// second seed + 2.
TEST(FrameworkFoundation, IdsFollowARandomSeed) {
    Fixture f;
    std::set<ControlId> seeds;
    for (int i = 0; i < 8; ++i) {
        FrameworkContext context(f.windows);
        EXPECT_GE(context.idSeed(), FrameworkContext::kMinIdSeed);
        EXPECT_LE(context.idSeed(), FrameworkContext::kMaxIdSeed);
        seeds.insert(context.idSeed());
        Control first;
        Control second;
        EXPECT_EQ(first.registerControl(0, 0, 1, 1, "A"), context.idSeed() + 1);
        EXPECT_EQ(second.registerControl(0, 0, 1, 1, "A"), context.idSeed() + 2);
    }
    // Eight contexts with one seed between them would point to a seed that is not random.
    EXPECT_GT(seeds.size(), 1u);
}

TEST(FrameworkFoundation, NewestContextIsCurrentUntilItGoes) {
    Fixture f;
    EXPECT_EQ(FrameworkContext::current(), nullptr);
    {
        FrameworkContext outer(f.windows);
        EXPECT_EQ(FrameworkContext::current(), &outer);
        {
            FrameworkContext inner(f.windows);
            EXPECT_EQ(FrameworkContext::current(), &inner);
        }
        EXPECT_EQ(FrameworkContext::current(), &outer);
    }
    // When the last context goes, current falls back to null rather than to a dangling pointer.
    EXPECT_EQ(FrameworkContext::current(), nullptr);
    Control orphan;
    // With no current context, registration fails and returns id 0.
    EXPECT_EQ(orphan.registerControl(0, 0, 10, 10, "A"), 0);
}

// Both controls outlive the context. Its end must clear their ids, reset width to -1 and kill the
// media timer.
TEST(FrameworkFoundation, ContextEndUnregistersControlsThatOutliveIt) {
    Fixture f;
    Control parent;
    Control child;
    {
        FrameworkContext context(f.windows);
        parent.registerControl(0, 0, 50, 50, "P");
        child.registerControl(0, 0, 10, 10, "C");
        // Linking the child makes sure unregistering also copes with parent links.
        parent.addChild(child.id());
        child.startMediaTimer(10);
    }
    EXPECT_EQ(parent.id(), 0);
    EXPECT_EQ(child.id(), 0);
    EXPECT_EQ(child.width(), -1);
    f.loop.runFor(std::chrono::milliseconds(50));  // the killed timer must not tick into nothing
}

TEST(FrameworkFoundation, WindowClasses) {
    Fixture f;
    FrameworkContext context(f.windows);
    WindowClasses& classes = context.windowClasses();
    // Exactly three classes exist before any registration.
    ASSERT_EQ(classes.all().size(), 3u);
    EXPECT_NE(classes.find("DoraZezuvComboBox"), nullptr);
    EXPECT_NE(classes.find("DoraZezuvDialogBox"), nullptr);
    EXPECT_EQ(classes.find("DoraZezuvMenu")->procedure, WindowClasses::Procedure::Menu);
    EXPECT_EQ(classes.find("DoraZezuvMenu")->style, 0x000Bu);
    // An empty name registers under the name the next line finds.
    EXPECT_TRUE(classes.registerClass("", WindowClasses::Procedure::Default));
    EXPECT_NE(classes.find("DoraZezuvFoundation"), nullptr);
    // A name that is already registered is refused.
    EXPECT_FALSE(classes.registerClass("DoraZezuvMenu", WindowClasses::Procedure::Default));
    // An unknown class creates no window and returns 0.
    EXPECT_EQ(classes.createWindow("NoSuchClass", {0, 0, 10, 10}), 0u);

    struct Case {
        const char* className;
        std::uint32_t msg;
        std::uintptr_t wParam;
        bool destroyed;
    } cases[] = {
        {"DoraZezuvDialogBox", msg::WM_CLOSE, 0, true},
        {"DoraZezuvDialogBox", msg::WM_KEYDOWN, 27, false},
        {"DoraZezuvDialogBox", msg::WM_KILLFOCUS, 0, false},
        {"DoraZezuvMenu", msg::WM_CLOSE, 0, true},
        {"DoraZezuvMenu", msg::WM_KEYDOWN, 27, true},
        {"DoraZezuvMenu", msg::WM_KEYDOWN, 13, false},
        {"DoraZezuvMenu", msg::WM_KILLFOCUS, 0, true},
        {"DoraZezuvComboBox", msg::WM_MOUSEMOVE, 0, false},
    };
    for (const Case& c : cases) {
        platform::WindowId window = classes.createWindow(c.className, {0, 0, 40, 30}, "t");
        ASSERT_NE(window, 0u);
        f.windows.sendMessage(window, c.msg, c.wParam, 0);
        EXPECT_EQ(!f.windows.exists(window), c.destroyed) << c.className << " " << c.msg;
        // Removes any window that survived its message, so cases do not pile up windows.
        f.windows.destroyWindow(window);
    }
}
