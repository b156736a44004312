// One frame of a window animation on the player's 1200 x 610 window: compute the frame from the
// window's picture (scale, turn or blur it into the frame bitmap) and present it with its alpha.
// Offscreen always; on a real X server as well when DISPLAY is set (Xvfb will do).
//
// The `tick_share` counter is the frame's wall time over the effect's tick interval: 0.1 means a
// frame takes a tenth of the time before the next tick is due.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "controls/WindowAnimation.h"
#include "drawing/DrawingSurface.h"
#include "drawing/Painting.h"
#include "platform/offscreen/OffscreenWindowSystem.h"
#include "platform/x11/X11WindowSystem.h"

using namespace std::chrono_literals;

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 610;
constexpr int kX = 50;
constexpr int kY = 50;

struct EffectTiming {
    int effect;
    int frames;
    double intervalMs;
};
constexpr EffectTiming kTimings[] = {{13, 20, 15}, {14, 20, 25}, {18, 4, 100}, {23, 12, 30}};

const EffectTiming& timingOf(int effect) {
    for (const EffectTiming& t : kTimings) {
        if (t.effect == effect) return t;
    }
    return kTimings[0];
}

// A window's look: an opaque body with a gradient and a soft transparent ring, as a skinned
// window with a shadow has.
drawing::Bitmap windowPicture() {
    drawing::Bitmap picture(kWidth, kHeight);
    drawing::DrawingSurface surface;
    cairo_t* cr = surface.createWithGraphics(picture);
    drawing::fillRect(cr, {0, 0, kWidth, kHeight}, 0x40000000);
    drawing::fillLinearGradient(cr, {6, 6, kWidth - 12, kHeight - 12}, 0xFF2A5D8C, 0xFFE8F0F8,
                                drawing::GradientMode::Vertical);
    return picture;
}

// Times exactly one presenting frame per iteration: the step that ends an effect and the next
// start (its set-up) are left out of the timing.
void runFrames(benchmark::State& state, platform::WindowSystem& windows, platform::WindowId window,
               int effect, const std::function<void()>& afterFrame) {
    const drawing::Bitmap picture = windowPicture();
    const EffectTiming& timing = timingOf(effect);
    controls::WindowAnimation animation(windows);
    int frames = 0;
    animation.prepare(
        effect, &picture, kX, kY, kWidth, kHeight, true, {},
        [&](const drawing::Bitmap&) { ++frames; }, window);
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        animation.step();
        if (afterFrame) afterFrame();
        spent += std::chrono::steady_clock::now() - begin;
        if (frames == timing.frames) {
            state.PauseTiming();
            animation.step();
            animation.start();
            frames = 0;
            state.ResumeTiming();
        }
    }
    if (state.iterations() == 0) return;
    const double frameMs =
        std::chrono::duration<double, std::milli>(spent).count() / state.iterations();
    state.counters["tick_share"] = frameMs / timing.intervalMs;
}

// The player's show and hide effects (13, 14), and the costliest kinds: a blur (18) and a
// turn (23).
void overEffects(benchmark::internal::Benchmark* b) {
    b->ArgName("effect")->Arg(13)->Arg(14)->Arg(18)->Arg(23);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);
}

void frameOffscreen(benchmark::State& state) {
    platform::EventLoop loop(platform::EventLoop::TimeSource::Manual);
    platform::OffscreenWindowSystem windows(loop);
    const platform::WindowId window =
        windows.createWindow(platform::WindowKind::TopLevel, {kX, kY, kWidth, kHeight}, "bench");
    runFrames(state, windows, window, static_cast<int>(state.range(0)), {});
}
BENCHMARK(frameOffscreen)->Apply(overEffects);

// The server's work is waited for after every frame (sync), so frames cannot pile up unmeasured.
void frameX11(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) return state.SkipWithError("DISPLAY is not set");
    platform::EventLoop loop;
    std::string error;
    auto windows = platform::X11WindowSystem::open(loop, &error);
    if (!windows) return state.SkipWithError(("no X display: " + error).c_str());
    const platform::WindowId window =
        windows->createWindow(platform::WindowKind::TopLevel, {kX, kY, kWidth, kHeight}, "bench");
    windows->show(window);
    loop.runFor(50ms);
    state.SetLabel(windows->usesSharedMemory() ? "MIT-SHM" : "XPutImage");
    runFrames(state, *windows, window, static_cast<int>(state.range(0)), [&] { windows->sync(); });
}
BENCHMARK(frameX11)->Apply(overEffects);

}  // namespace
