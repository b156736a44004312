/*
 * Builds the player window's controls in layers. buildFrame attaches the skin window with its top
 * bar and content area, buildPlayerPage fills the content area with the song view, and buildSplash
 * covers everything while the page loads. Positions are in client coordinates, which are the
 * window size minus the shadow on each side. Each step reads sizes from controls an earlier step
 * made, so the order frame, page, splash must hold. Pictures are loaded into images by name and
 * looked up again by that name wherever they are used.
 */
#include "app/player/PlayerLayout.h"

#include "app/player/Player.h"
#include "controls/WindowAnimationEffect.h"
#include "framework/FrameworkContext.h"
#include "resources/EmbeddedPictures.h"
#include "resources/SpritePicture.h"

namespace app {

namespace {

// The content area starts below this bar, so a 598-high client area leaves it 538 high.
constexpr int kTopBarHeight = 60;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kDarkText = 0xFF333333;
constexpr std::uint32_t kGreyText = 0xFF666666;
constexpr std::uint32_t kCentred = 3;

// The four buttons under the cover: picture name, tip, x in the button row.
struct ButtonSpec {
    // The member button to create; the spec does not own it.
    controls::AppButton* button;
    const char* picture;
    const char* tip;
    int x;
};

}  // namespace

void Player::buildFrame() {
    framework::SkinWindow::AttachOptions options;
    options.captionFlags =
        framework::SkinWindow::kCaptionClose | framework::SkinWindow::kCaptionMinimize;
    // Every window event goes through onPlayerEvent, the channel buttons' clicks included.
    options.callback = [this](platform::WindowId window, framework::ControlId id,
                              std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
        return onPlayerEvent(window, id, msg, wParam, lParam);
    };
    playerWindow.attach(form_.window(), options);
    controls::installWindowAnimations(playerWindow);
    playerWindow.setAlwaysTrackSizing(false);

    // The shadow lies inside the window's size: 1200 wide with a shadow of 6 leaves 1188 for the
    // client area.
    const int shadow = playerWindow.shadowSize();
    const int clientWidth = playerWindow.width() - 2 * shadow;
    const int clientHeight = playerWindow.height() - 2 * shadow;
    topBar.create(playerWindow.id(), 0, 0, clientWidth, kTopBarHeight);
    topBar.setZIndex(0);
    contentArea.create(playerWindow.id(), 0, kTopBarHeight, clientWidth,
                       clientHeight - kTopBarHeight);
    // Created without a picture; loadLogoAndSpectrum gives it the logo once the images are loaded.
    logoPicture.create(topBar.id(), 14, 20, 122, 36, nullptr, 0);
    // Over the bottom of the content area, below both panels of the player view and left of the
    // channel grid, so that it never hides a channel button from the mouse.
    footerLabel.create(playerWindow.id(), 14, 560, 100, 20, "岚栖FM", kPlayerFont, 12, 0x99FFFFFF,
                       0, 0, controls::Label::kVCenter);
}

void Player::buildPlayerPage() {
    const int contentWidth = contentArea.width();
    const int contentHeight = contentArea.height();
    // The player page fills the content area at x 0; slideStep later moves it left, and the
    // channel panel follows its right edge.
    playerPage.create(contentArea.id(), 0, 0, contentWidth, contentHeight);
    const framework::ControlId view = playerPage.id();
    spectrumPicture.create(view, 245, 15, 14, 10, nullptr, 0);
    channelNameLabel.create(view, 265, 0, 110, 30, "", kPlayerFont, 24, kWhite, 0, 0, 0);
    infoPanel.create(view, 245, 40, 260, 430, "", {}, {}, {}, {}, kWhite);
    lyricPanel.create(view, 505, 40, 310, 430, "", {}, {}, {}, {}, 0x28000000);
    coverPicture.create(infoPanel.id(), 10, 10, 240, 240, nullptr, 0);
    // The veil is a child of the cover with the cover's full 240 by 240, so a click anywhere on
    // the cover reaches it.
    resumeOverlay.create(coverPicture.id(), 0, 0, 240, 240, "点击继续播放", kPlayerFont, 14,
                         kWhite, 0, 0x96000000, kCentred);
    // Starts at the hidden alpha, matching the default Playing state.
    resumeOverlay.setAlpha(1);

    songInfo.create(infoPanel.id(), 10, 260, 240, 65);
    const framework::ControlId song = songInfo.id();
    titleLabel.create(song, 0, 0, 240, 25, "", kPlayerFont, 18, kDarkText, 0, 0, 0);
    albumLabel.create(song, 0, 25, 240, 20, "", kPlayerFont, 12, kGreyText, 0, 0, 0);
    artistLabel.create(song, 0, 45, 240, 20, "", kPlayerFont, 14, kGreyText, 0, 0, 0);
    buttonRow.create(infoPanel.id(), 10, 340, 240, 25);

    const int pictureScale = this->pictureScale();
    // Loaded before the buttons below take their pictures by name. The play and liked pictures are
    // not used here but swapped in later, the play picture by setPlayState.
    for (const char* name : {"播放", "暂停", "下一曲", "红心", "红心已收藏", "删除"}) {
        images.loadImage(resources::embeddedPicture(name, pictureScale), name, pictureScale);
    }
    // The play and pause button starts with the pause picture and the pause tip, as setPlayState
    // shows them for Playing, the state's default. Buttons are 20 wide and 60 apart in the
    // 240-wide row.
    const ButtonSpec buttons[] = {
        {&playPauseButton, "暂停", "暂停[空格键]", 20},
        {&nextButton, "下一曲", "下一首[→]", 80},
        {&likeButton, "红心", "收藏", 140},
        {&trashButton, "删除", "垃圾桶", 200},
    };
    for (const auto& spec : buttons) {
        spec.button->create(buttonRow.id(), spec.x, 0, 20, 20, images.imageNamed(spec.picture),
                            spec.tip);
    }

    lyricsView.create(lyricPanel.id(), 20, 20);
    // Its x is also the distance the channel panel slides, so moving this button changes how far
    // the player page moves.
    switchButton.create(view, contentWidth - 115, 90);
    // In the footer row, right of the footer's name; on the player view, so the open channel
    // panel covers it.
    contractHealth.create(view, 80, contentHeight - 38, 600, 20);
    // Also loads the logo that buildSplash looks up by name, so it must run before buildSplash.
    loadLogoAndSpectrum();
}

void Player::buildSplash() {
    // The same client size that buildFrame computes.
    const int width = playerWindow.width() - 2 * playerWindow.shadowSize();
    const int height = playerWindow.height() - 2 * playerWindow.shadowSize();
    splashCover.create(playerWindow.id(), 0, 0, width, height, "", {}, {}, {}, {}, 0xFF273556);
    // Centres the 122 by 36 logo: in a 1188 by 598 client area it sits at 533, 281.
    splashLogo.create(splashCover.id(), width / 2 - 61, height / 2 - 18, 122, 36,
                      images.imageNamed("漫音行logo"), 0);
}

void Player::loadLogoAndSpectrum() {
    const int pictureScale = this->pictureScale();
    const std::vector<std::uint8_t> logo = resources::spritePicture("漫音行logo", pictureScale);
    // loadImage's result is set directly, so the logo shows without a later lookup by name.
    logoPicture.setImage(images.loadImage(logo, "漫音行logo", pictureScale));
    spectrumPicture.setImage(
        images.loadImage(resources::embeddedPicture("频谱", pictureScale), "频谱", pictureScale));
    // The animation starts here, in step with the default Playing state; syncPlayStateToPage later
    // stops and restarts it.
    spectrumPicture.play();
}

double Player::windowScale() const {
    const framework::FrameworkContext* context = playerWindow.context();
    // Before the window is attached there is no context, and the scale falls back to 1.
    return context ? context->scale() : 1;
}

int Player::pictureScale() const {
    return framework::pictureScaleFor(windowScale());
}

}  // namespace app
