// Input routed into the editor as the area delivers it: pointer events through the
// adapter and the gesture router into the controller, its tools and its keys.
#include "engine/editor/pointer_adapter.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/tests/editor_deck.h"
#include "engine/viewport/camera_animator.h"

#include "model/geometry/emu_rect.h"
#include "model/objects/group_object.h"

#include <gtest/gtest.h>

namespace editor_input_test {

using namespace editor_deck;
namespace real = pellavo::model::testing::real;

// A desktop editor (the Linux profile) with its adapter; time in ms.
struct Desk : DeckEditor {
    // The base's controller exists before the adapter is bound to it. The menu callback captures
    // this, so a Desk has to stay where it was built.
    explicit Desk(Presentation presentation) : DeckEditor(std::move(presentation)), adapter(controller)
    {
        controller.applyProfile(InputProfile::linuxDesktop());
        controller.onContextMenu = [this](const EditorContextMenuRequest& request) { menus.push_back(request); };
    }

    // Brings the clock up to an absolute time in milliseconds and leaves it alone if it is already
    // there or later, so time in a test does not run backwards.
    void at(int64_t ms)
    {
        if (ms * 1000 > clock.nowMicros())
            clock.advance(ms * 1000 - clock.nowMicros());
    }
    // Steps now by 20 ms, brings the clock along and stamps the event in microseconds. A test that
    // needs a pause can add to now beforehand, and the next event carries the clock across it.
    PointerEvent mouse(double x, double y, int buttons = 1, Qt::KeyboardModifiers held = {})
    {
        now += 20;
        at(now);
        return PointerEvent{1, PointerKind::mouse, x, y, now * 1000, buttons, held};
    }
    // Presses at from, moves through to and releases there (release optional).
    void drag(Vec2 from, Vec2 to, bool release = true, Qt::KeyboardModifiers held = Qt::ControlModifier)
    {
        // The way is made in two moves, by the midpoint, so the tool sees the pointer travel
        // before it arrives. Without the release the gesture stays open, for tests that cancel it
        // or go on moving.
        adapter.down(mouse(from.x, from.y, 1, held));
        adapter.move(mouse((from.x + to.x) / 2, (from.y + to.y) / 2, 1, held));
        adapter.move(mouse(to.x, to.y, 1, held));
        if (release)
            adapter.up(mouse(to.x, to.y, 0, held));
    }
    // The value of buttons goes to the press alone: 1 is the left button, 2 the right one. The
    // release reports none held.
    void click(Vec2 at, int buttons = 1)
    {
        adapter.down(mouse(at.x, at.y, buttons));
        adapter.up(mouse(at.x, at.y, 0));
    }
    bool key(int qtKey, Qt::KeyboardModifiers held = {}, EditorKeyPhase phase = EditorKeyPhase::down)
    {
        return adapter.key(qtKey, phase, held);
    }
    void touch(int id, PointerPhase phase, double x, double y)
    {
        now += 10;
        at(now);
        // Finger ids start above 100, away from the mouse's id 1, so several fingers can be down
        // as separate pointers. Each call takes 10 ms.
        const PointerEvent event{100 + id, PointerKind::touch, x, y, now * 1000, 1, {}};
        if (phase == PointerPhase::down)
            adapter.down(event);
        else if (phase == PointerPhase::up)
            adapter.up(event);
        else
            adapter.move(event);
    }
    // Where a slide point (in points) shows.
    [[nodiscard]] Vec2 viewOf(double x, double y) const { return controller.viewport().toView({x * kPt, y * kPt}); }
    void showRulers(bool rulers, bool userGuides = true)
    {
        controller.setViewOptions(controller.viewOptions().value().copyWith({.rulers = rulers, .userGuides = userGuides}));
    }
    [[nodiscard]] QStringList selected() { return controller.selection().value().ids; }

    PointerAdapter adapter;
    int64_t now = 1000;
    std::vector<EditorContextMenuRequest> menus;
};

// Drags from each band and counts the guides, then taps the same spot. The last part hides the
// rulers and shows that the band is ordinary slide area again.
TEST(EditorInput, RulersDragOutGuidesAndIgnoreTaps)
{
    struct Case {
        const char* name;
        Vec2 press;
        bool vertical;
    };
    // A guide runs along the ruler it comes from: the left ruler gives a vertical one, the top
    // ruler a horizontal one. The corner lies in both bands and goes to the top ruler.
    const std::vector<Case> cases = {
        {"left ruler", {10, 200}, true},
        {"top ruler", {200, 10}, false},
        {"corner", {10, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk e(deck({"a"}, {box("a", pts(400, 300, 100, 100))}));
        e.showRulers(true, false);
        e.drag(c.press, {300, 300}, true, {});
        const EditorGuides& guides = e.controller.guides().value();
        EXPECT_EQ(guides.vertical.size(), c.vertical ? 1u : 0u);
        EXPECT_EQ(guides.horizontal.size(), c.vertical ? 0u : 1u);
        // User guides were switched off when the rulers were shown, so dragging one out must have
        // switched them on; otherwise the new guide would not be seen.
        EXPECT_TRUE(e.controller.viewOptions().value().userGuides);
        EXPECT_EQ(e.undoSteps(), 1u);
        EXPECT_EQ(e.lastStep(), QStringLiteral("ChangeName(moveGuides, 1)"));

        // A tap there does nothing, not even on what lies under the ruler.
        e.controller.select({"a"}, std::nullopt);
        e.click(c.press);
        EXPECT_EQ(e.selected(), QStringList{"a"});
        EXPECT_EQ(e.undoSteps(), 1u);
    }

    // Rulers hidden: the same band belongs to the tool.
    Desk e(deck({"a"}, {box("a", pts(-20, 100, 100, 100))}));
    const Vec2 press{10, e.viewOf(0, 150).y};
    // Makes sure the box really reaches under the band. If it did not, the drag below would start
    // on empty space and the test would prove nothing about the rulers.
    ASSERT_LT(e.viewOf(-20, 0).x, 10);
    e.drag(press, {press.x + 50, press.y});
    // The box follows the 50 view units of the drag as 50 points, from -20 to 30.
    EXPECT_DOUBLE_EQ(double(e.frameOf("a").x()) / kPt, 30);
}

TEST(EditorInput, OverTheRulersThePointerIsAnArrowWhateverLiesUnder)
{
    Desk e(deck({"a"}, {box("a", pts(-80, 100, 200, 100))}));
    e.showRulers(true, false);
    // Asked for after the rulers are shown, so it fits the viewport as it is then. At 50 points
    // the spot is on the box and outside the ruler band.
    const Vec2 onBox = e.viewOf(50, 150);
    e.controller.hoverAt(PointerKind::mouse, onBox.x, onBox.y);
    EXPECT_EQ(e.controller.cursor().value(), EditorCursor::move);
    EXPECT_EQ(e.controller.overlay().marked(), QStringLiteral("a"));
    // The same box at another spot: it covers 100 to 200 points down the slide, so the row at 150
    // crosses it also where the ruler lies on top.
    const Vec2 band{10, e.viewOf(0, 150).y};
    ASSERT_LT(e.viewOf(-80, 0).x, band.x) << "the box lies under the ruler";
    e.controller.hoverAt(PointerKind::mouse, band.x, band.y);
    EXPECT_EQ(e.controller.cursor().value(), EditorCursor::basic);
    EXPECT_FALSE(e.controller.overlay().marked()) << "the box stays marked with the pointer on the ruler";
}

// The pointer leaving the area takes the hover mark and the arrow it showed with it.
TEST(EditorInput, ThePointerLeavingTheAreaTakesItsHoverMarkAway)
{
    Desk e(deck({"a"}, {box("a", pts(100, 100, 200, 100))}));
    const Vec2 onBox = e.viewOf(150, 150);
    e.adapter.hover(onBox.x, onBox.y, {});
    // The mark and the cursor are asserted first, so that their absence after the exit shows a
    // change rather than a hover that did not work.
    ASSERT_EQ(e.controller.overlay().marked(), QStringLiteral("a"));
    ASSERT_EQ(e.controller.cursor().value(), EditorCursor::move);
    e.adapter.exit();
    EXPECT_FALSE(e.controller.overlay().marked()) << "the box stays marked after the pointer left";
    EXPECT_EQ(e.controller.cursor().value(), EditorCursor::basic);
}

// With no slide open, or once closed, the editor takes no pointer: a press
// there goes nowhere rather than to a tool working on nothing.
TEST(EditorInput, WithoutASlideOrOnceDisposedThePointerIsIgnored)
{
    Desk e(deck({"a"}, {box("a", pts(400, 300, 100, 100))}));
    const Vec2 onBox = e.viewOf(450, 350);
    // The starting point for the comparison: with the slide open this spot is not ignored, so the
    // later ignore comes from the missing slide and not from the place.
    EXPECT_NE(e.controller.pointerIntentAt(onBox.x, onBox.y), PointerIntent::ignore);
    e.controller.setSlide(std::nullopt);
    EXPECT_EQ(e.controller.pointerIntentAt(onBox.x, onBox.y), PointerIntent::ignore);
    e.controller.setSlide(QStringLiteral("a"));
    EXPECT_NE(e.controller.pointerIntentAt(onBox.x, onBox.y), PointerIntent::ignore);
    // The controller object lives on until the end of the test, so it can still be asked after
    // dispose and has to give an answer.
    e.controller.dispose();
    EXPECT_EQ(e.controller.pointerIntentAt(onBox.x, onBox.y), PointerIntent::ignore);
}

TEST(EditorInput, ArrowKeysNudgeAsOneStepWhileHeld)
{
    Desk e(deck({"a"}, {box("a", pts(100, 100, 50, 50))}));
    // Returning false leaves the key to whoever comes next; the arrow is the editor's just when
    // there is something to move.
    EXPECT_FALSE(e.key(Qt::Key_Right)); // nothing selected
    e.controller.select({"a"}, std::nullopt);
    EXPECT_TRUE(e.key(Qt::Key_Right));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(e.key(Qt::Key_Right, {}, EditorKeyPhase::repeat));
    // Letting the key go closes the step. One press and five repeats moved the box 6 points, from
    // 100 to 106, and the next press opens a step of its own.
    e.key(Qt::Key_Right, {}, EditorKeyPhase::up);
    EXPECT_EQ(e.undoSteps(), 1u);
    EXPECT_EQ(e.lastStep(), QStringLiteral("ChangeName(moveObjects, 1)"));
    EXPECT_EQ(e.frameOf("a").x(), 106 * kPt);
    e.key(Qt::Key_Right);
    e.key(Qt::Key_Right, {}, EditorKeyPhase::up);
    EXPECT_EQ(e.undoSteps(), 2u);

    // Snapping to a 5 mm grid: a step is the grid; a large step stays 10 points.
    e.controller.setViewOptions(
        e.controller.viewOptions().value().copyWith({.gridSpacing = 180000, .snapToGrid = true}));
    const int64_t x = e.frameOf("a").x();
    e.key(Qt::Key_Right);
    // The nudge adds one grid distance and does not pull the box onto a grid line: from 107
    // points, 1358900 units, it goes to 1538900, which is no multiple of 180000.
    EXPECT_EQ(e.frameOf("a").x(), x + 180000);
    e.key(Qt::Key_Right, Qt::ShiftModifier);
    // Shift's 10 points are 127000 units, less than one grid step, and are applied unchanged
    // although snapping is on.
    EXPECT_EQ(e.frameOf("a").x(), x + 180000 + 10 * kPt);
}

// The group is turned by 90 degrees, so a step to the right on the slide is a step along the
// vertical axis inside the group. A nudge added straight to the child's own x would show here as a
// vertical move.
TEST(EditorInput, NudgeInsideARotatedGroupFollowsTheSlideAxes)
{
    ObjectBase base = real::baseIn(QStringLiteral("s1"), pts(100, 100, 200, 200, 90));
    // The group's inner area and its frame are both 200 by 200, so no scaling mixes with the
    // rotation and a point inside is as long as one outside.
    Desk e(deck({"g"}, {makeRef<GroupObject>(QStringLiteral("g"), base, ids({"x", "y"}), EmuRect::of(pts(0, 0, 200, 200))),
                        box("x", pts(10, 10, 20, 20), "g"), box("y", pts(100, 100, 20, 20), "g")}));
    e.controller.enterScope("g", QStringLiteral("x"));
    // Bounds are read in slide coordinates, where the direction matters, and not from the child's
    // frame. One point is 12700 units; the tolerance of 1 leaves room for rounding on the way
    // through the rotation.
    const auto before = e.controller.boundsOf({"x"});
    ASSERT_TRUE(before);
    EXPECT_TRUE(e.key(Qt::Key_Right));
    const auto after = e.controller.boundsOf({"x"});
    EXPECT_NEAR(after->x - before->x, 12700, 1);
    EXPECT_NEAR(after->y - before->y, 0, 1);
}

TEST(EditorInput, TabCyclesThroughTheScopeAndWraps)
{
    Desk e(deck({"a", "b", "c"},
                {box("a", pts(10, 10, 10, 10)), box("b", pts(40, 10, 10, 10)), box("c", pts(70, 10, 10, 10))}));
    // Qt reports Shift+Tab as a key of its own, Backtab. With nothing selected, going backwards
    // starts at the last object.
    e.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(e.selected(), QStringList{"c"});
    e.key(Qt::Key_Tab);
    EXPECT_EQ(e.selected(), QStringList{"a"});
    e.key(Qt::Key_Tab);
    EXPECT_EQ(e.selected(), QStringList{"b"});
    e.key(Qt::Key_Backtab, Qt::ShiftModifier);
    // From b the first step back reaches a, and this one wraps from the first object to the last.
    e.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(e.selected(), QStringList{"c"});
}

// The order keys and Delete work on the selection, one step each, and are left to
// the window when there is nothing for them to do.
TEST(EditorInput, OrderKeysAndDeleteWorkOnTheSelectionAndAreLeftToTheWindowWithoutOne)
{
    Desk e(deck({"a", "b", "c"},
                {box("a", pts(10, 10, 10, 10)), box("b", pts(40, 10, 10, 10)), box("c", pts(70, 10, 10, 10))}));
    EXPECT_FALSE(e.key(Qt::Key_Delete)) << "Delete taken with nothing selected";
    EXPECT_FALSE(e.key(Qt::Key_Up, Qt::ControlModifier)) << "Ctrl+Up taken with nothing selected";
    e.controller.select({"a"}, std::nullopt);
    struct Step {
        const char* what;
        int key;
        Qt::KeyboardModifiers held;
        QStringList order;
    };
    // The rows run in turn on one deck, each starting from the order the row before left, so they
    // cannot be shuffled. Up moves the object later in the child list and Down earlier, by one
    // place or, with Shift, all the way: from b, c, a Ctrl+Down gives b, a, c.
    const Step steps[] = {
        {"Ctrl+Up", Qt::Key_Up, Qt::ControlModifier, ids({"b", "a", "c"})},
        {"Ctrl+Shift+Up", Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, ids({"b", "c", "a"})},
        {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, ids({"b", "a", "c"})},
        {"Ctrl+Shift+Down", Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, ids({"a", "b", "c"})},
        {"Delete", Qt::Key_Delete, {}, ids({"b", "c"})},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(e.key(step.key, step.held)) << step.what;
        EXPECT_EQ(e.childrenOf("s1"), step.order) << step.what;
    }
    // Five rows, five steps: none is merged with its neighbour, although they work on the same
    // object.
    EXPECT_EQ(e.undoSteps(), 5u);
}

// The menu key and Shift+F10 open the context menu where the selection is, or in
// the middle of the view when nothing is selected.
TEST(EditorInput, TheMenuKeyOpensTheContextMenuOnTheSelectionOrInTheMiddle)
{
    Desk e(deck({"a"}, {box("a", pts(100, 100, 50, 50))}));
    EXPECT_TRUE(e.key(Qt::Key_Menu));
    ASSERT_EQ(e.menus.size(), 1u);
    // The middle of the view is (504, 294), which fits a fixture view of 1008 by 588. These are
    // view coordinates, as is the position checked for the selection below.
    EXPECT_EQ(e.menus[0].x, 504);
    EXPECT_EQ(e.menus[0].y, 294);
    EXPECT_TRUE(e.menus[0].ids.isEmpty());
    e.controller.select({"a"}, std::nullopt);
    EXPECT_TRUE(e.key(Qt::Key_F10, Qt::ShiftModifier));
    ASSERT_EQ(e.menus.size(), 2u);
    // The box starts at 100 and is 50 wide and high, so its centre is at 125 both ways.
    const Vec2 middle = e.viewOf(125, 125);
    EXPECT_DOUBLE_EQ(e.menus[1].x, middle.x) << "not at the selection's middle";
    EXPECT_DOUBLE_EQ(e.menus[1].y, middle.y) << "not at the selection's middle";
    EXPECT_EQ(e.menus[1].ids, QStringList{"a"});
    e.key(Qt::Key_F10);
    EXPECT_EQ(e.menus.size(), 2u) << "F10 alone opened the menu";
}

TEST(EditorInput, PageKeysStepOneSlideEachWayAndAreLeftToTheWindowWithoutAStepper)
{
    Desk e(deck({"a"}, {box("a", pts(10, 10, 10, 10))}));
    // With no callback set the key is refused, so the window can use it itself, for instance to
    // scroll.
    EXPECT_FALSE(e.key(Qt::Key_PageDown)) << "taken with no one to step the slides";
    std::vector<int> steps;
    e.controller.onStepSlide = [&](int step) { steps.push_back(step); };
    EXPECT_TRUE(e.key(Qt::Key_PageDown));
    EXPECT_TRUE(e.key(Qt::Key_PageUp));
    EXPECT_TRUE(e.key(Qt::Key_PageUp));
    EXPECT_EQ(steps, (std::vector<int>{1, -1, -1})) << "Page Down, Page Up, Page Up";
}

// Escape undoes one level at a time, from the inside out: a running drag, then a chosen tool, then
// the entered group, then the selection. When none is left, it is refused.
TEST(EditorInput, EscapeCancelsADragThenLeavesToolGroupAndSelection)
{
    ObjectBase base = real::baseIn(QStringLiteral("s1"), pts(500, 100, 200, 200));
    Desk e(deck({"a", "g"}, {box("a", pts(100, 100, 100, 100)),
                             makeRef<GroupObject>(QStringLiteral("g"), base, ids({"x"}), EmuRect::of(pts(0, 0, 200, 200))),
                             box("x", pts(10, 10, 50, 50), "g")}));
    const EmuFrame start = e.frameOf("a");
    e.drag(e.viewOf(150, 150), e.viewOf(250, 150), false);
    // The frame changes while the drag is still running, so cancelling has to put the old one back
    // and not merely skip a final write.
    EXPECT_NE(e.frameOf("a"), start);
    EXPECT_TRUE(e.key(Qt::Key_Escape));
    EXPECT_EQ(e.frameOf("a"), start);
    EXPECT_FALSE(e.controller.dragTool());
    e.adapter.up(e.mouse(e.viewOf(250, 150).x, e.viewOf(250, 150).y, 0)); // the release goes nowhere
    EXPECT_EQ(e.frameOf("a"), start);
    // Neither the cancelled drag nor the late release leaves a step in the undo history.
    EXPECT_EQ(e.undoSteps(), 0u);

    e.controller.setTool(EditorToolSpec{EditorToolKind::shape});
    EXPECT_TRUE(e.key(Qt::Key_Escape));
    EXPECT_EQ(e.controller.toolSpec().value().kind, EditorToolKind::select);

    e.controller.enterScope("g", QStringLiteral("x"));
    EXPECT_TRUE(e.key(Qt::Key_Escape));
    EXPECT_FALSE(e.controller.scopeId());
    // Leaving the group selects the group itself, not nothing, so the user keeps a place to go on
    // from. It takes one more Escape to clear that.
    EXPECT_EQ(e.selected(), QStringList{"g"});
    EXPECT_TRUE(e.key(Qt::Key_Escape));
    EXPECT_TRUE(e.selected().isEmpty());
    EXPECT_FALSE(e.key(Qt::Key_Escape));
}

TEST(EditorInput, RightClickSelectsWhatItHitsFirstAndSwallowsItsDrag)
{
    Desk e(deck({"a", "b"}, {box("a", pts(100, 100, 100, 100)), box("b", pts(300, 100, 100, 100))}));
    e.controller.select({"b"}, std::nullopt);
    e.click(e.viewOf(150, 150), 2);
    // The selection is moved to a before the menu opens, so the request already names the object
    // that was hit and not b, which was selected before.
    EXPECT_EQ(e.selected(), QStringList{"a"});
    ASSERT_EQ(e.menus.size(), 1u);
    EXPECT_EQ(e.menus[0].ids, QStringList{"a"});

    e.controller.select({"a", "b"}, std::nullopt);
    e.click(e.viewOf(350, 150), 2);
    // The click lands on b, which is part of the selection, so both stay selected and the menu can
    // act on them together.
    EXPECT_EQ(e.selected(), QStringList({"a", "b"}));

    // A right-button drag moves nothing.
    const EmuFrame start = e.frameOf("a");
    e.adapter.down(e.mouse(e.viewOf(150, 150).x, e.viewOf(150, 150).y, 2));
    e.adapter.move(e.mouse(e.viewOf(250, 150).x, e.viewOf(250, 150).y, 2));
    e.adapter.up(e.mouse(e.viewOf(250, 150).x, e.viewOf(250, 150).y, 0));
    EXPECT_EQ(e.frameOf("a"), start);

    e.click(e.viewOf(800, 450), 2);
    EXPECT_TRUE(e.selected().isEmpty());
    // Three clicks and the drag: the press that began the drag opened a menu as well, although its
    // moves were swallowed.
    EXPECT_EQ(e.menus.size(), 4u);
}

TEST(EditorInput, DraggingAtTheEdgeScrollsAndKeepsTheObjectUnderThePointer)
{
    Desk e(deck({"a"}, {box("a", pts(700, 200, 100, 100))}));
    const double width = e.controller.camera().viewportWidth();
    const Vec2 grab = e.viewOf(750, 250);
    struct Case {
        double fromEdge;
        double speed;
    };
    // Starts an ordinary drag that stops 100 units short of the right edge and keeps the button
    // down. The loop then moves the same drag closer to the edge.
    e.drag(grab, {width - 100, grab.y}, false);
    // The nearer the pointer is to the edge, the faster the scroll: 450 at 12 units from it, twice
    // that at the edge itself.
    for (const Case& c : {Case{12, 450}, Case{0, 900}}) {
        SCOPED_TRACE(c.fromEdge);
        e.adapter.move(e.mouse(width - c.fromEdge, grab.y, 1, Qt::ControlModifier));
        // The cast gives null when no motion or another kind of motion runs, which the assertion
        // catches. The motion is fetched anew on each pass, since a pointer move may replace it.
        const auto* scroll = dynamic_cast<const EdgeScrollMotion*>(e.controller.animator().motion());
        ASSERT_TRUE(scroll);
        EXPECT_DOUBLE_EQ(scroll->vx(), c.speed);
        EXPECT_DOUBLE_EQ(scroll->vy(), 0);
        // The slide scrolls under the still pointer; the object goes with the pointer.
        const double centre = e.controller.camera().x();
        const Vec2 pointerOnObject = e.controller.viewport().toView(e.controller.boundsOf({"a"})->center());
        // Advances the animation by hand by 0.05 seconds, with no pointer event in between. The
        // object has to be moved by the scroll itself, or it would slide away from the resting
        // pointer together with the slide.
        e.controller.animator().tick(0.05);
        EXPECT_GT(e.controller.camera().x(), centre);
        const Vec2 after = e.controller.viewport().toView(e.controller.boundsOf({"a"})->center());
        EXPECT_NEAR(after.x, pointerOnObject.x, 1e-6);
    }
    e.adapter.up(e.mouse(width, grab.y, 0, Qt::ControlModifier));
    // The release must stop the scroll, which would otherwise run on without a drag. The moves and
    // the scrolled distance together make up one undo step.
    EXPECT_FALSE(e.controller.animator().running());
    EXPECT_EQ(e.undoSteps(), 1u);
}

TEST(EditorInput, LosingFocusMidDragCancelsIt)
{
    Desk e(deck({"a"}, {box("a", pts(100, 100, 100, 100))}));
    const EmuFrame start = e.frameOf("a");
    e.key(Qt::Key_Space); // the temporary hand goes too
    e.key(Qt::Key_Space, {}, EditorKeyPhase::up);
    e.drag(e.viewOf(150, 150), e.viewOf(300, 300), false);
    // Shows that the drag did change the frame, so that finding the old one after the focus is
    // lost means it was restored.
    ASSERT_NE(e.frameOf("a"), start);
    e.adapter.focusLost();
    EXPECT_EQ(e.frameOf("a"), start);
    EXPECT_EQ(e.undoSteps(), 0u);
    EXPECT_FALSE(e.controller.dragTool());
    // The button comes up after the gesture has been cancelled, and this late release must not
    // bring the drag back or finish it.
    e.adapter.up(e.mouse(e.viewOf(300, 300).x, e.viewOf(300, 300).y, 0));
    EXPECT_EQ(e.frameOf("a"), start);
}

TEST(EditorInput, FingerTapsUndoAndRedoAndTheWheelAndPinchZoomAboutThePointer)
{
    Desk e(deck({"a"}, {box("a", pts(100, 100, 100, 100))}));
    e.controller.select({"a"}, std::nullopt);
    e.key(Qt::Key_Right);
    e.key(Qt::Key_Right, {}, EditorKeyPhase::up);
    ASSERT_EQ(e.undoSteps(), 1u);
    // Two fingers go down and up within 40 ms and without moving, which counts as a tap and undoes
    // the nudge. Their downs overlap; lifted one after the other they are still one tap.
    e.touch(1, PointerPhase::down, 600, 400);
    e.touch(2, PointerPhase::down, 700, 400);
    e.touch(1, PointerPhase::up, 600, 400);
    e.touch(2, PointerPhase::up, 700, 400);
    EXPECT_EQ(e.undoSteps(), 0u);
    // Half a second is added to now, and the next touch carries the clock along, which sets the
    // two taps apart. The second has three fingers and redoes what the first undid.
    e.now += 500;
    e.touch(1, PointerPhase::down, 600, 400);
    e.touch(2, PointerPhase::down, 700, 400);
    e.touch(3, PointerPhase::down, 800, 400);
    e.touch(1, PointerPhase::up, 600, 400);
    e.touch(2, PointerPhase::up, 700, 400);
    e.touch(3, PointerPhase::up, 800, 400);
    EXPECT_EQ(e.undoSteps(), 1u);

    // Control and one wheel detent: 1.1 about the pointer; a pinch of 1.25 exactly.
    const Vec2 pointer{300, 200};
    // Remembers the slide point under the pointer before either zoom. It is looked up again after
    // both, so a shift made by the wheel or by the pinch would show.
    const Vec2 under = e.controller.viewport().toSlide(pointer);
    const double zoom = e.controller.camera().zoom();
    e.adapter.scroll(pointer.x, pointer.y, 0, -53, 5000000, Qt::ControlModifier, false);
    EXPECT_NEAR(e.controller.camera().zoom(), zoom * 1.1, 1e-9);
    // The factor is applied as given, on top of the wheel's: 1.1 * 1.25 = 1.375 times the zoom at
    // the start.
    e.adapter.pinch(pointer.x, pointer.y, 1.25, 6000000, {});
    EXPECT_NEAR(e.controller.camera().zoom(), zoom * 1.1 * 1.25, 1e-9);
    const Vec2 still = e.controller.viewport().toView(under);
    EXPECT_NEAR(still.x, pointer.x, 1e-6);
    EXPECT_NEAR(still.y, pointer.y, 1e-6);
}

} // namespace editor_input_test
