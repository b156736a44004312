#pragma once

// The window systems the benchmarks draw on, and the player's skinned form.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "framework/FrameworkContext.h"
#include "framework/SkinWindow.h"
#include "platform/offscreen/OffscreenWindowSystem.h"
#include "platform/x11/X11WindowSystem.h"

namespace bench {

// Waits for the X server to finish what the frame asked of it, so that frames cannot pile up
// unmeasured; nothing offscreen.
using Sync = std::function<void()>;

// Runs `run(windows, sync)` on an offscreen window system with a manual-time loop.
template <typename Run>
void onOffscreen(Run run) {
    platform::EventLoop loop(platform::EventLoop::TimeSource::Manual);
    platform::OffscreenWindowSystem windows(loop);
    run(static_cast<platform::WindowSystem&>(windows), Sync{});
}

// Runs `run(windows, sync)` on the X server of DISPLAY, labelled with the way frames reach it;
// skipped without a server.
template <typename Run>
void onX11(benchmark::State& state, Run run) {
    using namespace std::chrono_literals;
    if (!std::getenv("DISPLAY")) return state.SkipWithError("DISPLAY is not set");
    platform::EventLoop loop;
    std::string error;
    auto windows = platform::X11WindowSystem::open(loop, &error);
    if (!windows) return state.SkipWithError(("no X display: " + error).c_str());
    loop.runFor(50ms);
    state.SetLabel(windows->usesSharedMemory() ? "MIT-SHM" : "XPutImage");
    platform::X11WindowSystem& x11 = *windows;
    run(static_cast<platform::WindowSystem&>(x11), Sync([&x11] { x11.sync(); }));
}

// The player's form, 1200 x 610 at (50, 50) logical pixels at the scale, shown, with a skinned
// window attached: close and minimise buttons on a blue background.
struct PlayerForm {
    static constexpr platform::Rect kBounds{50, 50, 1200, 610};

    explicit PlayerForm(platform::WindowSystem& windows, double scale = 1)
        : context(windows, {.osVersionText = {}, .idSeed = {}, .scale = scale}) {
        form = context.windows().createWindow(platform::WindowKind::TopLevel, kBounds, "bench");
        context.windows().show(form);
        framework::SkinWindow::AttachOptions options;
        options.captionFlags =
            framework::SkinWindow::kCaptionClose | framework::SkinWindow::kCaptionMinimize;
        options.backgroundColor = 0xFF2A5D8C;
        window.attach(form, options);
    }

    framework::FrameworkContext context;
    platform::WindowId form = 0;
    framework::SkinWindow window{context};
};

}  // namespace bench
