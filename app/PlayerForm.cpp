/*
 * Creates the player's top-level window together with its page host; destruction ends the host
 * first and then destroys the window, but only if the window system still has it.
 */
#include "app/PlayerForm.h"

namespace app {

PlayerForm::PlayerForm(platform::WindowSystem& windows, platform::EventLoop& loop,
                       page::cdp::PageHost::Options hostOptions)
    : windows_(windows),
      window_(windows.createWindow(platform::WindowKind::TopLevel, kBounds, "岚栖FM")),
      host_(std::make_unique<page::cdp::PageHost>(loop, std::move(hostOptions))) {}

PlayerForm::~PlayerForm() {
    host_.reset();
    if (windows_.exists(window_)) windows_.destroyWindow(window_);
}

void PlayerForm::close() {
    // Asks the window to close through a message rather than destroying it here.
    if (windowAlive()) windows_.sendMessage(window_, platform::msg::WM_CLOSE);
}

}  // namespace app
