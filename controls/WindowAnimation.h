#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "drawing/Bitmap.h"
#include "platform/EventLoop.h"
#include "platform/WindowSystem.h"

namespace controls {

// A short show or hide effect of a skinned window. It takes a picture of the window's look and,
// on a frame timer, computes frames from it and presents each one straight to the window with its
// own position, size and overall opacity, so no control is repainted while an effect runs.
//
// Effects 1 to 26 come in mirrored pairs, odd ones show and even ones hide:
//   1/2 fade in/out; 3..10 slide into place fading in / slide away fading out (3 down, 4 up,
//   5 right, 6 left, 7 left, 8 right, 9 up, 10 down); 11/12 zoom; 13/14 springy zoom (the
//   player's own: the frame is 40 pixels larger than the window on every side); 15/16 wipe from
//   the top; 17/18 blur; 19..22 turn by 10 degrees; 23..26 full turns.
// Any other effect number has no frames: it ends at the first tick.
//
// Frame ticks are event-loop timers of the user-interface thread, the same thread that polls
// isRunning/isFinished and calls reset. A tick therefore never overlaps that code: each flag is
// written after the frame work it announces simply by program order (finished is set after the
// last present), and reset can never meet a tick half done.
class WindowAnimation {
public:
    // Called once when an effect ends, after the animation has finished.
    using FinishedCallback = std::function<void()>;
    // Called after every presented frame with the frame just shown.
    using FrameCallback = std::function<void(const drawing::Bitmap& frame)>;

    // Positions, sizes and steps are logical pixels, as the window's; the frames are drawn at
    // `scale` (the window's device pixels per logical pixel), so an effect takes the same frames
    // and times at any scale.
    explicit WindowAnimation(platform::WindowSystem& windows, double scale = 1);
    ~WindowAnimation();
    WindowAnimation(const WindowAnimation&) = delete;
    WindowAnimation& operator=(const WindowAnimation&) = delete;

    // Takes the configuration and a copy of `picture` (width x height of it; none leaves the
    // picture transparent, to be drawn with drawFromDc/drawBitmap). Frames go to `window` when it
    // exists. Does nothing when already prepared or when effect < 1.
    void prepare(std::int32_t effect, const drawing::Bitmap* picture, std::int32_t x,
                 std::int32_t y, std::int32_t width, std::int32_t height, bool startNow = false,
                 FinishedCallback finished = {}, FrameCallback frame = {},
                 platform::WindowId window = 0);
    // Only when prepared: stores the given bounds and starts over with a transparent picture of
    // the (new) size.
    void setArea(std::optional<std::int32_t> x = {}, std::optional<std::int32_t> y = {},
                 std::optional<std::int32_t> width = {}, std::optional<std::int32_t> height = {});
    // Blends part of `dc` into the picture, source-over at `alpha`; omitted sizes are the
    // animation's width and height. A missing `dc` draws nothing.
    void drawFromDc(const drawing::Bitmap* dc, std::int32_t destX = 0, std::int32_t destY = 0,
                    std::optional<std::int32_t> destWidth = {},
                    std::optional<std::int32_t> destHeight = {}, std::int32_t sourceX = 0,
                    std::int32_t sourceY = 0, std::optional<std::int32_t> sourceWidth = {},
                    std::optional<std::int32_t> sourceHeight = {}, std::uint8_t alpha = 255);
    void drawBitmap(const drawing::Bitmap& bitmap, std::int32_t destX = 0, std::int32_t destY = 0,
                    std::optional<std::int32_t> destWidth = {},
                    std::optional<std::int32_t> destHeight = {}, std::int32_t sourceX = 0,
                    std::int32_t sourceY = 0, std::optional<std::int32_t> sourceWidth = {},
                    std::optional<std::int32_t> sourceHeight = {}, std::uint8_t alpha = 255);

    // Only when prepared: runs the effect from its set-up (also after it finished).
    void start();
    // One frame: the first step after start only sets the effect up; later steps present a frame
    // or end the effect.
    void step();
    // The frame timer's tick; ticks of other timers are ignored.
    void onFrameTimer(platform::EventLoop::TimerId timerId);
    // Ends the effect: not running, finished, frame bitmap and frame timer released. The picture
    // stays, so start can run the effect again.
    void finish();
    void releaseFrames();
    // Back to unprepared: the timer stops at once, bitmaps and the target go; the bounds and the
    // callbacks stay.
    void reset();
    // Only when not prepared, n > 0 and n differs from the effect: finish, then take n.
    void setEffect(std::int32_t n);

    void startFrameTimer(std::int32_t intervalMs);
    void stopFrameTimer();
    // A new transparent frame bitmap; omitted sizes are the animation's width and height.
    void createFrameBitmap(std::optional<std::int32_t> width = {},
                           std::optional<std::int32_t> height = {});
    // Blends the source rectangle of `source` into the destination rectangle of `dest` (scaled
    // when the sizes differ), source-over with a constant alpha and the source's own alpha.
    static void blendBitmaps(drawing::Bitmap& dest, std::int32_t destX, std::int32_t destY,
                             std::int32_t destWidth, std::int32_t destHeight,
                             const drawing::Bitmap& source, std::int32_t sourceX,
                             std::int32_t sourceY, std::int32_t sourceWidth,
                             std::int32_t sourceHeight, std::uint8_t alpha);
    // While prepared and running: blends the frame's (0, 0, width, height) into the target bitmap.
    void copyToTarget();
    // While prepared and running, when presenting to a window that still exists: shows the frame
    // bitmap as the window at the frame bounds with the frame's alpha.
    void presentFrame();

    bool isPrepared() const { return prepared_; }
    bool isRunning() const { return running_; }
    bool isFinished() const { return finished_; }
    std::int32_t effect() const { return effect_; }

    platform::WindowId targetWindow() const { return targetWindow_; }
    void setTargetWindow(platform::WindowId window) { targetWindow_ = window; }
    const FinishedCallback& finishedCallback() const { return finishedCallback_; }
    void setFinishedCallback(FinishedCallback callback) { finishedCallback_ = std::move(callback); }
    // A borrowed bitmap that every presented frame is also copied into; null for none.
    drawing::Bitmap* targetDc() const { return targetDc_; }
    void setTargetDc(drawing::Bitmap* target) { targetDc_ = target; }
    bool presentToWindow() const { return presentToWindow_; }
    void setPresentToWindow(bool present) { presentToWindow_ = present; }
    const drawing::Bitmap& frameBitmap() const { return frameBitmap_; }

private:
    // What an effect's frame routine tells step.
    enum class Frame { Done = 0, GoOn = 1 };

    Frame runFrameRoutine();
    Frame fadeOrSlideFrame();
    Frame zoomFrame();
    Frame springyZoomFrame();
    Frame wipeFrame();
    Frame blurFrame();
    Frame turnFrame();
    Frame frameWithoutRoutine();

    // The common set-up of every effect: frame bounds, alpha, counter and step, a new frame
    // bitmap of the frame's size and the frame timer.
    void setUpFrames(std::int32_t frameX, std::int32_t frameY, std::int32_t frameWidth,
                     std::int32_t frameHeight, std::int32_t alpha, std::int32_t counter,
                     std::int32_t counterStep, std::int32_t intervalMs);
    // Clears the frame and draws the whole picture into the rectangle (truncated to pixels).
    // The picture the effect shows, transparent and of the effect's size until drawn into.
    drawing::Bitmap& picture();
    void drawPicture(double x, double y, double width, double height);
    void drawBlurred(std::int32_t level);
    void drawTurned(std::int32_t degrees);
    void endEffect();

    platform::WindowSystem& windows_;
    double scale_ = 1;

    std::int32_t effect_ = 0;
    bool prepared_ = false;
    bool running_ = false;
    bool finished_ = false;
    platform::EventLoop::TimerId frameTimerId_ = 0;
    std::function<void(platform::EventLoop::TimerId)> frameTimerBinding_;
    drawing::Bitmap pictureBitmap_;
    drawing::Bitmap frameBitmap_;
    drawing::Bitmap* targetDc_ = nullptr;
    platform::WindowId targetWindow_ = 0;
    bool presentToWindow_ = false;
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    FinishedCallback finishedCallback_;
    FrameCallback frameCallback_;
    bool firstFrame_ = false;
    std::int32_t frameX_ = 0;
    std::int32_t frameY_ = 0;
    std::int32_t frameWidth_ = 0;
    std::int32_t frameHeight_ = 0;
    std::int32_t counter_ = 0;
    std::int32_t counterStep_ = 0;
    std::int32_t alpha_ = 0;
    drawing::Bitmap workingCopy_;
};

}  // namespace controls
