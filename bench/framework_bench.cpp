// Render passes over the player window's control tree: one 1200 x 610 window, containers,
// labels with text, picture boxes, the lyrics view and the channel panel's 48 buttons.
// Reported with a full-frame memcpy of the same run, the yardstick the pass is measured against.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drawing/FontResource.h"
#include "drawing/Initialise.h"
#include "drawing/Painting.h"
#include "drawing/Text.h"
#include "framework/Control.h"
#include "framework/FrameworkContext.h"
#include "framework/ImageDrawing.h"
#include "platform/offscreen/OffscreenWindowSystem.h"

namespace {

using framework::Control;
using framework::ControlId;

// Built once, on the first call, by the lambda; every text paint in this file shares this one
// 14-size font. The constructor's first render is the first call, so the font's creation falls
// outside every timed loop.
drawing::FontResource& sharedFont() {
    static drawing::FontResource font = [] {
        drawing::FontResource f;
        f.create("微软雅黑", 14);
        return f;
    }();
    return font;
}

// The skinned window's background as the window paints it: a soft shadow in the 6-pixel ring
// round an opaque client area.
class WindowBackground : public Control {
public:
    // Four 6-pixel strips of translucent shadow make the ring, and then the opaque client area is
    // filled inside it. For the 1200 x 610 window that is 1200 x 6 strips at the top and bottom, 6
    // x 598 strips at the sides, and a 1188 x 598 client area, the width the top-level children
    // use.
    void paint() override {
        const auto w = static_cast<float>(width());
        const auto h = static_cast<float>(height());
        constexpr std::uint32_t kShadow = 0x30000000;
        drawing::fillRect(contentGraphics(), {0, 0, w, 6}, kShadow);
        drawing::fillRect(contentGraphics(), {0, h - 6, w, 6}, kShadow);
        drawing::fillRect(contentGraphics(), {0, 6, 6, h - 12}, kShadow);
        drawing::fillRect(contentGraphics(), {w - 6, 6, 6, h - 12}, kShadow);
        drawing::fillRect(contentGraphics(), {6, 6, w - 12, h - 12}, 0xFF000000);
    }
};

// Containers paint nothing; labels used as panels paint a background.
class Panel : public Control {
public:
    explicit Panel(std::uint32_t color) : color_(color) {}
    // The top byte is the alpha. Containers are built with 0 and skip the fill, while any colour
    // with a nonzero top byte, even a faint 0x28, is painted.
    void paint() override {
        if (color_ >> 24) {
            drawing::fillRect(contentGraphics(),
                              {0, 0, static_cast<float>(width()), static_cast<float>(height())},
                              color_);
        }
    }

private:
    std::uint32_t color_;
};

class TextLabel : public Control {
public:
    // The text is public so that labelChanged can swap it between passes. The background follows
    // the same rule as Panel: it is filled only when its top byte is nonzero.
    explicit TextLabel(std::string text, std::uint32_t background = 0)
        : text(std::move(text)), background_(background) {}
    void paint() override {
        const drawing::RectF box{0, 0, static_cast<float>(width()), static_cast<float>(height())};
        if (background_ >> 24) drawing::fillRect(contentGraphics(), box, background_);
        drawing::drawText(contentGraphics(), text, sharedFont(), nullptr, box, 0xFFE6E6E6);
    }
    std::string text;

private:
    std::uint32_t background_;
};

class Picture : public Control {
public:
    // The frames are not owned; they point into PlayerTree's bitmap vectors, which are declared
    // before the controls and so outlive them.
    explicit Picture(std::vector<drawing::Bitmap>* frames) : frames_(frames) {}
    void paint() override {
        // The frame number wraps over the frame list. With the spectrum's 14 frames, frame 15
        // draws frame 1, so pictureFrameChanged can keep counting up.
        framework::drawImage(contentGraphics(), (*frames_)[frame % frames_->size()],
                             {0, 0, static_cast<float>(width()), static_cast<float>(height())}, 0);
    }
    std::size_t frame = 0;

private:
    std::vector<drawing::Bitmap>* frames_;
};

// A channel button: its icon picture and its name.
class ChannelButton : public Control {
public:
    ChannelButton(std::vector<drawing::Bitmap>* icon, std::string text)
        : icon_(icon), text_(std::move(text)) {}
    // The first icon bitmap is stretched over the whole button, and the name is drawn in an inset
    // box. For a 140 x 40 button that box is 96 x 28 at (40, 10).
    void paint() override {
        const auto w = static_cast<float>(width());
        const auto h = static_cast<float>(height());
        framework::drawImage(contentGraphics(), icon_->front(), {0, 0, w, h}, 0);
        drawing::drawText(contentGraphics(), text_, sharedFont(), nullptr, {40, 10, w - 44, h - 12},
                          0xFFFFFFFF);
    }

private:
    std::vector<drawing::Bitmap>* icon_;
    std::string text_;
};

// The lyrics view draws its visible lines itself.
class Lyrics : public Control {
public:
    void paint() override {
        // There are 14 lines on a 28-pixel pitch. The last starts at 364 and ends at 388, inside
        // the 390-pixel view.
        for (int i = 0; i < 14; ++i) {
            drawing::drawText(contentGraphics(), "那是外婆拄着杖将我手轻轻挽", sharedFont(),
                              nullptr, {0, i * 28.0f, static_cast<float>(width()), 24}, 0xFFE6E6E6);
        }
    }
};

// The pixels are written directly through row(), so the bitmap is marked dirty afterwards, as the
// other benches do after raw writes.
drawing::Bitmap solidBitmap(int w, int h, std::uint32_t color) {
    drawing::Bitmap b(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) b.row(y)[x] = color;
    }
    b.markDirty();
    return b;
}

// The player window's tree, as its layout builds it, with the channel panel slid in half way
// (both the player page and the panel are on the screen, the most a frame ever shows).
struct PlayerTree {
    // Members are built in this order and destroyed in reverse, so the loop, window system and
    // context outlive the window and every control, and the bitmap vectors outlive the pictures
    // that point into them.
    platform::EventLoop loop{platform::EventLoop::TimeSource::Manual};
    // The offscreen screen is 1920 x 1080, so the window at (50, 50), 1200 x 610, lies wholly on
    // it.
    platform::OffscreenWindowSystem windows{loop, {0, 0, 1920, 1080}};
    framework::FrameworkContext context{windows};
    std::vector<drawing::Bitmap> coverFrames, spectrumFrames, logoFrames, iconFrames, captionFrames,
        switchFrames, sceneFrames, channelIcon;
    WindowBackground window;
    std::vector<std::unique_ptr<Control>> controls;
    TextLabel* titleLabel = nullptr;
    Picture* spectrum = nullptr;

    // The control is registered with its bounds and kind, attached to the parent unless the parent
    // is 0, and then owned by `controls`. The reference stays valid as the vector grows, because
    // only the unique_ptr moves and the control itself does not.
    template <typename T, typename... Args>
    T& add(ControlId parent, int x, int y, int w, int h, const char* kind, Args&&... args) {
        auto control = std::make_unique<T>(std::forward<Args>(args)...);
        control->registerControl(x, y, w, h, kind);
        if (parent) control->addChild(control->id(), parent);
        T& ref = *control;
        controls.push_back(std::move(control));
        return ref;
    }

    PlayerTree() {
        drawing::initialise();
        coverFrames.push_back(solidBitmap(300, 300, 0xFF806040));
        // The 14 spectrum frames differ only in the low byte of their colour, so every frame
        // change gives different pixels.
        for (int i = 0; i < 14; ++i) spectrumFrames.push_back(solidBitmap(14, 10, 0xFF00A0FF - i));
        logoFrames.push_back(solidBitmap(122, 36, 0xC0FFFFFF));
        iconFrames.push_back(solidBitmap(20, 20, 0xFFE0E0E0));
        captionFrames.push_back(solidBitmap(30, 23, 0x40FFFFFF));
        switchFrames.push_back(solidBitmap(115, 275, 0x80204060));
        sceneFrames.push_back(solidBitmap(140, 80, 0xFF305070));
        channelIcon.push_back(solidBitmap(140, 40, 0x60FFFFFF));

        window.registerControl(50, 50, 1200, 610, framework::kWindowKind);
        // The 6-pixel padding keeps the children inside the shadow ring that WindowBackground
        // paints.
        window.setPadding(6, 6, 6, 6);
        const ControlId root = window.id();

        auto& topBar = add<Panel>(root, 0, 0, 1188, 60, "FXCL_CONTAINER", 0u);
        topBar.setZIndex(0);
        add<Picture>(topBar.id(), 14, 20, 122, 36, "FXCL_PICBOX", &logoFrames);
        add<Picture>(root, 1126, 0, 32, 23, "FXCL_PICBUTTON", &captionFrames);
        add<Picture>(root, 1096, 0, 30, 23, "FXCL_PICBUTTON", &captionFrames);
        auto& content = add<Panel>(root, 0, 60, 1188, 538, "FXCL_CONTAINER", 0u);
        add<TextLabel>(root, 0, 590, 300, 20, "FXCL_LABEL", "漫音行 2.0");

        // The page spans x from -500 to 688 and the channel panel starts at 688, so the two meet.
        // Each shows part of itself within the content's 1188 pixels.
        auto& page = add<Panel>(content.id(), -500, 0, 1188, 538, "FXCL_CONTAINER", 0u);
        spectrum = &add<Picture>(page.id(), 245, 15, 14, 10, "FXCL_PICBOX", &spectrumFrames);
        add<TextLabel>(page.id(), 265, 0, 110, 30, "FXCL_LABEL", "华语");
        auto& info = add<Panel>(page.id(), 245, 40, 260, 430, "FXCL_LABEL", 0xFFFFFFFFu);
        auto& lyricPanel = add<Panel>(page.id(), 505, 40, 310, 430, "FXCL_LABEL", 0x28000000u);
        add<Picture>(page.id(), 1073, 90, 115, 275, "FXCL_PICBUTTON", &switchFrames);
        auto& cover = add<Picture>(info.id(), 10, 10, 240, 240, "FXCL_PICBOX", &coverFrames);
        add<TextLabel>(cover.id(), 0, 0, 240, 240, "FXCL_LABEL", "点击继续播放", 0x96000000u)
            .setAlpha(1);
        auto& song = add<Panel>(info.id(), 10, 260, 240, 65, "FXCL_CONTAINER", 0u);
        titleLabel = &add<TextLabel>(song.id(), 0, 0, 240, 25, "FXCL_LABEL", "外婆的澎湖湾");
        add<TextLabel>(song.id(), 0, 25, 240, 20, "FXCL_LABEL", "专辑：童年");
        add<TextLabel>(song.id(), 0, 45, 240, 20, "FXCL_LABEL", "歌手：潘安邦");
        auto& buttons = add<Panel>(info.id(), 10, 340, 240, 25, "FXCL_CONTAINER", 0u);
        for (int i = 0; i < 4; ++i) {
            add<Picture>(buttons.id(), 20 + 60 * i, 0, 20, 20, "AppButton", &iconFrames);
        }
        add<Lyrics>(lyricPanel.id(), 20, 20, 270, 390, "LyricsView");

        // The panel runs from 688 to 1761, so only its first 500 pixels fall inside the content.
        auto& panel = add<Panel>(content.id(), 688, 0, 1073, 538, "FXCL_CONTAINER", 0xE0182030u);
        // The channel list is 760 high, taller than the panel's 538, as content of the panel.
        auto& channels = add<Panel>(panel.id(), 0, 0, 1073, 760, "FXCL_CONTAINER", 0u);
        add<Panel>(panel.id(), 1058, 0, 15, 538, "FXCL_SCROLLBAR", 0x40FFFFFFu);
        add<TextLabel>(channels.id(), 226, 0, 620, 20, "FXCL_LABEL",
                       "漫音行最新推出场景模式，无论您是在工作、娱乐、学习，打开漫音行，"
                       "好音乐随时陪伴在您身边。");
        // These six scene pictures and the 42 buttons below are the panel's 48 buttons.
        for (int i = 0; i < 6; ++i) {
            add<Picture>(channels.id(), 20 + 170 * i, 45, 140, 80, "频道按钮A", &sceneFrames);
            add<TextLabel>(channels.id(), 20 + 170 * i, 150, 140, 20, "FXCL_LABEL",
                           "类别 " + std::to_string(i + 1));
        }
        // The buttons fill seven rows of six. For example, i = 13 goes in column 1 and row 2, at
        // (190, 295).
        for (int i = 0; i < 42; ++i) {
            add<ChannelButton>(channels.id(), 20 + 170 * (i % 6), 185 + 55 * (i / 6), 140, 40,
                               "频道按钮B", &channelIcon, "频道 " + std::to_string(i + 1));
        }
        // One full pass is done here so that the first timed pass does not also pay for the first
        // render, such as the shared font's creation.
        invalidateAll();
        window.render();
    }

    void invalidateAll() {
        window.invalidateRect();
        for (auto& c : controls) c->invalidateRect();
    }
    // One is added for the window itself, which is not held in `controls`.
    std::size_t controlCount() const { return controls.size() + 1; }
};

void fullPass(benchmark::State& state) {
    PlayerTree tree;
    for (auto _ : state) {
        // Every control is invalidated, so each pass repaints all content and then composes.
        tree.invalidateAll();
        tree.window.render();
    }
    state.counters["controls"] = static_cast<double>(tree.controlCount());
}

// The same pass without repainting any content: compose and blend only.
void fullComposeOnly(benchmark::State& state) {
    PlayerTree tree;
    for (auto _ : state) {
        tree.window.markChildrenChanged();
        // No invalidateRect is called here; every level is marked as changed so that render
        // composes again while keeping the painted content.
        for (auto& c : tree.controls) c->markChildrenChanged();
        tree.window.render();
    }
}

void labelChanged(benchmark::State& state) {
    PlayerTree tree;
    int n = 0;
    for (auto _ : state) {
        // The title alternates so that every iteration really changes the text: odd n gives the
        // first string, even n the second.
        tree.titleLabel->text = (++n % 2) ? "晚风轻拂澎湖湾" : "踩着薄暮走向余晖";
        tree.titleLabel->invalidateRect();
        tree.window.render();
    }
}

void pictureFrameChanged(benchmark::State& state) {
    PlayerTree tree;
    for (auto _ : state) {
        // The frame number only grows; Picture::paint wraps it over the 14 frames.
        ++tree.spectrum->frame;
        tree.spectrum->invalidateRect();
        tree.window.render();
    }
}

void nothingDirty(benchmark::State& state) {
    PlayerTree tree;
    // Nothing has been invalidated since the constructor's render, so this times render's own walk
    // when there is no work.
    for (auto _ : state) tree.window.render();
}

// One frame of the window's composed size, copied between the same two buffers: they stay in
// the cache, the best a copy can do.
void fullFrameMemcpy(benchmark::State& state) {
    // 1201 x 611 x 4 is 2,935,244 bytes.
    const std::size_t bytes = 1201u * 611u * 4u;
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// The same copy taking turns over 16 frame pairs (94 MB), so that it always comes from and goes
// to memory, as the buffers of a full render pass (about 15 MB) mostly do.
void fullFrameMemcpyCold(benchmark::State& state) {
    const std::size_t bytes = 1201u * 611u * 4u;
    constexpr int kPairs = 16;
    std::vector<std::vector<std::uint8_t>> from(kPairs, std::vector<std::uint8_t>(bytes, 1));
    // With 16 pairs of about 2.9 MB each in both vectors, about 94 MB are touched in turn.
    std::vector<std::vector<std::uint8_t>> to(kPairs, std::vector<std::uint8_t>(bytes, 0));
    int i = 0;
    for (auto _ : state) {
        std::memcpy(to[i].data(), from[i].data(), bytes);
        benchmark::DoNotOptimize(to[i].data());
        benchmark::ClobberMemory();
        // The index cycles from 0 to 15, so a pair is copied again only after the other fifteen.
        i = (i + 1) % kPairs;
    }
}

}  // namespace

// The copy yardsticks are registered first, so they are reported ahead of the render passes they
// are compared with.
BENCHMARK(fullFrameMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(fullFrameMemcpyCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(fullPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(fullComposeOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(labelChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(pictureFrameChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(nothingDirty)->Unit(benchmark::kMicrosecond);
