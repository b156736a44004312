#include "app/program/BrowserChoice.h"

#include <cstdio>
#include <memory>

#include "app/station/PageAddress.h"

namespace app {

page::cdp::BrowserProcess::Options browserOptions(const std::string& program,
                                                  const std::string& startAddress) {
    page::cdp::BrowserProcess::Options options;
    options.executable = program;
    options.localOnly = isLocalAddress(startAddress);
    auto told = std::make_shared<bool>(false);
    options.notice = [told](const std::string& line) {
        if (*told) return;
        *told = true;
        std::fprintf(stderr, "岚栖FM: %s\n", line.c_str());
    };
    return options;
}

}  // namespace app
