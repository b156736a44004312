#include "resources/EmbeddedPictures.h"

#include <array>
#include <string>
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

// The file of the picture at the scale: play.png, or play@2x.png twice as large.
std::span<const std::uint8_t> fileAtScale(std::string_view fileName, int pictureScale) {
    if (pictureScale == 1) return embeddedFile(fileName);
    if (pictureScale != 2) return {};
    const std::size_t dot = fileName.rfind('.');
    std::string twice(fileName.substr(0, dot));
    twice += "@2x";
    twice += fileName.substr(dot);
    return embeddedFile(twice);
}

}  // namespace

std::span<const std::uint8_t> embeddedPicture(std::string_view name, int pictureScale) {
    for (const auto& [pictureName, fileName] : pictureFiles) {
        if (pictureName == name) return fileAtScale(fileName, pictureScale);
    }
    return {};
}

std::span<const std::uint8_t> spriteSheet(int pictureScale) {
    return fileAtScale("sprites.png", pictureScale);
}

std::span<const std::uint8_t> programIcon() {
    return embeddedFile("lanqifm-48.png");
}

}  // namespace resources
