#include "app/player/PlayerForm.h"

namespace app {

PlayerForm::PlayerForm(platform::WindowSystem& windows, platform::EventLoop& loop,
                       page::cdp::PageHost::Options hostOptions)
    : windows_(windows),
      window_(windows.createWindow(platform::WindowKind::TopLevel, kBounds, "岚栖FM")),
      host_(std::make_unique<page::cdp::PageHost>(loop, std::move(hostOptions))) {
    // Without its display the program ends at once, and the browser with its profile must not
    // outlive it.
    windows_.setConnectionLostHandler([this] { host_->stop(); });
}

PlayerForm::~PlayerForm() {
    windows_.setConnectionLostHandler(nullptr);
    host_.reset();
    if (windows_.exists(window_)) windows_.destroyWindow(window_);
}

void PlayerForm::close() {
    if (windowAlive()) windows_.sendMessage(window_, platform::msg::WM_CLOSE);
}

}  // namespace app
