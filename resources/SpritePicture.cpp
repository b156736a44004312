/*
 * Cuts one named picture out of the embedded sprite sheet. The table keeps each rectangle as text
 * at picture scale 1; spritePicture fetches the sheet at the requested scale, parses the rectangle
 * and multiplies every number by the scale before handing it to drawing::cropPicture.
 */
#include "resources/SpritePicture.h"

#include <array>
#include <charconv>
#include <string_view>
#include <system_error>
#include <utility>

#include "drawing/PictureCrop.h"
#include "drawing/RectF.h"
#include "resources/EmbeddedPictures.h"

namespace resources {

namespace {

// Where each picture lies on the sheet drawn at its size: "x,y,width,height".
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> rectangles = {{
    {"漫音行logo", "120,96,122,36"},
    {"换台箭头", "168,132,44,88"},
    {"返回箭头", "120,132,44,88"},
    {"频道按钮A1", "168,228,40,40"},
    {"频道按钮A2", "216,180,40,40"},
    {"频道按钮A3", "252,0,40,40"},
    {"频道按钮A4", "120,228,40,40"},
    {"频道按钮A5", "216,132,40,40"},
    {"频道按钮A6", "216,228,40,40"},
    {"私人频道", "312,192,20,20"},
    {"红心频道", "264,156,20,16"},
    {"独立音乐", "312,216,20,21"},
}};

// The four numbers of a rectangle text; all four 0 unless it holds four.
drawing::RectI parseRectangle(std::string_view text) {
    std::array<int, 4> numbers{};
    const char* next = text.data();
    const char* const end = next + text.size();
    for (int& number : numbers) {
        const auto [after, error] = std::from_chars(next, end, number);
        if (error != std::errc()) return {};
        // Steps past the one separator after each number: for "120,96,122,36" the first parse
        // stops at the comma and the next starts at 96; stopping at the end leaves next there, so
        // a missing number fails the parse.
        next = after == end ? end : after + 1;
    }
    return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

}  // namespace

std::vector<std::uint8_t> spritePicture(const std::string& name, int pictureScale) {
    const std::span<const std::uint8_t> sheet = spriteSheet(pictureScale);
    // spriteSheet is empty for any scale but 1 or 2, so such a scale never reaches the table.
    if (sheet.empty()) return {};
    for (const auto& [pictureName, rectangle] : rectangles) {
        if (pictureName != name) continue;
        const drawing::RectI area = parseRectangle(rectangle);
        // At scale 2 "换台箭头" (168,132,44,88) is cut at 336,264,88,176.
        return drawing::cropPicture(sheet, area.x * pictureScale, area.y * pictureScale,
                                    area.width * pictureScale, area.height * pictureScale, {},
                                    false);
    }
    return {};
}

}  // namespace resources
