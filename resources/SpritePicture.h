#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace resources {

// A picture cut from the sprite sheet by its name ("漫音行logo", "换台箭头", "返回箭头",
// "频道按钮A1" to "频道按钮A6", "私人频道", "红心频道", "独立音乐"): PNG bytes of its rectangle,
// from the sheet drawn at `pictureScale` (1 or 2, see EmbeddedPictures.h). Empty bytes for any
// other name or scale.
std::vector<std::uint8_t> spritePicture(const std::string& name, int pictureScale = 1);

}  // namespace resources
