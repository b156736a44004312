/*
 * Builds the channel panel's scroll bar, hint, scene buttons, category titles and channel buttons
 * inside the content area, at the positions ChannelCatalogue gives. It then turns clicks on those
 * buttons into clicks on the page's matching entry. It also marks the button whose text equals the
 * channel label that page polling fills. A chosen entry is first recorded for crash recovery, then
 * clicked twice on the page, then shown as playing, and then the panel slides shut.
 * buildChannelPanel creates the controls the other functions read, so it has to run first.
 */
#include "app/ChannelPanel.h"

#include "app/ChannelCatalogue.h"
#include "app/ChannelRestore.h"
#include "app/PanelSlide.h"
#include "app/PlayerCommands.h"
#include "app/PlayerLayout.h"
#include "resources/SpritePicture.h"

namespace app {

namespace {

// How far the content scrolls: the 760 pixels of content in the 538 the panel shows.
constexpr int kScrollRange = 220;
// The bar sits over the rightmost 15 pixels of the content, which spans the whole panel width.
constexpr int kScrollBarWidth = 15;
// The text colour of the hint and of the category titles.
constexpr std::uint32_t kPanelText = 0xFFE6E6E6;

// The same name serves as the sprite's resource key and as the image's name in the image store.
const drawing::Image* loadSpritePicture(PlayerGlobals& g, const char* name) {
    return g.images->loadImage(resources::spritePicture(name), name);
}

}  // namespace

void buildChannelPanel(PlayerGlobals& g) {
    const int contentWidth = g.contentArea->width();
    const int contentHeight = g.contentArea->height();
    const int stripWidth = g.switchButton->width();
    // x = contentWidth puts the panel just past the right edge of the content area, so it stays
    // out of view until the slide. Its width of contentWidth - stripWidth leaves the switch strip
    // showing beside it once it is in place.
    g.channelPanel->create(g.contentArea->id(), contentWidth, 0, contentWidth - stripWidth,
                           contentHeight);
    const int panelWidth = g.channelPanel->width();
    g.channelContent->create(g.channelPanel->id(), 0, 0, panelWidth,
                             ChannelCatalogue::kContentHeight);
    // The bar scrolls from 0 to kScrollRange; scrollChannels moves the content up by the bar's
    // position.
    g.channelScroll->create(g.channelPanel->id(), panelWidth - kScrollBarWidth, 0, kScrollBarWidth,
                            g.channelPanel->height(), 0, kScrollRange, 0, 1, 10, 1, 0, 0xFFFFFFFF,
                            {});
    g.channelScroll->setShowArrows(0);

    const framework::ControlId content = g.channelContent->id();
    // A 620-pixel label is centred on the panel's width: for a panel 760 wide, x = 380 - 310 = 70.
    g.sceneHint->create(
        content, (contentWidth - stripWidth) / 2 - 310, 0, 620, 20,
        "漫音行最新推出场景模式，无论您是在工作、娱乐、学习，打开漫音行，好音乐随时陪伴在您身边。",
        kPlayerFont, 14, kPanelText, 0, 0, 0);
    auto scenes = ChannelCatalogue::scenes();
    // The globals must hold at least as many scene buttons as the catalogue lists, because button
    // i takes catalogue entry i; the category and channel loops below follow the same rule.
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        g.sceneButtons[i]->create(content, scenes[i].x, scenes[i].y,
                                  loadSpritePicture(g, scenes[i].picture), scenes[i].name);
    }
    auto categories = ChannelCatalogue::categories();
    for (std::size_t i = 0; i < categories.size(); ++i) {
        g.categoryLabels[i]->create(content, categories[i].x, categories[i].y, 140, 20,
                                    categories[i].title, kPlayerFont, 12, kPanelText, 0, 0, 3);
    }
    auto channels = ChannelCatalogue::channels();
    for (std::size_t i = 0; i < channels.size(); ++i) {
        // hasFixedIcon counts channels from 1. A channel without a fixed icon starts with no
        // picture, which leaves its icon free for the current-channel mark.
        const bool fixedIcon = ChannelCatalogue::hasFixedIcon(static_cast<int>(i) + 1);
        g.channelButtons[i]->create(content, channels[i].x, channels[i].y,
                                    fixedIcon ? loadSpritePicture(g, channels[i].name) : nullptr,
                                    channels[i].name);
    }
}

void chooseOnPage(PlayerGlobals& g, std::string_view query) {
    // The page's entries answer the first click by switching and the second by going on (or
    // resuming), so two clicks in a row leave the chosen entry playing whatever state it was in.
    for (int click = 0; click < 2; ++click) {
        // A fresh reference each time: a second find that fails must click nothing.
        page::PageObject entry;
        g.page->findElement(query, entry);
        g.page->click(entry);
    }
}

void onChannelChosen(PlayerGlobals& g, platform::WindowId, framework::ControlId id,
                     std::uint32_t msg, std::uintptr_t, std::intptr_t) {
    // query stays empty when the message is neither click, when no button has the id, or when the
    // catalogue gives no query for the name; the early return below then ignores the event.
    std::string query;
    std::string name;
    if (msg == framework::CHANNEL_A_CLICKED) {
        for (const auto& button : g.sceneButtons) {
            if (button->id() != id) continue;
            name = button->text();
            query = ChannelCatalogue::sceneQuery(name);
        }
    } else if (msg == framework::CHANNEL_B_CLICKED) {
        for (const auto& button : g.channelButtons) {
            if (button->id() != id) continue;
            name = button->text();
            query = ChannelCatalogue::channelQuery(name);
        }
    }
    if (query.empty()) return;
    // The choice is recorded before the page is touched, so that crash recovery, which restores
    // the last channel, brings back this one.
    noteChosenChannel(g, name);
    chooseOnPage(g, query);
    // The two clicks leave the entry playing, so the button is shown as playing whatever it showed
    // before.
    setPlayState(g, PlayMode::ShowPlaying);
    closeChannelPanel(g);
}

// The match is made on text, against the channel name that page polling copies into the label.
void markCurrentChannel(PlayerGlobals& g) {
    const std::string current = g.channelNameLabel->text();
    for (const auto& button : g.sceneButtons) {
        // Every button is cleared first, so only buttons whose text matches stay selected.
        button->setSelected(0);
        if (button->text() == current) button->setSelected(1);
    }
    for (std::size_t i = 0; i < g.channelButtons.size(); ++i) {
        auto& button = *g.channelButtons[i];
        const bool fixedIcon = ChannelCatalogue::hasFixedIcon(static_cast<int>(i) + 1);
        button.setSelected(0);
        // Buttons without a fixed icon lose the current-channel image, so only the matching one
        // shows it; buttons with a fixed icon keep their own picture and are only selected.
        if (!fixedIcon) button.setIcon(nullptr);
        if (button.text() == current) {
            if (!fixedIcon) button.setIcon(g.images->imageNamed("频谱"));
            button.setSelected(1);
        }
    }
}

}  // namespace app
