/*
 * Turns the player window's input into player actions and keeps the play and pause display in step
 * with the station page. onPlayerEvent is the window's single event callback. It notes user input
 * for the page reload, runs every table row whose control id and message match, then hands the
 * event on to onChannelChosen. The action methods click links on station_ and update state_ and
 * the controls through setPlayState, which changes only the display. syncPlayStateToPage is the
 * step that tells the page and the spectrum animation.
 */
#include "app/player/Player.h"
#include "app/player/WheelScroll.h"
#include "framework/WindowCursor.h"
#include "platform/CursorKinds.h"

namespace app {

namespace {

constexpr const char* kPauseTip = "暂停[空格键]";
constexpr const char* kPlayTip = "播放[空格键]";
constexpr std::uintptr_t kSpaceKey = 0x20;
constexpr std::uintptr_t kRightKey = 0x27;
// Alpha of the resume veil while paused: fully opaque over the cover.
constexpr int kVeilShown = 255;
// Practically invisible, yet drawn, so the veil still catches clicks on the cover.
constexpr int kVeilHidden = 1;

// Counts key presses, wheel turns and every mouse-button message from left-button down to
// middle-button double-click; the range test relies on those message numbers being contiguous.
bool isUserInput(std::uint32_t msg) {
    namespace msgs = platform::msg;
    return msg == msgs::WM_KEYDOWN || msg == msgs::WM_MOUSEWHEEL ||
           (msg >= msgs::WM_LBUTTONDOWN && msg <= msgs::WM_MBUTTONDBLCLK);
}

}  // namespace

int Player::onPlayerEvent(platform::WindowId window, framework::ControlId id, std::uint32_t msg,
                          std::uintptr_t wParam, std::intptr_t lParam) {
    namespace msgs = platform::msg;
    using Action = void (*)(Player&, platform::WindowId, std::uintptr_t);
    struct Row {
        const framework::Control& control;
        std::uint32_t msg;
        Action action;
    };
    // The table is rebuilt on each event from references to the member controls, so a row compares
    // against the control's id at the time of the event. Rows are not exclusive: every row that
    // matches runs.
    const Row rows[] = {
        // The release then turns into a click on the veil.
        {resumeOverlay, msgs::WM_LBUTTONDOWN,
         [](Player& p, platform::WindowId w, std::uintptr_t) { p.resumeOverlay.captureMouse(w); }},
        {resumeOverlay, msgs::WM_LBUTTONDBLCLK,
         [](Player& p, platform::WindowId w, std::uintptr_t) { p.resumeOverlay.captureMouse(w); }},
        {resumeOverlay, msgs::WM_MOUSEHOVER,
         [](Player&, platform::WindowId w, std::uintptr_t) {
             framework::setWindowCursor(w, platform::kCursorHand);
         }},
        {resumeOverlay, msgs::WM_MOUSELEAVE,
         [](Player&, platform::WindowId w, std::uintptr_t) {
             framework::setWindowCursor(w, platform::kCursorNone);
         }},
        {resumeOverlay, framework::FXM_CLICK,
         [](Player& p, platform::WindowId, std::uintptr_t) { p.togglePlayback(); }},
        {playPauseButton, framework::FXM_CLICK,
         [](Player& p, platform::WindowId, std::uintptr_t) { p.togglePlayback(); }},
        // The two buttons' tips promise these keys. Under the splash the buttons cannot be
        // reached, and neither can the keys.
        {playerWindow, msgs::WM_KEYDOWN,
         [](Player& p, platform::WindowId, std::uintptr_t key) {
             // Keys are ignored while the splash is up or still leaving.
             if (p.state_.splash != SplashState::Gone) return;
             if (key == kSpaceKey) p.togglePlayback();
             if (key == kRightKey) p.playNext();
         }},
        {nextButton, framework::FXM_CLICK,
         [](Player& p, platform::WindowId, std::uintptr_t) { p.playNext(); }},
        {likeButton, framework::FXM_CLICK,
         [](Player& p, platform::WindowId, std::uintptr_t) { p.toggleLike(); }},
        {trashButton, framework::FXM_CLICK,
         [](Player& p, platform::WindowId, std::uintptr_t) { p.trashSong(); }},
        {switchButton, framework::FXM_CLICK,
         [](Player& p, platform::WindowId, std::uintptr_t) {
             const PanelState panel = p.state_.panel;
             // A panel sliding out counts as closed and one sliding in as open, so a click in the
             // middle of a slide reverses it.
             if (panel == PanelState::Closed || panel == PanelState::Closing) {
                 p.openChannelPanel();
             } else {
                 p.closeChannelPanel();
             }
         }},
        {channelScroll, framework::FXM_SCROLLED,
         [](Player& p, platform::WindowId, std::uintptr_t) { p.scrollChannels(); }},
        {channelContent, msgs::WM_MOUSEWHEEL,
         [](Player& p, platform::WindowId, std::uintptr_t delta) {
             // The wheel's delta arrives in wParam, and the new position is set on the scroll bar
             // rather than on the content.
             p.channelScroll.setPosition(wheelScrollTarget(p.channelScroll.position(), delta));
         }},
    };
    // Noted before any row runs, so input counts even when no row matches.
    if (isUserInput(msg)) noteUserInput();
    for (const Row& row : rows) {
        if (id == row.control.id() && msg == row.msg) row.action(*this, window, wParam);
    }
    // Every event goes on to channel handling, whatever the rows did, and the callback always
    // reports 1.
    onChannelChosen(window, id, msg, wParam, lParam);
    return 1;
}

void Player::setPlayState(PlayMode mode) {
    // Toggle flips the current state: Paused becomes Playing and Playing becomes Paused.
    // ShowPlaying always gives Playing; it is used after the page was told to move to another song
    // or channel.
    const bool playing = mode == PlayMode::ShowPlaying || state_.play == PlayState::Paused;
    state_.play = playing ? PlayState::Playing : PlayState::Paused;
    // Playing shows the pause picture and tip and drops the veil to nearly invisible; paused shows
    // the play picture and the opaque veil over the cover.
    playPauseButton.setImage(images.imageNamed(playing ? "暂停" : "播放"));
    playPauseButton.setTipText(playing ? kPauseTip : kPlayTip);
    resumeOverlay.setAlpha(playing ? kVeilHidden : kVeilShown);
}

void Player::syncPlayStateToPage() {
    // Only here is the page told; setPlayState alone never clicks Resume or Pause.
    if (state_.play == PlayState::Playing) {
        station_.click(StationPage::Link::Resume);
        spectrumPicture.play();
    } else {
        station_.click(StationPage::Link::Pause);
        spectrumPicture.stop();
    }
}

void Player::togglePlayback() {
    setPlayState(PlayMode::Toggle);
    syncPlayStateToPage();
}

void Player::playNext() {
    station_.click(StationPage::Link::Next);
    // Only the display is set to playing; no Resume click goes to the page.
    setPlayState(PlayMode::ShowPlaying);
}

void Player::toggleLike() {
    // Does nothing when the page offers no like command; after the click, readLiked is called
    // rather than flipping the flag here.
    if (!state_.offers.like) return;
    station_.click(StationPage::Link::Like);
    readLiked();
}

void Player::trashSong() {
    if (!state_.offers.trash) return;
    station_.click(StationPage::Link::Trash);
    setPlayState(PlayMode::ShowPlaying);
}

void Player::scrollChannels() {
    // The content moves up by the scroll position: at the full range of 220 its top sits at y
    // -220.
    channelContent.setY(-channelScroll.position());
}

void Player::noteUserInput() {
    pageReload_.noteInput();
}

}  // namespace app
