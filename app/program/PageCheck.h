#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "page/cdp/PageHost.h"

namespace app {

// For people who run a station page of their own: loads the page in the headless browser, with no
// window, and tells for each query of the page contract whether the player finds its element and
// what it reads there.
class PageCheck {
public:
    static constexpr std::chrono::seconds kLoadTimeout{15};

    // Prints one line per query ("query<TAB>found<TAB>reading" or "…<TAB>not found"), or one
    // line saying why the page could not be loaded. Returns the exit status: 0 when every fact
    // is found, 1 otherwise.
    static int run(const std::string& address, std::FILE* out,
                   page::cdp::PageHost::Options options = {});
};

}  // namespace app
