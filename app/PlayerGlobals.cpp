/*
 * Makes and unmakes every program-wide object of the player in one fixed order. constructGlobals
 * fills each pointer and array slot with a fresh, empty object; the builders place them later.
 * destroyGlobals resets them in the same order, so the page automation goes first and the
 * page-reload watcher last. The watcher's memory probe reads g.page, so it has to cope with a page
 * that is already gone.
 */
#include "app/PlayerGlobals.h"

#include "app/RendererMemory.h"

namespace app {

// The loop is handed to the page, the four timers, the contract check and the page-reload watcher.
// It should therefore outlive everything made here.
void constructGlobals(PlayerGlobals& g, platform::EventLoop& loop) {
    g.page = std::make_unique<page::PageAutomation>(loop);
    g.playerWindow = std::make_unique<framework::SkinWindow>();
    g.pollTimer = std::make_unique<controls::Timer>(loop);
    g.lyricTimer = std::make_unique<controls::Timer>(loop);
    g.topBar = std::make_unique<controls::Container>();
    g.contentArea = std::make_unique<controls::Container>();
    g.logoPicture = std::make_unique<controls::PictureBox>();
    g.footerLabel = std::make_unique<controls::Label>();
    g.resumeOverlay = std::make_unique<controls::Label>();
    g.playPauseButton = std::make_unique<controls::AppButton>();
    g.nextButton = std::make_unique<controls::AppButton>();
    g.switchButton = std::make_unique<controls::SwitchBackButton>();
    g.channelScroll = std::make_unique<controls::ScrollBar>();
    g.channelContent = std::make_unique<controls::Container>();
    g.images = std::make_unique<framework::ImageStore>();
    g.spectrumPicture = std::make_unique<controls::PictureBox>();
    g.slideTimer = std::make_unique<controls::Timer>(loop);
    // Fills all six scene slots; the 42 channel slots and the six category labels below are filled
    // the same way.
    for (auto& button : g.sceneButtons) button = std::make_unique<controls::ChannelButtonA>();
    g.channelNameLabel = std::make_unique<controls::Label>();
    for (auto& button : g.channelButtons) button = std::make_unique<controls::ChannelButtonB>();
    g.playerPage = std::make_unique<controls::Container>();
    g.channelPanel = std::make_unique<controls::Container>();
    g.infoPanel = std::make_unique<controls::Label>();
    g.lyricPanel = std::make_unique<controls::Label>();
    g.coverPicture = std::make_unique<controls::PictureBox>();
    g.songInfo = std::make_unique<controls::Container>();
    g.titleLabel = std::make_unique<controls::Label>();
    g.albumLabel = std::make_unique<controls::Label>();
    g.artistLabel = std::make_unique<controls::Label>();
    g.buttonRow = std::make_unique<controls::Container>();
    g.likeButton = std::make_unique<controls::AppButton>();
    g.trashButton = std::make_unique<controls::AppButton>();
    g.lyricsView = std::make_unique<controls::LyricsView>();
    g.sceneHint = std::make_unique<controls::Label>();
    for (auto& label : g.categoryLabels) label = std::make_unique<controls::Label>();
    g.splashCover = std::make_unique<controls::Label>();
    g.splashLogo = std::make_unique<controls::PictureBox>();
    g.contractHealth = std::make_unique<ContractHealth>(loop);
    // The probe captures g by reference, not a copy of its members. It reads g.page each time it
    // runs, so it sees whatever page exists at that moment.
    g.pageReload = std::make_unique<PageReload>(
        loop, PageReload::growthLimitFromEnvironment(), [&g]() -> std::optional<std::uint64_t> {
            // Gives no reading while there is no page automation (already reset by destroyGlobals)
            // or no host attached to it yet.
            const page::cdp::PageHost* host = g.page ? g.page->host() : nullptr;
            if (!host) return std::nullopt;
            return pageRendererPrivateBytes(host->browserPid());
        });
}

// Reset one by one in construction order instead of relying on member destruction, which would run
// in reverse declaration order. pageReload and contractHealth outlive the page here.
void destroyGlobals(PlayerGlobals& g) {
    g.page.reset();
    g.playerWindow.reset();
    g.pollTimer.reset();
    g.lyricTimer.reset();
    g.topBar.reset();
    g.contentArea.reset();
    g.logoPicture.reset();
    g.footerLabel.reset();
    g.resumeOverlay.reset();
    g.playPauseButton.reset();
    g.nextButton.reset();
    g.switchButton.reset();
    g.channelScroll.reset();
    g.channelContent.reset();
    g.images.reset();
    g.spectrumPicture.reset();
    g.slideTimer.reset();
    for (auto& button : g.sceneButtons) button.reset();
    g.channelNameLabel.reset();
    for (auto& button : g.channelButtons) button.reset();
    g.playerPage.reset();
    g.channelPanel.reset();
    g.infoPanel.reset();
    g.lyricPanel.reset();
    g.coverPicture.reset();
    g.songInfo.reset();
    g.titleLabel.reset();
    g.albumLabel.reset();
    g.artistLabel.reset();
    g.buttonRow.reset();
    g.likeButton.reset();
    g.trashButton.reset();
    g.lyricsView.reset();
    g.sceneHint.reset();
    for (auto& label : g.categoryLabels) label.reset();
    g.splashCover.reset();
    g.splashLogo.reset();
    g.contractHealth.reset();
    g.pageReload.reset();
}

}  // namespace app
