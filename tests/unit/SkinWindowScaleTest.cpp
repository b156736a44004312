/*
 * Checks a SkinWindow on a FrameworkContext given a scale factor, built over an offscreen window
 * system whose device-pixel pictures the tests read. ScaledWindow sets up one player window at one
 * scale. Its members are initialised in declaration order, so `scale` is set before the context
 * that takes it, and `form` is created in logical pixels through context.windows() before `window`
 * attaches to it. The tests compare scale 2 with scale 1 for size, shadow ring and text. At
 * fractional scales they check that clicks at logical centres reach the right control and that
 * touching controls leave no gap.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "SkinWindowTestSupport.h"
#include "controls/Label.h"
#include "framework/FrameworkContext.h"
#include "framework/SkinWindow.h"
#include "platform/offscreen/OffscreenWindowSystem.h"

using namespace std::chrono_literals;
using framework::ControlId;
using platform::Point;
using platform::Rect;
using skintest::Probe;

namespace {

constexpr std::uint32_t kBackground = 0xFF204060;
constexpr Rect kBounds{50, 50, 1200, 610};
// The attached window's padding on each side, in logical pixels; client coordinates start this far
// in.
constexpr int kPadding = 6;

// The player's window at a scale: 1200 x 610 logical pixels at (50, 50), with every caption
// button, on an offscreen screen larger than it at any scale used here.
struct ScaledWindow {
    explicit ScaledWindow(double scale) : scale(scale) {
        framework::SkinWindow::AttachOptions options;
        options.captionFlags = framework::SkinWindow::kCaptionClose |
                               framework::SkinWindow::kCaptionMinimize |
                               framework::SkinWindow::kCaptionMaximize;
        options.backgroundColor = kBackground;
        context.windows().show(form);
        window.attach(form, options);
    }

    // Runs the loop for 100 ms of its manual clock before pictures are read.
    void settle() { loop.runFor(100ms); }

    const platform::OffscreenWindowSystem::Picture& shown() const { return *windows.picture(form); }
    std::uint32_t pixel(int x, int y) const {
        const auto& p = shown();
        // The picture is read row by row, with its width as the row length.
        return p.pixels[static_cast<std::size_t>(y) * p.width + x];
    }

    // A device pixel of the screen inside the logical pixel (x, y) of the client area.
    Point deviceScreenPoint(int clientX, int clientY) const {
        const Rect device = windows.windowRect(form);
        // Client coordinates are offset by the padding, scaled and rounded up, which gives a
        // device pixel starting inside that logical pixel. At 1.5, client x 1 is window x 7, and
        // 10.5 -> 11 lies inside 10.5..12.
        return {device.x + static_cast<int>(std::ceil((kPadding + clientX) * scale)),
                device.y + static_cast<int>(std::ceil((kPadding + clientY) * scale))};
    }

    void click(Point at) {
        windows.mouseMove(at);
        windows.mouseDown(at);
        windows.mouseUp(at);
        settle();
    }

    double scale;
    platform::EventLoop loop{platform::EventLoop::TimeSource::Manual};
    platform::OffscreenWindowSystem windows{loop, {0, 0, 4000, 2500}};
    // The context takes its scale from `scale`, which is already set because it is declared first.
    framework::FrameworkContext context{windows, {.osVersionText = {}, .idSeed = 200000, .scale = scale}};
    platform::WindowId form =
        context.windows().createWindow(platform::WindowKind::TopLevel, kBounds, "form");
    framework::SkinWindow window{context};
};

int alphaOf(std::uint32_t pixel) {
    return static_cast<int>(pixel >> 24);
}

// The mean alpha of the scale x scale pixels that show logical pixel (x, y) of the window.
double blockAlpha(const ScaledWindow& w, int x, int y, int scale) {
    double sum = 0;
    for (int dy = 0; dy < scale; ++dy) {
        // Only whole scales work here; logical (x, y) of the window starts at (x × scale, y ×
        // scale) in its picture.
        for (int dx = 0; dx < scale; ++dx) sum += alphaOf(w.pixel(x * scale + dx, y * scale + dy));
    }
    return sum / (scale * scale);
}

}  // namespace

TEST(SkinWindowScaleTest, AtScaleTwoTheWindowIsTwiceAsLargeWithItsRingInPlace) {
    ScaledWindow one(1);
    ScaledWindow two(2);
    one.settle();
    two.settle();
    // At scale 2 the device window is the logical bounds doubled, while the framework still sees
    // kBounds.
    EXPECT_EQ(two.windows.windowRect(two.form), (Rect{100, 100, 2400, 1220}));
    EXPECT_EQ(two.shown().width, 2400);
    EXPECT_EQ(two.shown().height, 1220);
    EXPECT_EQ(two.context.windows().windowRect(two.form), kBounds) << "logical for the framework";

    // The shadow ring along each edge and its corners: the pixels of a logical pixel together
    // are as dark as that pixel at scale 1.
    std::vector<Point> ring;
    // For each of the six ring pixels going inward, this samples the left, right, top and bottom
    // edges at their middles and the top-left diagonal.
    for (int i = 0; i < kPadding; ++i) {
        ring.push_back({i, 300});
        ring.push_back({1199 - i, 300});
        ring.push_back({600, i});
        ring.push_back({600, 609 - i});
        ring.push_back({i, i});
    }
    for (const Point& p : ring) {
        // The 2 x 2 average must be within 8 alpha levels of the scale-1 pixel.
        EXPECT_NEAR(blockAlpha(two, p.x, p.y, 2), alphaOf(one.pixel(p.x, p.y)), 8)
            << p.x << "," << p.y;
    }
    // The border line is two pixels wide, the client area starts right inside it.
    for (int x : {10, 11}) EXPECT_EQ(two.pixel(x, 600), 0x96000000u) << x;
    EXPECT_EQ(two.pixel(12, 600), kBackground);
    EXPECT_EQ(two.pixel(2387, 1207), kBackground);
    EXPECT_EQ(two.pixel(2388, 1207), 0x96000000u);
}

TEST(SkinWindowScaleTest, AClickAtTheLogicalCentreOfEveryButtonHitsIt) {
    // Touching rectangles (0..31, 31..48, 48..51) and odd sizes down to 3 x 3 make rounding at
    // fractional scales matter; the centres use integer halves.
    const Rect places[] = {{0, 40, 31, 17}, {31, 40, 17, 17}, {48, 40, 3, 3},
                           {300, 200, 101, 51}, {401, 200, 7, 51}, {1000, 500, 187, 97}};
    for (double scale : {2.0, 1.5, 1.25, 1.75, 3.0}) {
        ScaledWindow w(scale);
        std::vector<std::unique_ptr<Probe>> probes;
        for (const Rect& r : places) {
            auto p = std::make_unique<Probe>(w.context);
            p->registerControl(r.x, r.y, r.width, r.height, "PROBE");
            w.window.addChild(p->id(), w.window.id());
            probes.push_back(std::move(p));
        }
        w.settle();
        for (std::size_t i = 0; i < probes.size(); ++i) {
            const Rect& r = places[i];
            // Only the clicked probe may count the click, so no neighbour takes a click that lands
            // near a shared edge.
            w.click(w.deviceScreenPoint(r.x + r.width / 2, r.y + r.height / 2));
            for (std::size_t j = 0; j < probes.size(); ++j) {
                EXPECT_EQ(probes[j]->count(framework::FXM_CLICK), i == j ? 1 : 0)
                    << "scale " << scale << ", clicked " << i << ", probe " << j;
            }
            // Counts are cleared so each click is judged on its own.
            for (auto& p : probes) p->seen.clear();
        }
        // The caption buttons, found where the pointer is over their logical centres.
        for (framework::PicButton* button :
             {&w.window.closeButton(), &w.window.minimizeButton(),
              &w.window.maximizeButton()}) {
            const framework::ControlRecord& r = *w.context.registry().find(button->id());
            // The registry holds the button's logical rect; moving onto its centre must mark the
            // button hovered.
            w.windows.mouseMove(w.deviceScreenPoint(r.x + r.width / 2, r.y + r.height / 2));
            EXPECT_TRUE(r.hovered) << "scale " << scale << ", button at " << r.x;
        }
    }
}

TEST(SkinWindowScaleTest, NeighbouringControlsMeetWithoutASeamAtFractionalScales) {
    constexpr std::uint32_t kRed = 0xFFC03030;
    constexpr std::uint32_t kGreen = 0xFF30C030;
    constexpr std::uint32_t kBlue = 0xFF3030C0;
    for (double scale : {1.5, 1.25, 1.75}) {
        ScaledWindow w(scale);
        controls::Label a(w.context), b(w.context), c(w.context);
        // a spans client x 7..20 and b starts at 20, so they touch; c starts at y 30, right under
        // a's 21..30.
        a.create(w.window.id(), 7, 21, 13, 9, "", {}, {}, {}, 0, kRed);
        b.create(w.window.id(), 20, 21, 11, 9, "", {}, {}, {}, 0, kGreen);
        c.create(w.window.id(), 7, 30, 13, 7, "", {}, {}, {}, 0, kBlue);
        w.settle();
        const Rect device = w.windows.windowRect(w.form);
        // Screen points become picture coordinates by taking away the window's device origin.
        auto at = [&](Point screen) { return w.pixel(screen.x - device.x, screen.y - device.y); };
        // Across a and b, through their middle, and down a and c: only their own colours.
        const Point from = w.deviceScreenPoint(7, 25);
        const Point to = w.deviceScreenPoint(31, 25);
        // The scan stops one device pixel short of b's far edge, because that pixel may be cut by
        // the edge and mix with the background. At 1.5 the edge is at 55.5 within the window, and
        // pixel 55 is skipped.
        for (int x = from.x; x < to.x - 1; ++x) {
            const std::uint32_t p = at({x, from.y});
            EXPECT_TRUE(p == kRed || p == kGreen) << "scale " << scale << " x " << x << std::hex
                                                  << " pixel " << p;
        }
        const Point top = w.deviceScreenPoint(10, 21);
        const Point bottom = w.deviceScreenPoint(10, 37);
        // This scans down through a and c the same way, at a column inside both.
        for (int y = top.y; y < bottom.y - 1; ++y) {
            const std::uint32_t p = at({top.x, y});
            EXPECT_TRUE(p == kRed || p == kBlue) << "scale " << scale << " y " << y << std::hex
                                                 << " pixel " << p;
        }
    }
}

TEST(SkinWindowScaleTest, AtScaleTwoALabelIsItsPictureEnlargedWithSharperLetters) {
    ScaledWindow one(1);
    ScaledWindow two(2);
    controls::Label a(one.context), b(two.context);
    for (auto [label, w] : {std::pair{&a, &one}, std::pair{&b, &two}}) {
        // The letters are white on black, so the green channel read by gray measures how much of
        // each pixel the letters cover.
        label->create(w->window.id(), 40, 40, 200, 40, "HiDPI 岚栖音乐", "微软雅黑", 18,
                      0xFFFFFFFF, 0, 0xFF000000);
        w->settle();
    }
    auto gray = [](std::uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); };
    int flat = 0;
    int partlyOne = 0, fullOne = 0, partlyTwo = 0, fullTwo = 0;
    // The label's span of 40..240 by 40..80 sits at 46..246 by 46..86 in the window picture once
    // the padding is added; at scale 2 the same area is 92..492 by 92..172.
    for (int y = 46; y < 86; ++y) {
        for (int x = 46; x < 246; ++x) {
            const int centre = gray(one.pixel(x, y));
            bool uniform = true;
            for (int dy = -1; dy <= 1 && uniform; ++dy) {
                for (int dx = -1; dx <= 1 && uniform; ++dx) {
                    uniform = one.pixel(x + dx, y + dy) == one.pixel(x, y);
                }
            }
            // Where the scale-1 picture is flat over a 3 x 3 neighbourhood, each pixel of the
            // matching 2 x 2 block at scale 2 must be within 3 gray levels of it.
            if (uniform) {
                ++flat;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        ASSERT_LE(std::abs(gray(two.pixel(2 * x + dx, 2 * y + dy)) - centre), 3)
                            << "flat at " << x << "," << y;
                    }
                }
            }
            // Above 217 counts as fully covered and 39..217 as partly covered; the rest is
            // background.
            if (centre > 217) ++fullOne;
            if (centre > 38 && centre <= 217) ++partlyOne;
        }
    }
    for (int y = 92; y < 172; ++y) {
        for (int x = 92; x < 492; ++x) {
            const int g = gray(two.pixel(x, y));
            if (g > 217) ++fullTwo;
            if (g > 38 && g <= 217) ++partlyTwo;
        }
    }
    ASSERT_GT(fullOne, 50) << "the letters were drawn";
    // Enough flat pixels must have been compared for the flat check to mean something.
    ASSERT_GT(flat, 4000);
    // Edge width: the share of the letters' pixels that are only partly covered. Enlarged, the
    // picture at scale 1 keeps its share; drawn at scale 2 the edges are half as wide.
    const double shareOne = static_cast<double>(partlyOne) / (partlyOne + fullOne);
    const double shareTwo = static_cast<double>(partlyTwo) / (partlyTwo + fullTwo);
    EXPECT_LT(shareTwo, shareOne * 0.8) << shareOne << " at scale 1, " << shareTwo << " at 2";
}
