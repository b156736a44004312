#pragma once

#include <memory>

#include "controls/WindowAnimation.h"
#include "framework/WindowEffect.h"

namespace framework {
class SkinWindow;
}

namespace controls {

// A WindowAnimation seen through the framework's WindowEffect: how a skinned window plays its
// show and hide effects without the framework depending on the controls.
class WindowAnimationEffect final : public framework::WindowEffect {
public:
    explicit WindowAnimationEffect(platform::WindowSystem& windows, double scale = 1)
        : animation_(windows, scale) {}

    void prepare(int effect, const drawing::Bitmap* picture, platform::Rect bounds, bool startNow,
                 FinishedCallback finished, platform::WindowId target) override;
    void setArea(platform::Rect bounds) override;
    void drawBitmap(const drawing::Bitmap& bitmap) override;
    void setTarget(platform::WindowId target) override;
    void start() override { animation_.start(); }
    void reset() override { animation_.reset(); }
    bool isPrepared() const override { return animation_.isPrepared(); }
    bool isRunning() const override { return animation_.isRunning(); }
    bool isFinished() const override { return animation_.isFinished(); }

    WindowAnimation& animation() { return animation_; }

private:
    WindowAnimation animation_;
};

// Gives the window its show and hide animations; the program does this once per skinned window,
// before playWindowAnimation.
void installWindowAnimations(framework::SkinWindow& window);

}  // namespace controls
