// The player's window built by its own start-up on the offscreen backend, with a browser that
// cannot be started: the layout, the splash, the panel slide, the wheel and the play state, all
// without a page.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app/ChannelPanel.h"
#include "app/PageSync.h"
#include "app/PlayerCommands.h"
#include "app/PlayerForm.h"
#include "app/PlayerGlobals.h"
#include "app/StartUp.h"
#include "framework/FrameworkContext.h"
#include "platform/offscreen/OffscreenWindowSystem.h"

using namespace std::chrono_literals;
using platform::Point;
using platform::Rect;

namespace {

constexpr int kShadow = 6;

page::cdp::PageHost::Options missingBrowser() {
    page::cdp::PageHost::Options options;
    options.browser.executable = "/nonexistent/chromium";
    return options;
}

class PlayerWindowTest : public ::testing::Test {
protected:
    PlayerWindowTest() {
        app::constructGlobals(g, loop);
        startUp.onPlayerWindowCreated();
        loop.runFor(50ms);
    }
    ~PlayerWindowTest() override { app::destroyGlobals(g); }

    // A control's rectangle in the window's client area.
    static Rect clientRect(const framework::Control& control) {
        int x = 0, y = 0;
        control.windowPosition(x, y);
        return {x - kShadow, y - kShadow, control.width(), control.height()};
    }
    // The screen point of a point of the client area.
    static Point screen(int x, int y) {
        return {app::PlayerForm::kBounds.x + kShadow + x, app::PlayerForm::kBounds.y + kShadow + y};
    }
    void click(Point at) {
        windows.mouseMove(at);
        windows.mouseDown(at);
        windows.mouseUp(at);
        loop.runFor(20ms);
    }
    void removeSplash() {
        startUp.takeBackground();
        ASSERT_TRUE(loop.runFor(3s, [&] { return startUp.splashGone(); }));
    }

    platform::EventLoop loop{platform::EventLoop::TimeSource::Manual};
    platform::OffscreenWindowSystem windows{loop};
    framework::FrameworkContext context{windows};
    app::PlayerGlobals g;
    app::PlayerForm form{windows, loop, missingBrowser()};
    app::StartUp startUp{loop, g, form, "file:///srv/station/index.html"};
};

}  // namespace

TEST_F(PlayerWindowTest, EveryControlSitsWhereTheLayoutPutsIt) {
    struct Row {
        const char* name;
        const framework::Control* control;
        Rect rect;
    };
    const Row rows[] = {
        {"topBar", g.topBar.get(), {0, 0, 1188, 60}},
        {"logoPicture", g.logoPicture.get(), {14, 20, 122, 36}},
        {"contentArea", g.contentArea.get(), {0, 60, 1188, 538}},
        {"footerLabel", g.footerLabel.get(), {14, 560, 100, 20}},
        {"spectrumPicture", g.spectrumPicture.get(), {245, 75, 14, 10}},
        {"channelNameLabel", g.channelNameLabel.get(), {265, 60, 110, 30}},
        {"coverPicture", g.coverPicture.get(), {255, 110, 240, 240}},
        {"resumeOverlay", g.resumeOverlay.get(), {255, 110, 240, 240}},
        {"songInfo", g.songInfo.get(), {255, 360, 240, 65}},
        {"playPauseButton", g.playPauseButton.get(), {275, 440, 20, 20}},
        {"nextButton", g.nextButton.get(), {335, 440, 20, 20}},
        {"likeButton", g.likeButton.get(), {395, 440, 20, 20}},
        {"trashButton", g.trashButton.get(), {455, 440, 20, 20}},
        {"lyricsView", g.lyricsView.get(), {525, 120, 270, 390}},
        {"switchButton", g.switchButton.get(), {1073, 150, 115, 275}},
        {"channelPanel", g.channelPanel.get(), {1188, 60, 1073, 538}},
        {"channelContent", g.channelContent.get(), {1188, 60, 1073, 760}},
        {"channelScroll", g.channelScroll.get(), {1188 + 1058, 60, 15, 538}},
        {"sceneHint", g.sceneHint.get(), {1188 + 226, 60, 620, 20}},
        {"scene 6", g.sceneButtons[5].get(), {1188 + 870, 60 + 45, 140, 80}},
        {"category 4", g.categoryLabels[3].get(), {1188 + 530, 60 + 155, 140, 20}},
        {"channel 42", g.channelButtons[41].get(), {1188 + 20, 60 + 680, 140, 40}},
        {"splashCover", g.splashCover.get(), {0, 0, 1188, 598}},
        {"splashLogo", g.splashLogo.get(), {533, 281, 122, 36}},
    };
    for (const auto& row : rows) EXPECT_EQ(clientRect(*row.control), row.rect) << row.name;
}

TEST_F(PlayerWindowTest, ChildrenAreStackedInTheOrderTheyWereAdded) {
    std::vector<framework::ControlId> children;
    g.playerWindow->children(children);
    const std::vector<framework::ControlId> window = {g.topBar->id(),
                                                      g.playerWindow->closeButton().id(),
                                                      g.playerWindow->minimizeButton().id(),
                                                      g.contentArea->id(),
                                                      g.footerLabel->id(),
                                                      g.splashCover->id()};
    EXPECT_EQ(children, window);
    g.playerPage->children(children);
    const std::vector<framework::ControlId> page = {g.spectrumPicture->id(),
                                                    g.channelNameLabel->id(), g.infoPanel->id(),
                                                    g.lyricPanel->id(), g.switchButton->id(),
                                                    g.contractHealth->id()};
    EXPECT_EQ(children, page);
}

TEST_F(PlayerWindowTest, StartsPlayingWithEmptyFactsAndNoCover) {
    EXPECT_EQ(g.playPauseButton->tipText(), "暂停[空格键]");
    EXPECT_EQ(g.playPauseButton->image(), g.images->imageNamed("暂停"));
    EXPECT_EQ(g.resumeOverlay->alpha(), 1);
    EXPECT_TRUE(g.spectrumPicture->isPlaying());
    EXPECT_EQ(g.logoPicture->image(), g.images->imageNamed("漫音行logo"));
    EXPECT_EQ(g.coverPicture->image(), nullptr);
    for (const auto* label :
         {g.channelNameLabel.get(), g.titleLabel.get(), g.albumLabel.get(), g.artistLabel.get()}) {
        EXPECT_EQ(label->text(), "");
    }
    EXPECT_EQ(g.switchButton->state(), 0);
}

TEST_F(PlayerWindowTest, ABrowserThatCannotStartIsToldOnTheSplash) {
    EXPECT_FALSE(form.host().ready());
    EXPECT_NE(startUp.noticeText().find("/nonexistent/chromium"), std::string::npos)
        << startUp.noticeText();
    EXPECT_FALSE(startUp.splashGone());
}

TEST_F(PlayerWindowTest, TheSplashSlidesAwayAlsoWithoutABackgroundPicture) {
    // The page host has no page, so there is no background picture to take.
    startUp.takeBackground();
    EXPECT_EQ(g.playerWindow->backgroundImage(), nullptr);
    std::vector<int> ys;
    while (!startUp.splashGone() && ys.size() < 100) {
        ys.push_back(g.splashCover->y());
        loop.runFor(20ms);
    }
    ASSERT_TRUE(startUp.splashGone());
    ASSERT_GE(ys.size(), 60u);
    EXPECT_EQ(ys.front(), -10) << "the first step comes at once";
    EXPECT_EQ(ys.back(), -600) << "the last place before it goes";
    EXPECT_EQ(g.splashCover->id(), 0);
    EXPECT_EQ(g.splashLogo->id(), 0);
}

TEST_F(PlayerWindowTest, TheSwitchStripSlidesThePanelInAndOut) {
    removeSplash();
    click(screen(1073 + 57, 150 + 130));
    EXPECT_EQ(g.switchButton->state(), 1);
    loop.runFor(600ms);
    EXPECT_EQ(g.playerPage->x(), -1073);
    EXPECT_EQ(g.channelPanel->x(), 115);
    EXPECT_EQ(g.slideTimer->interval(), 0);

    click(screen(57, 150 + 130));
    EXPECT_EQ(g.switchButton->state(), 0);
    loop.runFor(600ms);
    EXPECT_EQ(g.playerPage->x(), 0);
    EXPECT_EQ(g.channelPanel->x(), 1188);
}

TEST_F(PlayerWindowTest, ElevenWheelNotchesScrollToTheEndAndNoFurtherButNotOverAButton) {
    removeSplash();
    click(screen(1073 + 57, 150 + 130));
    loop.runFor(600ms);
    // Between the first two columns of the panel, below the scenes: bare content.
    const Point bare = screen(115 + 175, 60 + 300);
    const Point button = screen(115 + 90, 60 + 250);
    windows.mouseMove(bare);
    for (int notch = 1; notch <= 12; ++notch) {
        windows.wheel(bare, -120);
        loop.runFor(20ms);
        EXPECT_EQ(g.channelScroll->position(), std::min(notch * 20, 220)) << notch;
    }
    EXPECT_EQ(g.channelContent->y(), -220);
    windows.mouseMove(button);
    windows.wheel(button, 120);
    loop.runFor(20ms);
    EXPECT_EQ(g.channelContent->y(), -220);
    windows.mouseMove(bare);
    windows.wheel(bare, 120);
    loop.runFor(20ms);
    EXPECT_EQ(g.channelContent->y(), -200);
}

TEST_F(PlayerWindowTest, TheButtonAndTheCoverVeilTogglePauseAndNextShowsPlaying) {
    removeSplash();
    click(screen(275 + 10, 440 + 10));
    EXPECT_EQ(g.playPauseButton->tipText(), "播放[空格键]");
    EXPECT_EQ(g.playPauseButton->image(), g.images->imageNamed("播放"));
    EXPECT_EQ(g.resumeOverlay->alpha(), 255);
    EXPECT_FALSE(g.spectrumPicture->isPlaying());

    click(screen(255 + 120, 110 + 120));  // the veil over the cover
    EXPECT_EQ(g.playPauseButton->tipText(), "暂停[空格键]");
    EXPECT_EQ(g.resumeOverlay->alpha(), 1);
    EXPECT_TRUE(g.spectrumPicture->isPlaying());

    click(screen(255 + 120, 110 + 120));
    click(screen(335 + 10, 440 + 10));  // next
    EXPECT_EQ(g.playPauseButton->tipText(), "暂停[空格键]");
    EXPECT_FALSE(g.spectrumPicture->isPlaying()) << "the spectrum waits for the next toggle";
}

TEST_F(PlayerWindowTest, ThePlayingChannelIsMarkedWhenThePanelOpens) {
    g.channelNameLabel->setText("华语");
    app::markCurrentChannel(g);
    for (int i = 0; i < 42; ++i)
        EXPECT_EQ(g.channelButtons[i]->selected(), i == 4 ? 1 : 0) << i + 1;
    for (const auto& scene : g.sceneButtons) EXPECT_EQ(scene->selected(), 0);

    g.channelNameLabel->setText("学习");
    app::markCurrentChannel(g);
    EXPECT_EQ(g.sceneButtons[0]->selected(), 1);
    EXPECT_EQ(g.channelButtons[4]->selected(), 0);
}

// Without a page every poll finds the same nothing, and asks the browser nothing: the page's two
// ticks sleep after one run each, until the page host moves; then each ticks once more on its own
// phase and sleeps again.
TEST_F(PlayerWindowTest, PageTicksSleepWhileNothingMovesAndWakeOnTheirPhase) {
    const auto start = loop.now();
    std::vector<long> polls, follows;
    auto at = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(loop.now() - start).count();
    };
    g.pollTimer->setInterval(0);
    g.pollTimer->setTickHandler([&] {
        polls.push_back(at());
        app::pollPage(g);
    });
    g.lyricTimer->setTickHandler([&] {
        follows.push_back(at());
        app::followLyrics(g);
    });
    app::wakeOnPageChanges(g);
    g.pollTimer->setInterval(100);
    loop.runUntil(start + 1234ms);
    EXPECT_EQ(polls, std::vector<long>{100});
    EXPECT_EQ(follows, std::vector<long>{110}) << "the first poll starts the lyric tick";
    EXPECT_TRUE(g.pollTimer->asleep());
    EXPECT_TRUE(g.lyricTimer->asleep());

    form.host().stop();
    loop.runUntil(start + 2s);
    EXPECT_EQ(polls, (std::vector<long>{100, 1300}));
    EXPECT_EQ(follows, (std::vector<long>{110, 1240}));
    EXPECT_TRUE(g.pollTimer->asleep());
    EXPECT_TRUE(g.lyricTimer->asleep());
}
