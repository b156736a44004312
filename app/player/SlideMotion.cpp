#include "app/player/SlideMotion.h"

namespace app {

namespace {

// Forty steps of 0.025 add up to 1.0000000000000004: progress counts as 1 within this.
constexpr double kTolerance = 0.0000001;

}  // namespace

void SlideMotion::start(int from, int to) {
    from_ = from;
    to_ = to;
    progress_ = 0;
}

SlideMotion::Tick SlideMotion::advance() {
    progress_ += kStep;
    if (progress_ - 1 >= -kTolerance) return {to_, true};
    return {static_cast<int>(easeOut(progress_, from_, to_)), false};
}

double SlideMotion::easeOut(double t, double a, double b) {
    if (t < -kTolerance) {
        t = 0;
    } else if (t - 1 > kTolerance) {
        t = 1;
    }
    const double e = t - 1;
    return a + (b - a) * (e * e * e + 1);
}

}  // namespace app
