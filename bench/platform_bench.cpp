// Presenting frames to a real X server, and what an idle loop costs. Needs DISPLAY (Xvfb will do).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <vector>

#include "platform/x11/X11WindowSystem.h"

using namespace std::chrono_literals;
using namespace platform;

namespace {

constexpr int kWidth = 1189;
constexpr int kHeight = 599;

struct Scene {
    EventLoop loop;
    std::unique_ptr<X11WindowSystem> ws;
    WindowId window = 0;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight, 0xCC336699);

    bool open(bool shared) {
        std::string error;
        ws = X11WindowSystem::open(loop, &error);
        if (!ws) return false;
        if (!shared) ws->disableSharedMemory();
        window = ws->createWindow(WindowKind::TopLevel, {0, 0, kWidth, kHeight}, "bench");
        ws->show(window);
        loop.runFor(50ms);
        return true;
    }
};

// The player's own CPU per presented frame (the CPU column), with the server's work waited for
// by sync() so frames cannot pile up unmeasured.
void presentFull(benchmark::State& state) {
    Scene scene;
    if (!scene.open(state.range(0) != 0)) return state.SkipWithError("no X display");
    state.SetLabel(scene.ws->usesSharedMemory() ? "MIT-SHM" : "XPutImage");
    PixelView frame{scene.pixels.data(), kWidth, kHeight, kWidth * 4};
    for (auto _ : state) {
        scene.ws->present(scene.window, frame, {0, 0, kWidth, kHeight}, 255);
        scene.ws->sync();
    }
}
BENCHMARK(presentFull)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The frame drawn straight into the window's own buffer: the copy into shared memory goes away.
void presentFullZeroCopy(benchmark::State& state) {
    Scene scene;
    if (!scene.open(true)) return state.SkipWithError("no X display");
    state.SetLabel(scene.ws->usesSharedMemory() ? "MIT-SHM" : "XPutImage");
    for (auto _ : state) {
        auto buffer = scene.ws->frameBuffer(scene.window, kWidth, kHeight);
        buffer.pixels[0] = 0xFF000000;
        PixelView frame{buffer.pixels, buffer.width, buffer.height, buffer.stride};
        scene.ws->present(scene.window, frame, {0, 0, kWidth, kHeight}, 255);
    }
    scene.ws->sync();
}
BENCHMARK(presentFullZeroCopy)->Unit(benchmark::kMicrosecond);

void presentChangedRect(benchmark::State& state) {
    Scene scene;
    if (!scene.open(state.range(0) != 0)) return state.SkipWithError("no X display");
    state.SetLabel(scene.ws->usesSharedMemory() ? "MIT-SHM 240x25" : "XPutImage 240x25");
    PixelView frame{scene.pixels.data(), kWidth, kHeight, kWidth * 4};
    scene.ws->present(scene.window, frame, {0, 0, kWidth, kHeight}, 255);
    Rect changed{300, 200, 240, 25};
    for (auto _ : state) {
        scene.ws->present(scene.window, frame, {0, 0, kWidth, kHeight}, 255, &changed);
        scene.ws->sync();
    }
}
BENCHMARK(presentChangedRect)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void presentWithOpacity(benchmark::State& state) {
    Scene scene;
    if (!scene.open(true)) return state.SkipWithError("no X display");
    PixelView frame{scene.pixels.data(), kWidth, kHeight, kWidth * 4};
    for (auto _ : state) {
        scene.ws->present(scene.window, frame, {0, 0, kWidth, kHeight}, 204);
        scene.ws->sync();
    }
}
BENCHMARK(presentWithOpacity)->Unit(benchmark::kMicrosecond);

// A window open, no timer due: the loop should sleep in poll() the whole time. Reports the
// loop's wake-ups and the process's voluntary context switches per second.
void idleLoop(benchmark::State& state) {
    Scene scene;
    if (!scene.open(true)) return state.SkipWithError("no X display");
    double wakeups = 0, switches = 0;
    for (auto _ : state) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        std::uint64_t start = scene.loop.wakeups();
        scene.loop.runFor(10s);
        getrusage(RUSAGE_SELF, &after);
        wakeups = static_cast<double>(scene.loop.wakeups() - start) / 10;
        switches = static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / 10;
    }
    state.counters["wakeups_per_s"] = wakeups;
    state.counters["voluntary_switches_per_s"] = switches;
}
BENCHMARK(idleLoop)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
