#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/WindowAnimationEffect.h"
#include "framework/ControlRecord.h"
#include "framework/FrameworkContext.h"
#include "framework/SkinWindow.h"
#include "framework/TipService.h"
#include "platform/offscreen/OffscreenWindowSystem.h"

namespace skintest {

using namespace std::chrono_literals;
using framework::ControlId;
using platform::Point;
using platform::Rect;
namespace msg = platform::msg;

struct Message {
    ControlId id;
    std::uint32_t msg;
    bool operator==(const Message&) const = default;
};

// A plain control that logs what reaches its class handler; it can stop messages there and grab
// the mouse on a press, as a slider would.
class Probe : public framework::Control {
public:
    using Control::Control;
    int handleMessage(platform::WindowId hwnd, ControlId, std::uint32_t m, std::uintptr_t,
                      std::intptr_t) override {
        seen.push_back(m);
        if (grabs && m == msg::WM_LBUTTONDOWN) captureMouse(hwnd);
        return handleResult;
    }
    int count(std::uint32_t m) const {
        int n = 0;
        for (std::uint32_t s : seen) n += s == m;
        return n;
    }

    std::vector<std::uint32_t> seen;
    int handleResult = 1;
    bool grabs = false;
};

// A tip service that remembers the texts it was given and the last area.
class RecordingTip : public framework::TipService {
public:
    void attachTip(platform::WindowId, const std::string& text, platform::Rect area, int) override {
        texts.push_back(text);
        this->area = area;
    }
    void closeTip() override {}
    std::vector<std::string> texts;
    platform::Rect area;
};

// The form of the player: a 600 x 400 window at (100, 100), shown, with a skinned window attached.
// Its client area starts at (106, 106) on the screen.
class SkinWindowFixture : public ::testing::Test {
protected:
    static constexpr Rect kForm{100, 100, 600, 400};
    static constexpr Point kClientOrigin{106, 106};

    SkinWindowFixture() { windows.show(form); }

    // Attaches with the flags; the window's callback logs every message it sees.
    ControlId attach(int captionFlags = framework::SkinWindow::kCaptionClose) {
        framework::SkinWindow::AttachOptions options;
        options.captionFlags = captionFlags;
        options.backgroundColor = 0xFF204060;
        options.callback = [this](platform::WindowId, ControlId id, std::uint32_t m, std::uintptr_t,
                                  std::intptr_t) {
            windowSaw.push_back({id, m});
            if (closeAnswer && m == msg::WM_CLOSE) return *closeAnswer;
            return 1;
        };
        return window.attach(form, options);
    }

    void installEffects() { controls::installWindowAnimations(window); }

    // Lets the window timer render and present whatever is dirty.
    void settle() { loop.runFor(100ms); }

    framework::ControlRecord& rec(ControlId id) { return *context.registry().find(id); }

    // A probe placed in the client area of the window.
    std::unique_ptr<Probe> probe(int x, int y, int width, int height) {
        auto p = std::make_unique<Probe>(context);
        p->registerControl(x, y, width, height, "PROBE");
        window.addChild(p->id(), window.id());
        return p;
    }

    Point screen(int clientX, int clientY) const {
        return {kClientOrigin.x + clientX, kClientOrigin.y + clientY};
    }

    int windowCount(ControlId id, std::uint32_t m) const {
        int n = 0;
        for (const Message& s : windowSaw) n += s.id == id && s.msg == m;
        return n;
    }

    const platform::OffscreenWindowSystem::Picture& shown() const { return *windows.picture(form); }
    std::uint32_t shownPixel(int x, int y) const {
        const auto& p = shown();
        return p.pixels[static_cast<std::size_t>(y) * p.width + x];
    }

    platform::EventLoop loop{platform::EventLoop::TimeSource::Manual};
    platform::OffscreenWindowSystem windows{loop};
    framework::FrameworkContext context{windows, {.osVersionText = {}, .idSeed = 200000}};
    platform::WindowId form = windows.createWindow(platform::WindowKind::TopLevel, kForm, "form");
    framework::SkinWindow window{context};
    std::vector<Message> windowSaw;
    std::optional<int> closeAnswer;
};

}  // namespace skintest
