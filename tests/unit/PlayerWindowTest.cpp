// The player's window built by its own start-up on the offscreen backend, with a browser that
// cannot be started: the layout, the splash, the panel slide, the wheel and the play state, all
// without a page.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "app/player/Player.h"
#include "app/player/PlayerForm.h"
#include "framework/FrameworkContext.h"
#include "platform/offscreen/OffscreenWindowSystem.h"

using namespace std::chrono_literals;
using platform::Point;
using platform::Rect;

namespace {

// The client area starts 6 pixels into the window on each side; clientRect subtracts this and
// screen adds it.
constexpr int kShadow = 6;

// Points the browser at an executable that does not exist, so the page host never starts and every
// test runs without a page.
page::cdp::PageHost::Options missingBrowser() {
    page::cdp::PageHost::Options options;
    options.browser.executable = "/nonexistent/chromium";
    return options;
}

// Members are built in declaration order: loop, windows, context, form and player, each using the
// ones before it.
class PlayerWindowTest : public ::testing::Test {
protected:
    PlayerWindowTest() {
        player.onPlayerWindowCreated();
        // Lets the start-up work queued on the loop run before a test looks at the window.
        loop.runFor(50ms);
    }

    // A control's rectangle in the window's client area.
    static Rect clientRect(const framework::Control& control) {
        int x = 0, y = 0;
        control.windowPosition(x, y);
        return {x - kShadow, y - kShadow, control.width(), control.height()};
    }
    // The screen point of a point of the client area.
    static Point screen(int x, int y) {
        // Screen point of client (x, y): the form's fixed bounds plus the shadow, e.g. (0, 0) is
        // kBounds.x + 6, kBounds.y + 6.
        return {app::PlayerForm::kBounds.x + kShadow + x, app::PlayerForm::kBounds.y + kShadow + y};
    }
    void click(Point at) {
        windows.mouseMove(at);
        windows.mouseDown(at);
        windows.mouseUp(at);
        // The 20 ms let the click's handlers and repaint run before the test checks anything.
        loop.runFor(20ms);
    }
    bool splashGone() const { return player.state().splash == app::SplashState::Gone; }
    // takeBackground starts the splash leaving, then waits up to 3 s for it to be gone; a failed
    // ASSERT returns only from this helper.
    void removeSplash() {
        player.takeBackground();
        ASSERT_TRUE(loop.runFor(3s, [&] { return splashGone(); }));
    }

    platform::EventLoop loop{platform::EventLoop::TimeSource::Manual};
    platform::OffscreenWindowSystem windows{loop};
    framework::FrameworkContext context{windows};
    app::PlayerForm form{windows, loop, missingBrowser()};
    app::Player player{loop, form, "file:///srv/station/index.html"};
};

// The player's window at the desktop's scale: the same window in logical pixels, with the
// scale's pixels on the screen.
struct ScaledPlayer {
    explicit ScaledPlayer(double scale) : scale(scale) {
        player.onPlayerWindowCreated();
        loop.runFor(50ms);
        player.takeBackground();
    }

    // A device pixel of the screen inside the logical pixel (x, y) of the client area.
    Point screen(int x, int y) const {
        const Rect device = windows.windowRect(form.window());
        return {device.x + static_cast<int>((kShadow + x) * scale),
                device.y + static_cast<int>((kShadow + y) * scale)};
    }
    void click(Point at) {
        windows.mouseMove(at);
        windows.mouseDown(at);
        windows.mouseUp(at);
        loop.runFor(20ms);
    }
    std::uint32_t pixel(int x, int y) const {
        const auto& p = *windows.picture(form.window());
        // The window picture is row-major in device pixels, so (x, y) sits at y * width + x.
        return p.pixels[static_cast<std::size_t>(y) * p.width + x];
    }

    double scale;
    platform::EventLoop loop{platform::EventLoop::TimeSource::Manual};
    platform::OffscreenWindowSystem windows{loop, {0, 0, 3200, 2000}};
    framework::FrameworkContext context{windows,
                                        {.osVersionText = {}, .idSeed = {}, .scale = scale}};
    app::PlayerForm form{context.windows(), loop, missingBrowser()};
    app::Player player{loop, form, "file:///srv/station/index.html"};
};

// Compares all four bytes; true only when no channel differs by more than tolerance, e.g.
// 0xFF808080 and 0xFF838080 are near within 4.
bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
            tolerance) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST_F(PlayerWindowTest, EveryControlSitsWhereTheLayoutPutsIt) {
    struct Row {
        const char* name;
        const framework::Control* control;
        Rect rect;
    };
    // The channel panel starts at x 1188, just past the 1188-wide client area, so it is off view
    // until it slides in; its members are given as 1188 plus their place in the panel. Its content
    // is 760 tall inside a 538-tall panel, which leaves room to scroll.
    const Row rows[] = {
        {"topBar", &player.topBar, {0, 0, 1188, 60}},
        {"logoPicture", &player.logoPicture, {14, 20, 122, 36}},
        {"contentArea", &player.contentArea, {0, 60, 1188, 538}},
        {"footerLabel", &player.footerLabel, {14, 560, 100, 20}},
        {"spectrumPicture", &player.spectrumPicture, {245, 75, 14, 10}},
        {"channelNameLabel", &player.channelNameLabel, {265, 60, 110, 30}},
        {"coverPicture", &player.coverPicture, {255, 110, 240, 240}},
        {"resumeOverlay", &player.resumeOverlay, {255, 110, 240, 240}},
        {"songInfo", &player.songInfo, {255, 360, 240, 65}},
        {"playPauseButton", &player.playPauseButton, {275, 440, 20, 20}},
        {"nextButton", &player.nextButton, {335, 440, 20, 20}},
        {"likeButton", &player.likeButton, {395, 440, 20, 20}},
        {"trashButton", &player.trashButton, {455, 440, 20, 20}},
        {"lyricsView", &player.lyricsView, {525, 120, 270, 390}},
        {"switchButton", &player.switchButton, {1073, 150, 115, 275}},
        {"channelPanel", &player.channelPanel, {1188, 60, 1073, 538}},
        {"channelContent", &player.channelContent, {1188, 60, 1073, 760}},
        {"channelScroll", &player.channelScroll, {1188 + 1058, 60, 15, 538}},
        {"sceneHint", &player.sceneHint, {1188 + 226, 60, 620, 20}},
        {"scene 6", &player.sceneButtons[5], {1188 + 870, 60 + 45, 140, 80}},
        {"category 4", &player.categoryLabels[3], {1188 + 530, 60 + 155, 140, 20}},
        {"channel 42", &player.channelButtons[41], {1188 + 20, 60 + 680, 140, 40}},
        {"splashCover", &player.splashCover, {0, 0, 1188, 598}},
        {"splashLogo", &player.splashLogo, {533, 281, 122, 36}},
    };
    for (const auto& row : rows) EXPECT_EQ(clientRect(*row.control), row.rect) << row.name;
}

// The window's objects are made in the description's order and unmade in the reverse one, which
// the order of their declaration decides: later members lie at higher addresses.
TEST_F(PlayerWindowTest, ObjectsAreDeclaredInTheDescriptionsOrder) {
    std::vector<std::pair<const char*, const void*>> order = {
        {"page", &player.page},
        {"playerWindow", &player.playerWindow},
        {"pollTimer", &player.pollTimer},
        {"lyricTimer", &player.lyricTimer},
        {"topBar", &player.topBar},
        {"contentArea", &player.contentArea},
        {"logoPicture", &player.logoPicture},
        {"footerLabel", &player.footerLabel},
        {"resumeOverlay", &player.resumeOverlay},
        {"playPauseButton", &player.playPauseButton},
        {"nextButton", &player.nextButton},
        {"switchButton", &player.switchButton},
        {"channelScroll", &player.channelScroll},
        {"channelContent", &player.channelContent},
        {"images", &player.images},
        {"spectrumPicture", &player.spectrumPicture},
        {"slideTimer", &player.slideTimer},
        {"sceneButtons", &player.sceneButtons},
        {"channelNameLabel", &player.channelNameLabel},
        {"channelButtons", &player.channelButtons},
        {"playerPage", &player.playerPage},
        {"channelPanel", &player.channelPanel},
        {"infoPanel", &player.infoPanel},
        {"lyricPanel", &player.lyricPanel},
        {"coverPicture", &player.coverPicture},
        {"songInfo", &player.songInfo},
        {"titleLabel", &player.titleLabel},
        {"albumLabel", &player.albumLabel},
        {"artistLabel", &player.artistLabel},
        {"buttonRow", &player.buttonRow},
        {"likeButton", &player.likeButton},
        {"trashButton", &player.trashButton},
        {"lyricsView", &player.lyricsView},
        {"sceneHint", &player.sceneHint},
        {"categoryLabels", &player.categoryLabels},
        {"splashCover", &player.splashCover},
        {"splashLogo", &player.splashLogo},
    };
    // The members belong to one object, so their addresses can be compared in declaration order;
    // the message names the pair found out of order.
    for (std::size_t i = 1; i < order.size(); ++i) {
        EXPECT_LT(order[i - 1].second, order[i].second)
            << order[i - 1].first << " is declared after " << order[i].first;
    }
}

TEST_F(PlayerWindowTest, ChildrenAreStackedInTheOrderTheyWereAdded) {
    std::vector<framework::ControlId> children;
    player.playerWindow.children(children);
    // The window's close and minimize buttons come between the top bar and the content area, and
    // the splash cover is added last.
    const std::vector<framework::ControlId> window = {player.topBar.id(),
                                                      player.playerWindow.closeButton().id(),
                                                      player.playerWindow.minimizeButton().id(),
                                                      player.contentArea.id(),
                                                      player.footerLabel.id(),
                                                      player.splashCover.id()};
    EXPECT_EQ(children, window);
    player.playerPage.children(children);
    // The player page holds its six children in the order they were added.
    const std::vector<framework::ControlId> page = {player.spectrumPicture.id(),
                                                    player.channelNameLabel.id(), player.infoPanel.id(),
                                                    player.lyricPanel.id(), player.switchButton.id(),
                                                    player.contractHealth.id()};
    EXPECT_EQ(children, page);
}

TEST_F(PlayerWindowTest, StartsPlayingWithEmptyFactsAndNoCover) {
    EXPECT_EQ(player.playPauseButton.tipText(), "暂停[空格键]");
    // The window starts playing, so the button offers the pause picture and tip.
    EXPECT_EQ(player.playPauseButton.image(), player.images.imageNamed("暂停"));
    EXPECT_EQ(player.resumeOverlay.alpha(), 1);
    EXPECT_TRUE(player.spectrumPicture.isPlaying());
    EXPECT_EQ(player.logoPicture.image(), player.images.imageNamed("漫音行logo"));
    EXPECT_EQ(player.coverPicture.image(), nullptr);
    for (const auto* label :
         {&player.channelNameLabel, &player.titleLabel, &player.albumLabel, &player.artistLabel}) {
        EXPECT_EQ(label->text(), "");
    }
    EXPECT_EQ(player.switchButton.state(), 0);
}

TEST_F(PlayerWindowTest, ABrowserThatCannotStartIsToldOnTheSplash) {
    EXPECT_FALSE(form.host().ready());
    // The splash's notice names the executable that failed to start, and the splash stays.
    EXPECT_NE(player.noticeText().find("/nonexistent/chromium"), std::string::npos)
        << player.noticeText();
    EXPECT_FALSE(splashGone());
}

TEST_F(PlayerWindowTest, TheSplashSlidesAwayAlsoWithoutABackgroundPicture) {
    // The page host has no page, so there is no background picture to take.
    player.takeBackground();
    EXPECT_EQ(player.playerWindow.backgroundImage(), nullptr);
    EXPECT_EQ(player.state().splash, app::SplashState::Leaving);
    std::vector<int> ys;
    // Samples the cover's y every 20 ms, capped at 100 samples so a splash that never leaves
    // cannot loop forever.
    while (!splashGone() && ys.size() < 100) {
        ys.push_back(player.splashCover.y());
        loop.runFor(20ms);
    }
    ASSERT_TRUE(splashGone());
    // At least 60 samples lie between the first place, -10, and the last, -600.
    ASSERT_GE(ys.size(), 60u);
    EXPECT_EQ(ys.front(), -10) << "the first step comes at once";
    EXPECT_EQ(ys.back(), -600) << "the last place before it goes";
    // Once gone, the splash's cover and logo are destroyed.
    EXPECT_EQ(player.splashCover.id(), 0);
    EXPECT_EQ(player.splashLogo.id(), 0);
}

TEST_F(PlayerWindowTest, TheSwitchStripSlidesThePanelInAndOut) {
    removeSplash();
    EXPECT_EQ(player.state().panel, app::PanelState::Closed);
    // A point inside the switch strip, which sits at client x 1073 on the player page.
    click(screen(1073 + 57, 150 + 130));
    EXPECT_EQ(player.switchButton.state(), 1);
    EXPECT_EQ(player.state().panel, app::PanelState::Opening);
    loop.runFor(600ms);
    // The page slides left by its 1073-pixel width while the panel stops at 115, so the strip ends
    // at client x 0, where the next click aims.
    EXPECT_EQ(player.playerPage.x(), -1073);
    EXPECT_EQ(player.channelPanel.x(), 115);
    // An interval of 0 means the slide timer is stopped once the slide is done.
    EXPECT_EQ(player.slideTimer.interval(), 0);
    EXPECT_EQ(player.state().panel, app::PanelState::Open);

    click(screen(57, 150 + 130));
    EXPECT_EQ(player.switchButton.state(), 0);
    EXPECT_EQ(player.state().panel, app::PanelState::Closing);
    loop.runFor(600ms);
    EXPECT_EQ(player.playerPage.x(), 0);
    EXPECT_EQ(player.channelPanel.x(), 1188);
    EXPECT_EQ(player.state().panel, app::PanelState::Closed);
}

// A click on the strip while the panel slides in sends it back out, from the open position.
TEST_F(PlayerWindowTest, AClickDuringASlideTurnsItRound) {
    removeSplash();
    click(screen(1073 + 57, 150 + 130));
    loop.runFor(100ms);
    const int x = player.playerPage.x();
    ASSERT_LT(x, 0);
    ASSERT_GT(x, -1073);
    // The strip moves with the page, so the click follows it; e.g. with the page at -400 it aims
    // at client x 730.
    click(screen(1073 + 57 + x, 150 + 130));
    EXPECT_EQ(player.state().panel, app::PanelState::Closing);
    EXPECT_EQ(player.switchButton.state(), 0);
    loop.runFor(600ms);
    EXPECT_EQ(player.playerPage.x(), 0);
    EXPECT_EQ(player.state().panel, app::PanelState::Closed);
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
        // Each notch down scrolls 20; after the eleventh notch the position stops at 220, so the
        // twelfth changes nothing.
        EXPECT_EQ(player.channelScroll.position(), std::min(notch * 20, 220)) << notch;
    }
    EXPECT_EQ(player.channelContent.y(), -220);
    windows.mouseMove(button);
    // A wheel turn over a channel button leaves the content where it is.
    windows.wheel(button, 120);
    loop.runFor(20ms);
    EXPECT_EQ(player.channelContent.y(), -220);
    windows.mouseMove(bare);
    windows.wheel(bare, 120);
    loop.runFor(20ms);
    // Back over bare content, one notch up moves the content 20 down, from -220 to -200.
    EXPECT_EQ(player.channelContent.y(), -200);
}

TEST_F(PlayerWindowTest, TheButtonAndTheCoverVeilTogglePauseAndNextShowsPlaying) {
    removeSplash();
    // The play/pause button's centre.
    click(screen(275 + 10, 440 + 10));
    EXPECT_EQ(player.state().play, app::PlayState::Paused);
    EXPECT_EQ(player.playPauseButton.tipText(), "播放[空格键]");
    EXPECT_EQ(player.playPauseButton.image(), player.images.imageNamed("播放"));
    // Paused, the veil over the cover turns opaque, and it drops back to alpha 1 once playing
    // again.
    EXPECT_EQ(player.resumeOverlay.alpha(), 255);
    EXPECT_FALSE(player.spectrumPicture.isPlaying());

    click(screen(255 + 120, 110 + 120));  // the veil over the cover
    EXPECT_EQ(player.state().play, app::PlayState::Playing);
    EXPECT_EQ(player.playPauseButton.tipText(), "暂停[空格键]");
    EXPECT_EQ(player.resumeOverlay.alpha(), 1);
    EXPECT_TRUE(player.spectrumPicture.isPlaying());

    // Pauses once more through the veil, so the next click on next follows a pause.
    click(screen(255 + 120, 110 + 120));
    click(screen(335 + 10, 440 + 10));  // next
    EXPECT_EQ(player.playPauseButton.tipText(), "暂停[空格键]");
    EXPECT_FALSE(player.spectrumPicture.isPlaying()) << "the spectrum waits for the next toggle";
}

// A page that offers neither like nor trash: the buttons react to the mouse and change nothing,
// not even the paused state a trash would end.
TEST_F(PlayerWindowTest, WithoutThePagesLikeAndTrashTheirButtonsChangeNothing) {
    removeSplash();
    click(screen(275 + 10, 440 + 10));  // pause
    const app::PlayerState before = player.state();
    ASSERT_EQ(before.play, app::PlayState::Paused);
    // Without a page the player's offers stay empty.
    EXPECT_EQ(before.offers, app::PageOffers{});
    click(screen(395 + 10, 440 + 10));  // like
    click(screen(455 + 10, 440 + 10));  // trash
    // Calls the actions directly too, past the buttons.
    player.toggleLike();
    player.trashSong();
    loop.runFor(20ms);
    EXPECT_EQ(player.state(), before);
    // The like button keeps its initial picture.
    EXPECT_EQ(player.likeButton.image(), player.images.imageNamed("红心"));
    EXPECT_EQ(player.playPauseButton.image(), player.images.imageNamed("播放"));
}

// Observers hear of a change once, before the loop waits next, and nothing once they left.
TEST_F(PlayerWindowTest, ObserversAreToldOfEachChangeOnceUntilTheyLeave) {
    removeSplash();
    // The splash's going is told to those who observe by then.
    loop.runFor(20ms);
    std::vector<app::PlayerState> told;
    const std::size_t observer =
        player.observe([&](const app::PlayerState& state) { told.push_back(state); });
    // Time passes with no change, so nothing is told.
    loop.runFor(100ms);
    EXPECT_TRUE(told.empty()) << "nothing changed";

    click(screen(275 + 10, 440 + 10));  // pause
    // Exactly one call for the pause, carrying the state as it now is.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.back().play, app::PlayState::Paused);
    EXPECT_EQ(told.back(), player.state());

    // After forget, later changes reach the observer no more, so the count stays at one.
    player.forget(observer);
    click(screen(275 + 10, 440 + 10));
    EXPECT_EQ(player.state().play, app::PlayState::Playing);
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(PlayerWindowTest, ThePlayingChannelIsMarkedWhenThePanelOpens) {
    // The first name matches the fifth channel button, so only index 4 is selected; the message
    // counts buttons from 1.
    player.showChannel("华语");
    player.markCurrentChannel();
    for (int i = 0; i < 42; ++i)
        EXPECT_EQ(player.channelButtons[i].selected(), i == 4 ? 1 : 0) << i + 1;
    for (const auto& scene : player.sceneButtons) EXPECT_EQ(scene.selected(), 0);

    // The second name matches the first scene button, and marking it clears the channel selection.
    player.showChannel("学习");
    player.markCurrentChannel();
    EXPECT_EQ(player.sceneButtons[0].selected(), 1);
    EXPECT_EQ(player.channelButtons[4].selected(), 0);
}

// Without a page every poll finds the same nothing, and asks the browser nothing: the page's two
// ticks sleep after one run each, until the page host moves; then each ticks once more on its own
// phase and sleeps again.
TEST_F(PlayerWindowTest, PageTicksSleepWhileNothingMovesAndWakeOnTheirPhase) {
    const auto start = loop.now();
    std::vector<long> polls, follows;
    // Milliseconds since the test began, recorded in each tick handler before the player's own
    // work runs.
    auto at = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(loop.now() - start).count();
    };
    player.pollTimer.setInterval(0);
    player.pollTimer.setTickHandler([&] {
        polls.push_back(at());
        player.pollPage();
    });
    player.lyricTimer.setTickHandler([&] {
        follows.push_back(at());
        player.followLyrics();
    });
    player.wakeOnPageChanges();
    player.pollTimer.setInterval(100);
    loop.runUntil(start + 1234ms);
    // With nothing changing, each timer runs once and sleeps: the poll at 100 ms and the lyric
    // tick 10 ms after it.
    EXPECT_EQ(polls, std::vector<long>{100});
    EXPECT_EQ(follows, std::vector<long>{110}) << "the first poll starts the lyric tick";
    EXPECT_TRUE(player.pollTimer.asleep());
    EXPECT_TRUE(player.lyricTimer.asleep());

    form.host().stop();
    loop.runUntil(start + 2s);
    // Stopping the host near 1234 ms wakes both: the poll fires at 1300, on its 100 ms grid, the
    // lyric tick at 1240, and both sleep again.
    EXPECT_EQ(polls, (std::vector<long>{100, 1300}));
    EXPECT_EQ(follows, (std::vector<long>{110, 1240}));
    EXPECT_TRUE(player.pollTimer.asleep());
    EXPECT_TRUE(player.lyricTimer.asleep());
}

TEST(PlayerWindowScaleTest, ThePanelSlidesToTheSameLogicalPlaceAndTheWindowShowsItTwiceAsLarge) {
    ScaledPlayer one(1);
    // Each instance has its own loop, windows and context, so the two scales run side by side.
    ScaledPlayer two(2);
    for (ScaledPlayer* p : {&one, &two}) {
        ASSERT_TRUE(p->loop.runFor(3s, [p] {
            return p->player.state().splash == app::SplashState::Gone;
        }));
        p->click(p->screen(1073 + 57, 150 + 130));
        p->loop.runFor(600ms);
        ASSERT_EQ(p->player.state().panel, app::PanelState::Open);
        EXPECT_EQ(p->player.playerPage.x(), -1073) << "scale " << p->scale;
        EXPECT_EQ(p->player.channelPanel.x(), 115) << "scale " << p->scale;
        p->loop.runFor(100ms);
    }
    EXPECT_EQ(two.windows.picture(two.form.window())->width, 2400);
    // Twice the logical window: 2 x (1188 + 12) = 2400 wide and 2 x (598 + 12) = 1220 tall.
    EXPECT_EQ(two.windows.picture(two.form.window())->height, 1220);

    // Wherever the window at scale 1 is flat, the window at scale 2 shows the same colour on the
    // four pixels of each of its pixels: every control, the page slid to -1073 (-2146 pixels)
    // among them, is where it is at scale 1. The pictures drawn anew at twice the size may put an
    // edge's smoothing a pixel apart from the enlarged small one, never a control out of place,
    // which would differ over whole rows.
    int flat = 0, differing = 0;
    std::ostringstream seen;
    // Starts and stops one pixel in from each side, so every 3 x 3 neighbourhood stays inside the
    // 1200 x 610 picture.
    for (int y = 1; y < 609; ++y) {
        for (int x = 1; x < 1199; ++x) {
            const std::uint32_t p = one.pixel(x, y);
            bool uniform = true;
            // A pixel counts as flat only when all eight of its neighbours share its exact colour.
            for (int dy = -1; dy <= 1 && uniform; ++dy) {
                for (int dx = -1; dx <= 1 && uniform; ++dx) uniform = one.pixel(x + dx, y + dy) == p;
            }
            if (!uniform) continue;
            ++flat;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    // Each of the four scale-2 pixels must match within 4 per channel, and only
                    // the first nine mismatches are described.
                    if (!near(two.pixel(2 * x + dx, 2 * y + dy), p, 4) && ++differing < 10) {
                        seen << " at " << x << "," << y << std::hex << ": "
                             << two.pixel(2 * x + dx, 2 * y + dy) << " for " << p << std::dec;
                    }
                }
            }
        }
    }
    // Most of the picture is flat, so well over 400000 pixels get checked.
    EXPECT_GT(flat, 400000);
    EXPECT_LE(differing, 16) << seen.str();
}
