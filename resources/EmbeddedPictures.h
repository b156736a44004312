#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace resources {

// The bytes of the pictures the player carries inside the program, by the names under which it
// stores them: "播放", "暂停", "下一曲", "红心",
// "红心已收藏", "删除" (PNG) and "频谱" (animated GIF). An empty
// span for any other name.
std::span<const std::uint8_t> embeddedPicture(std::string_view name);

// The bytes of the sprite sheet (PNG, 384 x 288) that the logo, the switch arrows and the channel
// icons are cut from.
std::span<const std::uint8_t> spriteSheet();

// The bytes of the program's icon (PNG, 48 x 48), the one the desktop's menus show.
std::span<const std::uint8_t> programIcon();

}  // namespace resources
