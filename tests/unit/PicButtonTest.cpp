/*
 * Drives a picture button inside an offscreen skin window and checks which of its four pictures it
 * picks, how its state follows the pointer and the mouse capture, when a click reaches its
 * callback, and what the window finally shows. The fixture attaches the window and hands the
 * context a recording tooltip. Each test creates the button through make(), moves the simulated
 * pointer, waits with fadeOut() or settle() until the cross-fade ends, and then samples the
 * composed window picture.
 */
#include "DrawingTestSupport.h"
#include "SkinWindowTestSupport.h"
#include "drawing/Image.h"
#include "framework/PicButton.h"

using namespace skintest;
using framework::FXM_CLICK;
using framework::PicButton;

namespace {

drawing::Image solidImage(std::uint32_t colour) {
    drawing::Bitmap bitmap(8, 8);
    drawing::testing::fill(bitmap, colour);
    return drawing::Image::fromBitmap(std::move(bitmap));
}

constexpr std::uint32_t kNormal = 0xFFFF0000;
constexpr std::uint32_t kHover = 0xFF00FF00;
constexpr std::uint32_t kPressed = 0xFF0000FF;
constexpr std::uint32_t kDisabled = 0xFF808080;

class PicButtonTest : public SkinWindowFixture {
protected:
    void SetUp() override {
        attach();
        // The context takes ownership of the tooltip; tips keeps a plain pointer to it so the
        // tests can read the texts and area it was given.
        auto tip = std::make_unique<RecordingTip>();
        tips = tip.get();
        context.setTip(std::move(tip));
    }

    // A 40 x 20 button at client (100, 100).
    ControlId make(const drawing::Image* normal, const drawing::Image* hover = nullptr,
                   const drawing::Image* pressed = nullptr, const std::string& tip = "tip") {
        return button.create(
            window.id(), 100, 100, 40, 20, normal, hover, pressed, tip,
            [this](platform::WindowId, ControlId, std::uint32_t m, std::uintptr_t, std::intptr_t) {
                // Only FXM_CLICK messages add to the count; every message is answered with 1.
                clicks += m == FXM_CLICK;
                return 1;
            });
    }
    // Long enough for a cross-fade to end at the window's frame pace.
    void fadeOut() { loop.runFor(600ms); }
    // The middle of the button in the window's picture.
    std::uint32_t onScreen() const { return shownPixel(106 + 20, 106 + 10); }

    drawing::Image normal = solidImage(kNormal);
    drawing::Image hover = solidImage(kHover);
    drawing::Image pressed = solidImage(kPressed);
    drawing::Image disabled = solidImage(kDisabled);
    PicButton button{context};
    RecordingTip* tips = nullptr;
    int clicks = 0;
    // Client (120, 110) lies inside the button, which covers x 100..139 and y 100..119; (300, 300)
    // lies well outside it.
    const Point inside = screen(120, 110);
    const Point outside = screen(300, 300);
};

}  // namespace

TEST_F(PicButtonTest, MissingPicturesFallBack) {
    struct Case {
        const char* name;
        const drawing::Image* hoverGiven;
        const drawing::Image* pressedGiven;
        const drawing::Image* expected[4];
    };
    // The expected array follows image(): 0 normal, 1 hover, 2 pressed, 3 disabled. A missing
    // hover falls back to normal, a missing pressed falls back to hover, and the disabled slot
    // takes normal.
    const Case cases[] = {
        {"only normal", nullptr, nullptr, {&normal, &normal, &normal, &normal}},
        {"normal and hover", &hover, nullptr, {&normal, &hover, &hover, &normal}},
        {"all three", &hover, &pressed, {&normal, &hover, &pressed, &normal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PicButton b(context);
        ASSERT_NE(b.create(0, 0, 0, 10, 10, &normal, c.hoverGiven, c.pressedGiven), 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b.image(i), c.expected[i]);
        EXPECT_EQ(b.kind(), PicButton::kKind);
        EXPECT_EQ(b.parent(), 0);
    }
    PicButton b(context);
    b.create(0, 0, 0, 10, 10, &normal);
    // A null argument leaves that slot as it was, so normal is kept while pressed and disabled are
    // replaced.
    b.setImages(nullptr, nullptr, &pressed, &disabled);
    EXPECT_EQ(b.image(0), &normal) << "kept";
    EXPECT_EQ(b.image(2), &pressed);
    EXPECT_EQ(b.image(3), &disabled);
    // After destroy the id is back to 0 and the picture slots are cleared.
    b.destroy();
    EXPECT_EQ(b.id(), 0);
    EXPECT_EQ(b.image(0), nullptr);
}

TEST_F(PicButtonTest, StatesFollowThePointerAndTheCapture) {
    make(&normal, &hover, &pressed);
    settle();
    EXPECT_EQ(onScreen(), kNormal);

    windows.mouseMove(inside);
    EXPECT_EQ(button.state(), PicButton::kHover);
    ASSERT_EQ(tips->texts.size(), 1u);
    EXPECT_EQ(tips->texts[0], "tip");
    EXPECT_EQ(tips->area, (Rect{106, 106, 40, 20})) << "the button's place in the window";
    fadeOut();
    EXPECT_EQ(onScreen(), kHover);

    windows.mouseDown(inside);
    EXPECT_EQ(button.state(), PicButton::kPressed);
    // The press gives the form window the capture, so pointer moves that leave the button still
    // reach it.
    EXPECT_EQ(windows.captureWindow(), form);
    fadeOut();
    EXPECT_EQ(onScreen(), kPressed);

    // Leaving while captured shows normal but does not end the press; coming back shows pressed
    // again.
    windows.mouseMove(outside);
    EXPECT_EQ(button.state(), PicButton::kNormal);
    fadeOut();
    EXPECT_EQ(onScreen(), kNormal) << "normal while the pointer is outside";

    windows.mouseMove(inside);
    EXPECT_EQ(button.state(), PicButton::kPressed) << "back in while it holds the capture";
    fadeOut();
    EXPECT_EQ(onScreen(), kPressed);

    // Releasing outside ends the press without a click and leaves the button normal.
    windows.mouseMove(outside);
    windows.mouseUp(outside);
    EXPECT_EQ(button.state(), PicButton::kNormal);
    EXPECT_EQ(clicks, 0);
    fadeOut();
    EXPECT_EQ(onScreen(), kNormal);

    // A down and up inside give exactly one click, and since the pointer is still over the button
    // the state becomes hover.
    windows.mouseMove(inside);
    windows.mouseDown(inside);
    windows.mouseUp(inside);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.state(), PicButton::kHover);
    fadeOut();
    EXPECT_EQ(onScreen(), kHover);
}

TEST_F(PicButtonTest, DisabledButtonShowsItsDisabledPictureAtFullOpacity) {
    make(&normal, &hover, &pressed, "");
    button.setDisabled(true);
    settle();
    EXPECT_EQ(onScreen(), kNormal) << "without a disabled picture: the normal one, opaque";

    // Only the disabled slot is given; the other three stay as make() set them.
    button.setImages(nullptr, nullptr, nullptr, &disabled);
    settle();
    EXPECT_EQ(onScreen(), kDisabled);

    // The pointer over a disabled button changes neither its state nor the tooltip's texts.
    windows.mouseMove(inside);
    EXPECT_EQ(button.state(), PicButton::kNormal) << "a disabled button is not hit";
    EXPECT_TRUE(tips->texts.empty());

    button.setDisabled(false);
    settle();
    EXPECT_EQ(onScreen(), kNormal);
}
