#include "controls/PictureBox.h"

#include "framework/ImageDrawing.h"

namespace controls {

namespace {

bool validDrawMode(int mode) {
    return mode >= 0 && mode <= 3;
}

}  // namespace

framework::ControlId PictureBox::create(framework::ControlId parent, int x, int y, int width,
                                        int height, const drawing::Image* image, int drawMode) {
    const framework::ControlId id = registerControl(x, y, width, height, kKind);
    if (!id) return 0;
    image_ = image;
    drawMode_ = validDrawMode(drawMode) ? drawMode : 0;
    frameNumber_ = 0;
    loadFrameInfo();
    addChild(id, parent);
    invalidateRect();
    return id;
}

void PictureBox::setImage(const drawing::Image* image) {
    rewind();
    image_ = image;
    loadFrameInfo();
    invalidateRect();
}

void PictureBox::setFrameNumber(int n) {
    if (n < -1) return;
    const int last = static_cast<int>(frameDelays_.size());
    if (n == -1 || n > last) n = last;
    if (n == frameNumber_) return;
    frameNumber_ = n;
    invalidateRect();
}

void PictureBox::play() {
    if (frameDelays_.empty() || frameTimer_) return;
    advance();
    intervalMs_ = currentDelayMs();
    frameTimer_ = startMediaTimer(intervalMs_);
}

void PictureBox::pause() {
    if (frameTimer_) stopMediaTimer(frameTimer_);
    frameTimer_ = 0;
}

void PictureBox::stop() {
    rewind();
    invalidateRect();
}

void PictureBox::rewind() {
    pause();
    frameNumber_ = 0;
}

void PictureBox::loadFrameInfo() {
    // Without a picture the delays of the one before must not stay: they would keep a timer
    // running over nothing and count frames that are not there.
    frameDelays_ = image_ ? image_->frameDelays() : std::vector<int>{};
}

void PictureBox::setDrawMode(int mode) {
    if (!validDrawMode(mode) || mode == drawMode_) return;
    drawMode_ = mode;
    invalidateRect();
}

void PictureBox::destroy() {
    rewind();
    image_ = nullptr;
    frameDelays_.clear();
    unregisterControl();
}

void PictureBox::onMediaTimer(TimerId timerId, std::intptr_t) {
    if (!frameTimer_ || timerId != frameTimer_) return;
    // The repaint comes later in the render pass, so it shows the frame advanced to below: each
    // frame stays for its own delay.
    if (isVisible()) invalidateRect();
    advance();
    const int interval = currentDelayMs();
    if (interval == intervalMs_) return;
    stopMediaTimer(frameTimer_);
    frameTimer_ = startMediaTimer(interval);
    intervalMs_ = interval;
}

void PictureBox::paint() {
    auto* cr = contentGraphics();
    if (!image_ || image_->isNull() || !cr) {
        Control::paint();  // tells the render pass that the box stayed transparent
        return;
    }
    const std::size_t frame =
        frameDelays_.empty() || frameNumber_ == 0 ? 0 : static_cast<std::size_t>(frameNumber_ - 1);
    const auto w = static_cast<float>(width());
    const auto h = static_cast<float>(height());
    framework::drawImage(cr, *image_, {0, 0, w, h}, drawMode_, w, h, frame);
}

void PictureBox::advance() {
    if (frameNumber_ >= static_cast<int>(frameDelays_.size())) frameNumber_ = 0;
    ++frameNumber_;
}

int PictureBox::currentDelayMs() const {
    const int delay = frameDelays_[static_cast<std::size_t>(frameNumber_ - 1)];
    return delay == 0 ? kZeroDelayMs : delay * 10;
}

}  // namespace controls
