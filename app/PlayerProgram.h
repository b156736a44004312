#pragma once

#include <string>

namespace app {

// The whole run of the player for one start page: the program-wide objects, the framework, the
// window with its page host and the message loop until the window has been destroyed (by its
// close button, SIGTERM or SIGINT), then everything unmade in its fixed order. Returns the
// process's exit status.
int runPlayer(const std::string& startAddress);

}  // namespace app
