#pragma once

#include <string>
#include <vector>

namespace page::cdp {

// The bytes of a base64 text, as the browser sends pictures and resources. Characters outside
// the alphabet (padding, line breaks) are skipped.
std::vector<unsigned char> decodeBase64(const std::string& text);

}  // namespace page::cdp
