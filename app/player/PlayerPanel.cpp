/*
 * Builds the channel panel, reacts to its buttons and slides it in and out beside the player page.
 * The panel sits right of the player page and moves with it: a slide timer moves the page, and
 * placePlayerPage keeps the panel's left edge on the page's right edge. Opening and closing set
 * state_.panel to the moving state at once, and only slideStep settles it. Choosing a channel, by
 * scene or channel button, tells the station and closes the panel.
 */
#include "app/player/Player.h"
#include "app/player/PlayerLayout.h"
#include "app/station/ChannelCatalogue.h"
#include "resources/SpritePicture.h"

namespace app {

namespace {

// How far the content scrolls: the 760 pixels of content in the 538 the panel shows.
constexpr int kScrollRange = 220;
constexpr int kScrollBarWidth = 15;
constexpr std::uint32_t kPanelText = 0xFFE6E6E6;
constexpr int kSlideTickMs = 10;

// Loads a sprite picture under its own name, so later lookups by that name find it.
const drawing::Image* loadSpritePicture(framework::ImageStore& images, const char* name,
                                        int pictureScale) {
    return images.loadImage(resources::spritePicture(name, pictureScale), name, pictureScale);
}

}  // namespace

void Player::buildChannelPanel() {
    const int contentWidth = contentArea.width();
    const int contentHeight = contentArea.height();
    const int stripWidth = switchButton.width();
    // Starts at the content area's right edge, out of view; its width is the content width less
    // the switch button's width.
    channelPanel.create(contentArea.id(), contentWidth, 0, contentWidth - stripWidth,
                        contentHeight);
    const int panelWidth = channelPanel.width();
    // The content is taller than the panel and scrolls inside it; scrollChannels moves it by the
    // bar's position.
    channelContent.create(channelPanel.id(), 0, 0, panelWidth, ChannelCatalogue::kContentHeight);
    channelScroll.create(channelPanel.id(), panelWidth - kScrollBarWidth, 0, kScrollBarWidth,
                         channelPanel.height(), 0, kScrollRange, 0, 1, 10, 1, 0, 0xFFFFFFFF, {});
    channelScroll.setShowArrows(0);

    const framework::ControlId content = channelContent.id();
    // Centred on the panel: half the panel's width less half the 620-pixel label.
    sceneHint.create(
        content, (contentWidth - stripWidth) / 2 - 310, 0, 620, 20,
        "漫音行最新推出场景模式，无论您是在工作、娱乐、学习，打开漫音行，好音乐随时陪伴在您身边。",
        kPlayerFont, 14, kPanelText, 0, 0, 0);
    const int pictureScale = this->pictureScale();
    auto scenes = ChannelCatalogue::scenes();
    // One button per catalogue entry, matched by index to the member arrays.
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        sceneButtons[i].create(content, scenes[i].x, scenes[i].y,
                               loadSpritePicture(images, scenes[i].picture, pictureScale),
                               scenes[i].name);
    }
    auto categories = ChannelCatalogue::categories();
    for (std::size_t i = 0; i < categories.size(); ++i) {
        categoryLabels[i].create(content, categories[i].x, categories[i].y, 140, 20,
                                 categories[i].title, kPlayerFont, 12, kPanelText, 0, 0, 3);
    }
    auto channels = ChannelCatalogue::channels();
    for (std::size_t i = 0; i < channels.size(); ++i) {
        // Channel numbers are 1-based, hence i + 1. Channels without a fixed icon start with none
        // and get the spectrum icon only while they are current.
        const bool fixedIcon = ChannelCatalogue::hasFixedIcon(static_cast<int>(i) + 1);
        channelButtons[i].create(
            content, channels[i].x, channels[i].y,
            fixedIcon ? loadSpritePicture(images, channels[i].name, pictureScale) : nullptr,
            channels[i].name);
    }
}

// Called for every window event. Only the two click messages count, and the id tells which button
// sent the click.
void Player::onChannelChosen(platform::WindowId, framework::ControlId id, std::uint32_t msg,
                             std::uintptr_t, std::intptr_t) {
    std::string name;
    if (msg == framework::CHANNEL_A_CLICKED) {
        for (const auto& button : sceneButtons) {
            if (button.id() == id) name = button.text();
        }
    } else if (msg == framework::CHANNEL_B_CLICKED) {
        for (const auto& button : channelButtons) {
            if (button.id() == id) name = button.text();
        }
    }
    // No match, or a button with empty text, leaves the choice unchanged.
    if (!name.empty()) choose(name);
}

void Player::choose(const std::string& name) {
    // The display is set to playing and the panel closed only after the station has been told.
    keeper_.noteChosen(name);
    station_.choose(name);
    setPlayState(PlayMode::ShowPlaying);
    closeChannelPanel();
}

void Player::markCurrentChannel() {
    const std::string& current = state_.channel;
    // Every button is cleared first, and only those whose text equals the current channel are
    // selected.
    for (auto& button : sceneButtons) {
        button.setSelected(0);
        if (button.text() == current) button.setSelected(1);
    }
    for (std::size_t i = 0; i < channelButtons.size(); ++i) {
        auto& button = channelButtons[i];
        const bool fixedIcon = ChannelCatalogue::hasFixedIcon(static_cast<int>(i) + 1);
        button.setSelected(0);
        // Buttons without a fixed icon lose the spectrum icon unless they are current; buttons
        // with a fixed icon keep their own picture.
        if (!fixedIcon) button.setIcon(nullptr);
        if (button.text() == current) {
            if (!fixedIcon) button.setIcon(images.imageNamed("频谱"));
            button.setSelected(1);
        }
    }
}

// Restarting replaces the tick handler and the interval, so a new slide takes over one still
// running. It starts from the given point, not from the page's present place.
void Player::startSlide(int from, int to) {
    slide_.start(from, to);
    slideTimer.setTickHandler([this] { slideStep(); });
    slideTimer.setInterval(kSlideTickMs);
}

void Player::openChannelPanel() {
    state_.panel = PanelState::Opening;
    switchButton.setState(1);
    station_.click(StationPage::Link::ChannelList);
    markCurrentChannel();
    // Slides the page left by the switch button's x. With x 1073 in a 1188-wide content area, the
    // page ends at -1073 and the panel at 115.
    startSlide(0, -switchButton.x());
}

void Player::closeChannelPanel() {
    state_.panel = PanelState::Closing;
    switchButton.setState(0);
    station_.click(StationPage::Link::PlayerView);
    startSlide(-switchButton.x(), 0);
}

void Player::slideStep() {
    const SlideMotion::Tick tick = slide_.advance();
    if (tick.finished) {
        // Stopping the timer comes first; the final position is still placed below.
        slideTimer.setInterval(0);
        // A slide that ends while the page is clicked for the next one (the click runs the loop)
        // leaves the panel to that one.
        if (slide_.to() != 0 && state_.panel == PanelState::Opening) state_.panel = PanelState::Open;
        if (slide_.to() == 0 && state_.panel == PanelState::Closing) {
            state_.panel = PanelState::Closed;
        }
    }
    // Placed on every tick, the last one included.
    placePlayerPage(tick.position);
}

void Player::placePlayerPage(int x) {
    playerPage.setX(x);
    // The panel's left edge follows the page's right edge.
    channelPanel.setX(playerPage.x() + playerPage.width());
}

}  // namespace app
