// A window of the player's own kind on the platform and drawing layers alone: a rounded panel
// with a soft shadow, a picture and a line of text, presented as one premultiplied ARGB frame.
// It answers the mouse (hover lights the panel, a click toggles the text, dragging moves the
// window) and closes on Escape or the close box.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drawing/Bitmap.h"
#include "drawing/DrawingSurface.h"
#include "drawing/FontResource.h"
#include "drawing/Image.h"
#include "drawing/Initialise.h"
#include "drawing/Painting.h"
#include "drawing/Shapes.h"
#include "drawing/Text.h"
#include "drawing/TextFormat.h"
#include "platform/WindowSystem.h"

using namespace platform;
using namespace platform::msg;

namespace {

// The panel is inset by the shadow's width on every side, so it spans 14,14 to 1186,596 and leaves
// a 14-pixel margin of the window for the shadow rings.
constexpr int kWidth = 1200;
constexpr int kHeight = 610;
constexpr int kShadow = 14;
constexpr drawing::RectF kPanel{kShadow, kShadow, kWidth - 2 * kShadow, kHeight - 2 * kShadow};
// The close box sits inside the panel's top-right corner: x = 1200 - 14 - 44 = 1142, y = 22, so
// its right edge at 1174 stays 12 pixels inside the panel.
constexpr drawing::RectF kCloseBox{kWidth - kShadow - 44, kShadow + 8, 32, 23};

// A file that cannot be opened yields an empty vector, not an error; render checks whether the
// decoded cover is null before drawing it.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Half-open test: the left and top edges are inside, the right and bottom edges are not.
bool inside(drawing::RectF r, int x, int y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

class Demo {
public:
    // The message handler captures this, so it is registered on a Demo that stays where it was
    // built; the first frame is rendered before show so the window never appears blank.
    Demo(WindowSystem& ws, drawing::Image cover) : ws_(ws), cover_(std::move(cover)) {
        Rect work = ws.workArea();
        window_ = ws.createWindow(WindowKind::TopLevel,
                                  {work.x + 50, work.y + 50, kWidth, kHeight}, "岚栖FM");
        ws.setMessageHandler(window_, [this](WindowId w, std::uint32_t m, std::uintptr_t wp,
                                             std::intptr_t lp) { return onMessage(w, m, wp, lp); });
        title_.create("微软雅黑", 28);
        caption_.create("微软雅黑", 14);
        centred_.create(0);
        centred_.setAlign(1);
        centred_.setLineAlign(1);
        render();
        ws.show(window_);
    }

    bool open() const { return ws_.exists(window_); }

private:
    // Every call repaints the whole frame from the current hover, close-box and paused flags;
    // there is no partial redraw.
    void render() {
        auto buffer = ws_.frameBuffer(window_, kWidth, kHeight);
        // No buffer for the window (for instance once it is gone): the frame is skipped.
        if (!buffer.pixels) return;
        // The frame is drawn straight into the window's own buffer, so presenting copies nothing.
        drawing::Bitmap frame(kWidth, kHeight);
        drawing::DrawingSurface surface;
        cairo_t* cr = surface.createWithGraphics(frame);
        // Rings are drawn from the outermost (i = 14, alpha 6) inward to i = 1 (alpha 6 + 13 =
        // 19); each one overlaps the ones before it, so the shadow darkens toward the panel, and
        // the +3 offset pushes it downward.
        for (int i = kShadow; i > 0; --i) {
            // Rings of falling alpha make a soft shadow around the panel.
            float grow = static_cast<float>(i);
            drawing::fillRoundedRect(cr, {kPanel.x - grow, kPanel.y - grow + 3,
                                          kPanel.width + 2 * grow, kPanel.height + 2 * grow},
                                     10 + grow, static_cast<std::uint32_t>(6 + (kShadow - i)) << 24);
        }
        drawing::fillRoundedRect(cr, kPanel, 10, hovered_ ? 0xF2343A52 : 0xF22A2F42);
        // When the pointer is not over the close box, the box is filled fully transparent, so only
        // the cross shows.
        drawing::fillRoundedRect(cr, kCloseBox, 4, overClose_ ? 0xFFE81123 : 0x00000000);
        drawing::drawText(cr, "✕", caption_, &centred_, kCloseBox, 0xFFFFFFFF);
        drawing::drawText(cr, "岚栖FM", caption_, nullptr, {kPanel.x + 20, kPanel.y + 12, 200, 24},
                          0xCCFFFFFF);
        if (!cover_.isNull()) {
            drawing::drawBitmap(cr, cover_.bitmap(), {520, 160, 160, 160},
                                {0, 0, static_cast<float>(cover_.width()),
                                 static_cast<float>(cover_.height())});
        }
        // paused_ starts true, so the first frame shows the paused line; each click in the body
        // swaps it.
        drawing::drawText(cr, paused_ ? "点击继续播放" : "正在播放", title_, &centred_,
                          {0, 340, kWidth, 60}, 0xFFFFFFFF);
        surface.release();
        // Rows are copied one at a time because the window buffer's stride may differ from the
        // bitmap's kWidth * 4 bytes.
        for (int y = 0; y < kHeight; ++y) {
            std::memcpy(reinterpret_cast<std::uint8_t*>(buffer.pixels) +
                            static_cast<std::ptrdiff_t>(y) * buffer.stride,
                        frame.row(y), kWidth * 4);
        }
        // The window's current position is read on every frame, so presenting follows the window
        // after it has been dragged.
        Rect bounds = ws_.windowRect(window_);
        ws_.present(window_, {buffer.pixels, buffer.width, buffer.height, buffer.stride},
                    {bounds.x, bounds.y, kWidth, kHeight}, 255);
    }

    std::intptr_t onMessage(WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
        // The pointer position is decoded for every message but is used only by the mouse cases.
        int x = pointParamX(lp), y = pointParamY(lp);
        switch (m) {
            case WM_MOUSEMOVE: {
                bool hovered = inside(kPanel, x, y);
                bool overClose = inside(kCloseBox, x, y);
                // Rendering only when one of the two flags actually changes keeps ordinary pointer
                // motion from repainting every frame.
                if (hovered != hovered_ || overClose != overClose_) {
                    hovered_ = hovered;
                    overClose_ = overClose;
                    render();
                }
                return 0;
            }
            case WM_MOUSELEAVE:
                hovered_ = overClose_ = false;
                render();
                return 0;
            case WM_LBUTTONDOWN:
                // The close box lies within the top strip (y 22 to 45, strip below 74), so it must
                // be tested before the drag case or a click on it would start a drag.
                if (inside(kCloseBox, x, y)) {
                    ws_.postMessage(w, WM_CLOSE);
                } else if (y < kPanel.y + 60) {
                    // Posting a non-client button-down on the caption hands the drag to the window
                    // system, which moves the window itself.
                    ws_.sendMessage(w, WM_NCLBUTTONDOWN, HTCAPTION);  // drag by the top strip
                } else {
                    paused_ = !paused_;
                    render();
                }
                return 0;
            case WM_KEYDOWN:
                if (wp == 0x1B) ws_.postMessage(w, WM_CLOSE);
                return 0;
            case WM_DESTROY:
                // Quitting the loop here is what makes main's loop.run() return once the window is
                // destroyed.
                ws_.loop().quit();
                return 0;
            default:
                return ws_.defaultHandling(w, m, wp, lp);
        }
    }

    WindowSystem& ws_;
    drawing::Image cover_;
    WindowId window_ = 0;
    drawing::FontResource title_;
    drawing::FontResource caption_;
    drawing::TextFormat centred_;
    bool hovered_ = false;
    bool overClose_ = false;
    bool paused_ = true;
};

}  // namespace

// The drawing layer is initialised before any window or font exists; a window system that cannot
// be opened ends the program with its error and status 1.
int main() {
    drawing::initialise();
    EventLoop loop;
    std::string error;
    auto ws = openWindowSystem(loop, false, &error);
    if (!ws) {
        std::fprintf(stderr, "岚栖FM: %s\n", error.c_str());
        return 1;
    }
    auto cover = drawing::Image::decode(readFile(LANQI_SOURCE_DIR "/resources/demo-cover.png"));
    Demo demo(*ws, std::move(cover));
    // The loop only runs when the window was actually created.
    if (demo.open()) loop.run();
    return 0;
}
