/*
 * Checks decodeBase64 on texts with full or missing padding, line breaks, NUL and 0xff bytes, and
 * characters outside the alphabet. Those characters are skipped rather than failing the decode.
 */
#include "page/cdp/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using page::cdp::decodeBase64;

TEST(CdpBase64, DecodesWhatTheBrowserSendsAndSkipsWhatIsNoPartOfIt) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"TQ==", "M"},
        {"TWE=", "Ma"},
        {"TWFu", "Man"},
        {"TWFu\nTWE=", "ManMa"},
        {"AP8=", std::string("\0\xff", 2)},
        // Padding missing, stray characters among the letters.
        {"TWE", "Ma"},
        {"T!W*F u", "Man"},
        {"====", ""},
    };
    for (const auto& c : cases) {
        const auto bytes = decodeBase64(c.text);
        // The bytes are compared as a std::string so that NUL and 0xff compare exactly, and the
        // failing input is printed beside the mismatch.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.text;
    }
}
