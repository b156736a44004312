/*
 * Decodes base64 by looking each character up in a table built once, adding its 6 bits to an
 * accumulator and emitting a byte whenever 8 bits are pending. Characters outside the alphabet add
 * no bits.
 */
#include "page/cdp/Base64.h"

#include <array>

namespace page::cdp {

std::vector<unsigned char> decodeBase64(const std::string& text) {
    static const auto table = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
        return t;
    }();
    std::vector<unsigned char> out;
    out.reserve(text.size() / 4 * 3);
    unsigned bits = 0;
    int count = 0;
    for (unsigned char c : text) {
        int v = table[c];
        if (v < 0) continue;  // padding and line breaks
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            // The mask keeps only the byte just completed. The `count` bits below it stay pending,
            // and older bits shifted out of the unsigned accumulator are dropped harmlessly.
            out.push_back(static_cast<unsigned char>((bits >> count) & 0xFF));
        }
    }
    return out;
}

}  // namespace page::cdp
