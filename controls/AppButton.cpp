/*
 * Draws a borrowed picture into a button. create registers the control, optionally under a parent,
 * and sets the hand cursor, hover-while-captured and tip before the first repaint. setImage and
 * paint share the stored pointer, and destroy clears it after unregistering.
 */
#include "controls/AppButton.h"

#include "drawing/ColorMatrix.h"

namespace controls {

framework::ControlId AppButton::create(framework::ControlId parent, int x, int y, int width,
                                       int height, const drawing::Image* image,
                                       const std::string& tipText) {
    const framework::ControlId id = registerControl(x, y, width, height, kKind);
    // A zero id means registration failed, and nothing else is set up.
    if (!id) return 0;
    if (parent) addChild(id, parent);
    setHandCursor(true);
    setKeepsHoverWhileCaptured(true);
    image_ = image;
    setTipText(tipText);
    invalidateRect();
    return id;
}

void AppButton::setImage(const drawing::Image* image) {
    if (image == image_) return;
    image_ = image;
    invalidateRect();
}

void AppButton::destroy() {
    unregisterControl();
    image_ = nullptr;
    resetState();
}

void AppButton::paint() {
    cairo_t* cr = contentGraphics();
    if (!image_ || image_->isNull() || !cr) return;
    const drawing::RectF area{0, 0, static_cast<float>(width()), static_cast<float>(height())};
    // The source rectangle is in bitmap pixels: a 40 x 30 button with picture scale 2 reads an 80
    // x 60 region of the bitmap.
    const auto scale = static_cast<float>(image_->pictureScale());
    drawing::drawBitmap(cr, image_->bitmap(), area, {0, 0, area.width * scale, area.height * scale},
                        drawing::ColorMatrix::brightness(isHighlighted() ? kHoverBrightness : 0));
}

}  // namespace controls
