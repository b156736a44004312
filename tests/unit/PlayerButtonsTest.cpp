/*
 * Checks how the player's buttons react to the pointer and how they draw: AppButton,
 * SwitchBackButton and both channel-button kinds. Each test drives pointer moves, presses and
 * releases through the fixture's offscreen windows. It then reads a control's own content bitmap,
 * the window's shown picture, the cursor, the recorded tips and the messages the window saw.
 * kChannelKinds holds each channel kind's factory, geometry, lit fill and click event, so one test
 * body covers both kinds. ButtonKind wraps every button's factory the same way, so one press, drag
 * and release script checks them all.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "SkinWindowTestSupport.h"
#include "controls/AppButton.h"
#include "controls/ChannelButtonA.h"
#include "controls/ChannelButtonB.h"
#include "controls/SwitchBackButton.h"
#include "drawing/Image.h"
#include "drawing/Initialise.h"
#include "platform/CursorKinds.h"
#include "tests/support/TestGif.h"

using namespace skintest;
using controls::AppButton;
using controls::ChannelButton;
using controls::ChannelButtonA;
using controls::ChannelButtonB;
using controls::SwitchBackButton;
using drawing::testing::near;
using framework::ButtonBase;
using framework::FXM_CLICK;

namespace {

// Opaque white in the 0xAARRGGBB layout the tests compare against.
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
// Alpha 0x80 with each colour channel scaled to match it, so white at half alpha has every byte
// equal to 0x80.
constexpr std::uint32_t kHalfWhite = 0x80808080;  // premultiplied
// White and half-transparent white darkened by 0.3, premultiplied.
constexpr std::uint32_t kGrey = 0xFFB3B3B3;
// 0xFF times 0.7 is about 0xB3 and 0x80 times 0.7 is about 0x5A: only the colour channels shrink,
// and each alpha stays as it was.
constexpr std::uint32_t kHalfGrey = 0x805A5A5A;
// The switch/back strip's darkening, premultiplied.
constexpr std::uint32_t kStripHover = 0x32000000;

// Attaches the fixture's skin window for each test and puts a RecordingTip into the context, so
// tests can read which tip texts were shown.
class PlayerButtonsTest : public SkinWindowFixture {
protected:
    // Runs once, before any test of the suite builds a picture or a button.
    static void SetUpTestSuite() { drawing::initialise(); }
    void SetUp() override {
        attach();
        // The context takes ownership of the tip; tips keeps a plain pointer that stays valid
        // while the context holds it.
        auto tip = std::make_unique<RecordingTip>();
        tips = tip.get();
        context.setTip(std::move(tip));
    }

    // The cursor the form window currently shows; tests compare it with hand, or with 0 for the
    // window's own cursor.
    platform::CursorId cursor() const { return windows.windowCursor(form); }
    // What a control shows in its own buffer after the render pass.
    std::uint32_t contentPixel(const framework::Control& control, int x, int y) const {
        // Coordinates are relative to the control's own top-left corner, not to the window.
        return control.contentBitmap()->pixel(x, y);
    }

    // A pixel of the window's picture, from the buttons' corner.
    std::uint32_t onScreen(int x, int y) const {
        // The client origin minus the form's origin is where the client area starts inside the
        // window's picture; adding the buttons' corner and (x, y) gives the picture column and
        // row, e.g. x = 5 lands kClientOrigin.x - kForm.x + 105 columns in.
        return shownPixel(kClientOrigin.x - kForm.x + kX + x, kClientOrigin.y - kForm.y + kY + y);
    }

    // Every button at client (100, 100).
    static constexpr int kX = 100, kY = 100;
    // Ten pixels into every button, since the smallest of them is 20 x 20.
    const Point inside = screen(kX + 10, kY + 10);
    // Past the right edge of every button: the widest, channel button A, ends at client x 240.
    const Point outside = screen(300, 300);
    // The hand cursor the buttons show while highlighted.
    const platform::CursorId hand = windows.standardCursor(platform::kCursorHand);
    // Not owned; the context holds the tip set in SetUp.
    RecordingTip* tips = nullptr;
};

// A 24 x 24 picture: opaque white on the left, half-transparent white from x = 10 on.
drawing::Image twoWhites() {
    drawing::Bitmap bitmap(24, 24);
    drawing::testing::fill(bitmap, kWhite);
    // Columns 10 to 23 become half white, so a 20-wide button shows opaque pixels at x 5 and half
    // ones at x 15.
    for (int y = 0; y < 24; ++y) {
        for (int x = 10; x < 24; ++x) bitmap.setPixel(x, y, kHalfWhite);
    }
    return drawing::Image::fromBitmap(std::move(bitmap));
}

// A template lets ChannelKind hold a plain function pointer per kind, because both kinds take the
// same create arguments.
template <typename Button>
std::unique_ptr<ChannelButton> makeChannelButton(framework::FrameworkContext& context,
                                                 ControlId parent, const drawing::Image* image) {
    auto button = std::make_unique<Button>(context);
    // The name given here is the one the structure test expects from text().
    button->create(parent, 100, 100, image, "华语");
    return button;
}

// A channel button of either kind at client (100, 100), with what tells the kinds apart.
struct ChannelKind {
    const char* name;
    std::unique_ptr<ChannelButton> (*make)(framework::FrameworkContext&, ControlId parent,
                                           const drawing::Image*);
    const char* kind;
    drawing::RectI bounds, iconBox, nameBox;
    std::uint32_t litFill;
    std::uint32_t clickEvent;
};

// Kind B's name box covers the whole 140 x 40 button, while kind A puts the name in a strip under
// the icon.
const ChannelKind kChannelKinds[] = {
    {"A",
     makeChannelButton<ChannelButtonA>,
     "频道按钮A",
     {100, 100, 140, 80},
     {50, 10, 40, 40},
     {0, 55, 140, 20},
     0xFF3385FF,
     framework::CHANNEL_A_CLICKED},
    {"B",
     makeChannelButton<ChannelButtonB>,
     "频道按钮B",
     {100, 100, 140, 40},
     {15, 9, 22, 22},
     {0, 0, 140, 40},
     0x82000000,
     framework::CHANNEL_B_CLICKED},
};

// One of the player's buttons, made at client (100, 100), with what it raises on a click.
struct ButtonKind {
    const char* name;
    std::function<std::unique_ptr<ButtonBase>(framework::FrameworkContext&, ControlId window)> make;
    std::uint32_t clickMessage;
    // False only for SwitchBackButton, whose release inside ends its darkening.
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
    // The opaque and half-white pixels must both be darkened while hovered, and both back to the
    // plain picture once the pointer leaves.
    const Step steps[] = {
        {"before", outside, kWhite, kHalfWhite},
        {"hovered", inside, kGrey, kHalfGrey},
        {"left", outside, kWhite, kHalfWhite},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        windows.mouseMove(s.pointer);
        settle();
        // A tolerance of 1 per channel absorbs rounding in the 0.7 scaling.
        EXPECT_TRUE(near(contentPixel(button, 5, 5), s.opaque, 1))
            << std::hex << contentPixel(button, 5, 5);
        EXPECT_TRUE(near(contentPixel(button, 15, 5), s.half, 1))
            << std::hex << contentPixel(button, 15, 5);
        // The picture is 24 wide but the button only 20, so column 20 must stay transparent.
        EXPECT_EQ(contentPixel(button, 20, 5), 0u) << "the picture is cut at the button's edge";
        // The same darkening must also reach the window's shown picture, not only the button's own
        // buffer.
        EXPECT_TRUE(near(onScreen(5, 5), s.opaque, 1)) << std::hex << onScreen(5, 5);
    }
}

TEST_F(PlayerButtonsTest, AppButtonWithoutTipStillShowsTheHandAndDarkens) {
    const drawing::Image picture = twoWhites();
    // An empty tip must show no tip at all, yet still give the hand and the darkening.
    for (const std::string tip : {"", "下一曲"}) {
        SCOPED_TRACE(tip);
        // Cleared each round so only this button's tips are compared.
        tips->texts.clear();
        AppButton button(context);
        button.create(window.id(), kX, kY, 20, 20, &picture, tip);
        windows.mouseMove(inside);
        EXPECT_EQ(tips->texts, tip.empty() ? std::vector<std::string>{} : std::vector{tip});
        EXPECT_EQ(cursor(), hand);
        EXPECT_TRUE(button.isHighlighted());
        settle();
        EXPECT_TRUE(near(contentPixel(button, 5, 5), kGrey, 1));
        // Leaves the button so the next round's button starts unhovered; this one is destroyed at
        // the end of the loop body.
        windows.mouseMove(outside);
    }
}

TEST_F(PlayerButtonsTest, AppButtonDestroyForgetsPictureAndHover) {
    const drawing::Image picture = twoWhites();
    AppButton button(context);
    button.create(window.id(), kX, kY, 20, 20, &picture, "");
    windows.mouseMove(inside);
    ASSERT_EQ(cursor(), hand);
    // Destroying while hovered must reset the id, the picture and the highlight, and give the
    // window back its cursor.
    button.destroy();
    EXPECT_EQ(button.id(), 0);
    EXPECT_EQ(button.image(), nullptr);
    EXPECT_FALSE(button.isHighlighted());
    EXPECT_EQ(cursor(), 0u) << "the window's own cursor is back";
}

// Press, drag out, drag back in, release outside or inside, for every button at once.
TEST_F(PlayerButtonsTest, PressDragOutAndReleaseFollowTheSameRulesOnEveryButton) {
    const drawing::Image picture = twoWhites();
    std::vector<ButtonKind> kinds = {
        {"AppButton",
         [&](framework::FrameworkContext& c, ControlId parent) {
             auto b = std::make_unique<AppButton>(c);
             b->create(parent, kX, kY, 20, 20, &picture, "tip");
             return std::unique_ptr<ButtonBase>(std::move(b));
         },
         FXM_CLICK, true},
        {"SwitchBackButton",
         [&](framework::FrameworkContext& c, ControlId parent) {
             auto b = std::make_unique<SwitchBackButton>(c);
             b->create(parent, kX, kY);
             return std::unique_ptr<ButtonBase>(std::move(b));
         },
         FXM_CLICK, false},
    };
    // Each channel kind joins the list with its own click event; the lambda captures the factory
    // pointer by value and the picture by reference, and the picture outlives the loop.
    for (const ChannelKind& k : kChannelKinds) {
        kinds.push_back(
            {k.kind,
             [&picture, make = k.make](framework::FrameworkContext& c, ControlId parent) {
                 return std::unique_ptr<ButtonBase>(make(c, parent, &picture));
             },
             k.clickEvent, true});
    }
    struct Step {
        std::function<void()> act;
        bool highlighted;
    };
    for (const ButtonKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        windows.mouseMove(outside);
        loop.runFor(1s);  // no double click with the press of the last kind
        auto button = kind.make(context, window.id());
        // Cleared after making the button so windowCount counts only this kind's messages.
        windowSaw.clear();
        // Once pressed, the button stays highlighted while the pointer is dragged out and back. A
        // release outside drops the highlight and raises nothing, so only the final press and
        // release inside counts as a click.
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
            // The hand shows exactly while the button is highlighted, including while it is
            // dragged outside.
            EXPECT_EQ(cursor(), steps[i].highlighted ? hand : 0);
        }
        EXPECT_EQ(windowCount(button->id(), kind.clickMessage), 1) << "only the release inside";
    }
}

TEST_F(PlayerButtonsTest, SwitchBackButtonReleaseEndsTheDarkeningWhileThePointerStays) {
    SwitchBackButton button(context);
    ASSERT_NE(button.create(window.id(), kX, kY), 0);
    EXPECT_EQ(button.kind(), "换台返回按钮");
    // The strip is 115 wide and 275 tall at client (100, 100).
    EXPECT_EQ(button.bounds(), (drawing::RectI{kX, kY, 115, 275}));
    windows.mouseMove(inside);
    settle();
    // The hover darkening fills the strip, so any inner pixel such as (2, 2) shows it.
    EXPECT_EQ(contentPixel(button, 2, 2), kStripHover);
    windows.mouseDown(inside);
    windows.mouseUp(inside);
    // A move that stays inside the strip after the release must not bring the highlight back.
    windows.mouseMove(screen(kX + 12, kY + 12));
    settle();
    EXPECT_FALSE(button.isHighlighted());
    EXPECT_EQ(cursor(), 0u);
    EXPECT_EQ(contentPixel(button, 2, 2), 0u) << "no darkening, the pointer still over it";
    EXPECT_EQ(windowCount(button.id(), FXM_CLICK), 1);
}

TEST_F(PlayerButtonsTest, SwitchBackButtonSetStateTogglesOrTakesZeroOrOne) {
    struct Case {
        const char* name;
        int before;
        std::optional<int> given;
        int after;
        bool darkened;  // the pointer stays over the button throughout
    };
    // No value toggles; 0 or 1 sets the state. Setting the value already shown, or any value other
    // than 0 and 1, leaves both the state and the hover darkening as they were. A real change
    // drops the highlight even with the pointer still over the strip.
    const Case cases[] = {
        {"toggle from 0", 0, {}, 1, false}, {"toggle from 1", 1, {}, 0, false},
        {"0 from 1", 1, 0, 0, false},       {"the shown value does nothing", 1, 1, 1, true},
        {"2 is ignored", 0, 2, 0, true},    {"-1 is ignored", 1, -1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchBackButton button(context);
        button.create(window.id(), kX, kY);
        EXPECT_EQ(button.state(), 0);
        // Set before the pointer enters, so the highlight checked next comes from a fresh hover.
        button.setState(c.before);
        windows.mouseMove(inside);
        ASSERT_TRUE(button.isHighlighted());
        button.setState(c.given);
        EXPECT_EQ(button.state(), c.after);
        EXPECT_EQ(button.isHighlighted(), c.darkened);
        EXPECT_EQ(cursor(), c.darkened ? hand : 0);
        settle();
        EXPECT_EQ(contentPixel(button, 2, 2), c.darkened ? kStripHover : 0u);
        // Moves away so the next case's button starts without hover.
        windows.mouseMove(outside);
    }
}

TEST_F(PlayerButtonsTest, SwitchBackButtonFacesPutArrowAndTextOnTheirSides) {
    struct Case {
        int state;
        drawing::RectI arrow;     // where the arrow may draw (93.5 down: one row more)
        int textLeft, textRight;  // the columns of the text's box
    };
    // State 0 puts the arrow in columns 20 to 63 and the text in columns 55 to 114. State 1
    // mirrors this: arrow in 51 to 94, text in 5 to 64. Both use arrow rows 93 to 181 and text
    // rows 120 to 154.
    const Case cases[] = {
        {0, {20, 93, 44, 89}, 55, 115},
        {1, {51, 93, 44, 89}, 5, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        SwitchBackButton button(context);
        button.create(window.id(), kX, kY);
        button.setState(c.state);
        settle();
        const drawing::Bitmap& content = *button.contentBitmap();
        int arrowInk = 0, textInk = 0, strayInk = 0;
        std::uint32_t brightest = 0;
        // Scans the strip's whole 115 x 275 buffer, pixel by pixel.
        for (int y = 0; y < 275; ++y) {
            for (int x = 0; x < 115; ++x) {
                const std::uint32_t p = content.pixel(x, y);
                if (p == 0) continue;
                const bool inArrow = x >= c.arrow.x && x < c.arrow.x + c.arrow.width &&
                                     y >= c.arrow.y && y < c.arrow.y + c.arrow.height;
                const bool inText = x >= c.textLeft && x < c.textRight && y >= 120 && y < 155;
                arrowInk += inArrow;
                // The text and arrow boxes overlap, so ink in the overlap counts only as arrow.
                if (inText && !inArrow) {
                    ++textInk;
                    // The low byte is blue; in premultiplied pixels it reaches 0xFF only where the
                    // ink is fully opaque.
                    brightest = std::max(brightest, p & 0xFF);
                }
                // Any ink outside both boxes counts as stray and fails the test.
                strayInk += !inArrow && !inText;
            }
        }
        EXPECT_GT(arrowInk, 50);
        EXPECT_GT(textInk, 50);
        EXPECT_EQ(brightest, 0xFFu) << "white text";
        EXPECT_EQ(strayInk, 0);
    }
}

TEST_F(PlayerButtonsTest, ChannelButtonsHoldIconNameAndOverlayInThatOrder) {
    const drawing::Image picture = twoWhites();
    for (const ChannelKind& k : kChannelKinds) {
        SCOPED_TRACE(k.name);
        auto button = k.make(context, window.id(), &picture);
        EXPECT_EQ(button->kind(), k.kind);
        EXPECT_EQ(button->bounds(), k.bounds);
        EXPECT_EQ(button->text(), "华语");
        std::vector<ControlId> members;
        // children fills members in stacking order and returns their count.
        ASSERT_EQ(button->children(members), 3);
        const drawing::RectI overlayBox{0, 0, k.bounds.width, k.bounds.height};
        const std::pair<const char*, drawing::RectI> expected[] = {
            {"FXCL_PICBOX", k.iconBox}, {"FXCL_LABEL", k.nameBox}, {"FXCL_LABEL", overlayBox}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(button->kind(members[i]), expected[i].first);
            EXPECT_EQ(button->bounds(members[i]), expected[i].second);
        }

        // Destroying the button must also destroy its three members, whose ids then report an
        // empty kind.
        button->destroy();
        EXPECT_EQ(button->id(), 0);
        for (ControlId member : members) {
            EXPECT_EQ(button->kind(member), "") << "the members go with the button";
        }
    }
}

TEST_F(PlayerButtonsTest, ChannelButtonsStayLitWhileSelectedAndReturnToTheTintOtherwise) {
    constexpr std::uint32_t kUnlit = 0x28000000;
    for (const ChannelKind& k : kChannelKinds) {
        for (int selected : {0, 1}) {
            SCOPED_TRACE(std::string(k.name) + (selected ? " selected" : " not selected"));
            // Made without a picture, so (2, 2), outside both kinds' icon boxes, shows only the
            // fill.
            auto button = k.make(context, window.id(), nullptr);
            button->setSelected(selected);
            EXPECT_EQ(button->selected(), selected);
            // At rest, a selected button keeps the lit fill and an unselected one shows the tint;
            // hovering lights both.
            const std::uint32_t rest = selected ? k.litFill : kUnlit;
            const std::pair<Point, std::uint32_t> steps[] = {
                {outside, rest}, {inside, k.litFill}, {outside, rest}};
            for (const auto& [pointer, fill] : steps) {
                windows.mouseMove(pointer);
                settle();
                EXPECT_EQ(contentPixel(*button, 2, 2), fill)
                    << std::hex << contentPixel(*button, 2, 2);
            }
        }
    }
}

TEST_F(PlayerButtonsTest, ClickOnTheNameOrTheIconRaisesTheButtonsEventWithItsOwnId) {
    const drawing::Image picture = twoWhites();
    for (const ChannelKind& k : kChannelKinds) {
        const std::pair<const char*, drawing::RectI> targets[] = {{"name", k.nameBox},
                                                                  {"icon", k.iconBox}};
        for (const auto& [what, box] : targets) {
            SCOPED_TRACE(std::string(k.name) + " " + what);
            loop.runFor(1s);  // no double click with the last press
            auto button = k.make(context, window.id(), &picture);
            std::vector<ControlId> raisedBy;
            button->setEventCallback([&](platform::WindowId, ControlId id, std::uint32_t m,
                                         std::uintptr_t, std::intptr_t) {
                if (m == k.clickEvent) raisedBy.push_back(id);
                return 1;
            });
            windowSaw.clear();
            // Aims at the box's horizontal centre, 4 pixels below its top; for kind A's icon that
            // is client (170, 114).
            const Point at = screen(k.bounds.x + box.x + box.width / 2, k.bounds.y + box.y + 4);
            windows.mouseMove(at);
            windows.mouseDown(at);
            windows.mouseUp(at);
            // The event is raised once and carries the button's own id, not that of the member
            // under the pointer.
            EXPECT_EQ(raisedBy, std::vector<ControlId>{button->id()});
            EXPECT_EQ(windowCount(button->id(), k.clickEvent), 1) << "it reaches the window too";
            windows.mouseMove(outside);
        }
    }
}

TEST_F(PlayerButtonsTest, ChannelButtonBSetIconShowsThePictureAndPlaysIt) {
    constexpr std::uint32_t kRed = 0xFF0000, kLime = 0x00FF00;
    const drawing::Image spectrum =
        drawing::Image::decode(testgif::animatedGif(2, 2, {kRed, kLime}, {10, 10}));
    ChannelButtonB button(context);
    button.create(window.id(), kX, kY, nullptr, "华语");
    std::vector<ControlId> members;
    button.children(members);
    // The first member is the icon's picture box, as the structure test shows.
    const ControlId icon = members[0];
    // The colours the icon shows over a while, looked at more often than the frames change.
    auto coloursShown = [&] {
        std::set<std::uint32_t> colours;
        for (int i = 0; i < 10; ++i) {
            loop.runFor(70ms);
            // (11, 11) is the centre of kind B's 22 x 22 icon box.
            colours.insert(button.contentBitmap(icon)->pixel(11, 11) & 0xFFFFFF);
        }
        return colours;
    };
    EXPECT_EQ(coloursShown(), std::set<std::uint32_t>{0}) << "no icon";

    button.setIcon(&spectrum);
    EXPECT_EQ(coloursShown(), (std::set<std::uint32_t>{kRed, kLime})) << "the animation runs";

    // Clearing the icon must both stop the animation and empty the box.
    button.setIcon(nullptr);
    EXPECT_EQ(coloursShown(), std::set<std::uint32_t>{0});
}
