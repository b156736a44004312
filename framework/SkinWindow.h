#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "drawing/Image.h"
#include "framework/CaptionButtons.h"
#include "framework/Control.h"
#include "framework/InputRouter.h"
#include "framework/PicButton.h"
#include "framework/RenderScheduler.h"
#include "framework/SkinCursor.h"
#include "framework/WindowEffect.h"

namespace framework {

// A top-level platform window turned into a borderless window whose every pixel the framework
// draws: a soft shadow (or a thin frame) round a client area, a background colour, gradient or
// picture, the caption buttons, and the control tree inside. Its control record has kind
// "FXCl_WINDOW" and no parent; its position is the window's place on the screen.
//
// Rendering: setters only mark controls dirty. While the window timer is on, a loop timer at the
// display's frame pace renders the dirty tree and presents what changed; it runs only while there
// is something to do (a dirty, visible window, or an effect that ended) and is armed again by the
// loop's prepare step when something becomes dirty, so an idle window costs no wake-ups.
//
// Without a compositing manager transparent pixels show black; the window then paints its frame
// ring opaque in its background colour, ignores its opacity and plays its effects without frames,
// and switches back when a compositor appears.
//
// Input comes through hostWindowProc (see InputRouter). The window must be detached or destroyed
// before its framework context and event loop go. User-interface thread only.
//
// Parts of it are classes of their own: the window timer (RenderScheduler), the caption buttons
// (CaptionButtons), the cursors (SkinCursor) and the frame ring (drawing::WindowFrame). The
// window's own messages are handled in SkinWindowMessages.cpp.
class SkinWindow : public Control {
public:
    // Caption button flags of attach.
    static constexpr int kCaptionClose = CaptionButtons::kClose;
    static constexpr int kCaptionMinimize = CaptionButtons::kMinimize;
    static constexpr int kCaptionMaximize = CaptionButtons::kMaximize;
    // The interval the window timer renders at, whatever shorter one is asked for.
    static constexpr int kFramePaceMs = RenderScheduler::kFramePaceMs;

    struct AttachOptions {
        // Omitted bounds keep the window's (or, when another window was attached, the record's).
        std::optional<int> x, y, width, height;
        const drawing::Image* backgroundImage = nullptr;
        std::optional<std::uint32_t> backgroundColor;  // default opaque black
        std::optional<int> alpha;                      // of the client area; default 255
        std::optional<int> opacity;                    // of the whole window; default 255
        int captionFlags = kCaptionClose;
        EventCallback callback;
    };

    struct Margins {
        float left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Margins&) const = default;
    };
    struct Size {
        int width = 0, height = 0;
        bool operator==(const Size&) const = default;
    };

    SkinWindow();
    explicit SkinWindow(FrameworkContext& context);
    ~SkinWindow() override;

    // ---- Attaching --------------------------------------------------------------------------

    // Takes over `window`: installs the routing as its message handler, places it at the bounds,
    // starts the window timer, and on first use registers the window control (shadow 6, padding
    // 6, maximise margins -6, -6, 6, 6, minimum client size 10 x 10) and makes the caption
    // buttons of the flags. -1 when `window` is already the attached one. A window that does not
    // exist only detaches the old one (the id is returned).
    ControlId attach(platform::WindowId window, const AttachOptions& options);
    ControlId attach(platform::WindowId window);
    // Gives the window back (its default handling returns), drops the caption buttons and
    // pictures, stops the effects and unregisters. Also the destructor's step.
    void detach();
    platform::WindowId hwnd() const { return hwnd_; }
    // Whether the attached window still exists (it may be destroyed behind the framework's back).
    bool windowAlive() const;

    // The show and hide effects; none installed: playWindowAnimation does nothing and closing
    // closes at once. See controls::installWindowAnimations.
    void setWindowEffects(std::unique_ptr<WindowEffect> show, std::unique_ptr<WindowEffect> hide);
    WindowEffect* showEffect() const { return showEffect_.get(); }
    WindowEffect* hideEffect() const { return hideEffect_.get(); }
    // Renders the window (without presenting), then: hide set: prepares the hide effect, which
    // closing starts; hide clear: starts the show effect at once from the window's picture.
    void playWindowAnimation(int effect, bool hide, std::function<void()> finished = {});

    // ---- Rendering --------------------------------------------------------------------------

    // Turns the window timer on (an interval below the frame pace is raised to it).
    void startWindowTimer(int intervalMs = 1);
    void stopWindowTimer();
    void restartWindowTimer(int intervalMs);
    bool windowTimerOn() const { return scheduler_.isOn(); }
    // Whether the loop timer behind the window timer is armed right now (only while there is
    // work).
    bool renderTimerArmed() const { return scheduler_.armed(); }
    // Renders and presents unless a show or hide effect stands in the way.
    void renderIfIdle();
    // Shows the composed picture as the window: only what the last compose changed, or all of
    // it after anything that may have left the screen out of date.
    void present();

    // ---- Look -------------------------------------------------------------------------------

    void setOpacity(int opacity);
    int opacity() const { return opacity_; }
    void setBackgroundImage(const drawing::Image* image);
    const drawing::Image* backgroundImage() const { return backgroundImage_; }
    // 0 stretch, 1 nine-grid, 2 natural size; other values are ignored.
    void setBackgroundMode(int mode);
    int backgroundMode() const { return backgroundMode_; }
    void setBackgroundColor(std::uint32_t argb, std::optional<int> gradientMode = {});
    std::uint32_t backgroundColor() const { return backgroundColor_; }
    // -1 solid, 0..7 gradient modes; other values are ignored.
    void setGradientMode(int mode);
    int gradientMode() const { return gradientMode_; }
    void setBorderLine(bool on);
    bool borderLine() const { return borderLine_; }
    // Frame and shadow set the padding, the maximise margins and the caption button places.
    void setFrame(bool on);
    bool frame() const { return frame_; }
    void setShadow(bool on);
    bool shadow() const { return shadow_; }
    // Only stored (also the width of the sizing borders).
    void setShadowSize(int size);
    int shadowSize() const { return shadowSize_; }

    // ---- The system window --------------------------------------------------------------------

    // Commands of showWindow, by their numbers in the window system the player was first
    // conceived for.
    static constexpr int kShowHide = 0;
    // Restores a minimised or maximised window.
    static constexpr int kShowNormal = 1;
    static constexpr int kShowMinimized = 2;
    // Maximises into the work area plus the margins.
    static constexpr int kShowMaximized = 3;
    static constexpr int kShowNoActivate = 4;
    static constexpr int kShow = 5;
    static constexpr int kShowMinimize = 6;
    static constexpr int kShowMinNoActive = 7;
    static constexpr int kShowNA = 8;
    static constexpr int kShowRestore = 9;
    void showWindow(int command);
    // kShowNormal, kShowMinimized or kShowMaximized; -1 without a window.
    int showState() const;
    bool isMaximized() const { return maximized_; }
    // The visible flag and a compose, without touching the system window.
    void setVisibleFlag(bool visible);
    void setDragByBody(bool on) { dragByBody_ = on; }
    bool dragByBody() const { return dragByBody_; }
    void setAlwaysTrackSizing(bool on) { alwaysTrackSizing_ = on; }
    bool alwaysTrackSizing() const { return alwaysTrackSizing_; }
    // Whether the window has a sizing frame. Platform windows have no styles, so this flag
    // stands for one; off by default. Border sizing runs when it or always-track-sizing is on.
    void setSizingFrame(bool on) { sizingFrame_ = on; }
    bool sizingFrame() const { return sizingFrame_; }
    bool sizingCursorActive() const { return router_.sizingCursorActive(); }
    // The window's cursor, the first of: a standard cursor 1..14 (0: none), a cursor handle,
    // cursor bytes (a .cur/.ico file or a picture), a cursor file. Nothing usable gives the
    // cursor the window had before the first call.
    void setCursor(std::optional<int> standard, std::optional<platform::CursorId> handle = {},
                   std::span<const std::uint8_t> bytes = {}, const std::string& file = {});
    platform::CursorId cursor() const { return cursor_.current(); }
    // The window's own cursor: the one it shows wherever no sizing border shows another. 0 is
    // the platform's normal cursor.
    platform::CursorId ownCursor() const { return cursor_.own(); }
    void setOwnCursor(platform::CursorId cursor) { cursor_.setOwn(cursor); }
    // Glass behind the client area does not exist on this platform: requests answer 0.
    void setBlurBehind(bool on, bool applyNow = true);
    int refreshBlurBehind(bool on);
    bool blurWanted() const { return blurWanted_; }
    bool blurApplied() const { return blurApplied_; }
    void setMaximizeMargins(std::optional<float> left, std::optional<float> top,
                            std::optional<float> right, std::optional<float> bottom);
    Margins maximizeMargins() const { return maximizeMargins_; }
    // The bounds a maximised window takes: the work area plus the margins.
    platform::Rect maximizedBounds() const;
    void setMinimumClientSize(std::optional<int> width, std::optional<int> height);
    Size minimumClientSize() const { return minimumClientSize_; }
    // Lays out the caption buttons, then tells the callback WM_SIZE and FXM_RESIZED.
    void notifyResized();

    // ---- Caption buttons -----------------------------------------------------------------------

    // "Button1" close, "Button2" minimise, "Button3" maximise.
    PicButton& closeButton() { return captions_.close(); }
    PicButton& minimizeButton() { return captions_.minimize(); }
    PicButton& maximizeButton() { return captions_.maximize(); }
    // Maximise normal, hover, down, restore normal, hover, down (0..5); null when not loaded.
    const drawing::Image* captionImage(int index) const { return captions_.image(index); }
    // 0: caption buttons at the bottom of the window's children; -1: on top.
    void setCaptionButtonsLayer(int layer) { captions_.setLayer(layer); }
    void setCaptionButtonOffset(std::optional<int> dx, std::optional<int> dy);
    std::pair<int, int> captionButtonOffset() const { return captions_.offset(); }
    void layoutCaptionButtons() { captions_.layout(frameInset()); }
    // x or y of a caption button by its layout name; -1 for an unknown name or axis.
    int captionButtonPosition(std::string_view name, std::string_view axis) const {
        return captions_.position(name, axis, frameInset());
    }
    void handleCaptionClick(platform::WindowId hwnd, ControlId id, std::uint32_t msg,
                            std::uintptr_t wParam, std::intptr_t lParam);

    // ---- Routing -------------------------------------------------------------------------------

    InputRouter& router() { return router_; }
    InputRouter* inputRouter() override { return &router_; }
    ControlId hoverControl() const { return router_.hoverControl(); }
    ControlId pressedControl() const { return router_.pressedControl(); }
    ControlId focusReturnControl() const { return router_.focusReturnControl(); }
    int trackSizing(platform::WindowId hwnd, std::uint32_t msg) {
        return router_.trackSizing(hwnd, msg);
    }

    // ---- Hooks ---------------------------------------------------------------------------------

    // The routing of InputRouter.
    std::intptr_t hostWindowProc(platform::WindowId hwnd, std::uint32_t msg, std::uintptr_t wParam,
                                 std::intptr_t lParam) override;
    // The window's own messages: caption clicks, sizing, moving, showing, resizing, repaint and
    // focus requests, closing through the hide effect, destruction. Calls the window's callback
    // itself; a callback answering 0 stops the message before the default handling.
    int handleMessage(platform::WindowId hwnd, ControlId id, std::uint32_t msg,
                      std::uintptr_t wParam, std::intptr_t lParam) override;
    // The frame ring (shadow or opaque ring, border line) and the client background.
    void paint() override;
    // For the window's own id while attached: a new size remakes the buffers, lays out the
    // caption buttons and renders (presenting also sizes the system window); a move moves the
    // system window. Both tell the callback.
    void setBounds(std::optional<int> x, std::optional<int> y, std::optional<int> width,
                   std::optional<int> height, ControlId id = kSelf) override;
    // For the window's own id, also shows or hides the system window.
    void setVisible(bool visible, ControlId id = kSelf) override;
    // Presents, unless an effect stands in the way or the window is hidden or minimised.
    void onComposed() override;
    // The window is composed straight into its frame buffer, which the display then reads in
    // place, unless its opacity or an effect needs the picture apart from what is shown.
    void beforeCompose() override;
    // Ends effects (a finished show effect gives the window back its rendering, a finished hide
    // effect closes and destroys the window), then renders what is dirty.
    void onWindowTimer() override;

private:
    friend class InputRouter;

    bool effectInTheWay() const;
    // Lets go of the frame buffer as the window's picture, which something else is about to
    // draw over; the next compose makes all of it again.
    void releaseFramePicture();
    bool effectRunning() const;
    // Whether the window timer has anything to do, on or not.
    bool needsWork() const;
    // The window's callback; 1 when it has none.
    int callUser(platform::WindowId hwnd, std::uint32_t msg, std::uintptr_t wParam,
                 std::intptr_t lParam);
    platform::Rect recordBounds() const;
    platform::Rect systemRect() const;
    void applyFrameMetrics();
    int frameInset() const;
    void maximize();
    void unmaximize();
    void showSizingCursor(int kind) { cursor_.showSizing(kind); }
    void restoreCursor() { cursor_.restore(); }
    int requestBlur(bool on) const;
    bool composited() const;

    platform::WindowId hwnd_ = 0;
    InputRouter router_{*this};

    RenderScheduler scheduler_{[this] { return needsWork(); },
                               [this] { windowTimerEntryPointer()(); }};

    int shadowSize_ = 6;
    bool alwaysTrackSizing_ = false;
    bool sizingFrame_ = false;
    Margins maximizeMargins_{-6, -6, 6, 6};
    Size minimumClientSize_{10, 10};
    bool blurApplied_ = false;
    bool blurWanted_ = false;
    bool dragByBody_ = false;
    bool frame_ = true;
    bool borderLine_ = true;
    bool shadow_ = true;
    int opacity_ = 255;
    const drawing::Image* backgroundImage_ = nullptr;
    int backgroundMode_ = 0;
    std::uint32_t backgroundColor_ = 0xFF000000;
    int gradientMode_ = -1;

    CaptionButtons captions_{*this};

    std::unique_ptr<WindowEffect> showEffect_;
    std::unique_ptr<WindowEffect> hideEffect_;

    bool maximized_ = false;
    platform::Rect restoreBounds_;
    bool minimisedSeen_ = false;

    SkinCursor cursor_{*this};

    // Set whenever the screen may differ from the composed picture outside the last compose's
    // area: the next present sends all of it.
    bool fullPresentNeeded_ = true;
    // Whether the composed picture is the window's frame buffer.
    bool composedInFrameBuffer_ = false;
};

}  // namespace framework
