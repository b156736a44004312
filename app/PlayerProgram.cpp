#include "app/PlayerProgram.h"

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "app/PageAddress.h"
#include "app/PlayerForm.h"
#include "app/PlayerGlobals.h"
#include "app/PlayerMpris.h"
#include "app/ShutdownSignals.h"
#include "app/StartUp.h"
#include "controls/TipWindow.h"
#include "drawing/Initialise.h"
#include "framework/FrameworkContext.h"

namespace app {

int runPlayer(const std::string& startAddress, SingleInstance& instance) {
    // A browser that dies must not take the player with it through a write to its pipe.
    std::signal(SIGPIPE, SIG_IGN);
    // Pictures larger than this come from their own mappings, which go back to the system when
    // they are freed and hold no memory where nothing was drawn. The C library raises the limit
    // after the first such picture is freed (the splash, a panel), and from then on every
    // picture below its size stayed in the heap for good.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    platform::EventLoop loop;
    PlayerGlobals g;
    constructGlobals(g, loop);

    std::string error;
    auto windows = platform::openWindowSystem(loop, false, &error);
    if (!windows) {
        std::fprintf(stderr, "岚栖FM: %s\n", error.c_str());
        destroyGlobals(g);
        return 1;
    }
    drawing::initialise();
    framework::FrameworkContext context(*windows);
    context.setTip(std::make_unique<controls::TipWindow>(*windows));
    context.updateWorkArea();

    page::cdp::PageHost::Options hostOptions;
    hostOptions.browser.localOnly = isLocalAddress(startAddress);
    PlayerForm form(*windows, loop, std::move(hostOptions));
    ShutdownSignals signals(loop, [&form] { form.close(); });
    StartUp startUp(loop, g, form, startAddress);
    startUp.onPlayerWindowCreated();
    auto raise = [&g, &windows = *windows, &form] {
        g.playerWindow->showWindow(framework::SkinWindow::kShowRestore);
        windows.activate(form.window());
    };
    PlayerMpris mpris(loop, g, raise, [&form] { form.close(); });
    instance.serve(loop, [&g, raise](const std::string& page) {
        raise();
        if (page.empty()) return;
        g.defaultCoverAddress = defaultCoverAddress(page);
        g.page->navigate(page);
    });
    // Also ends the nested runs of page waits at once, so a close never waits for the page.
    loop.addPrepareHook([&] {
        if (!form.windowAlive()) loop.quit();
        return false;
    });
    loop.run();
    instance.stopServing();

    destroyGlobals(g);
    return 0;
}

}  // namespace app
