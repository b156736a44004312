#pragma once

#include <vector>

#include "drawing/Image.h"
#include "framework/Control.h"

namespace controls {

// Shows one picture in one of the four placements of framework::drawImage (stretched, nine-grid,
// natural size, shrunk to fit) and plays the frames of an animated GIF with the delays stored in
// it. Lets every message pass.
//
// Frame numbers: 0 is rewound (the first frame shows); 1..N while playing, where frame number k
// shows frame k - 1 of the picture for delay k - 1. The animation runs on a control timer, so
// its ticks come from the event loop like every other event.
//
// The picture is borrowed: the caller keeps it alive while the box shows it.
class PictureBox : public framework::Control {
public:
    static constexpr const char* kKind = "FXCL_PICBOX";
    // A frame whose stored delay is 0 stays this long, as browsers show it.
    static constexpr int kZeroDelayMs = 100;

    using Control::Control;

    // Registers the box as a child of `parent`, with the picture (may be null) and the draw mode
    // (any value but 0..3 becomes 0).
    framework::ControlId create(framework::ControlId parent, int x, int y, int width, int height,
                                const drawing::Image* image, int drawMode);
    // Rewinds, then shows the picture (null: none) from its first frame.
    void setImage(const drawing::Image* image);
    const drawing::Image* image() const { return image_; }

    int frameNumber() const { return frameNumber_; }
    // -1 or a number above N go to N; numbers below -1 are ignored.
    void setFrameNumber(int n);
    // N + 1: the frame numbers there are, counting the rewound position.
    int framePositionCount() const { return static_cast<int>(frameDelays_.size()) + 1; }

    // Starts the animation at the next frame; nothing for a still picture or while playing. The
    // frame on screen stays until the first tick.
    void play();
    // Stops the animation where it is.
    void pause();
    // Stops the animation and shows the first frame again.
    void stop();
    // Stops the animation and goes to frame number 0 without repainting.
    void rewind();
    // Reads the frame delays of the picture: none for a still picture or no picture.
    void loadFrameInfo();

    // Values outside 0..3 are ignored.
    void setDrawMode(int mode);
    int drawMode() const { return drawMode_; }
    bool isPlaying() const { return frameTimer_ != 0; }
    const std::vector<int>& frameDelays() const { return frameDelays_; }

    // Rewinds, forgets the picture and unregisters.
    void destroy();

    void onMediaTimer(TimerId timerId, std::intptr_t user) override;
    void paint() override;

private:
    // To the next frame number, wrapping after N to 1.
    void advance();
    // How long the current frame number stays, in milliseconds.
    int currentDelayMs() const;

    const drawing::Image* image_ = nullptr;
    std::vector<int> frameDelays_;  // hundredths of a second
    TimerId frameTimer_ = 0;
    int frameNumber_ = 0;
    int intervalMs_ = 0;
    int drawMode_ = 0;
};

}  // namespace controls
