#pragma once

#include <memory>
#include <optional>
#include <string>

#include "framework/ControlRegistry.h"
#include "framework/DefaultStyle.h"
#include "framework/MemoryReport.h"
#include "framework/TipService.h"
#include "framework/WindowClasses.h"
#include "framework/WindowCursor.h"
#include "platform/ScaledWindowSystem.h"
#include "platform/WindowSystem.h"

namespace framework {

// The framework's process-wide state: the control registry, the work area, the tooltip, the
// default style, the id counter and the window system and loop everything runs on.
//
// The program makes one at start-up, before its first window, and keeps it until exit. Tests make
// their own over an offscreen window system and a manual-time loop. The newest living context is
// the current one; controls that were not given a context use it, and keep the one they
// registered in.
class FrameworkContext {
public:
    struct Options {
        // The system's version text; this platform has none (OS code 0).
        std::optional<std::string> osVersionText;
        // Fixes the id counter's start instead of drawing it at random (tests only).
        std::optional<ControlId> idSeed;
        // Device pixels per logical pixel: the desktop's scale. Controls, layout and input stay
        // in logical pixels; windows and every bitmap drawn for them are in device pixels.
        double scale = 1;
    };

    static constexpr ControlId kMinIdSeed = 100000;
    static constexpr ControlId kMaxIdSeed = 400000;

    explicit FrameworkContext(platform::WindowSystem& windows);
    FrameworkContext(platform::WindowSystem& windows, Options options);
    // Unregisters every control that is still registered (their objects stay usable and are
    // simply unregistered), then closes the tooltip.
    ~FrameworkContext();
    FrameworkContext(const FrameworkContext&) = delete;
    FrameworkContext& operator=(const FrameworkContext&) = delete;

    // The newest living context, or null.
    static FrameworkContext* current();

    // The window system in logical pixels: at a scale other than 1, one that converts to the
    // device pixels of the system it was made with (platform::ScaledWindowSystem).
    platform::WindowSystem& windows() const { return windows_; }
    double scale() const { return scale_; }
    platform::EventLoop& loop() const { return windows_.loop(); }
    ControlRegistry& registry() { return registry_; }
    const ControlRegistry& registry() const { return registry_; }
    WindowClasses& windowClasses() { return windowClasses_; }

    int osVersionCode() const { return osVersionCode_; }

    // The next control id; the counter only grows.
    ControlId nextControlId() { return ++idCounter_; }
    ControlId idSeed() const { return idSeed_; }

    // The area a maximised window covers; all zero until the first update.
    platform::Rect workArea() const { return workArea_; }
    void updateWorkArea() { workArea_ = windows_.workArea(); }

    DefaultStyle& defaultStyle() { return defaultStyle_; }

    // The process-wide tooltip; null until the program installs one.
    TipService* tip() const { return tip_.get(); }
    void setTip(std::unique_ptr<TipService> tip);

    // The cursor the program puts on windows by hand (setWindowCursor).
    WindowCursor& windowCursor() { return windowCursor_; }

private:
    double scale_ = 1;
    std::unique_ptr<platform::ScaledWindowSystem> scaled_;
    platform::WindowSystem& windows_;
    FrameworkContext* previous_ = nullptr;
    ControlRegistry registry_;
    platform::Rect workArea_;
    std::unique_ptr<TipService> tip_;
    int osVersionCode_ = 0;
    ControlId idSeed_ = 0;
    ControlId idCounter_ = 0;
    WindowClasses windowClasses_;
    DefaultStyle defaultStyle_;
    WindowCursor windowCursor_{*this};
    MemoryReport memoryReport_{*this};
};

}  // namespace framework
