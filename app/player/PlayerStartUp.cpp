#include <cstdio>

#include "app/player/Player.h"
#include "app/player/PlayerLayout.h"
#include "app/station/PageAddress.h"
#include "app/station/RendererMemory.h"

namespace app {

namespace {

constexpr int kPollMs = 100;
constexpr int kSplashStepMs = 20;
constexpr int kSplashStepPixels = 10;
constexpr int kShowEffect = 13;
constexpr int kHideEffect = 14;
constexpr const char* kBackgroundName = "背景图片";

}  // namespace

Player::Player(platform::EventLoop& loop, PlayerForm& form, std::string startAddress)
    : page(loop),
      pollTimer(loop),
      lyricTimer(loop),
      slideTimer(loop),
      contractHealth(loop),
      loop_(loop),
      form_(form),
      startAddress_(std::move(startAddress)),
      pageReload_(loop, PageReload::growthLimitFromEnvironment(),
                  [this]() -> std::optional<std::uint64_t> {
                      const page::cdp::PageHost* host = page.host();
                      if (!host) return std::nullopt;
                      return pageRendererPrivateBytes(host->browserPid());
                  }),
      splashTimer_(loop),
      alive_(std::make_shared<bool>(true)) {
    // Observers hear of changes batched, once before the loop waits, as the window paints them.
    loop_.addPrepareHook([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) publishState();
        return false;
    });
}

Player::~Player() {
    // The members go in reverse order, and a control going may still send the window a message
    // (a leave, a lost capture): the window's callback would then look at controls already gone.
    playerWindow.setEventCallback(nullptr);
    // The page host outlives the player and may still report.
    page::cdp::PageHost& host = form_.host();
    host.setChangeListener(nullptr);
    host.setPageLostListener(nullptr);
}

std::size_t Player::observe(StateObserver observer) {
    observers_.emplace_back(++observersMade_, std::move(observer));
    return observersMade_;
}

void Player::forget(std::size_t observer) {
    std::erase_if(observers_, [observer](const auto& entry) { return entry.first == observer; });
}

void Player::publishState() {
    if (state_ == published_) return;
    published_ = state_;
    // A copy: an observer may come or go while the others are told.
    const auto observers = observers_;
    for (const auto& entry : observers) entry.second(published_);
}

void Player::onPlayerWindowCreated() {
    defaultCoverAddress_ = defaultCoverAddress(startAddress_);
    page.attach(&form_.host());
    // The cover and the background are shown at the window's scale: taken at it, they stay sharp.
    page.setPictureScale(windowScale());
    // Only noted here: the page host tells it from inside its event handling, and the next poll
    // takes it up.
    form_.host().setPageLostListener([this] { keeper_.notePageLost(); });
    page.navigate(startAddress_);
    buildFrame();
    buildPlayerPage();
    buildChannelPanel();
    buildSplash();
    showNotice("");
    // Platform windows start hidden; the show effect then plays over the mapped window.
    playerWindow.showWindow(framework::SkinWindow::kShow);
    playerWindow.playWindowAnimation(kShowEffect, false);
    playerWindow.playWindowAnimation(kHideEffect, true);
    pollTimer.setTickHandler([this] { waitForPage(); });
    pollTimer.setInterval(kPollMs);
    lyricTimer.setTickHandler([this] { followLyrics(); });
    // The browser starts once the splash is on the screen: starting it takes a while. The page
    // is waited for at once, not from the poll's next tick; the poll's ticks then run inside
    // this wait, each with a wait of its own, as inside any other.
    loop_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired() && startBrowser()) waitForPage();
    });
}

bool Player::startBrowser() {
    if (browserStarted_) return true;
    // Starting waits for the browser with the loop running, and the poll timer ticks meanwhile:
    // a second start from one of those ticks would end the browser the first is waiting for.
    if (startingBrowser_) return false;
    startingBrowser_ = true;
    page::cdp::PageHost& host = form_.host();
    const bool started = host.start();
    startingBrowser_ = false;
    // The next try counts from the end of this one, which may have waited for a long time.
    lastBrowserTry_ = loop_.now();
    if (!started) {
        if (host.error() != lastBrowserError_) {
            lastBrowserError_ = host.error();
            std::fprintf(stderr, "岚栖FM: %s\n", lastBrowserError_.c_str());
            showNotice("无法启动浏览器：" + lastBrowserError_ + "（仍在重试）");
        }
        return false;
    }
    lastBrowserError_.clear();
    showNotice("");
    page.attach(&host);
    loadingSince_ = lastNavigation_ = loop_.now();
    page.navigate(startAddress_);
    // Only now: a tick during the navigation would find the blank page complete.
    browserStarted_ = true;
    return true;
}

void Player::waitForPage() {
    if (!browserStarted_) {
        if (loop_.now() - lastBrowserTry_ < std::chrono::milliseconds(kRetryMs)) return;
        if (!startBrowser()) return;
    }
    if (!slowPageTold_ && loop_.now() - loadingSince_ >= std::chrono::milliseconds(kSlowPageMs)) {
        slowPageTold_ = true;
        std::fprintf(stderr, "岚栖FM: %s has not finished loading after %d s; still trying\n",
                     startAddress_.c_str(), kSlowPageMs / 1000);
        showNotice("页面暂时无法打开，播放器会继续尝试。");
    }
    page.ensureDocument();
    if (!page.waitUntilComplete()) return;
    // An error page completes too, but the player would wait under it for a page that is not
    // there.
    if (isErrorPageAddress(page.location())) {
        retryStartPage();
        return;
    }
    pollTimer.setInterval(0);
    takeBackground();
    playerWindow.setVisible(true);
    wakeOnPageChanges();
    pollTimer.setTickHandler([this] { pollPage(); });
    pollTimer.setInterval(kPollMs);
    if (loginWanted_) {
        loginWanted_ = false;
        form_.host().showPage();
    }
}

void Player::retryStartPage() {
    if (loop_.now() - lastNavigation_ < std::chrono::milliseconds(kRetryMs)) return;
    lastNavigation_ = loop_.now();
    page.navigate(startAddress_);
}

void Player::takeBackground() {
    if (!images.imageNamed(kBackgroundName)) {
        const StationPage::Bytes bytes = station_.backgroundPicture();
        if (!bytes.empty()) {
            playerWindow.setBackgroundImage(images.loadImage(bytes, kBackgroundName));
        }
    }
    // Also without a background picture: the window keeps its own background, and a splash left
    // up would hide a player that works.
    slideSplashAway();
}

void Player::slideSplashAway() {
    if (state_.splash != SplashState::Up) return;
    state_.splash = SplashState::Leaving;
    splashTimer_.setTickHandler([this] { splashStep(); });
    // The first step at once, the next ones a step apart.
    splashStep();
    splashTimer_.setInterval(kSplashStepMs);
}

void Player::splashStep() {
    const int y = splashCover.y();
    if (y > -splashCover.height()) {
        splashCover.setY(y - kSplashStepPixels);
        return;
    }
    splashTimer_.setInterval(0);
    splashNotice.destroy();
    splashLogo.destroy();
    splashCover.destroy();
    state_.splash = SplashState::Gone;
}

void Player::showNotice(const std::string& text) {
    if (state_.splash == SplashState::Gone) return;
    const std::string& shown = text.empty() ? standingNotice_ : text;
    if (splashNotice.id() == 0) {
        if (shown.empty()) return;
        const int width = splashCover.width();
        splashNotice.create(splashCover.id(), 0, splashCover.height() / 2 + 40, width, 24, shown,
                            kPlayerFont, 14, 0xFFE6E6E6, 0, 0, 3);
        return;
    }
    splashNotice.setText(shown);
}

void Player::setStandingNotice(std::string text) {
    standingNotice_ = std::move(text);
}

std::string Player::noticeText() const {
    return splashNotice.id() == 0 ? std::string() : splashNotice.text();
}

void Player::raise() {
    if (state_.windowHidden) {
        toggleWindow();
        return;
    }
    playerWindow.showWindow(framework::SkinWindow::kShowRestore);
    form_.activate();
}

void Player::toggleWindow() {
    using framework::SkinWindow;
    const bool shown =
        !state_.windowHidden && playerWindow.showState() != SkinWindow::kShowMinimized;
    if (shown) {
        // The hide effect ends in closing the window: putting it away is done without.
        playerWindow.showWindow(SkinWindow::kShowHide);
        state_.windowHidden = true;
        return;
    }
    state_.windowHidden = false;
    playerWindow.showWindow(SkinWindow::kShowRestore);
    playerWindow.playWindowAnimation(kShowEffect, false);
    playerWindow.playWindowAnimation(kHideEffect, true);
    form_.activate();
}

void Player::openPage(const std::string& address) {
    defaultCoverAddress_ = defaultCoverAddress(address);
    page.navigate(address);
}

void Player::openLogin() {
    noteUserInput();
    // A browser yet to start starts with the window. One that has started moves the page to its
    // window once the page is complete: while the splash waits for it, the new browser would
    // start inside that wait, and each of its steps would wait for it in turn.
    if ((browserStarted_ || startingBrowser_) && state_.splash == SplashState::Up) {
        loginWanted_ = true;
        return;
    }
    form_.host().showPage();
}

}  // namespace app
