// The player's start-up with a browser that starts but never answers: it is given its whole
// start time, however often the poll timer ticks meanwhile, and tried again a while after it
// failed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/player/Player.h"
#include "app/player/PlayerForm.h"
#include "framework/FrameworkContext.h"
#include "platform/offscreen/OffscreenWindowSystem.h"

using namespace std::chrono_literals;

namespace {

// A stand-in browser that notes each start in a file and then keeps its pipe open in silence.
class SilentBrowser {
public:
    SilentBrowser() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("lanqi-silent-browser-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        std::ofstream script(executable());
        script << "#!/bin/sh\necho started >> '" << log().string() << "'\nexec sleep 120\n";
        script.close();
        std::filesystem::permissions(executable(), std::filesystem::perms::owner_all);
    }
    ~SilentBrowser() { std::filesystem::remove_all(folder_); }

    std::filesystem::path executable() const { return folder_ / "browser"; }
    std::filesystem::path log() const { return folder_ / "starts"; }
    int starts() const {
        std::ifstream in(log());
        int lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        return lines;
    }

private:
    std::filesystem::path folder_;
};

page::cdp::PageHost::Options hostOptions(const SilentBrowser& browser) {
    page::cdp::PageHost::Options options;
    options.browser.executable = browser.executable().string();
    return options;
}

class BrowserStartTest : public ::testing::Test {
protected:
    SilentBrowser browser;
    platform::EventLoop loop{platform::EventLoop::TimeSource::Manual};
    platform::OffscreenWindowSystem windows{loop};
    framework::FrameworkContext context{windows};
    app::PlayerForm form{windows, loop, hostOptions(browser)};
    app::Player player{loop, form, "file:///srv/station/index.html"};
};

}  // namespace

TEST_F(BrowserStartTest, ASilentBrowserIsWaitedForOnceAndTriedAgainLater) {
    player.onPlayerWindowCreated();
    // The start waits up to its time-out while the poll timer ticks every 100 ms.
    ASSERT_TRUE(loop.runFor(60s, [&] { return !player.noticeText().empty(); }))
        << "the failed start was not told";
    const auto failed = loop.now();
    EXPECT_EQ(browser.starts(), 1) << "a tick started another browser during the first start";
    EXPECT_NE(player.noticeText().find("does not answer"), std::string::npos)
        << player.noticeText();
    EXPECT_FALSE(form.host().ready());

    ASSERT_TRUE(loop.runFor(60s, [&] { return browser.starts() == 2; }));
    EXPECT_GE(loop.now() - failed, std::chrono::milliseconds(app::Player::kRetryMs));
}
