#include "framework/OsVersion.h"

namespace framework {

int osVersionCode(std::optional<std::string_view> versionText) {
    if (!versionText) return 0;
    struct Entry {
        std::string_view text;
        int code;
    };
    // Codes 3 and 4 were never handed out; every text not listed (including later systems that
    // still report "6.3") maps as shown.
    static constexpr Entry kCodes[] = {
        {"3.5", 1}, {"4.1", 2}, {"5.0", 5},  {"5.1", 6},  {"5.2", 7},
        {"6.0", 8}, {"6.1", 9}, {"6.2", 10}, {"6.3", 11},
    };
    for (const Entry& entry : kCodes) {
        if (entry.text == *versionText) return entry.code;
    }
    return 0;
}

}  // namespace framework
