#pragma once

#include <string>

#include "app/desktop/SingleInstance.h"
#include "app/program/CommandLine.h"
#include "app/program/ProfileChoice.h"

namespace app {

// The whole run of the player for one start page: the program-wide objects, the framework, the
// window with its page host and the message loop until the window has been destroyed (by its
// close button, SIGTERM or SIGINT), then everything unmade in its fixed order. Returns the
// process's exit status. The rest of the run follows `command`: its browser (empty: the page
// host's own choice), whether new songs are told of on the desktop, the window's scale (none: the
// desktop's) and whether the page is shown for logging in from the start. Players started later
// on the same display reach this one through `instance`: its window comes to the front and opens
// the page they name, or the page is shown for logging in. The browser runs on `profile`; why the
// lasting one could not be used is told on stderr and on the splash.
int runPlayer(const std::string& startAddress, const CommandLine& command,
              SingleInstance& instance, const ProfileChoice& profile);

}  // namespace app
