#pragma once

namespace app {

// The arithmetic of the channel panel's slide: a cubic ease-out from one x to another in steps
// of 0.025, so that a slide takes 40 ticks. The intermediate positions are truncated toward zero;
// the last tick places the end position exactly, whatever the rounding before it.
class SlideMotion {
public:
    static constexpr double kStep = 0.025;

    struct Tick {
        int position = 0;
        bool finished = false;
    };

    // Starts over at progress 0, also in the middle of a slide.
    void start(int from, int to);
    // Advances the progress by one step and answers where the slid view goes.
    Tick advance();

    int to() const { return to_; }
    double progress() const { return progress_; }

    // The eased value at progress t (clamped to 0..1) between a and b: fast at first, slowing
    // towards the end.
    static double easeOut(double t, double a, double b);

private:
    int from_ = 0;
    int to_ = 0;
    double progress_ = 0;
};

}  // namespace app
