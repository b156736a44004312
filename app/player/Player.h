#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/player/ContractHealth.h"
#include "app/player/PlayerForm.h"
#include "app/player/PlayerState.h"
#include "app/player/SlideMotion.h"
#include "app/station/ChannelKeeper.h"
#include "app/station/PageReload.h"
#include "app/station/StationPage.h"
#include "controls/AppButton.h"
#include "controls/ChannelButtonA.h"
#include "controls/ChannelButtonB.h"
#include "controls/Container.h"
#include "controls/Label.h"
#include "controls/LyricsView.h"
#include "controls/PictureBox.h"
#include "controls/ScrollBar.h"
#include "controls/SwitchBackButton.h"
#include "controls/Timer.h"
#include "framework/ImageStore.h"
#include "framework/MemoryTidy.h"
#include "framework/SkinWindow.h"
#include "page/PageAutomation.h"
#include "platform/EventLoop.h"

namespace app {

// The player: the window's objects, what it is doing (its PlayerState) and everything it does,
// from start-up to the last poll. The window is built and shows the splash from its first frame
// while the page loads in the hidden browser; once the page is complete the page's background
// picture becomes the window's, polling starts and the splash slides away. From then on the
// window shows what the page shows, and the user's clicks drive the page.
//
// Its operations are spread over files by job: start-up (PlayerStartUp.cpp), the layout
// (PlayerLayout.cpp), following the page (PlayerSync.cpp), the commands (PlayerCommands.cpp) and
// the channel panel (PlayerPanel.cpp).
class Player {
public:
    enum class PlayMode { ShowPlaying, Toggle };
    // Told whenever the state changed, before the loop waits next.
    using StateObserver = std::function<void(const PlayerState&)>;

    // How long a page may take before the splash says it cannot be opened.
    static constexpr int kSlowPageMs = 10000;
    // How often a browser that could not be started, or a start page that could not be loaded,
    // is tried again.
    static constexpr int kRetryMs = 5000;

    Player(platform::EventLoop& loop, PlayerForm& form, std::string startAddress);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const PlayerState& state() const { return state_; }
    // Observers are told in the order they came; forget() with the number observe() gave.
    std::size_t observe(StateObserver observer);
    void forget(std::size_t observer);

    // Start-up.
    // The window exists: attach the page, build the interface, show the splash, start waiting.
    void onPlayerWindowCreated();
    // Each tick of the first phase: waits (up to 5 s, the loop running meanwhile) for the page to
    // complete, then switches to polling. Harmless when repeated.
    void waitForPage();
    // The page's background picture becomes the window's; the splash slides away in any case.
    void takeBackground();
    // The line the splash shows (empty while all goes well).
    std::string noticeText() const;
    // A line the splash shows whenever it has nothing more pressing to tell; given before the
    // window is built.
    void setStandingNotice(std::string text);

    // The layout; nothing is laid out again afterwards.
    void buildFrame();
    void buildPlayerPage();
    void buildChannelPanel();
    void buildSplash();
    void loadLogoAndSpectrum();
    // The window's scale, and which of the embedded pictures' drawings suits it (1 or 2).
    double windowScale() const;
    int pictureScale() const;

    // Following the page: pollPage copies the channel, the song's facts and its cover every
    // 100 ms and starts the lyrics; followLyrics marks the page's current lyric line every 10 ms.
    // A step whose element is missing is skipped; the next run tries again.
    void pollPage();
    // Replaces the lines of the lyrics view by the lines of the page's lyrics list, when it has
    // any.
    void loadLyrics(const page::PageObject& lyrics);
    void followLyrics();
    // Lets the page host's notices of changes wake the page timers; once the page is attached.
    void wakeOnPageChanges();
    // The window shows this channel as the one that plays.
    void showChannel(const std::string& name);

    // Commands. The play state is the player's own; the page's real state is never read back.
    // The window's event callback; answers 1 to everything.
    int onPlayerEvent(platform::WindowId window, framework::ControlId id, std::uint32_t msg,
                      std::uintptr_t wParam, std::intptr_t lParam);
    // Changes only what the player shows: the button's picture and tip and the veil.
    void setPlayState(PlayMode mode);
    // Clicks the page's play link that matches the shown state and starts or stops the spectrum.
    void syncPlayStateToPage();
    void togglePlayback();
    void playNext();
    // The page's optional commands (PlayerState::offers says which it has); without them they do
    // nothing. The like button then shows what the page says of the song.
    void toggleLike();
    // Bans the song from the station; the page goes on to the next, playing.
    void trashSong();
    void scrollChannels();
    // The user pressed, released, turned the wheel, typed or gave a command from the desktop.
    void noteUserInput();
    // Brings the window to the front; opens another start page when one is named.
    void raise();
    // Puts the window away, or brings it back with its show effect (the tray's click).
    void toggleWindow();
    void openPage(const std::string& address);
    // Shows the page in a window of the full browser, where the user logs in to the service (or
    // brings that window to the front); the player goes on following the page there, and hidden
    // again once the user closes the window.
    void openLogin();

    // The channel panel: the player view and the panel glued to its right edge slide together
    // until only the switch strip of the player view shows (or back), easing out over 40 ticks of
    // slideTimer, while the page turns to its own channel list or back. A slide started while
    // another runs starts from its own fixed start, not from where the view is.
    // On a click of a scene or channel button: chooses that entry on the page, shows the playing
    // state and slides the panel out. Other messages do nothing.
    void onChannelChosen(platform::WindowId window, framework::ControlId id, std::uint32_t msg,
                         std::uintptr_t wParam, std::intptr_t lParam);
    // Chooses the scene or channel of that name on the page, as a click on its button does.
    void choose(const std::string& name);
    // Marks the button of the channel the page plays, with the moving spectrum as its icon.
    void markCurrentChannel();
    void openChannelPanel();
    void closeChannelPanel();
    void slideStep();
    void placePlayerPage(int x);

    // The window's objects, made in this order and unmade in the reverse order, the window's
    // controls before the window that holds them. The arrays hold entry i of the catalogue
    // (counted from 1) at [i - 1].
    page::PageAutomation page;
    framework::SkinWindow playerWindow;
    controls::Timer pollTimer;
    controls::Timer lyricTimer;
    controls::Container topBar;
    controls::Container contentArea;
    controls::PictureBox logoPicture;
    controls::Label footerLabel;
    controls::Label resumeOverlay;
    controls::AppButton playPauseButton;
    controls::AppButton nextButton;
    controls::SwitchBackButton switchButton;
    controls::ScrollBar channelScroll;
    controls::Container channelContent;
    framework::ImageStore images;
    controls::PictureBox spectrumPicture;
    controls::Timer slideTimer;
    std::array<controls::ChannelButtonA, 6> sceneButtons;
    controls::Label channelNameLabel;
    std::array<controls::ChannelButtonB, 42> channelButtons;
    controls::Container playerPage;
    controls::Container channelPanel;
    controls::Label infoPanel;
    controls::Label lyricPanel;
    controls::PictureBox coverPicture;
    controls::Container songInfo;
    controls::Label titleLabel;
    controls::Label albumLabel;
    controls::Label artistLabel;
    controls::Container buttonRow;
    controls::AppButton likeButton;
    controls::AppButton trashButton;
    controls::LyricsView lyricsView;
    controls::Label sceneHint;
    std::array<controls::Label, 6> categoryLabels;
    controls::Label splashCover;
    controls::PictureBox splashLogo;
    // The player's own, beyond the description's.
    controls::Label splashNotice;
    ContractHealth contractHealth;

private:
    // Start-up (PlayerStartUp.cpp).
    // Starts the browser and opens the start page in it; false (with the error told) when the
    // browser cannot be started.
    bool startBrowser();
    // The page host shows its error page instead of the start page: loads the start page again
    // now and then.
    void retryStartPage();
    void slideSplashAway();
    void splashStep();
    void showNotice(const std::string& text);

    // Following the page (PlayerSync.cpp).
    bool showSong(ContractHealth::Findings& found);
    void lookForContract(ContractHealth::Findings& found);
    void lookForOffers(ContractHealth::Findings& found, bool newSong);
    void readLiked();
    void takeCover(const std::string& address);
    void clearLyrics();
    bool replacingPage() const;
    bool quietMoment() const;
    void followReload();
    void sleepIfNothingMoved(controls::Timer& timer, std::uint64_t before);

    void startSlide(int from, int to);
    void publishState();

    platform::EventLoop& loop_;
    framework::MemoryTidy memoryTidy_{loop_};
    PlayerForm& form_;
    std::string startAddress_;

    PlayerState state_;
    PlayerState published_;
    std::vector<std::pair<std::size_t, StateObserver>> observers_;
    std::size_t observersMade_ = 0;

    StationPage station_{page};
    ChannelKeeper keeper_{station_};
    PageReload pageReload_;
    // What the page shows while it has no cover of its own; never taken as a cover.
    std::string defaultCoverAddress_;
    SlideMotion slide_;

    bool browserStarted_ = false;
    // The page is to be shown for logging in once it is complete.
    bool loginWanted_ = false;
    bool startingBrowser_ = false;
    std::string lastBrowserError_;
    platform::EventLoop::TimePoint lastBrowserTry_{};
    platform::EventLoop::TimePoint loadingSince_{};
    platform::EventLoop::TimePoint lastNavigation_{};
    bool slowPageTold_ = false;
    std::string standingNotice_;
    controls::Timer splashTimer_;

    // Lets the loop's hooks, which stay for the loop's life, know whether the player is there.
    std::shared_ptr<bool> alive_;
};

}  // namespace app
