/*
 * Tests a skinned window attached to a top-level window of an offscreen window system, with time
 * driven by a manual event loop. Each test gets a fresh fixture: a shown 600 x 400 form at (100,
 * 100), a framework context and an unattached window. The tests work it through attach and detach,
 * caption buttons, maximise and restore, background repaints, opacity and fades, skipping covered
 * controls, frame pacing, show and hide effects, outside destruction and cursors. Results are read
 * from the picture the window system last presented, and presents are counted to tell frames
 * apart. settle() or loop.step() must run before that picture reflects a change.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "SkinWindowTestSupport.h"
#include "drawing/Image.h"
#include "drawing/Painting.h"
#include "framework/CaptionImages.h"
#include "framework/ImageStore.h"
#include "platform/CursorKinds.h"

using namespace skintest;
using framework::FXM_CLICK;
using framework::SkinWindow;

namespace {

// Empty subclass so that TEST_F gives each test its own fixture instance, with a fresh loop,
// window system, form and window.
class SkinWindowTest : public SkinWindowFixture {};

// The alpha is the top byte of a 32-bit ARGB pixel, so 0xFF204060 gives 255.
int alphaOf(std::uint32_t pixel) {
    return static_cast<int>(pixel >> 24);
}

// The columns of the middle row where the shown picture is at least half opaque.
std::pair<int, int> opaqueSpan(const platform::OffscreenWindowSystem::Picture& p, int row) {
    // If no pixel in the row reaches alpha 128, both ends stay -1 and the span is {-1, -1}.
    int first = -1, last = -1;
    for (int x = 0; x < p.width; ++x) {
        // Pixels are row-major; the row is widened to size_t before the multiply.
        if (alphaOf(p.pixels[static_cast<std::size_t>(row) * p.width + x]) >= 128) {
            if (first < 0) first = x;
            last = x;
        }
    }
    return {first, last};
}

// A snapshot taken each time an effect presents: the window's screen rect, the presented opacity
// and, for zoom checks, the opaque span of one row.
struct Frame {
    Rect bounds;
    int opacity;
    std::pair<int, int> span;  // opaque columns of the frame's middle row
    bool windowExists;
};

}  // namespace

// Checks the values attach applies when the fixture passes only flags, a callback and a background
// colour.
TEST_F(SkinWindowTest, AttachTakesOverTheWindowWithTheDefaults) {
    const ControlId id = attach();
    ASSERT_NE(id, 0);
    EXPECT_EQ(window.kind(), framework::kWindowKind);
    EXPECT_EQ(window.windowHandle(), static_cast<std::int64_t>(form));
    EXPECT_EQ(window.bounds(), (drawing::RectI{100, 100, 600, 400}));
    EXPECT_EQ(window.padding(), (framework::Padding{6, 6, 6, 6}));
    EXPECT_EQ(window.shadowSize(), 6);
    // These margins are what maximising adds to the work area: 6 pixels out on every side.
    EXPECT_EQ(window.maximizeMargins(), (SkinWindow::Margins{-6, -6, 6, 6}));
    EXPECT_EQ(window.minimumClientSize(), (SkinWindow::Size{10, 10}));
    EXPECT_EQ(window.opacity(), 255);
    EXPECT_TRUE(window.windowTimerOn());
    EXPECT_FALSE(window.blurWanted()) << "no glass on this platform";
    EXPECT_EQ(context.workArea(), windows.workArea());

    // Attaching the window that is already attached gives -1 and leaves the id unchanged.
    EXPECT_EQ(window.attach(form), -1) << "the attached window again";
    EXPECT_EQ(window.id(), id);
}

// Caption flags act as bits: 1 close, 2 minimise, 4 maximise. For example, close x = 600 - 32 - 12
// = 556 with frame and shadow, 600 - 32 - 2 = 566 with frame only, and 600 - 32 = 568 with no
// frame. Each further button sits 30 to the left.
TEST_F(SkinWindowTest, CaptionButtonsByFlagsAndFrame) {
    struct Layout {
        const char* name;
        int flags;
        bool frame, shadow;
        int closeX, maximizeX, minimizeX;  // client x; -1: no such button
    };
    // Close 32 wide, the others 30; 2S is 12 with the shadow, 2 with only the frame.
    const Layout layouts[] = {
        {"close", 1, true, true, 556, -1, -1},
        {"close and minimise", 3, true, true, 556, -1, 526},
        {"close and maximise", 5, true, true, 556, 526, -1},
        {"all three", 7, true, true, 556, 526, 496},
        {"frame without shadow", 7, true, false, 566, 536, 506},
        {"no frame", 7, false, true, 568, 538, 508},
    };
    // Every layout builds its own window on a separate top-level window with the form's rect, so
    // buttons from one layout never carry over to the next.
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        SkinWindow w(context);
        const platform::WindowId other =
            windows.createWindow(platform::WindowKind::TopLevel, kForm, "other");
        SkinWindow::AttachOptions options;
        options.captionFlags = l.flags;
        ASSERT_NE(w.attach(other, options), 0);
        w.setFrame(l.frame);
        w.setShadow(l.shadow);
        // The table lists close, maximise, minimise, but this array follows the order of the
        // buttons array: close, minimise, maximise.
        const int expected[3] = {l.closeX, l.minimizeX, l.maximizeX};
        framework::PicButton* buttons[3] = {&w.closeButton(), &w.minimizeButton(),
                                            &w.maximizeButton()};
        for (int i = 0; i < 3; ++i) {
            // A button the flags leave out is never registered, so its id stays 0.
            if (expected[i] < 0) {
                EXPECT_EQ(buttons[i]->id(), 0);
                continue;
            }
            ASSERT_NE(buttons[i]->id(), 0);
            EXPECT_EQ(buttons[i]->x(), expected[i]);
            EXPECT_EQ(buttons[i]->y(), 0);
            EXPECT_EQ(buttons[i]->width(), i == 0 ? 32 : 30);
            EXPECT_EQ(buttons[i]->height(), 23);
            EXPECT_EQ(buttons[i]->parent(), w.id());
            EXPECT_TRUE(buttons[i]->keepsFocus());
        }
        // "Button1" names the close button, so this position matches the close column.
        EXPECT_EQ(w.captionButtonPosition("Button1", "x"), l.closeX);
    }
    // With all three buttons and the default frame and shadow, close sits at 556.
    attach(7);
    EXPECT_EQ(window.closeButton().tipText(), "关闭");
    EXPECT_EQ(window.minimizeButton().tipText(), "最小化");
    EXPECT_EQ(window.maximizeButton().tipText(), "最大化");
    // The offset shifts every button: 556 - 4 = 552, and y goes from 0 to 3.
    window.setCaptionButtonOffset(-4, 3);
    EXPECT_EQ(window.closeButton().x(), 552);
    EXPECT_EQ(window.closeButton().y(), 3);
    // An unknown button name or an axis other than x gives -1.
    EXPECT_EQ(window.captionButtonPosition("Button9", "x"), -1);
    EXPECT_EQ(window.captionButtonPosition("Button1", "z"), -1);

    // The buttons go to the bottom or the top of the window's children.
    auto p = probe(0, 0, 10, 10);
    // The probe was added after the three buttons. Layer 0 puts the buttons below it, so its
    // z-index becomes 3; layer -1 puts them above, so it drops to 0.
    window.setCaptionButtonsLayer(0);
    EXPECT_EQ(p->zIndex(), 3);
    window.setCaptionButtonsLayer(-1);
    EXPECT_EQ(p->zIndex(), 0);
}

TEST_F(SkinWindowTest, MaximiseFillsTheWorkAreaPlusMarginsAndRestoreComesBack) {
    // Close plus maximise, so "Button3", the maximise button, exists.
    attach(SkinWindow::kCaptionClose | SkinWindow::kCaptionMaximize);
    windows.setWorkArea({0, 0, 1600, 960});
    settle();
    framework::PicButton& button = window.maximizeButton();
    // screen() adds the client origin (106, 106); the extra 4 pixels land inside the 30 x 23
    // button.
    const Point onMaximize = screen(window.captionButtonPosition("Button3", "x") + 4, 4);
    // Move, press and release at one point make up the click the button reacts to.
    windows.mouseMove(onMaximize);
    windows.mouseDown(onMaximize);
    windows.mouseUp(onMaximize);

    // Show state 3 is maximised; the restore check below expects 1.
    EXPECT_EQ(window.showState(), 3);
    // Work area 1600 x 960 grown by 6 per side: x and y -6, width 1600 + 12 = 1612, height 960 +
    // 12 = 972.
    EXPECT_EQ(windows.windowRect(form), (Rect{-6, -6, 1612, 972}));
    EXPECT_EQ(window.bounds(), (drawing::RectI{-6, -6, 1612, 972}));
    EXPECT_EQ(button.image(0), window.captionImage(3)) << "restore pictures";
    EXPECT_EQ(button.image(1), window.captionImage(4));
    EXPECT_EQ(button.tipText(), "还原");
    // 1612 - 32 - 12 = 1568, the same rule as the layouts table at the new width.
    EXPECT_EQ(window.closeButton().x(), 1612 - 32 - 12) << "caption buttons follow the size";

    // A new work area (a panel appeared) refits the maximised window.
    windows.setWorkArea({0, 40, 1600, 920});
    // The new work area (y 40, height 920) grown by 6 gives y 34 and height 932.
    EXPECT_EQ(windows.windowRect(form), (Rect{-6, 34, 1612, 932}));

    // The window's left edge -6 plus the 6-pixel frame puts client x 0 at screen x 0. The top 34
    // plus 6 gives client y 0 at 40. The extra 4 lands inside the button.
    const Point onRestore = {-6 + 6 + window.captionButtonPosition("Button3", "x") + 4, 40 + 4};
    windows.mouseMove(onRestore);
    windows.mouseDown(onRestore);
    windows.mouseUp(onRestore);
    EXPECT_EQ(window.showState(), 1);
    EXPECT_EQ(windows.windowRect(form), kForm);
    EXPECT_EQ(button.image(0), window.captionImage(0));
    EXPECT_EQ(button.tipText(), "最大化");
}

TEST_F(SkinWindowTest, BackgroundColourRepaintsOnlyWithoutAPicture) {
    attach();
    settle();
    // The record's contentDirty flag shows whether a repaint is pending. The reference stays valid
    // while the window stays attached.
    const auto& r = rec(window.id());
    ASSERT_FALSE(r.contentDirty);

    // This is the colour the fixture's attach already set.
    window.setBackgroundColor(0xFF204060);
    EXPECT_FALSE(r.contentDirty) << "unchanged";
    window.setBackgroundColor(0xFF806040);
    EXPECT_TRUE(r.contentDirty);
    settle();
    // Client (300, 200) is away from the frame and from any child, so it shows the bare
    // background.
    EXPECT_EQ(shownPixel(300, 200), 0xFF806040u);

    const drawing::Image picture = drawing::Image::fromBitmap(
        framework::drawCaptionImage(framework::CaptionImage::CloseHover));
    window.setBackgroundImage(&picture);
    EXPECT_TRUE(r.contentDirty);
    settle();
    // While a picture is set, colour and gradient are stored (as the next checks show) but
    // schedule no repaint.
    window.setBackgroundColor(0xFF102030);
    window.setGradientMode(3);
    EXPECT_FALSE(r.contentDirty) << "the picture covers the colour";
    EXPECT_EQ(window.backgroundColor(), 0xFF102030u);
    EXPECT_EQ(window.gradientMode(), 3);

    window.setBackgroundImage(nullptr);
    settle();
    // Gradient 9 and background mode 5 are rejected, while -1 is accepted and dirties the content.
    window.setGradientMode(9);
    window.setBackgroundMode(5);
    EXPECT_FALSE(r.contentDirty) << "values out of range are ignored";
    window.setGradientMode(-1);
    EXPECT_TRUE(r.contentDirty);
}

TEST_F(SkinWindowTest, OpacityPresentsTheWholeWindowShadowIncluded) {
    attach();
    settle();
    const int before = shown().presents;
    // Opacity changes are presented immediately rather than on the next window-timer tick.
    window.setOpacity(128);
    EXPECT_EQ(shown().presents, before + 1) << "at once, without waiting for the timer";
    EXPECT_EQ(shown().opacity, 128);
    // lastChanged is the whole 600 x 400 window in window coordinates, shadow band included.
    EXPECT_EQ(shown().lastChanged, (Rect{0, 0, 600, 400}));
    // Column 3 lies inside the 6-pixel shadow band on the left.
    EXPECT_GT(alphaOf(shownPixel(3, 200)), 0) << "the shadow is part of what fades";
    EXPECT_EQ(shownPixel(300, 200), 0xFF204060u) << "pixels stay; the opacity scales them";
}

// The window is composed straight into the buffer the window system shows, with no picture of its
// own beside it, except while a fade needs the picture apart from what is shown; either way the
// window shows the same pixels, and coming back from a fade composes the buffer in full.
TEST_F(SkinWindowTest, WindowIsComposedInItsFrameBufferUnlessItFades) {
    attach();
    settle();
    // A borrowed bitmap shares the window system's frame buffer memory instead of holding its own
    // pixels.
    const drawing::Bitmap* picture = window.composedBitmap(window.id());
    ASSERT_TRUE(picture && picture->borrowed());
    EXPECT_EQ(picture->data(), reinterpret_cast<const std::uint8_t*>(
                                   windows.frameBuffer(form, 601, 401).pixels));
    const std::vector<std::uint32_t> before = shown().pixels;

    window.setOpacity(128);
    settle();
    // During a fade the composed picture owns its pixels, yet the presented pixels do not change.
    EXPECT_FALSE(window.composedBitmap(window.id())->borrowed());
    EXPECT_EQ(shown().pixels, before);
    window.setBackgroundColor(0xFF806040);
    settle();
    const std::vector<std::uint32_t> changed = shown().pixels;
    EXPECT_EQ(shownPixel(300, 200), 0xFF806040u);

    // Back at full opacity the picture borrows the frame buffer again, which must already hold the
    // colour change made during the fade.
    window.setOpacity(255);
    settle();
    EXPECT_TRUE(window.composedBitmap(window.id())->borrowed());
    EXPECT_EQ(shown().opacity, 255);
    EXPECT_EQ(shown().pixels, changed) << "the buffer still held the picture before the fade";
}

// The window keeps its background as painted in its content: the decoded picture lets go of its
// pixels, and a later paint decodes them again and paints the same picture.
TEST_F(SkinWindowTest, BackgroundPictureLetsGoOfItsPixelsOncePainted) {
    // Pseudo-random noise from a linear congruential generator, so no flat colour could pass for
    // the picture.
    drawing::Bitmap noise(97, 61);
    std::uint32_t seed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            // seed >> 8 leaves 24 bits of colour under an opaque alpha byte.
            noise.setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    }
    // The store decodes the PNG bytes into an Image kept under the name "bg".
    framework::ImageStore store;
    const drawing::Image* background = store.loadImage(
        drawing::Image::fromBitmap(std::move(noise)).encode(drawing::ImageFormat::Png), "bg");
    attach();
    window.setBackgroundImage(background);
    settle();
    // Once painted into the window's content, the decoded image no longer holds pixels.
    EXPECT_FALSE(background->hasPixels());
    const std::vector<std::uint32_t> painted = shown().pixels;
    EXPECT_NE(shownPixel(300, 200), 0xFF204060u) << "the picture is painted";

    // A full repaint must decode again, paint identical pixels and then drop them again.
    window.invalidateRect();
    settle();
    EXPECT_EQ(shown().pixels, painted);
    EXPECT_FALSE(background->hasPixels());
}

// A control that fills itself with one colour and counts its paints.
class Plain : public framework::Control {
public:
    explicit Plain(framework::FrameworkContext& context, std::uint32_t colour)
        : Control(context), colour_(colour) {}
    // Fills the whole control with its colour in its own content graphics and counts the calls, so
    // tests can tell skipped paints from done ones.
    void paint() override {
        ++paints;
        drawing::fillRect(contentGraphics(),
                          {0, 0, static_cast<float>(width()), static_cast<float>(height())},
                          colour_);
    }
    int paints = 0;

private:
    std::uint32_t colour_;
};

// The window's first picture leaves what an opaque child wholly covers unpainted; the pass after
// it paints that, and the picture stays as it was.
TEST_F(SkinWindowTest, FirstPictureSkipsWhatAnOpaqueCoverHides) {
    attach();
    Plain hidden(context, 0xFF00FF00), peeking(context, 0xFFFF0000), cover(context, 0xFF273556);
    hidden.registerControl(20, 20, 50, 30, "HIDDEN");
    peeking.registerControl(500, 300, 100, 100, "PEEKING");  // reaches past the cover
    cover.registerControl(0, 0, 550, 350, "COVER");
    Plain logo(context, 0xFFFFFFFF);
    logo.registerControl(10, 10, 20, 20, "LOGO");
    for (framework::Control* c :
         {static_cast<framework::Control*>(&hidden), static_cast<framework::Control*>(&peeking),
          static_cast<framework::Control*>(&cover)}) {
        // Children are added in this order, so cover ends up above hidden and peeking.
        window.addChild(c->id(), window.id());
    }
    cover.addChild(logo.id(), cover.id());
    for (framework::Control* c : {static_cast<framework::Control*>(&hidden),
                                  static_cast<framework::Control*>(&peeking),
                                  static_cast<framework::Control*>(&cover),
                                  static_cast<framework::Control*>(&logo)}) {
        // Every control starts dirty, so only the occlusion rule can explain a skipped paint.
        c->invalidateRect();
    }
    // Renders at once without running the loop, so only the first picture is checked.
    window.render();
    EXPECT_EQ(hidden.paints, 0);
    EXPECT_EQ(peeking.paints, 1);
    EXPECT_EQ(cover.paints, 1);
    const drawing::Bitmap* picture = window.composedBitmap(window.id());
    ASSERT_TRUE(picture && !picture->isEmpty());
    // Client (40, 30) plus the 6-pixel padding gives (46, 36) in the composed bitmap, inside
    // hidden's area and under the cover.
    const std::uint32_t underCover = picture->pixel(6 + 40, 6 + 30);
    EXPECT_EQ(underCover, 0xFF273556u);
    // Client (580, 380) lies in peeking's part beyond the cover.
    EXPECT_EQ(picture->pixel(6 + 580, 6 + 380), 0xFFFF0000u);

    // The next pass paints hidden, but the cover still sits on top, so the pixel does not change.
    settle();
    EXPECT_EQ(hidden.paints, 1) << "painted by the pass after the first picture";
    EXPECT_EQ(window.composedBitmap(window.id())->pixel(6 + 40, 6 + 30), underCover);
    // Hiding the cover exposes hidden's green at the same point.
    cover.setVisible(false);
    settle();
    EXPECT_EQ(shownPixel(6 + 40, 6 + 30), 0xFF00FF00u);
}

TEST_F(SkinWindowTest, SmallChangePresentsOnlyItsAreaAndAnIdleWindowSleeps) {
    attach();
    // Probe at client (100, 100), 40 x 20.
    auto control = probe(100, 100, 40, 20);
    settle();
    EXPECT_FALSE(window.renderTimerArmed());
    const int before = shown().presents;
    // Two idle seconds without a single present show that the window arms no timer when nothing is
    // dirty.
    loop.runFor(2s);
    EXPECT_EQ(shown().presents, before) << "nothing dirty: no render, no present";
    EXPECT_FALSE(window.renderTimerArmed());

    // The loop's prepare step notices the dirty control and, the last frame being old,
    // presents in the same step; a change within the frame pace waits for it on a timer.
    control->invalidateRect();
    loop.step(loop.now());
    EXPECT_EQ(shown().presents, before + 1);
    // The probe's area shifted by the 6-pixel padding, reported as 41 x 21.
    EXPECT_EQ(shown().lastChanged, (Rect{106, 106, 41, 21}));
    EXPECT_FALSE(window.renderTimerArmed());
    // A second change right after a present waits for the frame pace, so a timer is armed instead.
    control->invalidateRect();
    loop.step(loop.now());
    EXPECT_EQ(shown().presents, before + 1);
    EXPECT_TRUE(window.renderTimerArmed());
    const auto armedAt = loop.now();
    // Waits at most one manual second for the deferred present.
    loop.runUntil(armedAt + 1s, [&] { return shown().presents == before + 2; });
    EXPECT_EQ(shown().presents, before + 2);
    EXPECT_GE(loop.now() - armedAt, std::chrono::milliseconds(SkinWindow::kFramePaceMs));
    settle();
    EXPECT_FALSE(window.renderTimerArmed());

    // A hidden window does not render; showing it presents all of it again.
    windows.hide(form);
    control->invalidateRect();
    settle();
    EXPECT_FALSE(window.renderTimerArmed());
    EXPECT_EQ(shown().presents, before + 2);
    windows.show(form);
    settle();
    EXPECT_EQ(shown().presents, before + 3);
    EXPECT_EQ(shown().lastChanged, (Rect{0, 0, 600, 400}));

    // With the window timer stopped, dirty controls are never presented.
    window.stopWindowTimer();
    control->invalidateRect();
    settle();
    EXPECT_EQ(shown().presents, before + 3) << "timer off";
}

TEST_F(SkinWindowTest, ShowEffectThirteenZoomsIntoPlaceThenTheWindowRendersAgain) {
    attach();
    installEffects();
    window.setFrame(false);  // an opaque picture edge to measure
    settle();
    const int before = shown().presents;
    // With false the effect runs at once; with true it is only prepared (see the hide test).
    window.playWindowAnimation(13, false);
    ASSERT_TRUE(window.showEffect()->isRunning());

    std::vector<Frame> frames;
    int presents = before;
    while (window.showEffect()->isRunning()) {
        // Steps up to a second of manual time and records a frame only when the present count
        // changed.
        loop.step(loop.now() + 1s);
        if (shown().presents == presents) continue;
        presents = shown().presents;
        frames.push_back(
            {windows.windowRect(form), shown().opacity, opaqueSpan(shown(), 240), true});
    }
    ASSERT_EQ(frames.size(), 20u);
    // The form grown by 40 per side: 100 - 40 = 60, and 600 + 80 = 680 by 400 + 80 = 480.
    EXPECT_EQ(frames.front().bounds, (Rect{60, 60, 680, 480}));
    EXPECT_EQ(frames.front().opacity, 13);
    // Row 240 is the middle of the 480-high picture. The first frame's opaque run is about 530
    // columns; the last is 40..639, the full 600 width at offset 40.
    EXPECT_NEAR(frames.front().span.second - frames.front().span.first + 1, 530, 1);
    EXPECT_EQ(frames.back().bounds, (Rect{60, 60, 680, 480}));
    EXPECT_EQ(frames.back().opacity, 255);
    EXPECT_EQ(frames.back().span, (std::pair{40, 639}));

    settle();
    // After the effect, the window timer returns the window to its own rect and full opacity.
    EXPECT_FALSE(window.showEffect()->isPrepared()) << "the window timer resets it";
    EXPECT_EQ(windows.windowRect(form), kForm);
    EXPECT_EQ(shown().opacity, 255);
    EXPECT_EQ(shown().lastChanged, (Rect{0, 0, 600, 400}));
    EXPECT_EQ(window.x(), 100) << "the effect's frames do not move the window's record";
}

TEST_F(SkinWindowTest, ClosedWindowPlaysTheHideEffectAndIsDestroyedAfterIt) {
    attach();
    installEffects();
    settle();
    // With true the hide effect is prepared but does not start until the window is closed.
    window.playWindowAnimation(14, true);
    ASSERT_TRUE(window.hideEffect()->isPrepared());
    EXPECT_FALSE(window.hideEffect()->isRunning()) << "prepared, waiting for the close";

    const int before = shown().presents;
    // WM_CLOSE gets 0 and starts the effect instead of closing at once.
    EXPECT_EQ(windows.sendMessage(form, msg::WM_CLOSE), 0);
    EXPECT_TRUE(window.hideEffect()->isRunning());
    std::vector<Frame> frames;
    int presents = before;
    while (windows.exists(form) && loop.now() < loop.now() + 5s && frames.size() < 100) {
        loop.step(loop.now() + 1s);
        // The window is destroyed after the effect's last frame.
        if (!windows.exists(form)) break;
        if (shown().presents == presents) continue;
        presents = shown().presents;
        frames.push_back({windows.windowRect(form), shown().opacity, {}, true});
    }
    ASSERT_EQ(frames.size(), 20u);
    EXPECT_EQ(frames.front().opacity, 242);
    EXPECT_EQ(frames.back().opacity, 0);
    EXPECT_EQ(frames.back().bounds, (Rect{60, 60, 680, 480}));
    EXPECT_FALSE(windows.exists(form));
    // Destroying the window detaches the skinned window, so its id returns to 0.
    EXPECT_EQ(window.id(), 0) << "destroying the window detached it";
}

TEST_F(SkinWindowTest, EveryEffectEndsAfterItsFramesAndGivesTheWindowBack) {
    attach();
    installEffects();
    settle();
    // Frames of each show effect on this window (odd numbers show, even ones hide).
    struct Case {
        int effect;
        int frames;
    };
    // Effects 27 and 1000 show no frames. After each case the window must be restored before the
    // next effect starts.
    const Case cases[] = {{1, 11}, {2, 11},  {3, 10},  {4, 11},  {5, 10},  {6, 11},  {7, 10},
                          {8, 11}, {9, 10},  {10, 11}, {11, 8},  {12, 8},  {13, 20}, {14, 20},
                          {15, 9}, {16, 9},  {17, 2},  {18, 4},  {19, 5},  {20, 5},  {21, 5},
                          {22, 5}, {23, 12}, {24, 12}, {25, 12}, {26, 12}, {27, 0},  {1000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("effect " + std::to_string(c.effect));
        const int before = shown().presents;
        window.playWindowAnimation(c.effect, false);
        int frames = 0;
        int presents = before;
        // The guard caps the steps at 200 in case an effect keeps running.
        for (int guard = 0; guard < 200 && window.showEffect()->isRunning(); ++guard) {
            loop.step(loop.now() + 1s);
            if (shown().presents != presents) ++frames;
            presents = shown().presents;
        }
        EXPECT_EQ(frames, c.frames);
        settle();
        EXPECT_FALSE(window.showEffect()->isPrepared());
        EXPECT_EQ(windows.windowRect(form), kForm);
        EXPECT_EQ(shown().opacity, 255);
        EXPECT_EQ(shown().width, 600);
    }
}

TEST_F(SkinWindowTest, WithoutACompositorEffectsShowNoFramesButKeepTheirTiming) {
    windows.setAlphaComposited(false);
    attach();
    installEffects();
    settle();
    int before = shown().presents;
    window.playWindowAnimation(13, false);
    // Without alpha compositing the window appears in place in one present.
    EXPECT_EQ(shown().presents, before + 1) << "the window shows in place at once";
    EXPECT_EQ(windows.windowRect(form), kForm);
    // The effect still ends on its own timing, followed by one more present.
    loop.runFor(400ms);
    EXPECT_FALSE(window.showEffect()->isPrepared());
    EXPECT_EQ(shown().presents, before + 2) << "once more when the effect ended";

    window.playWindowAnimation(14, true);
    before = shown().presents;
    windows.sendMessage(form, msg::WM_CLOSE);
    loop.runFor(300ms);
    // The hide effect still holds off destruction for its duration without presenting anything.
    EXPECT_TRUE(windows.exists(form)) << "still playing its (invisible) effect";
    EXPECT_EQ(shown().presents, before);
    loop.runFor(1s);
    EXPECT_FALSE(windows.exists(form));
}

TEST_F(SkinWindowTest, WindowDestroyedBehindTheFrameworksBackMakesOperationsHarmless) {
    // Two passes: the callback answers WM_DESTROY with 1 or with 0, and every other message with
    // 1.
    for (const int destroyAnswer : {1, 0}) {
        SCOPED_TRACE(destroyAnswer ? "callback lets it go" : "callback keeps the control");
        SkinWindow w(context);
        const platform::WindowId victim =
            windows.createWindow(platform::WindowKind::TopLevel, kForm, "victim");
        windows.show(victim);
        SkinWindow::AttachOptions options;
        options.captionFlags = 7;
        options.callback = [&](platform::WindowId, ControlId, std::uint32_t m, std::uintptr_t,
                               std::intptr_t) { return m == msg::WM_DESTROY ? destroyAnswer : 1; };
        ASSERT_NE(w.attach(victim, options), 0);
        controls::installWindowAnimations(w);
        loop.runFor(100ms);

        windows.destroyWindow(victim);  // as if the X server had closed it
        // An answer of 0 keeps the control registered; 1 lets the window's id go.
        EXPECT_EQ(w.id() != 0, destroyAnswer == 0);
        // Every call after the destruction must return without effect; the loop then runs a second
        // to catch late timers.
        w.setBounds(10, 10, 300, 200);
        w.showWindow(3);
        w.showWindow(2);
        w.setVisible(false);
        w.setOpacity(10);
        w.present();
        w.renderIfIdle();
        w.playWindowAnimation(13, false);
        w.playWindowAnimation(14, true);
        w.setCursor(platform::kCursorHelp);
        w.handleCaptionClick(victim, w.closeButton().id(), FXM_CLICK, 0, 0);
        w.invalidateRect();
        loop.runFor(1s);
        // Show state -1 marks a window that no longer exists.
        EXPECT_EQ(w.showState(), -1);
        EXPECT_FALSE(w.renderTimerArmed()) << "no wake-ups for a window that is gone";
        w.detach();
        EXPECT_EQ(w.id(), 0);
    }
}

TEST_F(SkinWindowTest, CursorByNumberHandleBytesOrFile) {
    attach();
    window.setCursor(platform::kCursorHand);
    EXPECT_EQ(windows.windowCursor(form), windows.standardCursor(platform::kCursorHand));
    // The empty first argument skips the cursor kind, so handle 3 is used as given.
    window.setCursor({}, platform::CursorId{3});
    EXPECT_EQ(windows.windowCursor(form), 3u);

    // Copies the PNG bytes of a caption image so they can be passed as cursor image data.
    const std::vector<std::uint8_t> png(
        framework::captionImagePng(framework::CaptionImage::CloseHover).begin(),
        framework::captionImagePng(framework::CaptionImage::CloseHover).end());
    window.setCursor({}, {}, png);
    const platform::CursorId made = windows.windowCursor(form);
    // Cursors made from image bytes get ids of 100 or more in this window system.
    EXPECT_GE(made, 100u) << "an image cursor";

    const std::vector<std::uint8_t> junk{1, 2, 3, 4, 5};
    // Unusable bytes or a missing file fall back to cursor 0.
    window.setCursor({}, {}, junk);
    EXPECT_EQ(windows.windowCursor(form), 0u) << "nothing usable: the window's first cursor";
    window.setCursor({}, {}, {}, "/nonexistent/cursor.cur");
    EXPECT_EQ(windows.windowCursor(form), 0u);
}

TEST_F(SkinWindowTest, DetachGivesTheWindowBackAndAttachCanTakeAnother) {
    attach(7);
    const ControlId close = window.closeButton().id();
    ASSERT_NE(close, 0);
    const platform::WindowId second =
        windows.createWindow(platform::WindowKind::TopLevel, {0, 0, 50, 50}, "second");
    const ControlId id = window.id();
    // Attaching a different window while attached keeps the same id, unlike reattaching the same
    // window, which gives -1.
    EXPECT_EQ(window.attach(second), id);
    EXPECT_EQ(window.windowHandle(), static_cast<std::int64_t>(second));
    EXPECT_EQ(windows.windowRect(second), kForm) << "the record's bounds move to the new window";
    // The old form now closes normally on WM_CLOSE; the window's callback no longer holds it open.
    windows.sendMessage(form, msg::WM_CLOSE);
    EXPECT_FALSE(windows.exists(form)) << "the old window has its own handling back";

    // Detach unregisters the caption buttons, clears their ids and drops the caption images.
    window.detach();
    EXPECT_EQ(window.id(), 0);
    EXPECT_EQ(context.registry().find(close), nullptr);
    EXPECT_EQ(window.closeButton().id(), 0);
    EXPECT_EQ(window.captionImage(0), nullptr);
    windows.sendMessage(second, msg::WM_CLOSE);
    EXPECT_FALSE(windows.exists(second));
}
