#pragma once

#include <string>

#include "page/cdp/BrowserProcess.h"

namespace app {

// The page host's browser as the command line chose it: the program it names (empty: the page
// host's own choice), kept to this machine's names when the start page is local. What the page
// host tells of its browsers (that it fell back from its own choice, that it could not show the
// page) is told on stderr once for each line, however often it starts a browser.
page::cdp::BrowserProcess::Options browserOptions(const std::string& program,
                                                  const std::string& startAddress);

// Why the page cannot be shown in a window for logging in, in one line for the user; empty when
// it can. `display` is the X display the environment names (null or empty: none).
std::string loginUnavailable(const std::string& program, const char* display);

}  // namespace app
