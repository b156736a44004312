/*
 * Adapts a WindowAnimation to the framework's WindowEffect interface by unpacking each Rect into
 * separate coordinates and forwarding every call to the one animation it holds.
 * installWindowAnimations gives a skinned window two such effects, both built from its context's
 * window system and scale.
 */
#include "controls/WindowAnimationEffect.h"

#include "framework/FrameworkContext.h"
#include "framework/SkinWindow.h"

namespace controls {

void WindowAnimationEffect::prepare(int effect, const drawing::Bitmap* picture,
                                    platform::Rect bounds, bool startNow, FinishedCallback finished,
                                    platform::WindowId target) {
    animation_.prepare(effect, picture, bounds.x, bounds.y, bounds.width, bounds.height, startNow,
                       std::move(finished), {}, target);
}

void WindowAnimationEffect::setArea(platform::Rect bounds) {
    animation_.setArea(bounds.x, bounds.y, bounds.width, bounds.height);
}

void WindowAnimationEffect::drawBitmap(const drawing::Bitmap& bitmap) {
    animation_.drawBitmap(bitmap);
}

void WindowAnimationEffect::setTarget(platform::WindowId target) {
    animation_.setTargetWindow(target);
    // Presenting to a window is switched on only for a nonzero target, so a target of 0 also
    // switches presenting off.
    animation_.setPresentToWindow(target != 0);
}

void installWindowAnimations(framework::SkinWindow& window) {
    framework::FrameworkContext* context = window.context();
    // A window without a context gets no effects, and nothing reports it.
    if (!context) return;
    window.setWindowEffects(
        std::make_unique<WindowAnimationEffect>(context->windows(), context->scale()),
        std::make_unique<WindowAnimationEffect>(context->windows(), context->scale()));
}

}  // namespace controls
