/*
 * Holds the fixed layout of the station panel as three constant tables: six scenes on one row, six
 * category titles below them, and the channel grid under the titles, all placed on the shared
 * column positions. The span functions expose these tables, and queryFor() turns a scene name or a
 * channel name into its contract query.
 */
#include "app/station/ChannelCatalogue.h"

#include <array>

#include "app/station/PageContract.h"

namespace app {

namespace {

// The columns of the panel, shared by the scenes, the category titles and the channel grid.
constexpr int kColumn[] = {20, 190, 360, 530, 700, 870};
// The scene buttons sit on this row and the category titles at kCategoryY; the grid starts lower,
// at kRow[0].
constexpr int kSceneY = 45;
constexpr int kCategoryY = 155;
// The rows of the channel grid.
constexpr int kRow[] = {185, 240, 295, 350, 405, 460, 515, 570, 625, 680};

constexpr std::array<ChannelCatalogue::Scene, ChannelCatalogue::kSceneCount> kScenes{{
    {"学习", "频道按钮A1", kColumn[0], kSceneY},
    {"工作", "频道按钮A2", kColumn[1], kSceneY},
    {"聚会", "频道按钮A3", kColumn[2], kSceneY},
    {"运动", "频道按钮A4", kColumn[3], kSceneY},
    {"寂寞", "频道按钮A5", kColumn[4], kSceneY},
    {"舒缓", "频道按钮A6", kColumn[5], kSceneY},
}};

constexpr std::array<ChannelCatalogue::Category, ChannelCatalogue::kCategoryCount> kCategories{{
    {"推荐频道", kColumn[0], kCategoryY},
    {"时光频道", kColumn[1], kCategoryY},
    {"风格频道", kColumn[2], kCategoryY},
    {"心情频道", kColumn[3], kCategoryY},
    {"语种频道", kColumn[4], kCategoryY},
    {"特色频道", kColumn[5], kCategoryY},
}};

// The first rows hold six channels each and the lower rows fewer, each at kColumn[c], kRow[r]: 华语
// is the fifth of the first row, at x 700, y 185, and the last two rows hold one channel each.
constexpr std::array<ChannelCatalogue::Channel, ChannelCatalogue::kChannelCount> kChannels{{
    {"热歌", kColumn[0], kRow[0]},      {"经典老歌", kColumn[1], kRow[0]},
    {"流行", kColumn[2], kRow[0]},      {"快乐旋律", kColumn[3], kRow[0]},
    {"华语", kColumn[4], kRow[0]},      {"私人频道", kColumn[5], kRow[0]},
    {"KTV金曲", kColumn[0], kRow[1]},   {"80后", kColumn[1], kRow[1]},
    {"DJ舞曲", kColumn[2], kRow[1]},    {"舒缓节奏", kColumn[3], kRow[1]},
    {"欧美", kColumn[4], kRow[1]},      {"红心频道", kColumn[5], kRow[1]},
    {"成名曲", kColumn[0], kRow[2]},    {"90后", kColumn[1], kRow[2]},
    {"轻音乐", kColumn[2], kRow[2]},    {"伤感调频", kColumn[3], kRow[2]},
    {"粤语", kColumn[4], kRow[2]},      {"独立音乐", kColumn[5], kRow[2]},
    {"网络红歌", kColumn[0], kRow[3]},  {"火爆新歌", kColumn[1], kRow[3]},
    {"小清新", kColumn[2], kRow[3]},    {"轻松假日", kColumn[3], kRow[3]},
    {"韩语", kColumn[4], kRow[3]},      {"随便听听", kColumn[0], kRow[4]},
    {"夜店", kColumn[1], kRow[4]},      {"摇滚", kColumn[2], kRow[4]},
    {"慵懒午后", kColumn[3], kRow[4]},  {"日语", kColumn[4], kRow[4]},
    {"Billboard", kColumn[0], kRow[5]}, {"70后", kColumn[1], kRow[5]},
    {"电影原声", kColumn[2], kRow[5]},  {"甜蜜感受", kColumn[3], kRow[5]},
    {"开车", kColumn[0], kRow[6]},      {"儿歌", kColumn[1], kRow[6]},
    {"中国风", kColumn[2], kRow[6]},    {"寂寞电波", kColumn[3], kRow[6]},
    {"影视", kColumn[0], kRow[7]},      {"旅行", kColumn[1], kRow[7]},
    {"民谣风景", kColumn[2], kRow[7]},  {"单身情歌", kColumn[3], kRow[7]},
    {"温暖冬日", kColumn[0], kRow[8]},  {"中国好声音", kColumn[0], kRow[9]},
}};

}  // namespace

// The spans view the constant tables, which live for the whole run.
std::span<const ChannelCatalogue::Scene, ChannelCatalogue::kSceneCount> ChannelCatalogue::scenes() {
    return kScenes;
}

std::span<const ChannelCatalogue::Category, ChannelCatalogue::kCategoryCount>
ChannelCatalogue::categories() {
    return kCategories;
}

std::span<const ChannelCatalogue::Channel, ChannelCatalogue::kChannelCount>
ChannelCatalogue::channels() {
    return kChannels;
}

bool ChannelCatalogue::hasFixedIcon(int index) {
    // Only these three indexes answer true; any other index, negative or too large, gives false.
    return index == 6 || index == 12 || index == 18;
}

std::optional<std::string> ChannelCatalogue::queryFor(std::string_view name) {
    // Scenes are searched before channels, and names compare exactly, so "寂寞" finds a scene and
    // "寂寞电波" finds a channel.
    for (const auto& scene : kScenes) {
        if (name == scene.name) return contract::sceneEntry(name);
    }
    for (const auto& channel : kChannels) {
        if (name == channel.name) return contract::channelEntry(name);
    }
    // A name found in neither table gives no query.
    return std::nullopt;
}

}  // namespace app
