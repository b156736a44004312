#pragma once

#include <string>

#include "page/cdp/BrowserProcess.h"

namespace app {

// The page host's browser as the command line chose it: the program it names (empty: the page
// host's own choice), kept to this machine's names when the start page is local. That the page
// host fell back from its own choice is told once on stderr, however often it starts a browser.
page::cdp::BrowserProcess::Options browserOptions(const std::string& program,
                                                  const std::string& startAddress);

}  // namespace app
