#pragma once

#include <optional>
#include <string_view>

namespace framework {

// The operating-system version code the framework's rules are written in (it switches glass
// blur and whether a maximised window may be dragged). The code comes from the system's version
// text; this platform has no such text, so the framework passes nothing and gets 0, the code of
// "a newer system without glass".
int osVersionCode(std::optional<std::string_view> versionText);

}  // namespace framework
