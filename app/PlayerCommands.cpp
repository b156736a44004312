/*
 * Routes the player window's events to commands. Play and pause come from the button, from the
 * veil over the cover, or from the space key. Next comes from its button or the right arrow key;
 * the switch opens or closes the panel, and the scroll bar and mouse wheel move the channel
 * content. Every event then goes on to onChannelChosen. The play state lives in the play/pause
 * button's tip text: setPlayState writes it, while showsPaused and syncPlayStateToPage read it
 * back. Any user input is reported to the page reload so that a reload waits for quiet.
 */
#include "app/PlayerCommands.h"

#include "app/ChannelPanel.h"
#include "app/PanelSlide.h"
#include "app/WheelScroll.h"
#include "framework/WindowCursor.h"
#include "platform/CursorKinds.h"

namespace app {

namespace {

constexpr const char* kPauseTip = "暂停[空格键]";
constexpr const char* kPlayTip = "播放[空格键]";
// Windows virtual-key codes for the space bar and the right arrow, as WM_KEYDOWN carries them in
// wParam.
constexpr std::uintptr_t kSpaceKey = 0x20;
constexpr std::uintptr_t kRightKey = 0x27;
// Fully opaque: the veil shows over the cover while the player is paused.
constexpr int kVeilShown = 255;
// Practically invisible, yet drawn, so the veil still catches clicks on the cover.
constexpr int kVeilHidden = 1;

bool isUserInput(std::uint32_t msg) {
    namespace msgs = platform::msg;
    // The range relies on the mouse-button messages being numbered in a row, from left-button down
    // to middle-button double-click.
    return msg == msgs::WM_KEYDOWN || msg == msgs::WM_MOUSEWHEEL ||
           (msg >= msgs::WM_LBUTTONDOWN && msg <= msgs::WM_MBUTTONDBLCLK);
}

// The shown state flips first, and the page is then clicked to match the new tip.
void toggleAndSync(PlayerGlobals& g) {
    setPlayState(g, PlayMode::Toggle);
    syncPlayStateToPage(g);
}

}  // namespace

bool showsPaused(const PlayerGlobals& g) {
    return g.playPauseButton->tipText() == kPlayTip;
}

int onPlayerEvent(PlayerGlobals& g, platform::WindowId window, framework::ControlId id,
                  std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    namespace msgs = platform::msg;
    // Every control's input counts, not only the player's own buttons.
    if (isUserInput(msg)) g.pageReload->noteInput();
    if (id == g.resumeOverlay->id()) {
        switch (msg) {
            case msgs::WM_LBUTTONDOWN:
            case msgs::WM_LBUTTONDBLCLK:
                // The release then turns into a click on the veil.
                g.resumeOverlay->captureMouse(window);
                break;
            case msgs::WM_MOUSEHOVER:
                framework::setWindowCursor(window, platform::kCursorHand);
                break;
            case msgs::WM_MOUSELEAVE:
                framework::setWindowCursor(window, platform::kCursorNone);
                break;
            case framework::FXM_CLICK:
                toggleAndSync(g);
                break;
            default:
                break;
        }
    }
    if (id == g.playPauseButton->id() && msg == framework::FXM_CLICK) toggleAndSync(g);
    // The two buttons' tips promise these keys. Under the splash the buttons cannot be reached,
    // and neither can the keys.
    if (id == g.playerWindow->id() && msg == msgs::WM_KEYDOWN && g.splashCover->id() == 0) {
        if (wParam == kSpaceKey) toggleAndSync(g);
        if (wParam == kRightKey) playNext(g);
    }
    if (id == g.nextButton->id() && msg == framework::FXM_CLICK) playNext(g);
    if (id == g.switchButton->id() && msg == framework::FXM_CLICK) {
        // The branch follows whatever state this call leaves, and the open and close functions
        // then set that state again explicitly.
        g.switchButton->setState();
        if (g.switchButton->state() == 1) {
            openChannelPanel(g);
        } else {
            closeChannelPanel(g);
        }
    }
    if (id == g.channelScroll->id() && msg == framework::FXM_SCROLLED) scrollChannels(g);
    if (id == g.channelContent->id() && msg == msgs::WM_MOUSEWHEEL) {
        g.channelScroll->setPosition(wheelScrollTarget(g.channelScroll->position(), wParam));
    }
    onChannelChosen(g, window, id, msg, wParam, lParam);
    // Always reports the event as handled.
    return 1;
}

void setPlayState(PlayerGlobals& g, PlayMode mode) {
    // ShowPlaying always shows playing, while Toggle shows playing only when the player showed
    // paused. For example, a button showing the play tip turns to the pause image and tip, and the
    // veil hides.
    const bool playing = mode == PlayMode::ShowPlaying || showsPaused(g);
    g.playPauseButton->setImage(g.images->imageNamed(playing ? "暂停" : "播放"));
    g.playPauseButton->setTipText(playing ? kPauseTip : kPlayTip);
    g.resumeOverlay->setAlpha(playing ? kVeilHidden : kVeilShown);
}

void syncPlayStateToPage(PlayerGlobals& g) {
    const std::string tip = g.playPauseButton->tipText();
    // A pause tip means the player shows playing, so the page's playing-class link is clicked and
    // the spectrum animates. A play tip clicks the plain play link and stops the spectrum, and any
    // other tip does nothing.
    if (tip == kPauseTip) {
        g.page->clickLink("className=play stop");
        g.spectrumPicture->play();
    } else if (tip == kPlayTip) {
        g.page->clickLink("className=play");
        g.spectrumPicture->stop();
    }
}

void playNext(PlayerGlobals& g) {
    // Whatever state the player showed before, the next song is shown as playing.
    g.page->clickLink("title=下一首[→]");
    setPlayState(g, PlayMode::ShowPlaying);
}

void scrollChannels(PlayerGlobals& g) {
    // The content moves up by the bar's position, by at most kScrollRange pixels.
    g.channelContent->setY(-g.channelScroll->position());
}

}  // namespace app
