// libFuzzer target for cursor bytes (.cur and .ico files, or any picture): every byte string must
// give an empty picture or one within the cursor size with its hot spot inside it, never a crash,
// a hang or a huge allocation.
//
// Seeds: tests/fuzz/seeds/cursor_file (32-bit, monochrome and 8-bit images in .cur and .ico).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "framework/CursorFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const framework::CursorPicture picture =
        framework::decodeCursorFile(std::span<const std::uint8_t>(data, size));
    if (picture.bitmap.isEmpty()) return 0;
    const int w = picture.bitmap.width();
    const int h = picture.bitmap.height();
    if (w > 256 || h > 256) std::abort();
    if (picture.hotX < 0 || picture.hotY < 0 || picture.hotX >= w || picture.hotY >= h) {
        std::abort();
    }
    return 0;
}
