/*
 * Tests ButtonBase's hover, press and release handling through an offscreen window system. A
 * LoggingButton subclass records each state change with its cause and counts FXM_CLICK messages;
 * the fixture builds one inside the skin window for each test. The tests then drive mouse moves,
 * presses and releases at points inside and outside it. They check the state after each step, the
 * cursor the window shows, how many clicks are sent, and that a destroyed button gives back the
 * cursor.
 */
#include "framework/ButtonBase.h"

#include "SkinWindowTestSupport.h"
#include "platform/CursorKinds.h"

using namespace skintest;
using framework::ButtonBase;
using framework::FXM_CLICK;

namespace {

// A 40 x 20 button at client (100, 100) that logs its state changes and clicks.
class LoggingButton : public ButtonBase {
public:
    LoggingButton(framework::FrameworkContext& context, bool keepsHover) : ButtonBase(context) {
        setHandCursor(true);
        setKeepsHoverWhileCaptured(keepsHover);
    }
    int handleMessage(platform::WindowId hwnd, ControlId id, std::uint32_t m, std::uintptr_t w,
                      std::intptr_t l) override {
        // Counted before the base class sees the message, so every FXM_CLICK reaching the control
        // is counted whatever the base does with it; the comparison adds 0 or 1.
        clicks += m == FXM_CLICK;
        return ButtonBase::handleMessage(hwnd, id, m, w, l);
    }
    std::vector<std::pair<int, Cause>> changes;
    int clicks = 0;

protected:
    // Logs state() rather than the first argument, so the entry is the state the button reports
    // when the change is told.
    void onStateChanged(int, Cause cause) override { changes.emplace_back(state(), cause); }
};

class ButtonBaseTest : public SkinWindowFixture {
protected:
    void SetUp() override { attach(); }
    std::unique_ptr<LoggingButton> make(bool keepsHover) {
        auto b = std::make_unique<LoggingButton>(context, keepsHover);
        // Client (100, 100), 40 x 20: the fixture's inside point, client (120, 110), falls within
        // it and outside, (300, 300), does not.
        b->registerControl(100, 100, 40, 20, "BUTTON");
        window.addChild(b->id(), window.id());
        return b;
    }
    platform::CursorId cursor() const { return windows.windowCursor(form); }
    const Point inside = screen(120, 110);
    const Point outside = screen(300, 300);
    const platform::CursorId hand = windows.standardCursor(platform::kCursorHand);
};

using Cause = ButtonBase::Cause;

}  // namespace

TEST_F(ButtonBaseTest, HandCursorWhileHoveredAndDraggingOutAsChosen) {
    struct Step {
        std::function<void(platform::OffscreenWindowSystem&)> act;
        int normalState;   // the state of a button that turns normal on leave
        int keepingState;  // of one that keeps its hover while captured
        bool normalHand, keepingHand;
    };
    const Point in = inside, out = outside;
    // Traced: pressing inside gives 2 for both buttons. Dragging out drops a normal-on-leave
    // button to 0 without the hand, and dragging back restores 2. A keeping button stays at 2 with
    // the hand until the release outside gives 0 and no click. Only the final release inside
    // clicks.
    const Step steps[] = {
        {[&](auto& w) { w.mouseMove(in); }, 1, 1, true, true},
        {[&](auto& w) { w.mouseDown(in); }, 2, 2, true, true},
        {[&](auto& w) { w.mouseMove(out); }, 0, 2, false, true},
        {[&](auto& w) { w.mouseMove(in); }, 2, 2, true, true},
        {[&](auto& w) { w.mouseMove(out); }, 0, 2, false, true},
        {[&](auto& w) { w.mouseUp(out); }, 0, 0, false, false},
        {[&](auto& w) { w.mouseMove(in); }, 1, 1, true, true},
        {[&](auto& w) { w.mouseDown(in); }, 2, 2, true, true},
        {[&](auto& w) { w.mouseUp(in); }, 1, 1, true, true},
    };
    for (bool keeps : {false, true}) {
        SCOPED_TRACE(keeps ? "keeps hover while captured" : "turns normal on leave");
        // Each pass starts with the pointer outside, so the first move inside is an enter for the
        // new button.
        windows.mouseMove(outside);
        auto button = make(keeps);
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE(i);
            steps[i].act(windows);
            EXPECT_EQ(button->state(), keeps ? steps[i].keepingState : steps[i].normalState);
            EXPECT_EQ(cursor(), (keeps ? steps[i].keepingHand : steps[i].normalHand) ? hand : 0);
        }
        EXPECT_EQ(button->clicks, 1) << "only the release inside clicks";
        windows.mouseMove(outside);
    }
}

TEST_F(ButtonBaseTest, ChangesAreToldWithTheirCauseOnce) {
    auto button = make(true);
    windows.mouseMove(inside);
    windows.mouseDown(inside);
    windows.mouseMove(outside);
    windows.mouseUp(outside);
    // With a keeping button, dragging out while pressed tells nothing; the release outside tells
    // Release and goes to normal, so three changes in all, each told once.
    const std::vector<std::pair<int, Cause>> expected = {
        {ButtonBase::kHover, Cause::Enter},
        {ButtonBase::kPressed, Cause::Press},
        {ButtonBase::kNormal, Cause::Release},
    };
    EXPECT_EQ(button->changes, expected);

    // Hovered again before it is destroyed, so the check shows the destructor restoring the cursor
    // while the hand is shown.
    windows.mouseMove(inside);
    button.reset();
    EXPECT_EQ(cursor(), 0u) << "a button that dies while hovered gives the cursor back";
}
