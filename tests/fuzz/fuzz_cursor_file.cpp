// libFuzzer target for cursor bytes (.cur and .ico files, or any picture): every byte string must
// give an empty picture or one within the cursor size with its hot spot inside it, never a crash,
// a hang or a huge allocation; a window cursor is made only from a cursor file that decodes.
//
// Seeds: tests/fuzz/seeds/cursor_file (32-bit, monochrome and 8-bit images in .cur and .ico).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "framework/CursorFile.h"
#include "framework/WindowCursor.h"
#include "platform/offscreen/OffscreenWindowSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::EventLoop loop{platform::EventLoop::TimeSource::Manual};
    static platform::OffscreenWindowSystem windows{loop};
    const std::span<const std::uint8_t> bytes(data, size);
    const framework::CursorPicture picture = framework::decodeCursorFile(bytes);
    if (const platform::CursorId cursor = framework::cursorFromBytes(windows, bytes)) {
        if (!framework::isCursorFile(bytes) || picture.bitmap.isEmpty()) std::abort();
        windows.destroyCursor(cursor);
    }
    if (picture.bitmap.isEmpty()) return 0;
    const int w = picture.bitmap.width();
    const int h = picture.bitmap.height();
    if (w > 256 || h > 256) std::abort();
    if (picture.hotX < 0 || picture.hotY < 0 || picture.hotX >= w || picture.hotY >= h) {
        std::abort();
    }
    return 0;
}
