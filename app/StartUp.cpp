#include "app/StartUp.h"

#include <cstdio>

#include "app/ChannelPanel.h"
#include "app/PageAddress.h"
#include "app/PageSync.h"
#include "app/PlayerCommands.h"
#include "app/PlayerLayout.h"

namespace app {

namespace {

constexpr int kPollMs = 100;
constexpr int kSplashStepMs = 20;
constexpr int kSplashStepPixels = 10;
constexpr int kShowEffect = 13;
constexpr int kHideEffect = 14;
constexpr const char* kBackgroundName = "背景图片";

}  // namespace

StartUp::StartUp(platform::EventLoop& loop, PlayerGlobals& g, PlayerForm& form,
                 std::string startAddress)
    : loop_(loop), g_(g), form_(form), startAddress_(std::move(startAddress)), splashTimer_(loop) {}

void StartUp::onPlayerWindowCreated() {
    g_.defaultCoverAddress = defaultCoverAddress(startAddress_);
    g_.page->attach(&form_.host());
    g_.page->navigate(startAddress_);
    buildFrame(g_, form_.window(),
               [this](platform::WindowId window, framework::ControlId id, std::uint32_t msg,
                      std::uintptr_t wParam, std::intptr_t lParam) {
                   return onPlayerEvent(g_, window, id, msg, wParam, lParam);
               });
    buildPlayerPage(g_);
    buildChannelPanel(g_);
    buildSplash(g_);
    // Platform windows start hidden; the show effect then plays over the mapped window.
    g_.playerWindow->showWindow(framework::SkinWindow::kShow);
    g_.playerWindow->playWindowAnimation(kShowEffect, false);
    g_.playerWindow->playWindowAnimation(kHideEffect, true);
    g_.pollTimer->setTickHandler([this] { waitForPage(); });
    g_.pollTimer->setInterval(kPollMs);
    g_.lyricTimer->setTickHandler([this] { followLyrics(g_); });
    // The browser starts once the splash is on the screen: starting it takes a while. The page
    // is waited for at once, not from the poll's next tick; the poll's ticks then run inside
    // this wait, each with a wait of its own, as inside any other.
    loop_.post([this] {
        if (startBrowser()) waitForPage();
    });
}

bool StartUp::startBrowser() {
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
    g_.page->attach(&host);
    loadingSince_ = lastNavigation_ = loop_.now();
    g_.page->navigate(startAddress_);
    // Only now: a tick during the navigation would find the blank page complete.
    browserStarted_ = true;
    return true;
}

void StartUp::waitForPage() {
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
    g_.page->ensureDocument();
    if (!g_.page->waitUntilComplete()) return;
    // An error page completes too, but the player would wait under it for a page that is not
    // there.
    if (isErrorPageAddress(g_.page->location())) {
        retryStartPage();
        return;
    }
    g_.pollTimer->setInterval(0);
    takeBackground();
    g_.playerWindow->setVisible(true);
    wakeOnPageChanges(g_);
    g_.pollTimer->setTickHandler([this] { pollPage(g_); });
    g_.pollTimer->setInterval(kPollMs);
}

void StartUp::retryStartPage() {
    if (loop_.now() - lastNavigation_ < std::chrono::milliseconds(kRetryMs)) return;
    lastNavigation_ = loop_.now();
    g_.page->navigate(startAddress_);
}

void StartUp::takeBackground() {
    if (!g_.images->imageNamed(kBackgroundName)) {
        const page::PageAutomation::Bytes bytes =
            g_.page->elementImageOf("className=fm-bg-default");
        if (!bytes.empty()) {
            g_.playerWindow->setBackgroundImage(g_.images->loadImage(bytes, kBackgroundName));
        }
    }
    // Also without a background picture: the window keeps its own background, and a splash left
    // up would hide a player that works.
    slideSplashAway();
}

void StartUp::slideSplashAway() {
    if (splashLeaving_) return;
    splashLeaving_ = true;
    splashTimer_.setTickHandler([this] { splashStep(); });
    // The first step at once, the next ones a step apart.
    splashStep();
    splashTimer_.setInterval(kSplashStepMs);
}

void StartUp::splashStep() {
    const int y = g_.splashCover->y();
    if (y > -g_.splashCover->height()) {
        g_.splashCover->setY(y - kSplashStepPixels);
        return;
    }
    splashTimer_.setInterval(0);
    splashNotice_.destroy();
    g_.splashLogo->destroy();
    g_.splashCover->destroy();
    splashGone_ = true;
}

void StartUp::showNotice(const std::string& text) {
    if (splashGone_ || g_.splashCover->id() == 0) return;
    if (splashNotice_.id() == 0) {
        if (text.empty()) return;
        const int width = g_.splashCover->width();
        splashNotice_.create(g_.splashCover->id(), 0, g_.splashCover->height() / 2 + 40, width, 24,
                             text, kPlayerFont, 14, 0xFFE6E6E6, 0, 0, 3);
        return;
    }
    splashNotice_.setText(text);
}

std::string StartUp::noticeText() const {
    return splashNotice_.id() == 0 ? std::string() : splashNotice_.text();
}

}  // namespace app
