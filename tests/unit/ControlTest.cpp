/*
 * Exercises framework::Control against the registry of the fixture's FrameworkContext, using an
 * offscreen window system and a manually clocked loop so that timers and window messages run in a
 * fixed order. Probe subclasses Control to log what reaches its class handler, media-timer hook
 * and paint hook. RecordingTip is installed as the tip service so that showTip's arguments can be
 * inspected. Tests read each control's ControlRecord directly through rec, and settle clears its
 * dirty flags first, so a check sees only the effect of the call under test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "framework/Control.h"
#include "framework/FrameworkContext.h"
#include "platform/offscreen/OffscreenWindowSystem.h"

using namespace framework;
using namespace std::chrono_literals;
using platform::EventLoop;
using platform::OffscreenWindowSystem;
namespace msg = platform::msg;

namespace {

// One delivered message. wParam is widened to signed so that records from handleMessage and from
// event callbacks compare with the defaulted ==.
struct Message {
    platform::WindowId hwnd;
    ControlId id;
    std::uint32_t msg;
    std::intptr_t wParam;
    std::intptr_t lParam;
    bool operator==(const Message&) const = default;
};

// A control that records what reaches its class handler and its hooks.
class Probe : public Control {
public:
    using Control::Control;
    // Logs each call and answers handleResult; the dispatch test shows that a 0 here stops the
    // message before any event callback runs.
    int handleMessage(platform::WindowId hwnd, ControlId id, std::uint32_t m, std::uintptr_t w,
                      std::intptr_t l) override {
        handled.push_back({hwnd, id, m, static_cast<std::intptr_t>(w), l});
        return handleResult;
    }
    void onMediaTimer(TimerId timer, std::intptr_t) override { ticks.push_back(timer); }
    void paint() override { ++paints; }

    std::vector<Message> handled;
    std::vector<TimerId> ticks;
    // Starts at 1 so that messages continue to callbacks and parents unless a test sets it to 0.
    int handleResult = 1;
    int paints = 0;
};

// A tip service that only remembers what it was asked.
class RecordingTip : public TipService {
public:
    // Keeps only the latest arguments, while attaches and closes count the calls.
    void attachTip(platform::WindowId owner, const std::string& text, platform::Rect area,
                   int maxWidth) override {
        this->owner = owner;
        this->text = text;
        this->area = area;
        this->maxWidth = maxWidth;
        ++attaches;
    }
    void closeTip() override { ++closes; }

    platform::WindowId owner = 0;
    std::string text;
    platform::Rect area;
    int maxWidth = -1;
    int attaches = 0;
    int closes = 0;
};

class ControlTest : public ::testing::Test {
protected:
    // Dereferences the lookup unchecked, so pass only ids that are still registered.
    ControlRecord& rec(ControlId id) { return *context.registry().find(id); }
    // Clears every flag a render pass would, so that a test sees only what comes after.
    void settle(ControlId id) {
        ControlRecord& r = rec(id);
        r.needsCompose = r.childrenChanged = r.contentDirty = r.changed = false;
    }

    // Declared in construction order: windows needs loop, and context needs windows.
    EventLoop loop{EventLoop::TimeSource::Manual};
    OffscreenWindowSystem windows{loop};
    FrameworkContext context{windows};
};

}  // namespace

TEST_F(ControlTest, RegistrationDefaults) {
    Control c;
    // A second registerControl on the same object is ignored and returns the first id.
    const ControlId id = c.registerControl(3, 4, 20, 10, "FXCL_LABEL");
    ASSERT_GT(id, 0);
    EXPECT_EQ(c.registerControl(0, 0, 1, 1, "other"), id);  // already registered: same id
    const ControlRecord& r = rec(id);
    EXPECT_EQ(r.kind, "FXCL_LABEL");
    EXPECT_EQ(r.alpha, 255);
    EXPECT_EQ(r.disabledAlpha, -1);
    EXPECT_TRUE(r.visible && r.shown && r.bubble && r.redrawEnabled);
    EXPECT_FALSE(r.disabled || r.hovered || r.pressed || r.captured || r.keepsFocus);
    EXPECT_EQ(r.previousBounds, (drawing::RectF{3, 4, 20, 10}));
    // No pixels until something needs them; then (width+1) x (height+1).
    EXPECT_TRUE(r.content.bitmap.isEmpty());
    EXPECT_TRUE(r.composed.isEmpty());
    EXPECT_EQ(c.contentBitmap()->width(), 21);
    EXPECT_EQ(c.contentBitmap()->height(), 11);
    // The composed buffer is made only by ensureComposed, with the same one extra pixel per side.
    rec(id).ensureComposed();
    EXPECT_EQ(r.composed.width(), 21);
    EXPECT_EQ(r.composed.height(), 11);
    EXPECT_EQ(c.bounds(), (drawing::RectI{3, 4, 20, 10}));
}

TEST_F(ControlTest, UnregisteredIdsFindNothingAndNewIdsKeepGrowing) {
    Control first;
    const ControlId old = first.registerControl(0, 0, 10, 10, "A");
    first.unregisterControl();
    // Unregistering resets the object's id to 0.
    EXPECT_EQ(first.id(), 0);
    Control second;
    const ControlId fresh = second.registerControl(0, 0, 10, 10, "A");
    // Ids are not reused: a later registration gets a larger id even after an earlier one was
    // released.
    EXPECT_GT(fresh, old);
    // The object can register again, under a new id.
    EXPECT_GT(first.registerControl(0, 0, 5, 5, "A"), fresh);

    // Getters on the old id answer the "unknown" values; setters do nothing.
    second.setAlpha(7, old);
    second.setBounds(1, 1, 1, 1, old);
    std::vector<ControlId> list{1, 2};
    EXPECT_EQ(second.x(old), -1);
    EXPECT_EQ(second.y(old), -1);
    EXPECT_EQ(second.width(old), -1);
    EXPECT_EQ(second.height(old), -1);
    EXPECT_EQ(second.alpha(old), -1);
    EXPECT_EQ(second.parent(old), -1);
    EXPECT_EQ(second.zIndex(old), -1);
    EXPECT_EQ(second.rootWindowOf(old), -1);
    EXPECT_EQ(second.windowHandle(old), -1);
    EXPECT_EQ(second.disabledAlpha(old), -1);
    EXPECT_EQ(second.contentGraphics(old), nullptr);
    EXPECT_EQ(second.composedBitmap(old), nullptr);
    EXPECT_EQ(second.children(list, old), -1);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(second.isVisible(old) || second.isShown(old) || second.isDisabled(old) ||
                 second.hasCapture(old) || second.isPressed(old) || second.isHovered(old) ||
                 second.keepsFocus(old) || second.bubbleEvents(old));
    EXPECT_EQ(second.kind(old), "");
    EXPECT_EQ(second.tipText(old), "");
    // sendEvent to an unknown id, or to id 0, answers -1, unlike the 0 a stopping handler returns
    // in the dispatch test.
    EXPECT_EQ(second.sendEvent(old, 0, FXM_CLICK), -1);
    EXPECT_EQ(second.sendEvent(0, 0, FXM_CLICK), -1);
    EXPECT_EQ(second.addChild(old), 0);
    EXPECT_EQ(second.removeChild(old), 0);
}

TEST_F(ControlTest, AddChildMovesWithoutDuplicatesAndRefusesCycles) {
    Control a, b, child, grandchild;
    a.registerControl(0, 0, 100, 100, "A");
    b.registerControl(0, 0, 100, 100, "B");
    child.registerControl(0, 0, 10, 10, "C");
    grandchild.registerControl(0, 0, 5, 5, "G");

    EXPECT_EQ(a.addChild(child.id()), 1);
    // Adding the same child twice keeps a single entry.
    EXPECT_EQ(a.addChild(child.id()), 1);
    std::vector<ControlId> list;
    EXPECT_EQ(a.children(list), 1);

    EXPECT_EQ(b.addChild(child.id()), 1);  // moves: taken from a first
    EXPECT_EQ(a.children(list), 0);
    EXPECT_EQ(b.children(list), 1);
    EXPECT_EQ(child.parent(), b.id());

    child.addChild(grandchild.id());
    // Refused: itself, its parent's parent into its child, an ancestor below a descendant.
    EXPECT_EQ(child.addChild(child.id()), 0);
    EXPECT_EQ(grandchild.addChild(b.id()), 0);
    EXPECT_EQ(grandchild.addChild(child.id()), 0);
    EXPECT_EQ(b.parent(), 0);
    // rootWindowOf climbs to the topmost ancestor, here b, which has no parent.
    EXPECT_EQ(grandchild.rootWindowOf(), b.id());

    EXPECT_EQ(a.removeChild(child.id()), 0);  // not a's child
    EXPECT_EQ(b.removeChild(child.id()), 1);
    EXPECT_EQ(child.parent(), 0);
    EXPECT_EQ(b.children(list), 0);
}

TEST_F(ControlTest, SetZIndexClampsIntoTheChildList) {
    Control parent;
    Control kids[4];
    parent.registerControl(0, 0, 100, 100, "P");
    std::vector<ControlId> ids;
    for (Control& k : kids) {
        ids.push_back(k.registerControl(0, 0, 10, 10, "K"));
        parent.addChild(k.id());
    }
    // The cases run in sequence on the same list. Moving kid 0 to 99 clamps to slot 3, giving
    // 1,2,3,0. Moving it to -5 clamps to 0 and brings it back to the front. Moving kid 2 to slot 1
    // puts it ahead of kid 1. Kid 3 is already at 3, so childrenChanged stays false.
    struct Case {
        int moved;
        int index;
        std::vector<int> order;  // indices into ids
    } cases[] = {
        {0, 99, {1, 2, 3, 0}},
        {0, -5, {0, 1, 2, 3}},
        {2, 1, {0, 2, 1, 3}},
        {3, 3, {0, 2, 1, 3}},  // already there: nothing
    };
    for (const Case& c : cases) {
        settle(parent.id());
        kids[c.moved].setZIndex(c.index);
        std::vector<ControlId> expected;
        for (int i : c.order) expected.push_back(ids[i]);
        std::vector<ControlId> list;
        parent.children(list);
        EXPECT_EQ(list, expected) << c.moved << " to " << c.index;
        const bool moved = !(c.moved == 3 && c.index == 3);
        EXPECT_EQ(rec(parent.id()).childrenChanged, moved);
        EXPECT_EQ(kids[c.moved].zIndex(), std::clamp(c.index, 0, 3));
    }
    Control loner;
    loner.registerControl(0, 0, 1, 1, "L");
    // A control with no parent has no slot: setZIndex does nothing and zIndex answers -1.
    loner.setZIndex(0);
    EXPECT_EQ(loner.zIndex(), -1);
}

TEST_F(ControlTest, UnregisteringAParentLeavesItsChildrenRegisteredAndParentless) {
    Control grandparent;
    auto parent = std::make_unique<Control>();
    Control c1, c2;
    grandparent.registerControl(0, 0, 200, 200, "G");
    parent->registerControl(0, 0, 100, 100, "P");
    c1.registerControl(0, 0, 10, 10, "C");
    c2.registerControl(0, 0, 10, 10, "C");
    grandparent.addChild(parent->id());
    parent->addChild(c1.id());
    parent->addChild(c2.id());
    parent.reset();  // destroying the object unregisters it
    std::vector<ControlId> list;
    EXPECT_EQ(grandparent.children(list), 0);
    EXPECT_EQ(c1.parent(), 0);
    EXPECT_EQ(c2.parent(), 0);
    EXPECT_EQ(c1.width(), 10);
    // With its parent gone, a child is its own root.
    EXPECT_EQ(c1.rootWindowOf(), c1.id());
}

TEST_F(ControlTest, SettersMarkOnlyWhenTheValueChanges) {
    Control c;
    const ControlId id = c.registerControl(0, 0, 30, 30, "A");
    // same re-applies the value from registration (alpha 255, disabled alpha -1, visible, shown,
    // enabled, bounds 0,0,30,30); different changes exactly that one property.
    struct Case {
        const char* name;
        std::function<void()> same;
        std::function<void()> different;
    } cases[] = {
        {"alpha", [&] { c.setAlpha(255); }, [&] { c.setAlpha(10); }},
        {"disabled alpha", [&] { c.setDisabledAlpha(-1); }, [&] { c.setDisabledAlpha(9); }},
        {"visible", [&] { c.setVisible(true); }, [&] { c.setVisible(false); }},
        {"shown", [&] { c.setShown(true); }, [&] { c.setShown(false); }},
        {"disabled", [&] { c.setDisabled(false); }, [&] { c.setDisabled(true); }},
        {"bounds", [&] { c.setBounds(0, 0, 30, 30); }, [&] { c.setBounds(1, 0, 30, 30); }},
        {"padding", [&] { c.setPadding(0, {}, {}, 0); }, [&] { c.setPadding(2, {}, {}, {}); }},
        {"redraw", [&] { c.setRedrawEnabled(true); }, [&] { c.setRedrawEnabled(false); }},
    };
    for (const Case& cs : cases) {
        settle(id);
        cs.same();
        EXPECT_FALSE(rec(id).needsCompose || rec(id).childrenChanged || rec(id).contentDirty)
            << cs.name;
        cs.different();
        // The redraw case checks only that re-applying true marks nothing; changing it is not
        // required to set needsCompose.
        if (std::string(cs.name) != "redraw") {
            EXPECT_TRUE(rec(id).needsCompose) << cs.name;
        }
    }
}

TEST_F(ControlTest, GeometryNotifiesThroughTheEventEntry) {
    Probe c;
    const ControlId id = c.registerControl(5, 6, 40, 30, "A");
    std::vector<Message> seen;
    c.setEventCallback(
        [&](platform::WindowId h, ControlId i, std::uint32_t m, std::uintptr_t w, std::intptr_t l) {
            seen.push_back({h, i, m, static_cast<std::intptr_t>(w), l});
            return 1;
        });
    // Empty arguments keep the current value. Only x changes, so FXM_MOVED carries the new x and
    // the old y of 6.
    c.setBounds(-7, {}, {}, {});
    c.setWidth(50);  // only a size change: no FXM_MOVED
    // Position and size both change here, yet the expected list holds only FXM_RESIZED (3, 4).
    c.setBounds(1, 2, 3, 4);
    // No window is attached, so each message carries handle 0.
    const std::vector<Message> expected{
        {0, id, FXM_MOVED, -7, 6},
        {0, id, FXM_RESIZED, 50, 30},
        {0, id, FXM_RESIZED, 3, 4},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(c.bounds(), (drawing::RectI{1, 2, 3, 4}));
    // The buffers follow the new size: 3 + 1 wide and 4 + 1 high.
    EXPECT_EQ(c.contentBitmap()->width(), 4);
    rec(id).ensureComposed();
    EXPECT_EQ(rec(id).composed.height(), 5);
}

TEST_F(ControlTest, BadSizesClampOrGetNoBuffers) {
    // Sizes clamp to 0..kMaxSide. Buffers are refused by area rather than by side: 16000 by 10
    // gets them while 8192 by 8192 does not, and 0 by 0 still gets them.
    struct Case {
        int width, height;
        int storedWidth, storedHeight;
        bool buffers;
    } cases[] = {
        {0, 0, 0, 0, true},
        {-5, 10, 0, 10, true},
        {100000, 100000, Control::kMaxSide, Control::kMaxSide, false},
        {16000, 10, 16000, 10, true},
        {8192, 8192, 8192, 8192, false},
    };
    for (const Case& c : cases) {
        Control control;
        const ControlId id = control.registerControl(0, 0, c.width, c.height, "A");
        EXPECT_EQ(control.width(), c.storedWidth);
        EXPECT_EQ(control.height(), c.storedHeight);
        EXPECT_EQ(!control.contentBitmap()->isEmpty(), c.buffers) << c.width << "x" << c.height;
        rec(id).ensureComposed();
        EXPECT_EQ(!rec(id).composed.isEmpty(), c.buffers);
        control.invalidateRect();
        control.render();  // no buffers: nothing to draw, and no crash
        // Resizing goes through the same clamp as registration.
        control.setBounds({}, {}, c.width, c.height);
        EXPECT_EQ(control.width(), c.storedWidth);
    }
}

TEST_F(ControlTest, WindowFieldsOnlyOnTopLevelWindows) {
    Control window, child, plain;
    window.registerControl(0, 0, 100, 100, kWindowKind);
    child.registerControl(0, 0, 10, 10, "FXCL_LABEL");
    plain.registerControl(0, 0, 10, 10, kWindowKind);
    window.addChild(child.id());
    window.addChild(plain.id());  // a window kind with a parent is no top-level window
    // Only a window kind with no parent keeps a window handle or a sizing flag; the other controls
    // ignore these setters and report -1.
    window.setWindowHandle(42);
    child.setWindowHandle(43);
    plain.setWindowHandle(44);
    window.setSizingActive(true);
    child.setSizingActive(true);
    EXPECT_EQ(window.windowHandle(), 42);
    EXPECT_EQ(child.windowHandle(), -1);
    EXPECT_EQ(plain.windowHandle(), -1);
    EXPECT_TRUE(rec(window.id()).sizingActive);
    EXPECT_FALSE(rec(child.id()).sizingActive);
}

TEST_F(ControlTest, PositionsWalkTheParentChain) {
    Control window, panel, button;
    window.registerControl(100, 50, 400, 300, kWindowKind);
    panel.registerControl(20, 30, 200, 100, "FXCL_CONTAINER");
    button.registerControl(5, 6, 30, 20, "B");
    // Padding arguments are left, top, right, bottom, as the sums below use the window's 6 and 7.
    window.setPadding(6, 7, 6, 6);
    panel.setPadding(2, 3, 0, 0);
    window.addChild(panel.id());
    panel.addChild(button.id());

    int x = 0, y = 0;
    // Each level adds its x and its parent's left padding: 100 + 6 + 20 + 2 + 5 = 133, and for y
    // 50 + 7 + 30 + 3 + 6 = 96.
    button.screenPosition(x, y);
    EXPECT_EQ(x, 100 + 6 + 20 + 2 + 5);
    EXPECT_EQ(y, 50 + 7 + 30 + 3 + 6);
    x = 1, y = 1;  // the positions are added to what is there
    // windowPosition leaves out the top-level window's own origin but keeps its padding.
    button.windowPosition(x, y);
    EXPECT_EQ(x, 1 + 6 + 20 + 2 + 5);
    EXPECT_EQ(y, 1 + 7 + 30 + 3 + 6);

    windows.mouseMove({200, 150});
    // cursorPosition overwrites x and y instead of adding to them: the cursor at (200, 150) less
    // the button's screen position (133, 96).
    button.cursorPosition(x, y);
    EXPECT_EQ(x, 200 - 133);
    EXPECT_EQ(y, 150 - 96);
}

TEST_F(ControlTest, DispatchRunsTheStagesAndStopsOnZero) {
    Probe window, child;
    window.registerControl(0, 0, 100, 100, kWindowKind);
    const ControlId id = child.registerControl(0, 0, 10, 10, "B");
    window.addChild(id);
    std::string log;
    int childResult = 1;
    // Per send, Probe::handleMessage runs first, then the control's callback, then, if bubbling is
    // on and nothing returned 0, the parent's callback.
    child.setEventCallback([&](auto, ControlId i, std::uint32_t, auto, auto) {
        log += i == id ? "c" : "?";
        return childResult;
    });
    window.setEventCallback([&](auto, ControlId i, std::uint32_t, auto, auto) {
        log += i == id ? "w" : "?";  // the bubbled message keeps the child's id
        return 1;
    });

    EXPECT_EQ(child.sendEvent(id, 0, FXM_CLICK), 1);
    EXPECT_EQ(log, "cw");
    childResult = 0;
    // The child's callback returned 0, so nothing bubbles and sendEvent returns 0.
    EXPECT_EQ(child.sendEvent(id, 0, FXM_CLICK), 0);
    EXPECT_EQ(log, "cwc");
    childResult = 1;
    // With bubbling off, the window is skipped even though the child answers 1.
    child.setBubbleEvents(false);
    child.sendEvent(id, 0, FXM_CLICK);
    EXPECT_EQ(log, "cwcc");
    // The class handler answering 0 stops the message before any callback.
    child.handleResult = 0;
    EXPECT_EQ(child.sendEvent(id, 0, FXM_CLICK), 0);
    EXPECT_EQ(log, "cwcc");
    // All four sends reached handleMessage, including the last, whose callbacks never ran.
    EXPECT_EQ(child.handled.size(), 4u);

    // A window calls its own callback in its own handler, not here.
    log.clear();
    window.sendEvent(window.id(), 0, FXM_CLICK);
    EXPECT_EQ(log, "");
}

TEST_F(ControlTest, BindingsGoInertWhenTheControlGoes) {
    auto c = std::make_unique<Probe>();
    const ControlId id = c->registerControl(0, 0, 10, 10, "A");
    // These callables are taken while the control lives; after it is unregistered or destroyed
    // they answer 0 and skip the handler.
    EventEntry entry = c->eventEntryPointer();
    platform::MessageHandler proc = c->windowProcEntryPointer();
    auto timer = c->windowTimerEntryPointer();
    EXPECT_EQ(entry(0, id, FXM_CLICK, 0, 0), 1);
    EXPECT_EQ(proc(0, msg::WM_MOUSEMOVE, 0, 0), 1);
    EXPECT_EQ(c->handled.size(), 2u);
    c->unregisterControl();
    EXPECT_EQ(entry(0, id, FXM_CLICK, 0, 0), 0);
    EXPECT_EQ(proc(0, msg::WM_MOUSEMOVE, 0, 0), 0);
    EXPECT_EQ(c->handled.size(), 2u);
    c.reset();
    EXPECT_EQ(entry(0, id, FXM_CLICK, 0, 0), 0);
    // A timer entry called after the object is gone must return without touching it.
    timer();
}

TEST_F(ControlTest, ControlTimersTickUntilTheControlUnregisters) {
    Probe c;
    c.registerControl(0, 0, 10, 10, "A");
    // An interval of 0 starts nothing and returns the id 0.
    EXPECT_EQ(c.startMediaTimer(0), 0u);
    const Control::TimerId fast = c.startMediaTimer(10);
    const Control::TimerId slow = c.startMediaTimer(25);
    // On the manual clock, 50 ms yields exactly five 10 ms ticks and two 25 ms ticks.
    loop.runFor(50ms);
    EXPECT_EQ(std::count(c.ticks.begin(), c.ticks.end(), fast), 5);
    EXPECT_EQ(std::count(c.ticks.begin(), c.ticks.end(), slow), 2);
    c.stopMediaTimer(fast);
    c.stopMediaTimer(12345);  // not ours: nothing
    c.ticks.clear();
    loop.runFor(50ms);
    EXPECT_EQ(c.ticks, (std::vector<Control::TimerId>{slow, slow}));
    // Unregistering stops and forgets every remaining media timer.
    c.unregisterControl();
    c.ticks.clear();
    loop.runFor(100ms);
    EXPECT_TRUE(c.ticks.empty());
    EXPECT_TRUE(c.mediaTimers().empty());
}

TEST_F(ControlTest, DisablingNotifiesAndSetsTheBlendAlpha) {
    Probe c;
    const ControlId id = c.registerControl(0, 0, 10, 10, "A");
    // Repeating a state sends nothing: three calls give two FXM_ENABLE messages, wParam 1 for
    // disabled and 0 for enabled.
    c.setDisabled(true);
    c.setDisabled(true);
    c.setDisabled(false);
    ASSERT_EQ(c.handled.size(), 2u);
    EXPECT_EQ(c.handled[0], (Message{0, id, FXM_ENABLE, 1, 0}));
    EXPECT_EQ(c.handled[1], (Message{0, id, FXM_ENABLE, 0, 0}));

    // With no disabled alpha, the blend matches alpha times 3/5 truncated: 255 gives 153, 200
    // gives 120, 1 gives 0. A set disabled alpha is used as is.
    struct Case {
        int alpha, disabledAlpha, blend;
    } cases[] = {{255, -1, 153}, {200, -1, 120}, {255, 60, 60}, {1, -1, 0}};
    c.setDisabled(true);
    for (const Case& cs : cases) {
        c.setAlpha(cs.alpha);
        c.setDisabledAlpha(cs.disabledAlpha);
        EXPECT_EQ(rec(id).effectiveAlpha(), cs.blend);
    }
}

TEST_F(ControlTest, ShowTipUsesTheWindowPosition) {
    auto tip = std::make_unique<RecordingTip>();
    RecordingTip* seen = tip.get();
    context.setTip(std::move(tip));
    Control window, button;
    window.registerControl(300, 200, 400, 300, kWindowKind);
    window.setPadding(6, 6, 6, 6);
    button.registerControl(10, 20, 32, 23, "B");
    window.addChild(button.id());
    // Without an explicit area, the tip covers the control in window coordinates: (10, 20) plus
    // the padding of 6 gives (16, 26), sized 32 by 23, with maxWidth 0.
    button.showTip(7, "关闭", 0, 0);
    EXPECT_EQ(seen->owner, 7u);
    EXPECT_EQ(seen->text, "关闭");
    EXPECT_EQ(seen->area, (platform::Rect{16, 26, 32, 23}));
    EXPECT_EQ(seen->maxWidth, 0);
    // The offsets 1 and 2 are added to that origin, and the last two arguments give the size: (17,
    // 28, 5, 6).
    button.showTip(7, "x", 1, 2, 5, 6);
    EXPECT_EQ(seen->area, (platform::Rect{17, 28, 5, 6}));
    button.hideTip();
    EXPECT_EQ(seen->closes, 1);
}

TEST_F(ControlTest, RemovingAVisibleChildRepaintsItsWindowFirst) {
    platform::WindowId hwnd =
        windows.createWindow(platform::WindowKind::TopLevel, {0, 0, 100, 100}, "w");
    Control window, child;
    window.registerControl(0, 0, 100, 100, kWindowKind);
    window.setWindowHandle(hwnd);
    child.registerControl(0, 0, 10, 10, "C");
    window.addChild(child.id());
    std::vector<std::pair<std::uint32_t, bool>> got;  // message, child shown at that time
    // Records, for each FXM_REPAINT with wParam 1, whether the child counted as shown at that
    // moment.
    windows.setMessageHandler(
        hwnd,
        [&](platform::WindowId, std::uint32_t m, std::uintptr_t w, std::intptr_t) -> std::intptr_t {
            if (m == FXM_REPAINT && w == 1) got.push_back({m, child.isShown()});
            return 1;
        });
    window.removeChild(child.id());
    ASSERT_EQ(got.size(), 1u);
    // The window repaints while the child already reads as not shown; after the removal, isShown
    // is true again.
    EXPECT_FALSE(got[0].second);
    EXPECT_TRUE(child.isShown());

    // An invisible child needs no repaint.
    window.addChild(child.id());
    child.setVisible(false);
    window.removeChild(child.id());
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(ControlTest, FocusRequestsGoToTheTopLevelWindow) {
    Probe window, panel;
    Control button, loose;
    window.registerControl(0, 0, 100, 100, kWindowKind);
    panel.registerControl(0, 0, 50, 50, "FXCL_CONTAINER");
    const ControlId id = button.registerControl(0, 0, 10, 10, "B");
    loose.registerControl(0, 0, 10, 10, "B");
    window.addChild(panel.id());
    panel.addChild(id);
    // A nested button's request reaches the top-level window's class handler as FXM_SETFOCUS with
    // the button's id, and clearFocus sends FXM_KILLFOCUS with 0; the panel in between sees
    // nothing.
    button.requestFocus();
    button.clearFocus();
    window.requestFocus();
    const std::vector<Message> expected{
        {0, window.id(), FXM_SETFOCUS, id, 0},
        {0, window.id(), FXM_KILLFOCUS, 0, 0},
        {0, window.id(), FXM_SETFOCUS, window.id(), 0},
    };
    EXPECT_EQ(window.handled, expected);
    EXPECT_TRUE(panel.handled.empty());
    panel.removeChild(id);
    button.requestFocus();  // no window above it: nobody to ask
    loose.requestFocus();
    // Neither parentless request produced a message.
    EXPECT_EQ(window.handled.size(), 3u);
}
