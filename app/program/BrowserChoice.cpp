/*
 * Builds the page host's browser options from the command line, and checks whether a windowed
 * browser can be run for a login.
 */
#include "app/program/BrowserChoice.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "app/station/PageAddress.h"

namespace app {

page::cdp::BrowserProcess::Options browserOptions(const std::string& program,
                                                  const std::string& startAddress) {
    page::cdp::BrowserProcess::Options options;
    options.executable = program;
    options.localOnly = isLocalAddress(startAddress);
    // The set is shared by every copy of the notice callback, so a line already told is dropped
    // however often a browser is started.
    auto told = std::make_shared<std::set<std::string>>();
    options.notice = [told](const std::string& line) {
        if (!told->insert(line).second) return;
        std::fprintf(stderr, "岚栖FM: %s\n", line.c_str());
    };
    return options;
}

std::string loginUnavailable(const std::string& program, const char* display) {
    if (!display || !*display) {
        return "--login shows the page in a window, and there is no display to show it on "
               "(DISPLAY is not set)";
    }
    page::cdp::BrowserProcess::Options options;
    options.executable = program;
    const std::string window = page::cdp::BrowserProcess::windowProgram(options);
    // Only that the program can be executed is checked; the errno access leaves goes into the
    // message.
    if (access(window.c_str(), X_OK) != 0) {
        return "--login shows the page in a window of the full browser, and " + window +
               " cannot be run (" + std::strerror(errno) + "); install the chromium package";
    }
    return {};
}

}  // namespace app
