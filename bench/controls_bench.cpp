// The controls' steady costs while the player plays, on the player's 1200 x 610 skinned window:
// one frame of the spectrum (the picture box's frame tick, the render pass and the present of the
// changed 14 x 10 area), one frame of a lyrics glide (40 lines of Chinese text: the glide tick,
// paint, compose and present of the 270 x 390 view) and a whole 20-frame glide, and the paint of a
// label with and without its glow. Offscreen always; on a real X server as well when DISPLAY is
// set (Xvfb will do), where the server's work is waited for (sync). The CPU column is the
// player's own time. The spectrum and glide frames also offscreen at scale 2, four times the
// pixels.
#include <benchmark/benchmark.h>

#include "BenchWindows.h"
#include "controls/Container.h"
#include "controls/Label.h"
#include "controls/LyricsView.h"
#include "controls/PictureBox.h"
#include "drawing/Image.h"
#include "drawing/Initialise.h"
#include "resources/EmbeddedPictures.h"

namespace {

constexpr int kLyricLines = 40;

const char* const kLyrics[] = {
    "那是外婆拄着杖将我手轻轻挽",
    "踩着薄暮走向余晖",
    "暖暖的澎湖湾",
    "一个脚印是笑语一串",
    "消磨许多时光",
    "直到夜色吞没我俩",
    "在回家的路上",
    "澎湖湾澎湖湾外婆的澎湖湾",
};

// The part of the player page the controls live on: the spectrum beside the channel name, and
// the lyrics view in its dark panel.
struct Scene : bench::PlayerForm {
    explicit Scene(platform::WindowSystem& windows, double scale) : PlayerForm(windows, scale) {
        drawing::initialise();
        page.create(window.id(), 0, 60, 1188, 538);
        spectrumPicture = drawing::Image::decode(resources::embeddedPicture("频谱"));
        spectrum.create(page.id(), 245, 15, 14, 10, &spectrumPicture, 0);
        channel.create(page.id(), 265, 0, 110, 30, "华语", "微软雅黑", 14, 0xFFFFFFFF);
        panel.create(page.id(), 505, 40, 310, 430, "", {}, {}, {}, {}, 0x28000000);
        lyrics.create(panel.id(), 20, 20);
        for (int i = 0; i < kLyricLines; ++i) lyrics.addLine(kLyrics[i % 8]);
        lyrics.relayout();
        spectrum.play();
        window.renderIfIdle();
    }

    // The control timer of a control, for calling its tick directly.
    static framework::Control::TimerId timerOf(const framework::Control& control) {
        return control.mediaTimers().empty() ? 0 : control.mediaTimers().front();
    }

    controls::Container page{context};
    drawing::Image spectrumPicture;
    controls::PictureBox spectrum{context};
    controls::Label channel{context};
    controls::Label panel{context};
    controls::LyricsView lyrics{context};
};

void spectrumFrames(benchmark::State& state, platform::WindowSystem& windows, double scale,
                    const bench::Sync& sync) {
    Scene scene(windows, scale);
    for (auto _ : state) {
        scene.spectrum.onMediaTimer(Scene::timerOf(scene.spectrum), 0);
        scene.window.renderIfIdle();
        if (sync) sync();
    }
    state.counters["frames"] = static_cast<double>(scene.spectrumPicture.frameCount());
}

// The next line to make current: on through the middle of the song, then back, so that every
// change glides.
int nextLine(int line) {
    return line >= 30 ? 12 : line + 1;
}

void glideFrames(benchmark::State& state, platform::WindowSystem& windows, double scale,
                 const bench::Sync& sync) {
    Scene scene(windows, scale);
    int line = 12;
    scene.lyrics.setCurrentLine(line);
    for (auto _ : state) {
        if (!scene.lyrics.isScrolling()) {
            state.PauseTiming();
            line = nextLine(line);
            scene.lyrics.setCurrentLine(line);
            state.ResumeTiming();
        }
        scene.lyrics.onMediaTimer(Scene::timerOf(scene.lyrics), 0);
        scene.window.renderIfIdle();
        if (sync) sync();
    }
}

// A whole glide: the current-line change (layout of the lines) and its twenty frames.
void wholeGlides(benchmark::State& state, platform::WindowSystem& windows, double scale,
                 const bench::Sync& sync) {
    Scene scene(windows, scale);
    int line = 12;
    for (auto _ : state) {
        line = nextLine(line);
        scene.lyrics.setCurrentLine(line);
        while (scene.lyrics.isScrolling()) {
            scene.lyrics.onMediaTimer(Scene::timerOf(scene.lyrics), 0);
            scene.window.renderIfIdle();
            if (sync) sync();
        }
    }
}

void labelPaint(benchmark::State& state, std::uint32_t glow) {
    platform::EventLoop loop(platform::EventLoop::TimeSource::Manual);
    platform::OffscreenWindowSystem windows(loop);
    framework::FrameworkContext context(windows);
    drawing::initialise();
    controls::Label label(context);
    label.create(0, 0, 0, 240, 40, "外婆的澎", "微软雅黑", 24, 0xFFFFFFFF, glow);
    for (auto _ : state) {
        label.invalidateRect();
        label.render(label.id(), false);
    }
}

// The scenes on both window systems, offscreen also at scale 2.
using SceneRun = void (*)(benchmark::State&, platform::WindowSystem&, double, const bench::Sync&);

template <SceneRun Run, int Scale = 1>
void offscreen(benchmark::State& state) {
    bench::onOffscreen([&](platform::WindowSystem& windows, const bench::Sync& sync) {
        Run(state, windows, Scale, sync);
    });
}

template <SceneRun Run>
void x11(benchmark::State& state) {
    bench::onX11(state, [&](platform::WindowSystem& windows, const bench::Sync& sync) {
        Run(state, windows, 1, sync);
    });
}

void spectrumFrameOffscreen(benchmark::State& state) {
    offscreen<spectrumFrames>(state);
}
void spectrumFrameX11(benchmark::State& state) {
    x11<spectrumFrames>(state);
}
void glideFrameOffscreen(benchmark::State& state) {
    offscreen<glideFrames>(state);
}
void glideFrameX11(benchmark::State& state) {
    x11<glideFrames>(state);
}
void spectrumFrameOffscreenScale2(benchmark::State& state) {
    offscreen<spectrumFrames, 2>(state);
}
void glideFrameOffscreenScale2(benchmark::State& state) {
    offscreen<glideFrames, 2>(state);
}
void wholeGlideOffscreen(benchmark::State& state) {
    offscreen<wholeGlides>(state);
}
void wholeGlideX11(benchmark::State& state) {
    x11<wholeGlides>(state);
}
void labelWithGlow(benchmark::State& state) {
    labelPaint(state, 0x96000000);
}
void labelWithoutGlow(benchmark::State& state) {
    labelPaint(state, 0);
}

#define LANQI_CONTROLS_BENCH(fn) \
    BENCHMARK(fn)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true)

LANQI_CONTROLS_BENCH(spectrumFrameOffscreen);
LANQI_CONTROLS_BENCH(spectrumFrameX11);
LANQI_CONTROLS_BENCH(glideFrameOffscreen);
LANQI_CONTROLS_BENCH(glideFrameX11);
LANQI_CONTROLS_BENCH(spectrumFrameOffscreenScale2);
LANQI_CONTROLS_BENCH(glideFrameOffscreenScale2);
LANQI_CONTROLS_BENCH(wholeGlideOffscreen);
LANQI_CONTROLS_BENCH(wholeGlideX11);
LANQI_CONTROLS_BENCH(labelWithGlow);
LANQI_CONTROLS_BENCH(labelWithoutGlow);

}  // namespace
