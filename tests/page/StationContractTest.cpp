// The bundled station, driven through the player's page automation exactly as the player drives
// it: every query the player makes, the commands it clicks, and the lyric clock it follows; once
// on the quiet station and once on the busy one (a clock and a progress text ticking, the lyric
// classes written again every tick, the animations running), as real service pages behave.
#include <gtest/gtest.h>

#include <algorithm>

#include "PageTestSupport.h"

using namespace std::chrono_literals;
using page::PageAutomation;
using page::PageObject;
using page::PageObjectList;
using pagetest::openPage;
using pagetest::SharedBrowser;

namespace {

constexpr char kDefaultCover[] = "/player/static/css/image_fm_new/album-default.jpg";

std::string stationUrl(const std::string& modes) {
    return std::string("file://") + LANQI_SOURCE_DIR + "/station/index.html" +
           (modes.empty() ? "" : "?" + modes);
}

// Whether the page starts as a stranger or with what an earlier load in the same browser kept.
enum class Memory { Forget, Keep };

class Station {
public:
    Station(const std::string& modes, bool busy, Memory memory = Memory::Forget)
        : page_(openPage(stationUrl((memory == Memory::Forget ? "forget=1&" : "") + modes +
                                    (busy ? "&busy=1" : "")))) {}

    PageAutomation& page() { return *page_; }

    // The first "a" or "img" inside the element of the query, read as the player's poll reads it.
    std::string firstInner(const std::string& query, const std::string& tag) {
        PageObject element;
        if (!page_->findElement(query, element)) return "<no element>";
        PageObjectList inner;
        if (page_->getElementsByTagName(element, tag, &inner) == 0) return "<no " + tag + ">";
        return tag == "img" ? page_->src(inner[0]) : page_->innerText(inner[0]);
    }
    std::string channel() { return page_->innerTextOf("className=channel-name"); }
    std::string title() { return firstInner("className=fm-song-title", "a"); }
    std::string cover() { return firstInner("class=fm-album", "img"); }
    std::string likeClass() {
        PageObject like;
        if (!page_->findElement("title=喜欢", like, "a")) return "<no like link>";
        return page_->attribute(like, "className");
    }
    bool showsLiked() { return likeClass().find("liked") != std::string::npos; }
    // Clicks a link and waits for the title to change.
    bool clickToNextSong(const std::string& link) {
        const std::string before = title();
        return page_->clickLink(link) && waitFor(30s, [&] { return title() != before; });
    }

    // The lyric lines' class names, in order.
    std::vector<std::string> lineClasses() {
        PageObject list;
        std::vector<std::string> classes;
        if (!page_->findElement("className=fm-lrc-main ui-lrc ui-lrc-vertical lrc", list)) {
            return classes;
        }
        PageObjectList lines;
        page_->getElementsByTagName(list, "li", &lines);
        for (auto& li : lines) classes.push_back(page_->attribute(li, "className"));
        return classes;
    }
    // Index of the current lyric line, -1 for none, -2 when more than one claims it.
    int currentLine() {
        int current = -1;
        auto classes = lineClasses();
        for (std::size_t i = 0; i < classes.size(); ++i) {
            if (classes[i] == "ui-lrc-sentence ui-lrc-current")
                current = current == -1 ? int(i) : -2;
        }
        return current;
    }
    // The truth from the page itself, for comparing what the player's queries say. A call that
    // outlasts its time-out on a loaded machine gives nothing (and the calls after it too, until
    // the page answers again): asked until the page answers.
    std::string truth(const std::string& field) {
        std::string answer;
        waitFor(30s, [&] {
            answer = page_->evaluateScript("String(lanqiStation.state()." + field + ")");
            return !answer.empty();
        });
        return answer;
    }

    bool waitFor(std::chrono::milliseconds limit, const std::function<bool()>& done) {
        return pagetest::waitFor(SharedBrowser::loop(), limit, done);
    }
    void pause(std::chrono::milliseconds time) { SharedBrowser::loop().runFor(time); }

    // The player selects a scene or channel by finding its entry and clicking it twice. The
    // first click has the station render the new song's audio before it answers again, which
    // can outlast the lookup's time-out on a loaded machine: looked up until the page answers.
    bool choose(const std::string& query) {
        for (int i = 0; i < 2; ++i) {
            PageObject entry;
            if (!waitFor(30s, [&] { return page_->findElement(query, entry); })) return false;
            page_->click(entry);
        }
        return true;
    }

private:
    std::unique_ptr<PageAutomation> page_;
};

bool isBmp(const std::vector<unsigned char>& bytes) {
    return bytes.size() > 54 && bytes[0] == 'B' && bytes[1] == 'M';
}

class StationContract : public ::testing::TestWithParam<bool> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Modes, StationContract, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "busy" : "quiet"; });

TEST_P(StationContract, AnswersEveryQueryOfThePlayerWithItsMeaning) {
    Station station("songLength=8", GetParam());
    ASSERT_TRUE(station.page().waitUntilComplete());
    EXPECT_EQ(station.page().evaluateScript("document.readyState"), "complete");

    EXPECT_TRUE(isBmp(station.page().elementImageOf("className=fm-bg-default")));
    EXPECT_EQ(station.channel(), "热歌");
    EXPECT_EQ(station.title(), "山岚初起");
    EXPECT_EQ(station.firstInner("className=fm-album-name", "a"), "岚");
    EXPECT_EQ(station.firstInner("className=fm-artist-name", "a"), "林栖");

    // The cover shows the default address until the song's own picture is there.
    ASSERT_TRUE(station.waitFor(
        3s, [&] { return station.cover().find(kDefaultCover) == std::string::npos; }));
    std::string cover = station.cover();
    EXPECT_NE(cover.find("/covers/"), std::string::npos) << cover;
    auto coverPicture = station.page().elementImageOf("src=" + cover);
    ASSERT_TRUE(isBmp(coverPicture));
    EXPECT_EQ(coverPicture[18] | coverPicture[19] << 8, 240) << "the cover's box on the page";

    auto classes = station.lineClasses();
    ASSERT_GE(classes.size(), 8u);
    ASSERT_TRUE(station.waitFor(15s, [&] { return station.currentLine() >= 0; }));
    // The line may move between the two reads; the player's answer catches up within a poll.
    std::string seen, truth;
    EXPECT_TRUE(station.waitFor(5s,
                                [&] {
                                    seen = std::to_string(station.currentLine());
                                    truth = station.truth("currentLine");
                                    return seen == truth;
                                }))
        << seen << " while the page says " << truth;

    if (GetParam()) {
        // The busy page's clock ticks ten times a second, and a reader sees it tick.
        const std::string first = station.page().innerTextOf("className=fm-clock");
        EXPECT_EQ(first.size(), std::string("21:07:45.3").size()) << first;
        EXPECT_TRUE(station.waitFor(
            5s, [&] { return station.page().innerTextOf("className=fm-clock") != first; }));
    }
}

TEST_P(StationContract, PauseStopsTheLyricClockAndResumeAndNextGoOn) {
    Station station("songLength=12", GetParam());
    ASSERT_TRUE(station.page().waitUntilComplete());
    ASSERT_TRUE(station.waitFor(15s, [&] { return station.currentLine() >= 1; }));

    ASSERT_TRUE(station.page().clickLink("className=play"));
    EXPECT_EQ(station.truth("audioPaused"), "true");
    int frozen = station.currentLine();
    std::string time = station.truth("currentTime");
    station.pause(1500ms);
    EXPECT_EQ(station.currentLine(), frozen) << "no line advances while paused";
    EXPECT_EQ(station.truth("currentTime"), time);

    ASSERT_TRUE(station.page().clickLink("className=play stop"));
    EXPECT_EQ(station.truth("audioPaused"), "false");
    EXPECT_TRUE(station.waitFor(15s, [&] { return station.currentLine() > frozen; }));

    std::string before = station.title();
    ASSERT_TRUE(station.page().clickLink("title=下一首[→]"));
    EXPECT_TRUE(station.waitFor(10s, [&] { return station.title() != before; }));
    EXPECT_EQ(station.title(), station.truth("title"));
}

TEST_P(StationContract, SongsEndAndTheNextOneStartsByItself) {
    Station station("songLength=2", GetParam());
    ASSERT_TRUE(station.page().waitUntilComplete());
    std::vector<std::string> titles{station.title()};
    // Two songs of two seconds: about 4.3 s on a quiet machine, 5.6 s seen on a loaded one.
    ASSERT_TRUE(station.waitFor(30s, [&] {
        std::string now = station.title();
        if (now != titles.back()) titles.push_back(now);
        return titles.size() >= 3;
    }));
    EXPECT_NE(titles[0], titles[1]);
    EXPECT_NE(titles[1], titles[2]);
}

TEST_P(StationContract, ChannelListViewScenesAndChannels) {
    Station station("songLength=30", GetParam());
    ASSERT_TRUE(station.page().waitUntilComplete());
    auto view = [&] { return station.truth("view"); };
    std::string playerView = view();

    ASSERT_TRUE(station.page().clickLink("class=next-page has-click"));
    EXPECT_NE(view(), playerView);
    ASSERT_TRUE(station.page().clickLink("class=prev-page"));
    EXPECT_EQ(view(), playerView);

    // A channel entry carries one space on each side of its name; choosing it plays it and
    // returns to the player view.
    station.page().clickLink("class=next-page has-click");
    std::string before = station.title();
    ASSERT_TRUE(station.choose("innerText= 民谣风景 "));
    EXPECT_TRUE(station.waitFor(30s, [&] { return station.channel() == "民谣风景"; }));
    EXPECT_EQ(view(), playerView);
    // Its audio plays once rendered, which happens beside the page's own work.
    EXPECT_TRUE(station.waitFor(10s, [&] { return station.truth("audioPaused") == "false"; }));

    // A scene's whole inner text is its name, and the channel name then shows the scene.
    ASSERT_TRUE(station.choose("innerText=学习"));
    EXPECT_TRUE(station.waitFor(30s, [&] { return station.channel() == "学习"; }));
    // With the scene playing its name appears twice; the scene entry must still come first.
    ASSERT_TRUE(station.choose("innerText=舒缓"));
    EXPECT_TRUE(station.waitFor(30s, [&] { return station.channel() == "舒缓"; }));
}

// The like link toggles the song's liked state and its class says it; the liked channel plays
// the liked songs, also in a later load of the page in the same browser.
TEST(StationMemory, LikedSongsAreMarkedKeptAndPlayedOnTheLikedChannel) {
    std::string likedTitle;
    {
        Station station("songLength=30&channel=华语", false);
        ASSERT_TRUE(station.page().waitUntilComplete());
        ASSERT_TRUE(station.clickToNextSong("title=下一首[→]"));
        likedTitle = station.title();
        EXPECT_FALSE(station.showsLiked()) << station.likeClass();
        for (bool liked : {true, false, true}) {
            ASSERT_TRUE(station.page().clickLink("title=喜欢"));
            EXPECT_EQ(station.showsLiked(), liked) << station.likeClass();
            EXPECT_EQ(station.truth("liked"), liked ? "true" : "false");
        }
        // Another song is not liked, and going back to the liked one is not needed to keep it.
        ASSERT_TRUE(station.clickToNextSong("title=下一首[→]"));
        EXPECT_FALSE(station.showsLiked());
    }
    Station again("songLength=30&channel=红心频道", false, Memory::Keep);
    ASSERT_TRUE(again.page().waitUntilComplete());
    EXPECT_EQ(again.channel(), "红心频道");
    EXPECT_EQ(again.title(), likedTitle);
    EXPECT_TRUE(again.showsLiked()) << again.likeClass();
    EXPECT_EQ(again.truth("note.length"), "0");
    // The only liked song comes again after itself.
    const std::string started = again.truth("songsStarted");
    ASSERT_TRUE(again.page().clickLink("title=下一首[→]"));
    EXPECT_TRUE(again.waitFor(30s, [&] { return again.truth("songsStarted") != started; }));
    EXPECT_EQ(again.title(), likedTitle);
}

TEST(StationMemory, TheLikedChannelWithoutLikedSongsSaysSoAndPlaysTheOthers) {
    Station station("songLength=30&channel=红心频道", false);
    ASSERT_TRUE(station.page().waitUntilComplete());
    EXPECT_EQ(station.channel(), "红心频道");
    EXPECT_EQ(station.title(), "山岚初起");
    EXPECT_NE(station.truth("note.length"), "0");
    EXPECT_TRUE(station.clickToNextSong("title=下一首[→]"));
    // Once a song is liked the channel has something of its own to play, and says nothing.
    ASSERT_TRUE(station.page().clickLink("title=喜欢"));
    EXPECT_EQ(station.truth("note.length"), "0");
}

// A trashed song gives way to the next at once and never plays again on the station, in this
// load or the next.
TEST(StationMemory, ATrashedSongGoesAndNeverComesAgain) {
    // 热歌 plays 1, 2, 5, 20, 25.
    {
        Station station("songLength=30", false);
        ASSERT_TRUE(station.page().waitUntilComplete());
        ASSERT_EQ(station.title(), "山岚初起");
        ASSERT_TRUE(station.clickToNextSong("title=不再播放"));
        EXPECT_EQ(station.title(), "城市夜航");
        EXPECT_EQ(station.truth("playing"), "true");
        std::vector<std::string> titles;
        for (int i = 0; i < 9; ++i) {
            ASSERT_TRUE(station.clickToNextSong("title=下一首[→]")) << "after " << i << " songs";
            titles.push_back(station.title());
        }
        EXPECT_EQ(std::count(titles.begin(), titles.end(), "山岚初起"), 0);
        EXPECT_EQ(std::count(titles.begin(), titles.end(), "城市夜航"), 2);
    }
    Station again("songLength=30", false, Memory::Keep);
    ASSERT_TRUE(again.page().waitUntilComplete());
    EXPECT_EQ(again.title(), "城市夜航");
    // The other channels that have it skip it as well: 成名曲 plays 1, 4, 5, 20.
    ASSERT_TRUE(again.choose("innerText= 成名曲 "));
    EXPECT_TRUE(again.waitFor(30s, [&] { return again.channel() == "成名曲"; }));
    EXPECT_EQ(again.title(), "旧街灯");
}

TEST(StationMemory, TheStationStartsOnTheOneChosenLastUnlessTheAddressNamesOne) {
    struct Step {
        const char* choose;  // the entry chosen in this load; null for none
        const char* modes;
        const char* startsOn;
    };
    const Step steps[] = {
        {"innerText= 民谣风景 ", "", "热歌"},
        {"innerText=学习", "", "民谣风景"},
        {nullptr, "", "学习"},
        {nullptr, "channel=热歌", "热歌"},
        {nullptr, "", "学习"},
    };
    bool first = true;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.startsOn) + " " + step.modes);
        Station station(std::string("songLength=30&") + step.modes, false,
                        first ? Memory::Forget : Memory::Keep);
        first = false;
        ASSERT_TRUE(station.page().waitUntilComplete());
        EXPECT_EQ(station.channel(), step.startsOn);
        if (step.choose) {
            ASSERT_TRUE(station.choose(step.choose));
            ASSERT_TRUE(station.waitFor(30s, [&] { return station.channel() != step.startsOn; }));
        }
    }
}
