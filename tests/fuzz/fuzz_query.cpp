// Query strings from anywhere: the parser must accept every byte sequence.
//
// Seeds: tests/fuzz/seeds/query (the first byte is the caller's ordinal).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "page/Query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::int64_t ordinal = static_cast<std::int8_t>(data[0]);
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    page::Query q = page::parseQuery(text, ordinal);
    // The value is the text after the first "=", lower-cased: never longer than the input.
    if (q.value.size() > text.size() || q.rawValue.size() != q.value.size()) __builtin_trap();
    page::Query again = page::parseQuery(text, 0);
    (void)again;
    return 0;
}
