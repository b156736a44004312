/*
 * Builds the player window's drawn interface once, at fixed pixel positions. buildFrame has to run
 * first: it attaches the skin window and creates the top bar and content area. buildPlayerPage and
 * buildSplash take their sizes and parents from those. buildPlayerPage ends by loading the logo
 * picture, which buildSplash later looks up by name, so the splash must be built after the player
 * page. Positions are relative to each control's parent, and only the client and content sizes are
 * derived from the window.
 */
#include "app/PlayerLayout.h"

#include "controls/WindowAnimationEffect.h"
#include "resources/EmbeddedPictures.h"
#include "resources/SpritePicture.h"

namespace app {

namespace {

// The content area starts at this y and is this much shorter than the client area: 598 - 60 = 538.
constexpr int kTopBarHeight = 60;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kDarkText = 0xFF333333;
constexpr std::uint32_t kGreyText = 0xFF666666;
constexpr std::uint32_t kCentred = 3;

// The four buttons under the cover: picture name, tip, x in the button row.
struct ButtonSpec {
    // Borrowed from PlayerGlobals; the spec owns nothing.
    controls::AppButton* button;
    const char* picture;
    const char* tip;
    int x;
};

}  // namespace

void buildFrame(PlayerGlobals& g, platform::WindowId form, framework::EventCallback callback) {
    framework::SkinWindow& window = *g.playerWindow;
    framework::SkinWindow::AttachOptions options;
    options.captionFlags =
        framework::SkinWindow::kCaptionClose | framework::SkinWindow::kCaptionMinimize;
    options.callback = std::move(callback);
    window.attach(form, options);
    controls::installWindowAnimations(window);
    window.setAlwaysTrackSizing(false);

    // The shadow surrounds the client area on every side, so it is taken off twice. For example,
    // 1200 - 2 * 6 = 1188 wide.
    const int shadow = window.shadowSize();
    const int clientWidth = window.width() - 2 * shadow;
    const int clientHeight = window.height() - 2 * shadow;
    g.topBar->create(window.id(), 0, 0, clientWidth, kTopBarHeight);
    g.topBar->setZIndex(0);
    g.contentArea->create(window.id(), 0, kTopBarHeight, clientWidth, clientHeight - kTopBarHeight);
    g.logoPicture->create(g.topBar->id(), 14, 20, 122, 36, nullptr, 0);
    // Over the bottom of the content area, below both panels of the player view and left of the
    // channel grid, so that it never hides a channel button from the mouse.
    g.footerLabel->create(window.id(), 14, 560, 100, 20, "岚栖FM", kPlayerFont, 12, 0x99FFFFFF, 0,
                          0, controls::Label::kVCenter);
}

// Needs buildFrame to have run, because every size here derives from the content area (1188 x 538
// at the start-up size).
void buildPlayerPage(PlayerGlobals& g) {
    const int contentWidth = g.contentArea->width();
    const int contentHeight = g.contentArea->height();
    g.playerPage->create(g.contentArea->id(), 0, 0, contentWidth, contentHeight);
    const framework::ControlId page = g.playerPage->id();
    g.spectrumPicture->create(page, 245, 15, 14, 10, nullptr, 0);
    g.channelNameLabel->create(page, 265, 0, 110, 30, "", kPlayerFont, 24, kWhite, 0, 0, 0);
    g.infoPanel->create(page, 245, 40, 260, 430, "", {}, {}, {}, {}, kWhite);
    g.lyricPanel->create(page, 505, 40, 310, 430, "", {}, {}, {}, {}, 0x28000000);
    g.coverPicture->create(g.infoPanel->id(), 10, 10, 240, 240, nullptr, 0);
    // A child of the cover with the cover's own 240 x 240 size, so it lies exactly over the
    // picture.
    g.resumeOverlay->create(g.coverPicture->id(), 0, 0, 240, 240, "点击继续播放", kPlayerFont, 14,
                            kWhite, 0, 0x96000000, kCentred);
    g.resumeOverlay->setAlpha(1);

    g.songInfo->create(g.infoPanel->id(), 10, 260, 240, 65);
    const framework::ControlId song = g.songInfo->id();
    g.titleLabel->create(song, 0, 0, 240, 25, "", kPlayerFont, 18, kDarkText, 0, 0, 0);
    g.albumLabel->create(song, 0, 25, 240, 20, "", kPlayerFont, 12, kGreyText, 0, 0, 0);
    g.artistLabel->create(song, 0, 45, 240, 20, "", kPlayerFont, 14, kGreyText, 0, 0, 0);
    g.buttonRow->create(g.infoPanel->id(), 10, 340, 240, 25);

    // Each picture is stored under its own name so that the buttons below can fetch it with
    // imageNamed. Loading must therefore come before the buttons are created.
    for (const char* name : {"播放", "暂停", "下一曲", "红心", "删除"}) {
        g.images->loadImage(resources::embeddedPicture(name), name);
    }
    // The play/pause button starts with the pause picture and tip, so the player first shows
    // itself as playing. The four 20-pixel buttons sit 60 apart in the 240-wide row.
    const ButtonSpec buttons[] = {
        {g.playPauseButton.get(), "暂停", "暂停[空格键]", 20},
        {g.nextButton.get(), "下一曲", "下一首[→]", 80},
        {g.likeButton.get(), "红心", "收藏", 140},
        {g.trashButton.get(), "删除", "垃圾桶", 200},
    };
    for (const auto& spec : buttons) {
        spec.button->create(g.buttonRow->id(), spec.x, 0, 20, 20,
                            g.images->imageNamed(spec.picture), spec.tip);
    }

    g.lyricsView->create(g.lyricPanel->id(), 20, 20);
    // Pinned 115 pixels from the right edge: 1188 - 115 = 1073 at the start-up size.
    g.switchButton->create(page, contentWidth - 115, 90);
    // In the footer row, right of the footer's name; on the player view, so the open channel
    // panel covers it.
    g.contractHealth->create(page, 80, contentHeight - 38, 600, 20);
    loadLogoAndSpectrum(g);
}

// Looks up the logo by name, so loadLogoAndSpectrum, called at the end of buildPlayerPage, must
// have run already.
void buildSplash(PlayerGlobals& g) {
    const framework::SkinWindow& window = *g.playerWindow;
    const int width = window.width() - 2 * window.shadowSize();
    const int height = window.height() - 2 * window.shadowSize();
    g.splashCover->create(window.id(), 0, 0, width, height, "", {}, {}, {}, {}, 0xFF273556);
    // Centres the 122 x 36 logo: 1188 / 2 - 61 = 533 and 598 / 2 - 18 = 281.
    g.splashLogo->create(g.splashCover->id(), width / 2 - 61, height / 2 - 18, 122, 36,
                         g.images->imageNamed("漫音行logo"), 0);
}

void loadLogoAndSpectrum(PlayerGlobals& g) {
    // The logo comes from the sprite pictures, while the spectrum comes from the embedded pictures
    // like the buttons do.
    const std::vector<std::uint8_t> logo = resources::spritePicture("漫音行logo");
    g.logoPicture->setImage(g.images->loadImage(logo, "漫音行logo"));
    g.spectrumPicture->setImage(g.images->loadImage(resources::embeddedPicture("频谱"), "频谱"));
    // Starts the spectrum's animation as soon as its picture is set.
    g.spectrumPicture->play();
}

}  // namespace app
