#include <functional>
#include <memory>
#include <string>

#include "DrawingTestSupport.h"
#include "SkinWindowTestSupport.h"
#include "controls/AppButton.h"
#include "drawing/Image.h"
#include "drawing/Initialise.h"

using namespace skintest;
using controls::AppButton;
using drawing::testing::near;
using framework::ButtonBase;
using framework::FXM_CLICK;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kHalfWhite = 0x80808080;  // premultiplied
// White and half-transparent white darkened by 0.3, premultiplied.
constexpr std::uint32_t kGrey = 0xFFB3B3B3;
constexpr std::uint32_t kHalfGrey = 0x805A5A5A;

class PlayerButtonsTest : public SkinWindowFixture {
protected:
    static void SetUpTestSuite() { drawing::initialise(); }
    void SetUp() override {
        attach();
        auto tip = std::make_unique<RecordingTip>();
        tips = tip.get();
        context.setTip(std::move(tip));
    }

    platform::CursorId cursor() const { return windows.windowCursor(form); }
    // What a control shows in its own buffer after the render pass.
    std::uint32_t contentPixel(const framework::Control& control, int x, int y) const {
        return control.contentBitmap()->pixel(x, y);
    }

    // A pixel of the window's picture, from the buttons' corner.
    std::uint32_t onScreen(int x, int y) const {
        return shownPixel(kClientOrigin.x - kForm.x + kX + x, kClientOrigin.y - kForm.y + kY + y);
    }

    // Every button at client (100, 100).
    static constexpr int kX = 100, kY = 100;
    const Point inside = screen(kX + 10, kY + 10);
    const Point outside = screen(300, 300);
    const platform::CursorId hand = windows.standardCursor(14);
    RecordingTip* tips = nullptr;
};

// A 24 x 24 picture: opaque white on the left, half-transparent white from x = 10 on.
drawing::Image twoWhites() {
    drawing::Bitmap bitmap(24, 24);
    drawing::testing::fill(bitmap, kWhite);
    for (int y = 0; y < 24; ++y) {
        for (int x = 10; x < 24; ++x) bitmap.setPixel(x, y, kHalfWhite);
    }
    return drawing::Image::fromBitmap(std::move(bitmap));
}

// One of the player's buttons, made at client (100, 100), with what it raises on a click.
struct ButtonKind {
    const char* name;
    std::function<std::unique_ptr<ButtonBase>(framework::FrameworkContext&, ControlId window)> make;
    std::uint32_t clickMessage;
    bool highlightedAfterReleaseInside;
};

}  // namespace

TEST_F(PlayerButtonsTest, AppButtonDarkensItsPictureWhileHoveredAndKeepsAlpha) {
    const drawing::Image picture = twoWhites();
    AppButton button(context);
    ASSERT_NE(button.create(window.id(), kX, kY, 20, 20, &picture, "播放"), 0);
    EXPECT_EQ(button.kind(), "漫音行按钮");
    struct Step {
        const char* name;
        Point pointer;
        std::uint32_t opaque, half;
    };
    const Step steps[] = {
        {"before", outside, kWhite, kHalfWhite},
        {"hovered", inside, kGrey, kHalfGrey},
        {"left", outside, kWhite, kHalfWhite},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        windows.mouseMove(s.pointer);
        settle();
        EXPECT_TRUE(near(contentPixel(button, 5, 5), s.opaque, 1))
            << std::hex << contentPixel(button, 5, 5);
        EXPECT_TRUE(near(contentPixel(button, 15, 5), s.half, 1))
            << std::hex << contentPixel(button, 15, 5);
        EXPECT_EQ(contentPixel(button, 20, 5), 0u) << "the picture is cut at the button's edge";
        EXPECT_TRUE(near(onScreen(5, 5), s.opaque, 1)) << std::hex << onScreen(5, 5);
    }
}

TEST_F(PlayerButtonsTest, AppButtonWithoutTipStillShowsTheHandAndDarkens) {
    const drawing::Image picture = twoWhites();
    for (const std::string tip : {"", "下一曲"}) {
        SCOPED_TRACE(tip);
        tips->texts.clear();
        AppButton button(context);
        button.create(window.id(), kX, kY, 20, 20, &picture, tip);
        windows.mouseMove(inside);
        EXPECT_EQ(tips->texts, tip.empty() ? std::vector<std::string>{} : std::vector{tip});
        EXPECT_EQ(cursor(), hand);
        EXPECT_TRUE(button.isHighlighted());
        settle();
        EXPECT_TRUE(near(contentPixel(button, 5, 5), kGrey, 1));
        windows.mouseMove(outside);
    }
}

TEST_F(PlayerButtonsTest, AppButtonDestroyForgetsPictureAndHover) {
    const drawing::Image picture = twoWhites();
    AppButton button(context);
    button.create(window.id(), kX, kY, 20, 20, &picture, "");
    windows.mouseMove(inside);
    ASSERT_EQ(cursor(), hand);
    button.destroy();
    EXPECT_EQ(button.id(), 0);
    EXPECT_EQ(button.image(), nullptr);
    EXPECT_FALSE(button.isHighlighted());
    EXPECT_EQ(cursor(), 0u) << "the window's own cursor is back";
}

// Press, drag out, drag back in, release outside or inside, for every button at once.
TEST_F(PlayerButtonsTest, PressDragOutAndReleaseFollowTheSameRulesOnEveryButton) {
    const drawing::Image picture = twoWhites();
    const ButtonKind kinds[] = {
        {"AppButton",
         [&](framework::FrameworkContext& c, ControlId parent) {
             auto b = std::make_unique<AppButton>(c);
             b->create(parent, kX, kY, 20, 20, &picture, "tip");
             return std::unique_ptr<ButtonBase>(std::move(b));
         },
         FXM_CLICK, true},
    };
    struct Step {
        std::function<void()> act;
        bool highlighted;
    };
    for (const ButtonKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        windows.mouseMove(outside);
        loop.runFor(1s);  // no double click with the press of the last kind
        auto button = kind.make(context, window.id());
        windowSaw.clear();
        const Step steps[] = {
            {[&] { windows.mouseMove(inside); }, true},
            {[&] { windows.mouseDown(inside); }, true},
            {[&] { windows.mouseMove(outside); }, true},
            {[&] { windows.mouseMove(inside); }, true},
            {[&] { windows.mouseMove(outside); }, true},
            {[&] { windows.mouseUp(outside); }, false},
            {[&] { windows.mouseMove(inside); }, true},
            {[&] { windows.mouseDown(inside); }, true},
            {[&] { windows.mouseUp(inside); }, kind.highlightedAfterReleaseInside},
        };
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE(i);
            steps[i].act();
            EXPECT_EQ(button->isHighlighted(), steps[i].highlighted);
            EXPECT_EQ(cursor(), steps[i].highlighted ? hand : 0);
        }
        EXPECT_EQ(windowCount(button->id(), kind.clickMessage), 1) << "only the release inside";
    }
}
