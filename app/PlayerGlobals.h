#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/ContractHealth.h"
#include "app/PageReload.h"
#include "app/SlideMotion.h"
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
#include "framework/SkinWindow.h"
#include "page/PageAutomation.h"
#include "platform/EventLoop.h"

namespace app {

// The player's program-wide objects and the little state kept beside them. constructGlobals
// makes every object empty (nothing is registered or placed yet; the builders do that) and
// destroyGlobals unmakes them in the same fixed order. The arrays hold entry i of the catalogue
// (counted from 1) at [i - 1].
struct PlayerGlobals {
    std::unique_ptr<page::PageAutomation> page;
    std::unique_ptr<framework::SkinWindow> playerWindow;
    std::unique_ptr<controls::Timer> pollTimer;
    std::unique_ptr<controls::Timer> lyricTimer;
    std::unique_ptr<controls::Container> topBar;
    std::unique_ptr<controls::Container> contentArea;
    std::unique_ptr<controls::PictureBox> logoPicture;
    std::unique_ptr<controls::Label> footerLabel;
    std::unique_ptr<controls::Label> resumeOverlay;
    std::unique_ptr<controls::AppButton> playPauseButton;
    std::unique_ptr<controls::AppButton> nextButton;
    std::unique_ptr<controls::SwitchBackButton> switchButton;
    std::unique_ptr<controls::ScrollBar> channelScroll;
    std::unique_ptr<controls::Container> channelContent;
    std::unique_ptr<framework::ImageStore> images;
    std::unique_ptr<controls::PictureBox> spectrumPicture;
    std::unique_ptr<controls::Timer> slideTimer;
    std::array<std::unique_ptr<controls::ChannelButtonA>, 6> sceneButtons;
    std::unique_ptr<controls::Label> channelNameLabel;
    std::array<std::unique_ptr<controls::ChannelButtonB>, 42> channelButtons;
    std::unique_ptr<controls::Container> playerPage;
    std::unique_ptr<controls::Container> channelPanel;
    std::unique_ptr<controls::Label> infoPanel;
    std::unique_ptr<controls::Label> lyricPanel;
    std::unique_ptr<controls::PictureBox> coverPicture;
    std::unique_ptr<controls::Container> songInfo;
    std::unique_ptr<controls::Label> titleLabel;
    std::unique_ptr<controls::Label> albumLabel;
    std::unique_ptr<controls::Label> artistLabel;
    std::unique_ptr<controls::Container> buttonRow;
    std::unique_ptr<controls::AppButton> likeButton;
    std::unique_ptr<controls::AppButton> trashButton;
    std::unique_ptr<controls::LyricsView> lyricsView;
    std::unique_ptr<controls::Label> sceneHint;
    std::array<std::unique_ptr<controls::Label>, 6> categoryLabels;
    std::unique_ptr<controls::Label> splashCover;
    std::unique_ptr<controls::PictureBox> splashLogo;
    std::unique_ptr<ContractHealth> contractHealth;
    std::unique_ptr<PageReload> pageReload;

    // The src of the cover picture taken last.
    std::string lastCoverAddress;
    // The lines the lyrics view shows, as text, for the desktop's media controls.
    std::vector<std::string> lyricLines;
    // What the page shows while it has no cover of its own; never taken as a cover.
    std::string defaultCoverAddress;
    // The channel panel's slide.
    SlideMotion slide;

    // Bringing the chosen channel back after the page host reloaded a crashed page.
    struct Recovery {
        // The page host's crash count as last seen.
        int crashesSeen = 0;
        // The channel the page showed at the last poll before a crash.
        std::string lastChannel;
        // The channel to choose again once the reloaded page can be clicked; empty: none.
        std::string channelToRestore;
    } recovery;
};

void constructGlobals(PlayerGlobals& g, platform::EventLoop& loop);
void destroyGlobals(PlayerGlobals& g);

}  // namespace app
