#pragma once

#include <string_view>

namespace drawing {

// Raw format ids of pictures, as GUID texts in the registry form (braces, upper-case hexadecimal).
// These are the ids that picture libraries report for the formats, so that code and tests that
// compare them with texts written elsewhere agree.
namespace ImageFormat {
inline constexpr std::string_view MemoryBmp = "{B96B3CAA-0728-11D3-9D7B-0000F81EF32E}";
inline constexpr std::string_view Bmp = "{B96B3CAB-0728-11D3-9D7B-0000F81EF32E}";
inline constexpr std::string_view Jpeg = "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}";
inline constexpr std::string_view Png = "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}";
inline constexpr std::string_view Gif = "{B96B3CB0-0728-11D3-9D7B-0000F81EF32E}";
}  // namespace ImageFormat

}  // namespace drawing
