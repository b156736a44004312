#include "controls/LyricsView.h"

#include <algorithm>

namespace controls {

namespace {

constexpr double kEpsilon = 1e-7;

// The rectangle the text of a line is laid out in, whatever its position.
constexpr drawing::RectF kLineArea{0, 0, LyricsView::kWidth, LyricsView::kHeight};

}  // namespace

framework::ControlId LyricsView::create(framework::ControlId parent, int x, int y) {
    const framework::ControlId id = registerControl(x, y, kWidth, kHeight, kKind);
    if (!id) return 0;
    addChild(id, parent);
    font_.create(kFontName, kFontSize);
    currentFont_.create(kFontName, kCurrentFontSize);
    invalidateRect();
    return id;
}

void LyricsView::addLine(const std::string& text) {
    lines_.push_back(text);
}

void LyricsView::clearLayout() {
    // A glide toward an offset of the old layout would scroll the new one away.
    stopScroll();
    boxes_.clear();
    offset_ = 0;
    current_ = 0;
}

void LyricsView::relayout() {
    clearLayout();
    layout();
    invalidateRect();
}

void LyricsView::clearLines() {
    clearLayout();
    lines_.clear();
    layouts_.clear();
    currentLayout_ = {};
    currentLayoutLine_ = 0;
}

void LyricsView::setCurrentLine(int n) {
    if (n <= 0 || n > lineCount() || n == current_) return;
    current_ = n;
    scrollStart_ = offset_;
    layout();
    if (offset_ == scrollStart_) {
        invalidateRect();
    } else {
        startScroll();
    }
}

void LyricsView::startScroll() {
    stopScroll();
    scrollTarget_ = offset_;
    progress_ = 0;
    scrollTimer_ = startMediaTimer(kScrollStep);
}

void LyricsView::layout() {
    boxes_.clear();
    boxes_.reserve(lines_.size());
    float y = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const bool current = static_cast<int>(i) + 1 == current_;
        const auto h = static_cast<float>(static_cast<int>(lineLayout(i).box().height));
        const float gap = current ? 5.0f : 2.0f;
        y += gap;
        boxes_.push_back({0, y, 0, h + 1});
        y += h + gap + 1;
    }

    if (current_ <= 0 || current_ + 1 > lineCount()) return;
    const double middle = kHeight / 2.0;
    const drawing::RectF& next = boxes_[static_cast<std::size_t>(current_)];
    const double nextTop = static_cast<int>(next.y);
    if (nextTop - (middle + next.height / 2.0) > kEpsilon) {
        offset_ = static_cast<int>(middle + next.height / 2.0 - nextTop);
    }
    const drawing::RectF& last = boxes_.back();
    if ((kHeight - last.height) - (offset_ + last.y) > kEpsilon) {
        offset_ = static_cast<int>(kHeight - last.y - last.height);
    }
}

void LyricsView::destroy() {
    unregisterControl();
    clearLines();
}

void LyricsView::onMediaTimer(TimerId timerId, std::intptr_t) {
    if (!scrollTimer_ || timerId != scrollTimer_) return;
    progress_ += kScrollStep / 200.0;
    if (progress_ >= 1 - kEpsilon) {
        stopScroll();
        offset_ = scrollTarget_;
    } else {
        const double eased = 1 + (progress_ - 1) * (progress_ - 1) * (progress_ - 1);
        offset_ = static_cast<int>(scrollStart_ + (scrollTarget_ - scrollStart_) * eased);
    }
    invalidateRect();
}

void LyricsView::paint() {
    auto* cr = contentGraphics();
    if (!cr) return;
    // The content buffer has one pixel more each way than the view; a line that reaches into
    // any of it is drawn, so that the pixels are those of drawing every line.
    const float bufferHeight = kHeight + 1;
    const std::size_t count = std::min(lines_.size(), boxes_.size());
    for (std::size_t i = 0; i < count; ++i) {
        const float top = static_cast<float>(offset_) + boxes_[i].y;
        const drawing::RectF area{0, top, kWidth, kHeight - top};
        const drawing::TextLayout& text = lineLayout(i);
        drawing::RectF ink = text.inkBox(area);
        if (area.height > 0) {
            // The text is clipped to its rectangle.
            const float bottom = std::min(ink.y + ink.height, area.y + area.height);
            ink.y = std::max(ink.y, area.y);
            ink.height = bottom - ink.y;
        }
        if (ink.height <= 0 || ink.y + ink.height <= 0 || ink.y >= bufferHeight) continue;
        const bool current = static_cast<int>(i) + 1 == current_;
        text.draw(cr, area, current ? kCurrentColor : kColor);
    }
}

const drawing::TextLayout& LyricsView::lineLayout(std::size_t index) {
    if (static_cast<int>(index) + 1 == current_) {
        if (currentLayoutLine_ != current_) {
            currentLayout_ = drawing::TextLayout(lines_[index], currentFont_, nullptr, kLineArea);
            currentLayoutLine_ = current_;
        }
        return currentLayout_;
    }
    if (layouts_.size() < lines_.size()) layouts_.resize(lines_.size());
    drawing::TextLayout& layout = layouts_[index];
    if (layout.isNull() && !font_.isNull()) {
        layout = drawing::TextLayout(lines_[index], font_, nullptr, kLineArea);
    }
    return layout;
}

void LyricsView::stopScroll() {
    if (scrollTimer_) stopMediaTimer(scrollTimer_);
    scrollTimer_ = 0;
}

}  // namespace controls
