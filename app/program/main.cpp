// The 岚栖FM player: plays an FM station page (by default the bundled station) in a window of
// its own.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/desktop/SingleInstance.h"
#include "app/program/BrowserChoice.h"
#include "app/program/CommandLine.h"
#include "app/program/ForgetProfile.h"
#include "app/program/PageCheck.h"
#include "app/program/PlayerProgram.h"
#include "app/program/ProfileChoice.h"
#include "app/program/StationLocator.h"

int main(int argc, char** argv) {
    // argv[0] is the program's name and is skipped; with argc 0 the list is empty.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const app::CommandLine command = app::CommandLine::parse(arguments);
    const std::string usage = app::CommandLine::usage("lanqifm");
    switch (command.action) {
        case app::CommandLine::Action::Help:
            std::fputs(usage.c_str(), stdout);
            return 0;
        case app::CommandLine::Action::Version:
            std::printf("lanqifm %s\n", LANQI_VERSION);
            return 0;
        case app::CommandLine::Action::UsageError:
            std::fprintf(stderr, "lanqifm: %s\n%s", command.problem.c_str(), usage.c_str());
            // Usage errors give status 2; the failures below give 1.
            return 2;
        // Checking a page takes no single instance and no profile, so the browser makes a
        // temporary profile of its own.
        case app::CommandLine::Action::CheckPage: {
            page::cdp::PageHost::Options options;
            options.browser = app::browserOptions(command.browser, command.page);
            return app::PageCheck::run(command.page, stdout, std::move(options));
        }
        case app::CommandLine::Action::Forget: {
            const char* display = std::getenv("DISPLAY");
            return app::forgetProfile(app::ProfileFolders::fromEnvironment(),
                                      app::SingleInstance::answers(display ? display : ""),
                                      stdout, stderr);
        }
        // Only Run goes on past the switch.
        case app::CommandLine::Action::Run:
            break;
    }
    const char* display = std::getenv("DISPLAY");
    // Checked before any other player is reached, so an unavailable login fails here with status 1
    // instead of being passed on.
    if (command.login) {
        const std::string unavailable = app::loginUnavailable(command.browser, display);
        if (!unavailable.empty()) {
            std::fprintf(stderr, "岚栖FM: %s\n", unavailable.c_str());
            return 1;
        }
    }
    // A player of this user on this display comes to the front instead.
    app::SingleInstance instance(display ? display : "", {command.page, command.login});
    // Another player took the page and login request, so this process ends at once.
    if (instance.outcome() == app::SingleInstance::Outcome::Told) return 0;
    std::string page = command.page;
    // Looked up only after the instance check, so a request passed on to another player keeps its
    // empty page.
    if (page.empty()) {
        page = app::StationLocator::find(app::StationLocator::runningExecutable());
        if (page.empty()) {
            std::fprintf(stderr,
                         "岚栖FM: the bundled station is missing; name a page with --page URL\n");
            return 1;
        }
    }
    // A lasting choice may still fall back to a temporary profile; runPlayer reports its problem.
    const app::ProfileChoice profile =
        command.temporaryProfile
            ? app::ProfileChoice()
            : app::ProfileChoice::lasting(app::ProfileFolders::fromEnvironment());
    return app::runPlayer(page, command, instance, profile);
}
