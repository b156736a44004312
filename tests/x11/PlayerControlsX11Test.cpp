/*
 * Runs against a real X server: a skin window is attached to a top-level form, and a label, an
 * animated picture box and a lyrics view on a panel are added to it before the form is shown and
 * the screen is read back. For the label and the lyrics, the screen must match in RGB what the
 * window composed. For the picture box, at least three different captures must each be within 1
 * per channel of one of its frames blended over the background. Setting a current lyric line must
 * start a glide toward a computed offset, and after the glide the lyrics area must look different.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "X11TestSupport.h"
#include "controls/Label.h"
#include "controls/LyricsView.h"
#include "controls/PictureBox.h"
#include "drawing/Image.h"
#include "drawing/Initialise.h"
#include "framework/FrameworkContext.h"
#include "framework/SkinWindow.h"
#include "platform/x11/X11WindowSystem.h"
#include "resources/EmbeddedPictures.h"

using namespace std::chrono_literals;
using platform::Rect;
using x11test::screenArea;

namespace {

constexpr Rect kForm{120, 90, 640, 480};
constexpr int kClient = 6;  // the shadow ring round the client area
constexpr std::uint32_t kBackground = 0xFF336699;
// Longest wait for each condition polled with loop.runFor, which reports whether the condition
// came true.
constexpr auto kSettle = 10s;

// A rectangle in client coordinates.
struct Area {
    int x, y, width, height;
};

// What the window composed for the area, as the server should show it (opaque pixels).
std::vector<std::uint32_t> composed(const framework::SkinWindow& window, Area a) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            // Drops alpha so the values compare with the screen as 0xRRGGBB.
            pixels.push_back(window.composedBitmap()->pixel(kClient + a.x + x, kClient + a.y + y) &
                             0xFFFFFF);
        }
    }
    return pixels;
}

std::vector<std::uint32_t> onScreen(Area a) {
    // Client coordinates become screen coordinates by adding the form's origin and the shadow
    // ring.
    return screenArea(kForm.x + kClient + a.x, kForm.y + kClient + a.y, a.width, a.height);
}

// A frame of the picture put over the opaque background, as 0xRRGGBB.
std::vector<std::uint32_t> frameOver(const drawing::Bitmap& frame, std::uint32_t background) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const std::uint32_t p = frame.pixel(x, y);
            // Premultiplied source over, per channel: the frame's value plus the background's
            // scaled by 255 minus the frame's alpha, rounded and capped at 255; alpha 0 leaves the
            // background, alpha 255 the frame.
            const std::uint32_t inverse = 255 - (p >> 24);
            std::uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t c =
                    ((p >> shift) & 0xFF) + (((background >> shift) & 0xFF) * inverse + 127) / 255;
                out |= std::min(c, 255u) << shift;
            }
            pixels.push_back(out);
        }
    }
    return pixels;
}

// Sizes must match and every colour channel may differ by at most 1; alpha is not compared.
bool near(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d =
                static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF);
            if (d > 1 || d < -1) return false;
        }
    }
    return true;
}

}  // namespace

TEST(PlayerControlsX11Test, LabelSpectrumAndGlidingLyricsReachTheScreen) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X server (DISPLAY)";
    drawing::initialise();
    platform::EventLoop loop;
    std::string error;
    auto windows = platform::X11WindowSystem::open(loop, &error);
    ASSERT_TRUE(windows) << error;
    framework::FrameworkContext context(*windows);
    const platform::WindowId form =
        windows->createWindow(platform::WindowKind::TopLevel, kForm, "player controls test");
    framework::SkinWindow window(context);
    framework::SkinWindow::AttachOptions options;
    options.backgroundColor = kBackground;
    // Attach returns 0 on failure.
    ASSERT_NE(window.attach(form, options), 0);

    const Area labelArea{10, 10, 220, 34};
    controls::Label label(context);
    label.create(window.id(), labelArea.x, labelArea.y, labelArea.width, labelArea.height,
                 "岚栖FM 漫音行", "微软雅黑", 18, 0xFFFFFFFF, 0x96000000, 0xFF204060);

    const drawing::Image spectrum = drawing::Image::decode(resources::embeddedPicture("频谱"));
    ASSERT_GT(spectrum.frameCount(), 2u);
    const Area spectrumArea{10, 60, spectrum.width(), spectrum.height()};
    controls::PictureBox box(context);
    box.create(window.id(), spectrumArea.x, spectrumArea.y, spectrumArea.width, spectrumArea.height,
               &spectrum, 2);

    controls::Label panel(context);
    // A label with no text serves as a plain panel and as the parent of the lyrics view.
    panel.create(window.id(), 300, 20, 300, 420, "", {}, {}, {}, {}, 0xFF182030);
    // The lyrics view sits at 15, 15 inside the panel at 300, 20, so at 315, 35 in the client
    // area.
    const Area lyricsArea{315, 35, controls::LyricsView::kWidth, controls::LyricsView::kHeight};
    controls::LyricsView lyrics(context);
    lyrics.create(panel.id(), 15, 15);
    const char* const lines[] = {"那是外婆拄着杖将我手轻轻挽", "踩着薄暮走向余晖", "暖暖的澎湖湾",
                                 "一个脚印是笑语一串"};
    for (int i = 0; i < 30; ++i) lyrics.addLine(lines[i % 4]);
    lyrics.relayout();

    windows->show(form);
    auto showsComposed = [&](Area a) {
        return loop.runFor(kSettle, [&] {
            // Sync before every read so that drawing sent to the server is done before the screen
            // is read.
            windows->sync();
            return onScreen(a) == composed(window, a);
        });
    };

    // The label: its background, and letters on it.
    ASSERT_TRUE(showsComposed(labelArea));
    int lettered = 0;
    // Counts pixels other than the label's background colour as lettering.
    for (std::uint32_t p : onScreen(labelArea)) lettered += p != 0x204060;
    EXPECT_GT(lettered, 100);

    // The spectrum plays: the server shows one frame of the picture after another.
    std::vector<std::vector<std::uint32_t>> frames;
    for (std::size_t i = 0; i < spectrum.frameCount(); ++i) {
        frames.push_back(frameOver(spectrum.frame(i), kBackground));
    }
    box.play();
    // Distinct captures only, so seeing one frame many times never reaches three.
    std::set<std::vector<std::uint32_t>> seen;  // different pictures, each a frame
    loop.runFor(kSettle, [&] {
        windows->sync();
        const std::vector<std::uint32_t> shown = onScreen(spectrumArea);
        for (const std::vector<std::uint32_t>& frame : frames) {
            // Only a capture close to some frame counts, so partly drawn or stale areas are
            // skipped.
            if (near(shown, frame)) seen.insert(shown);
        }
        return seen.size() >= 3;
    });
    EXPECT_GE(seen.size(), 3u);
    box.stop();

    // The lyrics glide until the line after the current one is in the middle.
    ASSERT_TRUE(showsComposed(lyricsArea));
    const std::vector<std::uint32_t> before = onScreen(lyricsArea);
    lyrics.setCurrentLine(10);
    ASSERT_TRUE(lyrics.isScrolling());
    const drawing::RectF next = lyrics.lineBoxes()[10];
    EXPECT_EQ(lyrics.scrollOffset(),
              static_cast<int>(195 + next.height / 2 - static_cast<int>(next.y)));
    // Waits for the glide to end before comparing the screen with the composed picture.
    ASSERT_TRUE(loop.runFor(kSettle, [&] { return !lyrics.isScrolling(); }));
    ASSERT_TRUE(showsComposed(lyricsArea));
    // After the glide the lyrics area no longer shows what it showed before.
    EXPECT_NE(onScreen(lyricsArea), before);
}
