/*
 * Tests how a skinned window routes pointer, wheel, key and close messages to its controls. Each
 * test adds probe controls at client coordinates, then feeds moves, presses, releases, wheel turns
 * and keys through the fixture's windows object. It checks what each probe counted and what the
 * window's callback saw under the control's id or its own. Hover, press and focus state, capture,
 * dragging and border sizing are read back from the window after each step. Probes live only for
 * their test or loop iteration, so each case starts from fresh counts.
 */
#include <string>
#include <vector>

#include "SkinWindowTestSupport.h"
#include "framework/InputRouter.h"
#include "platform/CursorKinds.h"

using namespace skintest;
using framework::FXM_CLICK;
using framework::FXM_KILLFOCUS;
using framework::FXM_SETFOCUS;
using framework::SkinWindow;

namespace {

// Every test starts with the window attached with close and minimize caption buttons, and stops
// unless attach returns non-zero.
class RoutingTest : public SkinWindowFixture {
protected:
    void SetUp() override {
        ASSERT_NE(attach(SkinWindow::kCaptionClose | SkinWindow::kCaptionMinimize), 0);
    }
};

// Where the pointer goes between press and release, over a control at client (50, 50, 100 x 40).
struct ClickCase {
    const char* name;
    // Set on the probe before the press so the same paths can be checked with and without mouse
    // capture.
    bool grabs;  // the control captures the mouse on the press
    // Screen points the pointer moves through between the press and the release.
    std::vector<Point> whilePressed;
    Point release;
    // FXM_CLICK count expected on the pressed control, and on the window's callback under its id.
    int clicks;
};

}  // namespace

// A click needs the release over the control that took the press. Leaving and coming back still
// clicks, while releasing over empty space, another control or outside the window does not.
TEST_F(RoutingTest, ReleaseOverThePressedControlClicksWhereverThePointerWentMeanwhile) {
    const Point inside = screen(60, 60);
    const Point outsideOnEmptySpace = screen(300, 300);
    const Point outsideOnOtherControl = screen(210, 60);
    // {20, 20} is given in screen coordinates rather than through screen(), so it lies outside the
    // window.
    const ClickCase cases[] = {
        {"press and release inside", false, {}, inside, 1},
        {"moved out, released outside", false, {outsideOnEmptySpace}, outsideOnEmptySpace, 0},
        {"moved out and back in", false, {outsideOnEmptySpace, inside}, inside, 1},
        {"released over another control", false, {outsideOnOtherControl}, outsideOnOtherControl, 0},
        {"capturing: moved out, released outside",
         true,
         {outsideOnEmptySpace},
         outsideOnEmptySpace,
         0},
        {"capturing: moved out and back in", true, {outsideOnOtherControl, inside}, inside, 1},
        {"capturing: released outside the window", true, {{20, 20}}, {20, 20}, 0},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New probes each iteration, and the previous ones are destroyed at the end of their
        // iteration, so counts never carry over between cases.
        auto target = probe(50, 50, 100, 40);
        auto other = probe(200, 50, 100, 40);
        target->grabs = c.grabs;
        windowSaw.clear();
        loop.runFor(1s);  // no double click with the press before
        windows.mouseMove(inside);
        windows.mouseDown(inside);
        for (Point p : c.whilePressed) windows.mouseMove(p);
        windows.mouseUp(c.release);

        EXPECT_EQ(target->count(FXM_CLICK), c.clicks);
        EXPECT_EQ(other->count(FXM_CLICK), 0);
        // The click bubbles to the window's callback with the control's id.
        EXPECT_EQ(windowCount(target->id(), FXM_CLICK), c.clicks);
        EXPECT_EQ(windows.captureWindow(), 0u) << "the release ends every capture";
        // Moving off the control leaves no hover behind for the next case's first move.
        windows.mouseMove(screen(300, 300));
    }
}

// A later probe lies above an earlier one, and a child lies above its parent. A control that is
// invisible, disabled, fully transparent or not shown lets the hit test fall through to the
// control beneath.
TEST_F(RoutingTest, HoverEntersTheTopmostEligibleControlAndLeavesTheOldOne) {
    auto back = probe(50, 50, 200, 100);
    auto front = probe(100, 60, 50, 50);  // added later: on top of `back`
    auto nested = probe(0, 0, 20, 20);
    // nested becomes front's child, so its (0, 0) is front's origin, client (100, 60).
    front->addChild(nested->id(), front->id());

    windows.mouseMove(screen(60, 60));
    EXPECT_EQ(window.hoverControl(), back->id());
    EXPECT_EQ(back->count(msg::WM_MOUSEHOVER), 1);

    windows.mouseMove(screen(120, 70));
    EXPECT_EQ(window.hoverControl(), front->id());
    EXPECT_EQ(back->count(msg::WM_MOUSELEAVE), 1);
    EXPECT_EQ(front->count(msg::WM_MOUSEHOVER), 1);

    // Client (105, 65) lies inside both front (100..150) and nested (100..120), and nested is
    // chosen.
    windows.mouseMove(screen(105, 65));  // front's child at its (0, 0): the deepest control wins
    EXPECT_EQ(window.hoverControl(), nested->id());
    EXPECT_EQ(front->count(msg::WM_MOUSELEAVE), 1);

    // Controls the pointer cannot reach are skipped, and the search falls through to what lies
    // below them.
    struct Hidden {
        const char* name;
        void (*apply)(Probe&, bool);
    };
    const Hidden ways[] = {
        {"invisible", [](Probe& p, bool on) { p.setVisible(!on); }},
        {"disabled", [](Probe& p, bool on) { p.setDisabled(on); }},
        {"transparent", [](Probe& p, bool on) { p.setAlpha(on ? 0 : 255); }},
        {"not shown", [](Probe& p, bool on) { p.setShown(!on); }},
    };
    for (const Hidden& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way is switched on, checked and switched off again, so every case starts with front
        // reachable.
        way.apply(*front, true);
        windows.mouseMove(screen(121, 71));
        EXPECT_EQ(window.hoverControl(), back->id());
        way.apply(*front, false);
        windows.mouseMove(screen(120, 70));
        EXPECT_EQ(window.hoverControl(), front->id());
    }

    // Leaving the window leaves the hovered control too.
    windows.mouseMove({20, 20});
    EXPECT_EQ(window.hoverControl(), 0);
    EXPECT_FALSE(front->isHovered());
}

// The hover of the last move can be stale: the controls under a still pointer change, or a
// press comes before the move that led there was seen. A press, its release and a wheel turn
// still go to the control where they happen.
TEST_F(RoutingTest, PressesAndWheelTurnsGoWhereTheyHappenWhateverTheLastMoveFound) {
    // change alters the control that was hovered after the last move, so that hover no longer
    // matches what lies at `at`.
    struct Case {
        const char* name;
        Point lastMove;
        void (*change)(std::unique_ptr<Probe>& other);
    };
    const Point at = screen(60, 60);
    const Case cases[] = {
        {"a cover went away", at, [](std::unique_ptr<Probe>& cover) { cover.reset(); }},
        {"a cover was hidden", at,
         [](std::unique_ptr<Probe>& cover) { cover->setVisible(false); }},
        {"a cover slid away", at, [](std::unique_ptr<Probe>& cover) { cover->setX(400); }},
        {"the move there was not seen", screen(300, 300), [](std::unique_ptr<Probe>&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = probe(50, 50, 100, 40);
        // Where the last move is `at`, other sits at client (40, 40), 200 x 100, and covers
        // target's point (60, 60). Otherwise it sits at (290, 290), under the unseen-move point
        // (300, 300).
        auto other = probe(c.lastMove == at ? 40 : 290, c.lastMove == at ? 40 : 290, 200, 100);
        loop.runFor(1s);  // no double click with the press before
        windows.mouseMove(c.lastMove);
        ASSERT_EQ(window.hoverControl(), other->id());
        c.change(other);

        windows.mouseDown(at);
        windows.mouseUp(at);
        windows.wheel(at, -120);
        // The press re-runs the hit test at its own point, so the hover moves to target even
        // though no move reported it.
        EXPECT_EQ(window.hoverControl(), target->id());
        EXPECT_EQ(target->count(FXM_CLICK), 1);
        EXPECT_EQ(target->count(msg::WM_MOUSEWHEEL), 1);
        // The "went away" case resets other, so it can only be checked when it still exists.
        if (other) {
            EXPECT_EQ(other->count(msg::WM_LBUTTONDOWN), 0);
            EXPECT_EQ(other->count(msg::WM_MOUSEWHEEL), 0);
        }
        windows.mouseMove({20, 20});  // out of the window: nothing stays hovered
    }
}

// Pressing a control gives it the focus and makes it the pressed control. Pressing client space
// with no control removes both.
TEST_F(RoutingTest, PressOnEmptySpaceTakesTheFocusAway) {
    auto edit = probe(50, 50, 100, 40);
    windows.mouseMove(screen(60, 60));
    windows.mouseDown(screen(60, 60));
    windows.mouseUp(screen(60, 60));
    EXPECT_EQ(edit->count(msg::WM_SETFOCUS), 1);
    EXPECT_EQ(window.pressedControl(), edit->id());

    windows.mouseMove(screen(400, 300));
    windows.mouseDown(screen(400, 300));
    windows.mouseUp(screen(400, 300));
    EXPECT_EQ(edit->count(msg::WM_KILLFOCUS), 1);
    EXPECT_FALSE(edit->isPressed());
    EXPECT_EQ(window.pressedControl(), 0);
}

// A press on a caption button is pressed only while it lasts. After the release the edit is again
// the pressed control and never lost the focus.
TEST_F(RoutingTest, CaptionClickLeavesTheFocusWhereItWas) {
    auto edit = probe(50, 50, 100, 40);
    windows.mouseMove(screen(60, 60));
    windows.mouseDown(screen(60, 60));
    windows.mouseUp(screen(60, 60));
    ASSERT_EQ(window.pressedControl(), edit->id());

    const ControlId minimize = window.minimizeButton().id();
    // Five pixels right of the caption button's x, at y 5, lies inside that button.
    const Point onMinimize = screen(window.captionButtonPosition("Button2", "x") + 5, 5);
    windows.mouseMove(onMinimize);
    ASSERT_EQ(window.hoverControl(), minimize);
    windows.mouseDown(onMinimize);
    EXPECT_EQ(window.pressedControl(), minimize);
    windows.mouseUp(onMinimize);

    EXPECT_EQ(windowCount(minimize, FXM_CLICK), 1);
    EXPECT_TRUE(windows.isMinimised(form));
    EXPECT_EQ(edit->count(msg::WM_KILLFOCUS), 0);
    EXPECT_EQ(window.pressedControl(), edit->id());
    EXPECT_TRUE(edit->isPressed());
    EXPECT_FALSE(rec(minimize).pressed);
}

// Keys go to the hovered control and to the pressed one, and to a control that is both only once.
TEST_F(RoutingTest, KeysGoToTheHoveredControlAndAlsoToThePressedOne) {
    auto pressed = probe(50, 50, 100, 40);
    auto hovered = probe(200, 50, 100, 40);
    windows.mouseMove(screen(60, 60));
    windows.mouseDown(screen(60, 60));
    windows.mouseUp(screen(60, 60));

    windows.key(msg::WM_KEYDOWN, 0x20);
    EXPECT_EQ(pressed->count(msg::WM_KEYDOWN), 1) << "hovered and pressed: delivered once";

    windows.mouseMove(screen(210, 60));
    windows.key(msg::WM_KEYDOWN, 0x20);
    windows.key(msg::WM_CHAR, ' ');
    EXPECT_EQ(hovered->count(msg::WM_KEYDOWN), 1);
    EXPECT_EQ(pressed->count(msg::WM_KEYDOWN), 2);
    EXPECT_EQ(hovered->count(msg::WM_CHAR), 1);
    EXPECT_EQ(pressed->count(msg::WM_CHAR), 1);
}

// The control's handler, then its callback, then the bubbling to the window's callback each pass
// the message on only when they return non-zero. A stop at any stage skips every later one.
TEST_F(RoutingTest, EachStageCanStopTheMessage) {
    auto control = probe(50, 50, 100, 40);
    int controlCallbacks = 0;
    int controlAnswer = 1;
    control->setEventCallback(
        [&](platform::WindowId, ControlId, std::uint32_t m, std::uintptr_t, std::intptr_t) {
            controlCallbacks += m == msg::WM_RBUTTONDOWN;
            return controlAnswer;
        });
    const Point p = screen(60, 60);
    windows.mouseMove(p);

    struct Stage {
        const char* name;
        int handlerAnswer;
        int callbackAnswer;
        int callbacks;      // the control's callback ran
        int windowSawIt;    // bubbled to the window's callback (with the control's id)
        int windowOwnTurn;  // the window's own handling (its callback with its own id)
    };
    const Stage stages[] = {
        {"all pass", 1, 1, 1, 1, 1},
        {"callback stops", 1, 0, 1, 0, 0},
        {"handler stops", 0, 1, 0, 0, 0},
    };
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.name);
        control->handleResult = s.handlerAnswer;
        controlAnswer = s.callbackAnswer;
        controlCallbacks = 0;
        windowSaw.clear();
        const std::intptr_t result =
            windows.sendMessage(form, msg::WM_RBUTTONDOWN, 0, msg::makePointParam(66, 66));
        EXPECT_EQ(controlCallbacks, s.callbacks);
        EXPECT_EQ(windowCount(control->id(), msg::WM_RBUTTONDOWN), s.windowSawIt);
        EXPECT_EQ(windowCount(window.id(), msg::WM_RBUTTONDOWN), s.windowOwnTurn);
        // The result is checked only when a stage stopped the message, and is then 0.
        if (!(s.handlerAnswer && s.callbackAnswer)) {
            EXPECT_EQ(result, 0);
        }
    }
}

// requestFocus makes a control the pressed one, sending kill focus to the old control and set
// focus to the new. clearFocus removes it. A control outside any window receives nothing.
TEST_F(RoutingTest, FocusByProgram) {
    auto a = probe(50, 50, 100, 40);
    auto b = probe(200, 50, 100, 40);
    framework::requestFocus(*a);
    EXPECT_EQ(window.pressedControl(), a->id());
    EXPECT_EQ(a->count(msg::WM_SETFOCUS), 1);
    framework::requestFocus(*b);
    EXPECT_EQ(a->count(msg::WM_KILLFOCUS), 1);
    EXPECT_EQ(b->count(msg::WM_SETFOCUS), 1);
    framework::clearFocus(*b);
    EXPECT_EQ(b->count(msg::WM_KILLFOCUS), 1);
    EXPECT_EQ(window.pressedControl(), 0);

    // A control outside any window has nobody to ask.
    Probe loose(context);
    loose.registerControl(0, 0, 10, 10, "PROBE");
    framework::requestFocus(loose);
    EXPECT_EQ(loose.count(msg::WM_SETFOCUS), 0);
}

TEST_F(RoutingTest, DragByBodyMovesTheWindowWithThePointer) {
    auto control = probe(50, 50, 100, 40);
    window.setDragByBody(true);
    const Point grab = screen(400, 300);
    windows.mouseMove(grab);
    windows.mouseDown(grab);
    windows.mouseMove({grab.x + 40, grab.y + 25});
    windows.mouseMove({grab.x + 70, grab.y + 35});
    windows.mouseUp({grab.x + 70, grab.y + 35});
    // The pointer moved +70, +35 from the grab in total, so the 600 x 400 window goes from (100,
    // 100) to (170, 135). Each of the two moves sends one FXM_MOVED.
    EXPECT_EQ(windows.windowRect(form), (Rect{170, 135, 600, 400}));
    EXPECT_EQ(window.x(), 170);
    EXPECT_EQ(window.y(), 135);
    EXPECT_EQ(windowCount(window.id(), framework::FXM_MOVED), 2);

    // Off, a press on the body moves nothing.
    window.setDragByBody(false);
    windows.mouseMove({grab.x + 70, grab.y + 35});
    windows.mouseDown({grab.x + 70, grab.y + 35});
    windows.mouseMove({grab.x + 90, grab.y + 35});
    windows.mouseUp({grab.x + 90, grab.y + 35});
    EXPECT_EQ(windows.windowRect(form), (Rect{170, 135, 600, 400}));
}

// Dragging the left border moves x and keeps the right edge at 100 + 600 = 700. Moving left by 50
// gives x 50 and width 650.
TEST_F(RoutingTest, SizingFromTheLeftStopsAtTheMinimumAndKeepsTheRightEdge) {
    window.setAlwaysTrackSizing(true);
    settle();
    const Point onLeftBorder{kForm.x + 2, kForm.y + 200};
    windows.mouseMove(onLeftBorder);
    EXPECT_EQ(windows.windowCursor(form), windows.standardCursor(platform::kCursorSizeWE))
        << "W-E sizing cursor";
    EXPECT_TRUE(window.sizingCursorActive());
    EXPECT_EQ(window.hoverControl(), 0);

    windows.mouseDown(onLeftBorder);
    EXPECT_EQ(windows.captureWindow(), form);
    windows.mouseMove({onLeftBorder.x - 50, onLeftBorder.y});
    EXPECT_EQ(window.bounds(), (drawing::RectI{50, 100, 650, 400}));
    EXPECT_EQ(windows.windowRect(form), (Rect{50, 100, 650, 400}));

    windows.mouseMove({1000, onLeftBorder.y});
    // Moving far right clamps the width at 10 + 2 x 6 = 22, so x becomes 700 - 22 = 678.
    const int minimumWidth = 10 + 2 * 6;
    EXPECT_EQ(window.bounds(), (drawing::RectI{700 - minimumWidth, 100, minimumWidth, 400}));
    windows.mouseUp({1000, onLeftBorder.y});
    EXPECT_EQ(windows.captureWindow(), 0u);
    EXPECT_FALSE(window.router().isSizing());

    // Away from the borders the window's own cursor comes back.
    windows.mouseMove({700 - minimumWidth / 2, 300});
    EXPECT_EQ(windows.windowCursor(form), 0u);
    EXPECT_FALSE(window.sizingCursorActive());
}

TEST_F(RoutingTest, SizingZonesAndTheirCursors) {
    window.setSizingFrame(true);
    struct Zone {
        const char* name;
        Point at;
        int cursor;
    };
    // 600 x 400 at (100, 100), sizing borders 6 pixels wide, corners 9.
    const Zone zones[] = {
        {"left", {100, 300}, 12},     {"right", {699, 300}, 12},
        {"top", {400, 100}, 10},      {"bottom", {400, 498}, 10},
        {"top-left", {108, 108}, 11}, {"bottom-left", {100, 499}, 9},
        {"top-right", {699, 100}, 9}, {"bottom-right", {695, 495}, 11},
        {"client", {400, 300}, 0},
    };
    for (const Zone& z : zones) {
        SCOPED_TRACE(z.name);
        windows.mouseMove(z.at);
        // The client point expects the same cursor as standardCursor(0).
        EXPECT_EQ(windows.windowCursor(form), windows.standardCursor(z.cursor));
    }
    // Repaints and other messages while the pointer rests on a border keep its cursor.
    windows.mouseMove({100, 300});
    window.invalidateRect();
    settle();
    windows.sendMessage(form, framework::FXM_REPAINT);
    EXPECT_EQ(windows.windowCursor(form), windows.standardCursor(platform::kCursorSizeWE));
    EXPECT_TRUE(window.sizingCursorActive());

    // A maximised window has no sizing borders.
    window.showWindow(3);
    // The border is found from the maximised rectangle, because maximising moves the window.
    const Point onLeftBorder{windows.windowRect(form).x + 2, 300};
    windows.mouseMove(onLeftBorder);
    EXPECT_EQ(windows.windowCursor(form), 0u);
    windows.mouseDown(onLeftBorder);
    EXPECT_FALSE(window.router().isSizing());
    windows.mouseUp(onLeftBorder);
}

// A close answer of 0 keeps the window open. Resetting closeAnswer lets the close go ahead.
TEST_F(RoutingTest, CloseKeptOpenByTheCallbackAndClosedOtherwise) {
    closeAnswer = 0;
    windows.sendMessage(form, msg::WM_CLOSE);
    EXPECT_TRUE(windows.exists(form));
    EXPECT_NE(window.id(), 0);

    // The id is saved first, because destroying the window resets window.id() to 0 and WM_DESTROY
    // is counted under the old id.
    const ControlId id = window.id();
    closeAnswer.reset();
    windows.sendMessage(form, msg::WM_CLOSE);
    EXPECT_FALSE(windows.exists(form));
    EXPECT_EQ(window.id(), 0) << "destroying the window detaches it";
    EXPECT_EQ(windowCount(id, msg::WM_DESTROY), 1);
}
