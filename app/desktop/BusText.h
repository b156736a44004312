#pragma once

#include <string>
#include <string_view>

namespace app {

// The page's texts as D-Bus accepts them: a byte sequence that is not UTF-8 becomes U+FFFD
// (the bus refuses the whole message otherwise).
std::string validUtf8(std::string_view text);

}  // namespace app
