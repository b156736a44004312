/*
 * Checks the fixed catalogue: the names, picture names and page positions of scenes, category
 * titles and channels; which channels carry fixed icons; and the innerText queries that find
 * scenes and channels on the page.
 */
#include "app/station/ChannelCatalogue.h"
#include "app/station/PageContract.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using app::ChannelCatalogue;

TEST(ChannelCatalogueTest, ScenesInOrderWithTheirPicturesAlongOneRow) {
    const char* names[] = {"学习", "工作", "聚会", "运动", "寂寞", "舒缓"};
    // Scenes are 170 apart, starting at x 20, all on y 45.
    const int xs[] = {20, 190, 360, 530, 700, 870};
    auto scenes = ChannelCatalogue::scenes();
    for (int i = 0; i < ChannelCatalogue::kSceneCount; ++i) {
        EXPECT_STREQ(scenes[i].name, names[i]);
        // Picture names count from 1, so scene 0 uses suffix 1.
        EXPECT_EQ(scenes[i].picture, "频道按钮A" + std::to_string(i + 1));
        EXPECT_EQ(scenes[i].x, xs[i]);
        EXPECT_EQ(scenes[i].y, 45);
    }
}

TEST(ChannelCatalogueTest, CategoryTitlesHeadTheColumns) {
    const char* titles[] = {"推荐频道", "时光频道", "风格频道", "心情频道", "语种频道", "特色频道"};
    auto categories = ChannelCatalogue::categories();
    for (int i = 0; i < ChannelCatalogue::kCategoryCount; ++i) {
        EXPECT_STREQ(categories[i].title, titles[i]);
        // Column i starts at 20 + 170 i, which gives 20, 190, and so on up to 870, the same x
        // values as the scenes.
        EXPECT_EQ(categories[i].x, 20 + 170 * i);
        EXPECT_EQ(categories[i].y, 155);
    }
}

TEST(ChannelCatalogueTest, ChannelsRunRowByRowThroughTheGrid) {
    // Index (from 1), name, x, y: the corners and the ragged ends of the rows.
    struct Row {
        int index;
        const char* name;
        int x, y;
    };
    // Rows step 55 in y from 185. The checked entries are the first and last of their rows, and
    // rows differ in length: channel 23 ends its row at x 700.
    const Row rows[] = {
        {1, "热歌", 20, 185},       {6, "私人频道", 870, 185},   {7, "KTV金曲", 20, 240},
        {12, "红心频道", 870, 240}, {18, "独立音乐", 870, 295},  {23, "韩语", 700, 350},
        {24, "随便听听", 20, 405},  {28, "日语", 700, 405},      {29, "Billboard", 20, 460},
        {32, "甜蜜感受", 530, 460}, {36, "寂寞电波", 530, 515},  {40, "单身情歌", 530, 570},
        {41, "温暖冬日", 20, 625},  {42, "中国好声音", 20, 680},
    };
    auto channels = ChannelCatalogue::channels();
    for (const auto& row : rows) {
        // The table's indexes count from 1, while the array counts from 0.
        const auto& channel = channels[row.index - 1];
        EXPECT_STREQ(channel.name, row.name) << row.index;
        EXPECT_EQ(channel.x, row.x) << row.name;
        EXPECT_EQ(channel.y, row.y) << row.name;
    }
    std::set<std::string> names;
    for (const auto& channel : channels) {
        names.insert(channel.name);
        // y + 40 must not pass kContentHeight - 40, which leaves at least 80 below each channel's
        // y.
        EXPECT_LE(channel.y + 40, ChannelCatalogue::kContentHeight - 40) << channel.name;
    }
    EXPECT_EQ(names.size(), 42u) << "every channel name is distinct";
}

TEST(ChannelCatalogueTest, OnlyTheSpecialColumnCarriesFixedIcons) {
    for (int i = 1; i <= ChannelCatalogue::kChannelCount; ++i) {
        // Channels 6, 12 and 18 are the last entries of the first three rows, at x 870.
        EXPECT_EQ(ChannelCatalogue::hasFixedIcon(i), i == 6 || i == 12 || i == 18) << i;
    }
}

TEST(ChannelCatalogueTest, QueriesFindScenesBareAndChannelsBetweenSpaces) {
    // Scenes are matched by their bare text and channels by their name with one space on each
    // side. queryFor picks the form by which list holds the name and gives nothing for an unknown
    // or empty name.
    EXPECT_EQ(app::contract::sceneEntry("学习"), "innerText=学习");
    EXPECT_EQ(app::contract::channelEntry("私人频道"), "innerText= 私人频道 ");
    EXPECT_EQ(ChannelCatalogue::queryFor("舒缓"), "innerText=舒缓");
    EXPECT_EQ(ChannelCatalogue::queryFor("华语"), "innerText= 华语 ");
    EXPECT_EQ(ChannelCatalogue::queryFor("中国好声音"), "innerText= 中国好声音 ");
    EXPECT_EQ(ChannelCatalogue::queryFor("不存在的频道"), std::nullopt);
    EXPECT_EQ(ChannelCatalogue::queryFor(""), std::nullopt);
}
