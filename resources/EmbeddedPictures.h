#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace resources {

// Every picture is carried drawn at its size (1) and at twice it (2), for screens of twice the
// density (framework::pictureScaleFor tells which suits a window).

// The bytes of the pictures the player carries inside the program, by the names under which it
// stores them: "播放", "暂停", "下一曲", "红心",
// "红心已收藏", "删除" (PNG) and "频谱" (animated GIF), drawn at `pictureScale` (1 or 2). An
// empty span for any other name or scale.
std::span<const std::uint8_t> embeddedPicture(std::string_view name, int pictureScale = 1);

// The bytes of the sprite sheet (PNG, 384 x 288 at picture scale 1, twice that at 2) that the
// logo, the switch arrows and the channel icons are cut from; empty for another scale.
std::span<const std::uint8_t> spriteSheet(int pictureScale = 1);

// The bytes of the program's icon (PNG, 48 x 48), the one the desktop's menus show.
std::span<const std::uint8_t> programIcon();

}  // namespace resources
