#include "controls/WindowAnimation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>

#include "drawing/DrawingSurface.h"
#include "drawing/Painting.h"
#include "drawing/Transforms.h"

namespace controls {

namespace {

constexpr std::int32_t kFirstEffect = 1;
constexpr std::int32_t kLastEffect = 26;

// How the slides of effects 3..10 move the frame: where it starts relative to the window's resting
// place, and how far it moves on each tick. Effects 1 and 2 are the fades without motion.
struct Slide {
    std::int32_t startX;
    std::int32_t startY;
    std::int32_t stepX;
    std::int32_t stepY;
};
constexpr Slide kSlides[] = {
    {0, 0, 0, 0},      // 1 fade in
    {0, 0, 0, 0},      // 2 fade out
    {0, -110, 0, 10},  // 3 slide down into place
    {0, 0, 0, -10},    // 4 slide up
    {-110, 0, 10, 0},  // 5 slide right into place
    {0, 0, -10, 0},    // 6 slide left
    {110, 0, -10, 0},  // 7 slide left into place
    {0, 0, 10, 0},     // 8 slide right
    {0, 110, 0, -10},  // 9 slide up into place
    {0, 0, 0, 10},     // 10 slide down
};

// Effects 19..26: the angle runs from `start` to `end` in steps of `step` degrees while the
// alpha moves by `alphaStep` per tick.
struct Turn {
    std::int32_t start;
    std::int32_t end;
    std::int32_t step;
    std::int32_t alpha;
    std::int32_t alphaStep;
    std::int32_t intervalMs;
};
constexpr Turn kTurns[] = {
    {10, 0, -2, 0, 51, 50},        // 19 turn back from 10 degrees, fading in
    {0, -10, -2, 255, -51, 50},    // 20 turn to -10 degrees, fading out
    {-10, 0, 2, 0, 51, 50},        // 21 turn back from -10 degrees, fading in
    {0, 10, 2, 255, -51, 50},      // 22 turn to 10 degrees, fading out
    {0, -360, -30, 0, 21, 30},     // 23 full turn counter-clockwise, fading in
    {0, -360, -30, 255, -21, 30},  // 24 full turn counter-clockwise, fading out
    {0, 360, 30, 0, 21, 30},       // 25 full turn clockwise, fading in
    {0, 360, 30, 255, -21, 30},    // 26 full turn clockwise, fading out
};

// The interval of the one tick an effect without frames waits before it ends.
constexpr std::int32_t kWithoutRoutineIntervalMs = 15;

bool hasFrameRoutine(std::int32_t effect) {
    return effect >= kFirstEffect && effect <= kLastEffect;
}

bool isShowEffect(std::int32_t effect) {
    return effect % 2 == 1;
}

// Pixel values come from reals by truncation toward zero.
std::int32_t toPixels(double v) {
    return static_cast<std::int32_t>(v);
}

// Whether a coordinate moving by `step` has reached `rest`; an axis that does not move has.
bool reached(std::int32_t value, std::int32_t step, std::int32_t rest) {
    return step > 0 ? value >= rest : step < 0 ? value <= rest : true;
}

}  // namespace

WindowAnimation::WindowAnimation(platform::WindowSystem& windows, double scale)
    : windows_(windows), scale_(scale) {}

WindowAnimation::~WindowAnimation() {
    stopFrameTimer();
}

void WindowAnimation::prepare(std::int32_t effect, const drawing::Bitmap* picture, std::int32_t x,
                              std::int32_t y, std::int32_t width, std::int32_t height,
                              bool startNow, FinishedCallback finished, FrameCallback frame,
                              platform::WindowId window) {
    if (prepared_ || effect < 1) return;
    prepared_ = true;
    effect_ = effect;
    frameTimerBinding_ = [this](platform::EventLoop::TimerId id) { onFrameTimer(id); };
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    finishedCallback_ = std::move(finished);
    frameCallback_ = std::move(frame);
    alpha_ = 255;
    if (window != 0 && windows_.exists(window)) {
        targetWindow_ = window;
        presentToWindow_ = true;
    }
    // Made when something is drawn into it or a frame needs it: a hide effect is prepared long
    // before its picture is drawn at the close, and a transparent picture of the whole window
    // would sit in memory all that time.
    pictureBitmap_ = {};
    if (picture) {
        blendBitmaps(this->picture(), 0, 0, width, height, *picture, 0, 0, width, height, 255);
    }
    if (startNow) start();
}

void WindowAnimation::setArea(std::optional<std::int32_t> x, std::optional<std::int32_t> y,
                              std::optional<std::int32_t> width,
                              std::optional<std::int32_t> height) {
    if (!prepared_) return;
    x_ = x.value_or(x_);
    y_ = y.value_or(y_);
    width_ = width.value_or(width_);
    height_ = height.value_or(height_);
    pictureBitmap_ = {};  // a transparent one of the new size, made when needed
}

drawing::Bitmap& WindowAnimation::picture() {
    if (pictureBitmap_.isEmpty()) pictureBitmap_ = drawing::Bitmap(width_, height_, scale_);
    return pictureBitmap_;
}

void WindowAnimation::drawFromDc(const drawing::Bitmap* dc, std::int32_t destX, std::int32_t destY,
                                 std::optional<std::int32_t> destWidth,
                                 std::optional<std::int32_t> destHeight, std::int32_t sourceX,
                                 std::int32_t sourceY, std::optional<std::int32_t> sourceWidth,
                                 std::optional<std::int32_t> sourceHeight, std::uint8_t alpha) {
    if (!dc) return;
    blendBitmaps(picture(), destX, destY, destWidth.value_or(width_),
                 destHeight.value_or(height_), *dc, sourceX, sourceY, sourceWidth.value_or(width_),
                 sourceHeight.value_or(height_), alpha);
}

void WindowAnimation::drawBitmap(const drawing::Bitmap& bitmap, std::int32_t destX,
                                 std::int32_t destY, std::optional<std::int32_t> destWidth,
                                 std::optional<std::int32_t> destHeight, std::int32_t sourceX,
                                 std::int32_t sourceY, std::optional<std::int32_t> sourceWidth,
                                 std::optional<std::int32_t> sourceHeight, std::uint8_t alpha) {
    drawFromDc(&bitmap, destX, destY, destWidth, destHeight, sourceX, sourceY, sourceWidth,
               sourceHeight, alpha);
}

void WindowAnimation::start() {
    if (!prepared_) return;
    running_ = true;
    finished_ = false;
    firstFrame_ = true;
    step();
}

void WindowAnimation::step() {
    if (!prepared_ || !running_ || finished_) return;
    const Frame result = runFrameRoutine();
    if (firstFrame_) {
        firstFrame_ = false;
        return;
    }
    if (result == Frame::GoOn) {
        copyToTarget();
        presentFrame();
        // A copy: the callback may replace or drop the callbacks, or reset this animation.
        if (FrameCallback callback = frameCallback_) callback(frameBitmap_);
        return;
    }
    endEffect();
}

void WindowAnimation::onFrameTimer(platform::EventLoop::TimerId timerId) {
    if (timerId == 0 || timerId != frameTimerId_) return;
    if (hasFrameRoutine(effect_)) {
        step();
        return;
    }
    // An effect without frames ends here. Left running, it would never finish, and a window
    // closing through such a hide effect would never close.
    effect_ = 0;
    endEffect();
}

void WindowAnimation::endEffect() {
    finish();
    if (FinishedCallback callback = finishedCallback_) callback();
}

void WindowAnimation::finish() {
    running_ = false;
    finished_ = true;
    firstFrame_ = false;
    releaseFrames();
}

void WindowAnimation::releaseFrames() {
    frameBitmap_ = {};
    stopFrameTimer();
}

void WindowAnimation::reset() {
    stopFrameTimer();
    frameTimerBinding_ = nullptr;
    pictureBitmap_ = {};
    frameBitmap_ = {};
    // Not only at the end of an effect: a reset in the middle of a blur or a turn would otherwise
    // keep a copy of the whole window until the next such effect.
    workingCopy_ = {};
    effect_ = 0;
    prepared_ = false;
    running_ = false;
    finished_ = false;
    firstFrame_ = false;
    targetDc_ = nullptr;
    targetWindow_ = 0;
    presentToWindow_ = false;
    frameX_ = frameY_ = frameWidth_ = frameHeight_ = 0;
    counter_ = 0;
    counterStep_ = 0;
    alpha_ = 0;
}

void WindowAnimation::setEffect(std::int32_t n) {
    if (prepared_ || n <= 0 || n == effect_) return;
    finish();
    effect_ = n;
}

void WindowAnimation::startFrameTimer(std::int32_t intervalMs) {
    stopFrameTimer();
    if (!frameTimerBinding_) return;
    // The tick has to tell the binding which timer it belongs to, and the id is known only once
    // the timer exists.
    auto id = std::make_shared<platform::EventLoop::TimerId>(0);
    frameTimerId_ = windows_.loop().addTimer(std::chrono::milliseconds(intervalMs),
                                             [binding = frameTimerBinding_, id] { binding(*id); });
    *id = frameTimerId_;
}

void WindowAnimation::stopFrameTimer() {
    if (frameTimerId_ != 0) windows_.loop().killTimer(frameTimerId_);
    frameTimerId_ = 0;
}

void WindowAnimation::createFrameBitmap(std::optional<std::int32_t> width,
                                        std::optional<std::int32_t> height) {
    frameBitmap_ = {};
    frameBitmap_ = drawing::Bitmap(width.value_or(width_), height.value_or(height_), scale_);
}

void WindowAnimation::blendBitmaps(drawing::Bitmap& dest, std::int32_t destX, std::int32_t destY,
                                   std::int32_t destWidth, std::int32_t destHeight,
                                   const drawing::Bitmap& source, std::int32_t sourceX,
                                   std::int32_t sourceY, std::int32_t sourceWidth,
                                   std::int32_t sourceHeight, std::uint8_t alpha) {
    if (dest.isEmpty() || source.isEmpty()) return;
    drawing::DrawingSurface surface;
    drawing::drawBitmap(surface.createWithGraphics(dest), source,
                        {static_cast<float>(destX), static_cast<float>(destY),
                         static_cast<float>(destWidth), static_cast<float>(destHeight)},
                        {static_cast<float>(sourceX), static_cast<float>(sourceY),
                         static_cast<float>(sourceWidth), static_cast<float>(sourceHeight)},
                        alpha);
}

void WindowAnimation::copyToTarget() {
    if (frameBitmap_.isEmpty() || !targetDc_ || !prepared_ || !running_) return;
    blendBitmaps(*targetDc_, 0, 0, width_, height_, frameBitmap_, 0, 0, width_, height_, 255);
}

void WindowAnimation::presentFrame() {
    if (!prepared_ || !running_ || !presentToWindow_ || frameBitmap_.isEmpty()) return;
    // The window may have been destroyed behind the animation's back; the effect still runs to
    // its end, it only has nowhere to show.
    if (!windows_.exists(targetWindow_)) return;
    const platform::PixelView frame{reinterpret_cast<const std::uint32_t*>(frameBitmap_.data()),
                                    frameBitmap_.width(), frameBitmap_.height(),
                                    frameBitmap_.stride()};
    windows_.present(targetWindow_, frame, {frameX_, frameY_, frameWidth_, frameHeight_},
                     static_cast<std::uint8_t>(std::clamp(alpha_, 0, 255)));
}

WindowAnimation::Frame WindowAnimation::runFrameRoutine() {
    if (effect_ >= 1 && effect_ <= 10) return fadeOrSlideFrame();
    if (effect_ == 11 || effect_ == 12) return zoomFrame();
    if (effect_ == 13 || effect_ == 14) return springyZoomFrame();
    if (effect_ == 15 || effect_ == 16) return wipeFrame();
    if (effect_ == 17 || effect_ == 18) return blurFrame();
    if (effect_ >= 19 && effect_ <= 26) return turnFrame();
    return frameWithoutRoutine();
}

void WindowAnimation::setUpFrames(std::int32_t frameX, std::int32_t frameY, std::int32_t frameWidth,
                                  std::int32_t frameHeight, std::int32_t alpha,
                                  std::int32_t counter, std::int32_t counterStep,
                                  std::int32_t intervalMs) {
    frameX_ = frameX;
    frameY_ = frameY;
    frameWidth_ = frameWidth;
    frameHeight_ = frameHeight;
    alpha_ = alpha;
    counter_ = counter;
    counterStep_ = counterStep;
    releaseFrames();
    createFrameBitmap(frameWidth, frameHeight);
    startFrameTimer(intervalMs);
}

void WindowAnimation::drawPicture(double x, double y, double width, double height) {
    frameBitmap_.clear();
    blendBitmaps(frameBitmap_, toPixels(x), toPixels(y), toPixels(width), toPixels(height),
                 picture(), 0, 0, width_, height_, 255);
}

// Effects 1..10: the frame is the picture itself; only the alpha and, for the slides, the
// position change.
WindowAnimation::Frame WindowAnimation::fadeOrSlideFrame() {
    const Slide& slide = kSlides[effect_ - 1];
    const bool fadeIn = isShowEffect(effect_);
    if (firstFrame_) {
        setUpFrames(x_ + slide.startX, y_ + slide.startY, width_, height_, fadeIn ? 0 : 255,
                    fadeIn ? 0 : 255, 25, 15);
        blendBitmaps(frameBitmap_, 0, 0, width_, height_, picture(), 0, 0, width_, height_,
                     255);
        return Frame::GoOn;
    }
    if (fadeIn ? counter_ >= 256 : counter_ < 0) return Frame::Done;
    frameX_ += slide.stepX;
    frameY_ += slide.stepY;
    const bool slidesIntoPlace = fadeIn && (slide.stepX != 0 || slide.stepY != 0);
    if (slidesIntoPlace && reached(frameX_, slide.stepX, x_) && reached(frameY_, slide.stepY, y_)) {
        // The resting frame is not presented: the window's own rendering shows it in place.
        frameX_ = x_;
        frameY_ = y_;
        return Frame::Done;
    }
    if (fadeIn) {
        alpha_ = std::min(counter_ + counterStep_, 255);
        counter_ += counterStep_;
    } else {
        alpha_ = std::max(counter_ - counterStep_, 0);
        counter_ -= counterStep_;
    }
    return Frame::GoOn;
}

// Effects 11 and 12: the picture grows from 80 pixels narrower than the window to its own size,
// or shrinks the other way, centred, keeping its aspect ratio.
WindowAnimation::Frame WindowAnimation::zoomFrame() {
    const bool in = effect_ == 11;
    if (firstFrame_) {
        setUpFrames(x_, y_, width_, height_, in ? 0 : 255, in ? -80 : 0, 10, 20);
        return Frame::GoOn;
    }
    std::int32_t b;
    if (in) {
        if (counter_ >= 0) return Frame::Done;
        counter_ += counterStep_;
        alpha_ = std::min(alpha_ + 35, 255);
        b = -std::min(counter_, 0);
    } else {
        if (counter_ <= -80) return Frame::Done;
        counter_ -= counterStep_;
        alpha_ = std::max(alpha_ - 35, 0);
        b = -std::max(counter_, -80);
    }
    const double ratio = width_ > 0 ? static_cast<double>(height_) / width_ : 0;
    const double h = ratio * (width_ - b);
    drawPicture(b / 2.0, height_ / 2.0 - h / 2, width_ - b, h);
    return Frame::GoOn;
}

// Effects 13 and 14: the frame is 40 pixels larger than the window on every side, so the picture
// can swell past the window's own size; it ends (13) or starts (14) exactly in place.
WindowAnimation::Frame WindowAnimation::springyZoomFrame() {
    const bool in = effect_ == 13;
    if (firstFrame_) {
        setUpFrames(x_ - 40, y_ - 40, width_ + 80, height_ + 80, in ? 0 : 255, in ? -80 : 120, 10,
                    in ? 15 : 25);
        return Frame::GoOn;
    }
    if (in) {
        if (counter_ >= 120) return Frame::Done;
        counter_ += counterStep_;
        alpha_ = std::min(alpha_ + 13, 255);
    } else {
        if (counter_ <= -80) return Frame::Done;
        counter_ -= counterStep_;
        alpha_ = std::max(alpha_ - 13, 0);
    }
    const std::int32_t a = counter_ > 59 ? 120 - counter_ : counter_;
    const double ratio = width_ > 0 ? static_cast<double>(height_) / width_ : 0;
    const double w = a + width_;
    const double h = ratio * w;
    drawPicture(-a / 2.0 + 40, height_ / 2.0 - h / 2 + 40, w, h);
    return Frame::GoOn;
}

// Effects 15 and 16: rows fade from the top downward; a row's alpha falls with its distance from
// the top, and rows whose alpha would drop below 0 are left out.
WindowAnimation::Frame WindowAnimation::wipeFrame() {
    const bool in = effect_ == 15;
    if (firstFrame_) {
        setUpFrames(x_, y_, width_, height_, 255, in ? 0 : 255, 30, in ? 20 : 30);
        return Frame::GoOn;
    }
    std::int32_t a;
    if (in) {
        if (counter_ >= 255) return Frame::Done;
        counter_ += counterStep_;
        a = std::min(counter_, 255);
    } else {
        if (counter_ <= 0) return Frame::Done;
        counter_ -= counterStep_;
        a = std::max(counter_, 0);
    }
    frameBitmap_.clear();
    for (std::int32_t i = 1; i <= height_; ++i) {
        const double rowAlpha = a >= 255 ? 255.0 : a - static_cast<double>(i) / height_ * 255;
        if (rowAlpha < 0) break;
        // A logical row is as many pixel rows as the scale makes of it.
        const auto rowAlphaByte = static_cast<std::uint8_t>(toPixels(rowAlpha));
        for (int y = frameBitmap_.toPixels(i - 1); y < frameBitmap_.toPixels(i); ++y) {
            drawing::blendRow(frameBitmap_, y, picture(), y, rowAlphaByte);
        }
    }
    return Frame::GoOn;
}

// Effects 17 and 18: the picture is drawn through a smaller copy of itself, which blurs it; the
// blur level falls (17) or rises (18) by 3 per tick.
WindowAnimation::Frame WindowAnimation::blurFrame() {
    const bool in = effect_ == 17;
    if (firstFrame_) {
        setUpFrames(x_, y_, width_, height_, in ? 0 : 255, in ? 10 : 1, 3, 100);
        workingCopy_ = picture().copy();
        return Frame::GoOn;
    }
    if (in) {
        if (counter_ <= 4) {
            workingCopy_ = {};
            return Frame::Done;
        }
        alpha_ = std::min(alpha_ + 130, 255);
        counter_ -= counterStep_;
    } else {
        if (counter_ >= 11) {
            workingCopy_ = {};
            return Frame::Done;
        }
        alpha_ = std::max(alpha_ - 86, 0);
        counter_ += counterStep_;
    }
    frameBitmap_.clear();
    drawBlurred(counter_);
    return Frame::GoOn;
}

void WindowAnimation::drawBlurred(std::int32_t level) {
    if (level <= 0) {
        blendBitmaps(frameBitmap_, 0, 0, width_, height_, workingCopy_, 0, 0, width_, height_, 255);
        return;
    }
    const std::int32_t b = 2 * level;
    // A window narrower than b pixels still gets a one-pixel copy rather than no picture at all.
    const std::int32_t smallWidth = std::max(width_ / b, 1);
    const std::int32_t smallHeight = std::max(height_ / b, 1);
    const drawing::Bitmap small = drawing::scaledCopy(workingCopy_, smallWidth, smallHeight);
    blendBitmaps(frameBitmap_, 0, 0, width_ + b, height_ + b, small, 0, 0, smallWidth, smallHeight,
                 255);
}

// Effects 19..26: the picture turns about its centre; the frame becomes the turned picture's
// bounding box, placed so that the centre stays where the window's centre is.
WindowAnimation::Frame WindowAnimation::turnFrame() {
    const Turn& turn = kTurns[effect_ - 19];
    if (firstFrame_) {
        setUpFrames(x_, y_, width_, height_, turn.alpha, turn.start, turn.step, turn.intervalMs);
        workingCopy_ = picture().copy();
        return Frame::GoOn;
    }
    const bool ended = turn.step < 0 ? counter_ <= turn.end : counter_ >= turn.end;
    if (ended) {
        workingCopy_ = {};
        return Frame::Done;
    }
    counter_ += counterStep_;
    alpha_ = std::clamp(alpha_ + turn.alphaStep, 0, 255);
    if (turn.step < 0 ? counter_ < turn.end : counter_ > turn.end) {
        counter_ = turn.end;
        alpha_ = turn.alphaStep > 0 ? 255 : 0;
    }
    drawTurned(counter_);
    return Frame::GoOn;
}

void WindowAnimation::drawTurned(std::int32_t degrees) {
    const double theta = degrees * std::numbers::pi / 180.0;
    const double s = std::abs(std::sin(theta));
    const double c = std::abs(std::cos(theta));
    // The small allowance keeps a whole size whole where sin and cos are not exact in floating
    // point (a full turn would otherwise lose a pixel).
    constexpr double kAllowance = 1e-9;
    const std::int32_t w = toPixels(height_ * s + width_ * c + kAllowance);
    const std::int32_t h = toPixels(height_ * c + width_ * s + kAllowance);
    createFrameBitmap(w, h);
    frameWidth_ = w;
    frameHeight_ = h;
    frameX_ = x_ + (width_ - w) / 2;
    frameY_ = y_ + (height_ - h) / 2;
    drawing::DrawingSurface surface;
    drawing::drawBitmapRotated(surface.createWithGraphics(frameBitmap_), workingCopy_, w / 2.0,
                               h / 2.0, degrees);
}

// Effect 0 and numbers past 26: there is nothing to draw. The set-up only starts the frame timer,
// whose first tick ends the effect (onFrameTimer), as for effect numbers of 1000 and more.
WindowAnimation::Frame WindowAnimation::frameWithoutRoutine() {
    if (firstFrame_) {
        releaseFrames();
        startFrameTimer(kWithoutRoutineIntervalMs);
        return Frame::GoOn;
    }
    return Frame::Done;
}

}  // namespace controls
