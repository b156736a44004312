#pragma once

#include <cstdint>
#include <functional>

#include "drawing/Bitmap.h"
#include "platform/WindowSystem.h"

namespace framework {

// A show or hide effect of a skinned window, as the window sees it. The effects themselves live
// with the controls, above this layer (controls::WindowAnimation); the program gives each window
// its two effect objects (SkinWindow::setWindowEffects), the way it installs the tooltip.
//
// The window only prepares, starts and resets an effect and polls whether it runs or has
// finished; the effect shows its frames to the target window by itself.
class WindowEffect {
public:
    using FinishedCallback = std::function<void()>;

    virtual ~WindowEffect() = default;

    // Takes the effect number, a copy of the picture (none: a transparent one of the bounds'
    // size, to be drawn with drawBitmap) and the window's bounds; frames go to `target` (0: the
    // effect runs without showing anything). Does nothing when already prepared.
    virtual void prepare(int effect, const drawing::Bitmap* picture, platform::Rect bounds,
                         bool startNow, FinishedCallback finished, platform::WindowId target) = 0;
    // Only when prepared: new bounds and a transparent picture of their size.
    virtual void setArea(platform::Rect bounds) = 0;
    // Blends the bitmap's top-left part of the bounds' size into the picture.
    virtual void drawBitmap(const drawing::Bitmap& bitmap) = 0;
    // Where the frames go from now on; 0 shows none.
    virtual void setTarget(platform::WindowId target) = 0;
    virtual void start() = 0;
    // Back to unprepared at once; no frame and no finished call follows.
    virtual void reset() = 0;

    virtual bool isPrepared() const = 0;
    virtual bool isRunning() const = 0;
    virtual bool isFinished() const = 0;
};

}  // namespace framework
