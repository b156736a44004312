/*
 * Copies text through a UTF-8 check, keeping every well-formed sequence and putting the three
 * bytes of U+FFFD in place of each byte that does not start one.
 */
#include "app/desktop/BusText.h"

namespace app {

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte sets the length; 0x80 to 0xC1 (stray continuation bytes and overlong
        // two-byte leads) and 0xF5 and up get 0 and are replaced.
        std::size_t length = byte < 0x80 ? 1 : byte >= 0xC2 && byte <= 0xDF ? 2
                             : byte >= 0xE0 && byte <= 0xEF               ? 3
                             : byte >= 0xF0 && byte <= 0xF4               ? 4
                                                                          : 0;
        // A sequence cut off by the end of the text is treated as invalid.
        if (length > text.size() - i) length = 0;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) length = 0;
        }
        if (length >= 3) {
            // No overlong forms, no surrogates, nothing beyond U+10FFFF.
            const auto second = static_cast<unsigned char>(text[i + 1]);
            if ((byte == 0xE0 && second < 0xA0) || (byte == 0xED && second > 0x9F) ||
                (byte == 0xF0 && second < 0x90) || (byte == 0xF4 && second > 0x8F)) {
                length = 0;
            }
        }
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Only the one bad byte is skipped, so the overlong E0 80 80 gives three replacement
            // characters, since each following 80 is then a stray continuation byte.
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace app
