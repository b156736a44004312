#include "resources/EmbeddedPictures.h"

#include <array>
#include <utility>

#include "resources/EmbeddedFile.h"

namespace resources {

namespace {

// The program knows its pictures by the names its controls show them under; the files keep
// names that read well in a listing of the folder.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> pictureFiles = {{
    {"播放", "play.png"},
    {"暂停", "pause.png"},
    {"下一曲", "next.png"},
    {"红心", "like.png"},
    {"红心已收藏", "liked.png"},
    {"删除", "trash.png"},
    {"频谱", "spectrum.gif"},
}};

}  // namespace

std::span<const std::uint8_t> embeddedPicture(std::string_view name) {
    for (const auto& [pictureName, fileName] : pictureFiles) {
        if (pictureName == name) return embeddedFile(fileName);
    }
    return {};
}

std::span<const std::uint8_t> spriteSheet() {
    return embeddedFile("sprites.png");
}

std::span<const std::uint8_t> programIcon() {
    return embeddedFile("lanqifm-48.png");
}

}  // namespace resources
