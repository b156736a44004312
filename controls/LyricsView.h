#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/FontResource.h"
#include "drawing/RectF.h"
#include "drawing/TextLayout.h"
#include "framework/Control.h"

namespace controls {

// The lyrics of the playing song as a column of lines, the current one larger and brighter,
// glided up so that the line after the current one stays in the middle. The view knows nothing of
// timing: the program adds the lines, lays them out and says which line is current.
//
// Line numbers count from 1; current line 0 means none. Each line has a box made by layout(): its
// top in the unscrolled column and its height; the scroll offset is added to every top when the
// lines are drawn (negative: scrolled up).
//
// Lines are shaped once and kept until the lines change; a current-line change shapes only the
// line that grows. Only the lines that reach into the view are drawn.
//
// Lines are measured from the top down only as far as the picture needs them: through the line
// after the current one, and on until the column reaches below the view at every offset of the
// glide. The offset found is the one measuring every line gives, so a page with thousands of lines
// looks the same and costs what its shown part costs. No call shapes more than kLinesPerStep
// lines: a current line further down than that is measured toward on a 1 ms timer, the view
// holding still meanwhile, and glided to once it is reached.
class LyricsView : public framework::Control {
public:
    static constexpr const char* kKind = "动态歌词";
    static constexpr int kWidth = 270;
    static constexpr int kHeight = 390;
    static constexpr const char* kFontName = "微软雅黑";
    static constexpr int kFontSize = 14;
    static constexpr int kCurrentFontSize = 22;
    static constexpr std::uint32_t kColor = 0xC8FFFFFF;
    static constexpr std::uint32_t kCurrentColor = 0xFFFFFFFF;
    // The glide's tick interval in milliseconds, and its progress per tick in two-hundredths:
    // 20 ticks, 200 ms.
    static constexpr int kScrollStep = 10;
    // The most lines shaped in one loop step (about 5 ms of Chinese lines on a loaded machine).
    static constexpr std::size_t kLinesPerStep = 100;

    using Control::Control;

    // Registers the view, 270 x 390, as a child of `parent`.
    framework::ControlId create(framework::ControlId parent, int x, int y);
    // Appends a line; it shows from the next layout on.
    void addLine(const std::string& text);
    // Forgets the boxes, the scroll offset and the current line, and stops a glide and a
    // measuring.
    void clearLayout();
    // clearLayout, layout and repaint.
    void relayout();
    // Forgets the lines as well; the old picture stays until the next relayout.
    void clearLines();
    // Makes line n current and glides to the offset that layout() finds for it, once layout()
    // has measured as far as it needs. Ignores 0, negative numbers, numbers beyond the last line
    // and the current line.
    void setCurrentLine(int n);
    // Glides from the scroll offset of the moment the current line was set (scroll start) to
    // the offset layout() found, easing out over 200 ms.
    void startScroll();
    int lineCount() const { return static_cast<int>(lines_.size()); }
    // Measures the lines into their boxes (the current one with the large font) and finds the
    // scroll offset: the line after the current one centred when it lies below the middle, and
    // the last line no higher than the bottom edge. Without a current line, or when the current
    // line is the last, the offset stays. Returns false, the offset untouched, when it would
    // have to shape more than kLinesPerStep lines; the boxes then hold the lines measured so far.
    bool layout();
    int currentLine() const { return current_; }
    int scrollOffset() const { return offset_; }
    // The boxes of the lines measured so far, from the first line on.
    const std::vector<drawing::RectF>& lineBoxes() const { return boxes_; }
    bool isScrolling() const { return scrollTimer_ != 0; }
    bool isMeasuring() const { return measureTimer_ != 0; }
    // Unregisters and forgets the lines and the layout.
    void destroy();

    void onMediaTimer(TimerId timerId, std::intptr_t user) override;
    void paint() override;

private:
    // The layout of line `index` (from 0) in its font; a line other than the current one must
    // have been measured.
    const drawing::TextLayout& lineLayout(std::size_t index);
    // Appends the box of the next line, shaping it when it is new and `budget` allows; false when
    // it does not.
    bool placeNextLine(std::size_t& budget);
    // After a whole layout: glides to the new offset, or repaints in place.
    void showLayout();
    void stopScroll();
    void stopMeasuring();

    std::vector<std::string> lines_;
    std::vector<drawing::RectF> boxes_;
    int current_ = 0;
    int offset_ = 0;
    int scrollStart_ = 0;
    int scrollTarget_ = 0;
    double progress_ = 0;
    TimerId scrollTimer_ = 0;
    TimerId measureTimer_ = 0;
    // Where the column placed so far ends: below the last box and its gap.
    float columnEnd_ = 0;

    drawing::FontResource font_;
    drawing::FontResource currentFont_;
    // The measured lines in the normal font, from the first on, and the current line in the
    // large font.
    std::vector<drawing::TextLayout> layouts_;
    drawing::TextLayout currentLayout_;
    int currentLayoutLine_ = 0;
};

}  // namespace controls
