#include "app/program/PlayerProgram.h"

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/desktop/PlayerMpris.h"
#include "app/desktop/PlayerNotifications.h"
#include "app/desktop/PlayerTray.h"
#include "app/desktop/SessionBus.h"
#include "app/player/Player.h"
#include "app/player/PlayerForm.h"
#include "app/program/BrowserChoice.h"
#include "app/program/DisplayScale.h"
#include "app/program/ShutdownSignals.h"
#include "controls/TipWindow.h"
#include "drawing/Initialise.h"
#include "framework/FrameworkContext.h"

namespace app {

int runPlayer(const std::string& startAddress, const CommandLine& command,
              SingleInstance& instance, const ProfileChoice& profile) {
    // A browser that dies must not take the player with it through a write to its pipe.
    std::signal(SIGPIPE, SIG_IGN);
    // Pictures larger than this come from their own mappings, which go back to the system when
    // they are freed and hold no memory where nothing was drawn. The C library raises the limit
    // after the first such picture is freed (the splash, a panel), and from then on every
    // picture below its size stayed in the heap for good.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    platform::EventLoop loop;

    std::string error;
    auto windows = platform::openWindowSystem(loop, false, &error);
    if (!windows) {
        std::fprintf(stderr, "岚栖FM: %s\n", error.c_str());
        return 1;
    }
    drawing::initialise();
    const char* gdkScale = std::getenv("GDK_SCALE");
    const ScaleChoice choice =
        chooseDisplayScale({command.scale, gdkScale ? gdkScale : "", windows->resource("Xft.dpi")});
    if (!choice.complaint.empty()) std::fprintf(stderr, "岚栖FM: %s\n", choice.complaint.c_str());
    framework::FrameworkContext::Options contextOptions;
    contextOptions.scale = choice.scale;
    framework::FrameworkContext context(*windows, std::move(contextOptions));
    // Everything above the platform goes through the context's window system, in logical pixels.
    context.setTip(std::make_unique<controls::TipWindow>(context.windows(), context.scale()));
    context.updateWorkArea();

    page::cdp::PageHost::Options hostOptions;
    hostOptions.browser = browserOptions(command.browser, startAddress);
    profile.applyTo(hostOptions.browser);
    PlayerForm form(context.windows(), loop, std::move(hostOptions));
    ShutdownSignals signals(loop, [&form] { form.close(); });
    // Unmade before the form: its page is read through the form's page host to the end.
    Player player(loop, form, startAddress);
    if (!profile.problem().empty()) {
        std::fprintf(stderr, "岚栖FM: cannot use the lasting profile: %s; running on a temporary "
                     "one, which keeps no login\n", profile.problem().c_str());
        player.setStandingNotice("浏览器资料无法使用（" + profile.problem() +
                                 "），本次使用临时资料，不保留登录。");
    }
    player.onPlayerWindowCreated();
    if (command.login) player.openLogin();
    // Unmade after the services that use it.
    std::unique_ptr<SessionBus> session;
    PlayerMpris mpris(player, [&form] { form.close(); });
    PlayerNotifications songNotes(player, [&form] { return form.active(); });
    PlayerTray tray(player, [&form] { form.close(); },
                    loginUnavailable(command.browser, std::getenv("DISPLAY")).empty());
    // The bus is reached once the loop runs, so that the splash is not held up.
    loop.post([&] {
        session = SessionBus::open(loop);
        if (!session) return;
        mpris.connect(*session);
        tray.connect(*session);
        if (command.notifications) songNotes.connect(*session);
    });
    instance.serve(loop, [&player](const SingleInstance::Request& request) {
        // The page's window comes to the front instead of the player's.
        if (!request.login) player.raise();
        if (!request.page.empty()) player.openPage(request.page);
        if (request.login) player.openLogin();
    });
    // Also ends the nested runs of page waits at once, so a close never waits for the page.
    loop.addPrepareHook([&] {
        if (!form.windowAlive()) loop.quit();
        return false;
    });
    loop.run();
    instance.stopServing();
    return 0;
}

}  // namespace app
