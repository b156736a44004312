/*
 * Moves the player page and the channel panel together on slideTimer. Opening and closing set the
 * switch state, turn the page to its channel list or back, and start a slide between 0 and minus
 * the switch's x.
 */
#include "app/PanelSlide.h"

#include "app/ChannelPanel.h"

namespace app {

namespace {

constexpr int kSlideTickMs = 10;

void startSlide(PlayerGlobals& g, int from, int to) {
    g.slide.start(from, to);
    // The handler holds g by reference, so g must outlive the timer.
    g.slideTimer->setTickHandler([&g] { slideStep(g); });
    g.slideTimer->setInterval(kSlideTickMs);
}

}  // namespace

void openChannelPanel(PlayerGlobals& g) {
    g.switchButton->setState(1);
    g.page->clickLink("class=next-page has-click");
    markCurrentChannel(g);
    // The page slides left by the switch's x, which leaves the switch strip at the left edge: with
    // the switch at x 760, the slide runs from 0 to -760.
    startSlide(g, 0, -g.switchButton->x());
}

void closeChannelPanel(PlayerGlobals& g) {
    g.switchButton->setState(0);
    g.page->clickLink("class=prev-page");
    startSlide(g, -g.switchButton->x(), 0);
}

void slideStep(PlayerGlobals& g) {
    const SlideMotion::Tick tick = g.slide.advance();
    // An interval of 0 stops the timer, which is also how page polling tells that the panel is
    // still.
    if (tick.finished) g.slideTimer->setInterval(0);
    placePlayerPage(g, tick.position);
}

void placePlayerPage(PlayerGlobals& g, int x) {
    g.playerPage->setX(x);
    g.channelPanel->setX(g.playerPage->x() + g.playerPage->width());
}

}  // namespace app
