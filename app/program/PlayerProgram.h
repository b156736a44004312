#pragma once

#include <optional>
#include <string>

#include "app/desktop/SingleInstance.h"
#include "app/program/ProfileChoice.h"

namespace app {

// The whole run of the player for one start page: the program-wide objects, the framework, the
// window with its page host and the message loop until the window has been destroyed (by its
// close button, SIGTERM or SIGINT), then everything unmade in its fixed order. Returns the
// process's exit status. The page host runs `browser` (empty: its own choice). Players started
// later on the same display reach this one through `instance`: its window comes to the front and
// opens the page they name, or the page is shown for logging in. `notifications`: whether new
// songs are told of on the desktop. The browser runs on `profile`; why the lasting one could not
// be used is told on stderr and on the splash. `scale`: the window's scale the command line
// chose; none: the desktop's. `login`: whether the page is shown for logging in from the start.
int runPlayer(const std::string& startAddress, const std::string& browser,
              SingleInstance& instance, bool notifications, const ProfileChoice& profile,
              std::optional<double> scale, bool login);

}  // namespace app
