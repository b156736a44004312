#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app {

// The channels the player offers, fixed in the program: six scenes, six category titles and 42
// channels, with their places on the channel panel. Nothing of it is read from the page; an entry
// is chosen on the page only by its name, so every name here must be spelt as the page spells it.
class ChannelCatalogue {
public:
    struct Scene {
        const char* name;
        // The name of its picture, cut from the sprite sheet.
        const char* picture;
        int x, y;
    };
    struct Category {
        const char* title;
        int x, y;
    };
    struct Channel {
        const char* name;
        int x, y;
    };

    static constexpr int kSceneCount = 6;
    static constexpr int kCategoryCount = 6;
    static constexpr int kChannelCount = 42;
    // The height of the panel's content: the last row of channels ends at 720.
    static constexpr int kContentHeight = 760;

    static std::span<const Scene, kSceneCount> scenes();
    static std::span<const Category, kCategoryCount> categories();
    // In index order (row by row); channel i of the description is channels()[i - 1].
    static std::span<const Channel, kChannelCount> channels();

    // Channels 6, 12 and 18 (counted from 1) carry a fixed icon named like the channel; the
    // others show the spectrum while they play.
    static bool hasFixedIcon(int index);

    // The page query for whichever entry bears this name, scenes first; none for a name the
    // catalogue does not know.
    static std::optional<std::string> queryFor(std::string_view name);
};

}  // namespace app
