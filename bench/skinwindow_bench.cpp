// The skinned window's render pass and present on the player's 1200 x 610 window with a tree of
// 150 small controls: after one small control changed (the common case: a label, a button's
// fade step), after a change of the whole window (a new background), and the routing of one mouse
// move (a hit test over the tree plus the hover bookkeeping), and one step of the event loop while
// nothing is dirty (what every wake-up of a playing player pays for the window). The render
// passes also at scale 2, four times the pixels, for what a HiDPI desktop costs. Offscreen always; on a real X server
// as well when DISPLAY is set (Xvfb will do), where the server's work is waited for (sync).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchWindows.h"
#include "drawing/Painting.h"

namespace {

constexpr int kControls = 150;

// A control that paints itself as a filled box whose colour changes with every repaint.
class Box : public framework::Control {
public:
    using Control::Control;
    void paint() override {
        ++paints_;
        drawing::fillRect(contentGraphics(),
                          {0, 0, static_cast<float>(width()), static_cast<float>(height())},
                          0xFF000000u | ((paints_ * 0x102030u) & 0xFFFFFFu));
    }

private:
    std::uint32_t paints_ = 0;
};

struct Scene : bench::PlayerForm {
    explicit Scene(platform::WindowSystem& windows, double scale = 1) : PlayerForm(windows, scale) {
        window.setGradientMode(2);
        for (int i = 0; i < kControls; ++i) {
            auto box = std::make_unique<Box>(context);
            box->registerControl(20 + (i % 15) * 75, 40 + (i / 15) * 52, 60, 20, "BOX");
            window.addChild(box->id(), window.id());
            boxes.push_back(std::move(box));
        }
        window.renderIfIdle();
    }

    std::vector<std::unique_ptr<Box>> boxes;
};

enum class Change { OneControl, WholeWindow };

void renderAndPresent(benchmark::State& state, platform::WindowSystem& windows, Change change,
                      const bench::Sync& sync, double scale = 1) {
    Scene scene(windows, scale);
    int next = 0;
    for (auto _ : state) {
        if (change == Change::OneControl) {
            scene.boxes[next]->invalidateRect();
            next = (next + 1) % kControls;
        } else {
            scene.window.invalidateRect();
        }
        scene.window.renderIfIdle();
        if (sync) sync();
    }
}

void routeMouseMoves(benchmark::State& state, platform::OffscreenWindowSystem& windows) {
    Scene scene(windows);
    constexpr platform::Rect kForm = bench::PlayerForm::kBounds;
    // Alternating between a control and empty space: every move changes the hovered control.
    const platform::Point points[2] = {{kForm.x + 6 + 30, kForm.y + 6 + 50},
                                       {kForm.x + 6 + 1000, kForm.y + 6 + 380}};
    int i = 0;
    for (auto _ : state) {
        windows.mouseMove(points[i]);
        i ^= 1;
    }
}

void offscreen(benchmark::State& state, Change change, double scale = 1) {
    bench::onOffscreen([&](platform::WindowSystem& windows, const bench::Sync& sync) {
        renderAndPresent(state, windows, change, sync, scale);
    });
}

void x11(benchmark::State& state, Change change) {
    bench::onX11(state, [&](platform::WindowSystem& windows, const bench::Sync& sync) {
        renderAndPresent(state, windows, change, sync);
    });
}

void smallChangeOffscreen(benchmark::State& state) {
    offscreen(state, Change::OneControl);
}
void wholeWindowOffscreen(benchmark::State& state) {
    offscreen(state, Change::WholeWindow);
}
void smallChangeOffscreenScale2(benchmark::State& state) {
    offscreen(state, Change::OneControl, 2);
}
void wholeWindowOffscreenScale2(benchmark::State& state) {
    offscreen(state, Change::WholeWindow, 2);
}
void smallChangeX11(benchmark::State& state) {
    x11(state, Change::OneControl);
}
void wholeWindowX11(benchmark::State& state) {
    x11(state, Change::WholeWindow);
}

void mouseMoveOffscreen(benchmark::State& state) {
    platform::EventLoop loop(platform::EventLoop::TimeSource::Manual);
    platform::OffscreenWindowSystem windows(loop);
    routeMouseMoves(state, windows);
}

void idleLoopStepOffscreen(benchmark::State& state) {
    platform::EventLoop loop(platform::EventLoop::TimeSource::Manual);
    platform::OffscreenWindowSystem windows(loop);
    Scene scene(windows);
    loop.step(loop.now());
    for (auto _ : state) loop.step(loop.now());
}

#define LANQI_SKIN_BENCH(fn)            \
    BENCHMARK(fn)                       \
        ->Unit(benchmark::kMicrosecond) \
        ->UseRealTime()                 \
        ->Repetitions(7)                \
        ->ReportAggregatesOnly(true)

LANQI_SKIN_BENCH(smallChangeOffscreen);
LANQI_SKIN_BENCH(wholeWindowOffscreen);
LANQI_SKIN_BENCH(smallChangeOffscreenScale2);
LANQI_SKIN_BENCH(wholeWindowOffscreenScale2);
LANQI_SKIN_BENCH(smallChangeX11);
LANQI_SKIN_BENCH(wholeWindowX11);
LANQI_SKIN_BENCH(mouseMoveOffscreen);
LANQI_SKIN_BENCH(idleLoopStepOffscreen);

}  // namespace
