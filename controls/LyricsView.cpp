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
    stopMeasuring();
    boxes_.clear();
    columnEnd_ = 0;
    offset_ = 0;
    scrollStart_ = 0;
    current_ = 0;
}

void LyricsView::relayout() {
    clearLayout();
    if (!layout()) measureTimer_ = startMediaTimer(1);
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
    if (layout()) {
        stopMeasuring();
        showLayout();
        return;
    }
    // Still until the line is reached, so that the glide starts from what is shown.
    stopScroll();
    if (!measureTimer_) measureTimer_ = startMediaTimer(1);
    invalidateRect();
}

void LyricsView::showLayout() {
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

bool LyricsView::placeNextLine(std::size_t& budget) {
    const std::size_t i = boxes_.size();
    if (i == layouts_.size()) {
        if (budget == 0) return false;
        --budget;
        layouts_.emplace_back(lines_[i], font_, nullptr, kLineArea);
    }
    const bool current = static_cast<int>(i) + 1 == current_;
    const auto h = static_cast<float>(static_cast<int>(lineLayout(i).box().height));
    const float gap = current ? 5.0f : 2.0f;
    boxes_.push_back({0, columnEnd_ + gap, 0, h + 1});
    columnEnd_ += gap + h + 1 + gap;
    return true;
}

bool LyricsView::layout() {
    boxes_.clear();
    columnEnd_ = 0;
    std::size_t budget = kLinesPerStep;
    const std::size_t count = lines_.size();
    const bool hasNext = current_ > 0 && current_ + 1 <= lineCount();
    // The offset depends on every line down to the one after the current one.
    const std::size_t needed = hasNext ? static_cast<std::size_t>(current_) + 1 : 0;
    while (boxes_.size() < needed) {
        if (!placeNextLine(budget)) return false;
    }

    int offset = offset_;
    if (hasNext) {
        const double middle = kHeight / 2.0;
        const drawing::RectF& next = boxes_[static_cast<std::size_t>(current_)];
        const double nextTop = static_cast<int>(next.y);
        if (nextTop - (middle + next.height / 2.0) > kEpsilon) {
            offset = static_cast<int>(middle + next.height / 2.0 - nextTop);
        }
    }
    // On down to a line that starts below the buffer's bottom edge at every offset of the glide
    // (the lines shaped before cost nothing). The last line then lies below the bottom edge and
    // never needs pushing down to it: leaving the rest unmeasured changes nothing shown.
    const float shownEnd = kHeight + 1 - static_cast<float>(std::min(offset, scrollStart_));
    while (boxes_.size() < count &&
           (boxes_.size() < layouts_.size() || boxes_.empty() || boxes_.back().y < shownEnd)) {
        if (!placeNextLine(budget)) return false;
    }
    if (hasNext && boxes_.size() == count) {
        const drawing::RectF& last = boxes_.back();
        if ((kHeight - last.height) - (offset + last.y) > kEpsilon) {
            offset = static_cast<int>(kHeight - last.y - last.height);
        }
    }
    offset_ = offset;
    return true;
}

void LyricsView::destroy() {
    unregisterControl();
    clearLines();
}

void LyricsView::onMediaTimer(TimerId timerId, std::intptr_t) {
    if (measureTimer_ && timerId == measureTimer_) {
        if (layout()) {
            stopMeasuring();
            showLayout();
        }
        return;
    }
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
    return layouts_[index];
}

void LyricsView::stopScroll() {
    if (scrollTimer_) stopMediaTimer(scrollTimer_);
    scrollTimer_ = 0;
}

void LyricsView::stopMeasuring() {
    if (measureTimer_) stopMediaTimer(measureTimer_);
    measureTimer_ = 0;
}

}  // namespace controls
