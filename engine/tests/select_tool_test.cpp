// The select tool driven with tool points on small decks made in code: what a press
// grabs, moves, duplicating drags, resizing, scaling, rotating, guides and the
// marquee, each drag one undo step or none. Also the tool specs.
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/tools/pointer_tool.h"
#include "engine/editor/tools/select_tool.h"

#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/entity/model_limits.h"
#include "model/geometry/emu_frame.h"
#include "engine/editor/tools/adjust_handle_drag.h"
#include "engine/tests/editor_deck.h"
#include "model/objects/connector_object.h"
#include "model/objects/image_object.h"
#include "model/objects/media_object.h"
#include "model/objects/object_container.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace select_tool_test {

using namespace pellavo::engine;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;
using editor_deck::kPt;
using editor_deck::pts;
using editor_deck::view;

namespace {

// A filled shape for deck(). The parent must name the object that lists this id among its
// children: the slide by default, the group's id for a group member.
Ref<ShapeObject> shape(const QString& id, const EmuFrame& frame, bool locked = false,
                       const QString& parent = QStringLiteral("s1"))
{
    ObjectBase base = real::baseIn(parent, frame);
    base.locked = locked;
    auto appearance = std::make_shared<AppearanceProps>();
    appearance->fill = ColorFill::make(FixedColor::make(0x336699));
    base.appearance = appearance;
    return real::shapeWith(id, std::move(base));
}

// The last rectangle equals the group's own frame, so nothing is scaled or shifted between group
// and members: a member given at (300, 250) points lies at that place on the slide.
Ref<GroupObject> group(const QString& id, const EmuFrame& frame, const QStringList& children)
{
    return makeRef<GroupObject>(id, real::baseIn(QStringLiteral("s1"), frame), children,
                                EmuRect{frame.x(), frame.y(), frame.width(), frame.height()});
}

// s1 lists the ids directly on the slide, in stacking order; objects holds those and the members
// of groups too. A member belongs in its group's children and not in s1.
Presentation deck(const QStringList& s1, const std::vector<EntityRef>& objects, std::vector<SlideGuide> guides = {})
{
    auto root = real::root({QStringLiteral("s1")}, {QStringLiteral("m1")})
                    ->copyWith({.guides = std::move(guides), .slideSize = SlideSize{12192000, 6858000}});
    // Each entity names its neighbours by id: slide s1 uses layout l1, l1 belongs to master m1,
    // and m1 uses theme t1. Renaming one id here means renaming it wherever it is referred to, in
    // setSlide below as well.
    std::vector<EntityRef> entities{
        root,
        real::theme(QStringLiteral("t1")),
        real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
        real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
        real::slide(QStringLiteral("s1"), QStringLiteral("l1"), s1),
    };
    entities.insert(entities.end(), objects.begin(), objects.end());
    return real::unchecked(entities);
}

// A document with a controller and a select tool of its own, so a test can drive gestures and then
// read frames, selection and undo steps. Tests that need a second starting state build a second
// Editor.
struct Editor {
    explicit Editor(Presentation presentation)
        : document(std::move(presentation)), controller(document), tool(controller)
    {
        controller.setSlide(QStringLiteral("s1"));
        // The slide is 960 × 540 points, and this size leaves 48 pixels over in both directions,
        // so one view pixel is one point. Tests that add pixels to a handle position and expect
        // points, or check reaches in pixels, depend on that.
        controller.setViewSize(1008, 588);
    }

    [[nodiscard]] EmuFrame frameOf(const QString& id) const
    {
        // Neither the object nor its frame is checked, so the id must exist at the time of the
        // call; asking for a copy that a drag has removed again is not allowed.
        return *document.current().object(id)->base().frame;
    }
    [[nodiscard]] QStringList children(const QString& id = QStringLiteral("s1")) const
    {
        return ObjectContainer::of(document.current()[id])->children();
    }
    [[nodiscard]] size_t undoSteps() const { return document.history().undoList().size(); }
    [[nodiscard]] std::optional<ChangeName> lastStep() const { return document.lastUndoRecord(); }

    // A whole drag in slide points: pressed at from, moved through to, released there.
    void drag(Vec2 from, Vec2 to, GestureIntents intents = {})
    {
        // The tool point is where the pointer is now, the last two numbers where it was pressed.
        // They are equal here, so the start moves nothing; tests that pass different places see
        // the first part of the move applied by dragStart itself.
        tool.dragStart(controller, {view(from.x), view(from.y), PointerKind::mouse, intents}, view(from.x),
                       view(from.y));
        tool.dragUpdate(controller, intents, view(to.x), view(to.y));
        // The position given to dragEnd counts as well, so a test may skip the update or release
        // somewhere other than the last update.
        tool.dragEnd(controller, intents, view(to.x), view(to.y));
    }
    // A drag from a handle of the selection frame to a view point.
    void dragHandle(FrameHandle handle, Vec2 toView, GestureIntents intents = {})
    {
        // The selection frame is dereferenced unchecked, so something must be selected before this
        // is called.
        const Vec2 at = controller.selectionFrame()->handlePosition(handle, controller.viewport());
        // A fatal assertion leaves this helper and not the calling test, which goes on to its own
        // checks. The outcome is asserted so that a press that missed the handle is reported here
        // and not as a wrong frame later.
        ASSERT_EQ(tool.dragStart(controller, {at.x, at.y, PointerKind::mouse, intents}, at.x, at.y),
                  DragOutcome::tool);
        ASSERT_NE(tool.mode(), SelectDragMode::none);
        tool.dragUpdate(controller, intents, toView.x, toView.y);
        tool.dragEnd(controller, intents, toView.x, toView.y);
    }

    // Members are initialised in the order they are declared and destroyed in reverse. The
    // controller is built on the document and the tool on the controller, so this order must stay
    // as it is.
    DocumentState document;
    EditorController controller;
    SelectTool tool;
};

// For drags whose expected frame is exactly start plus distance; without it a nearby edge could
// pull the result a few points away.
const GestureIntents kNoSnap{.noSnap = true};

} // namespace

TEST(EditorToolSpec, GalleryShapesMapToTheirTools)
{
    using K = EditorToolKind;
    struct Case {
        const char* name;
        K kind;
        ConnectorKind connector;
        bool arrow;
        const char* variant;
        const char* text;
    };
    // Connector presets come with an arrow while the plain line does not. The name is carried on
    // as the variant for the ellipse alone, which is also the one whose text shows a variant.
    const Case cases[] = {
        {"line", K::line, ConnectorKind::straight, false, "", "EditorToolSpec(line)"},
        {"straightConnector1", K::connector, ConnectorKind::straight, true, "", "EditorToolSpec(connector)"},
        {"bentConnector3", K::connector, ConnectorKind::elbow, true, "", "EditorToolSpec(connector)"},
        {"curvedConnector3", K::connector, ConnectorKind::curved, true, "", "EditorToolSpec(connector)"},
        {"ellipse", K::shape, ConnectorKind::straight, false, "ellipse", "EditorToolSpec(shape ellipse)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditorToolSpec spec = galleryToolSpec(QString::fromLatin1(c.name));
        EXPECT_EQ(spec.kind, c.kind);
        EXPECT_EQ(spec.connectorKind, c.connector);
        EXPECT_EQ(spec.arrow, c.arrow);
        EXPECT_EQ(spec.variant, QString::fromLatin1(c.variant));
        EXPECT_EQ(toolSpecText(spec), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(freeformToolSpec(true).variant, QStringLiteral("curve"));
    EXPECT_EQ(toolSpecText(freeformToolSpec(false)), QStringLiteral("EditorToolSpec(freeform polygon)"));
    // The two tools need a controller to be built, but nothing on the slide, so the deck is empty.
    DocumentState document(deck({}, {}));
    EditorController controller(document);
    EXPECT_EQ(HandTool(controller).pointerIntent(), PointerIntent::navigate);
    EXPECT_EQ(SelectTool(controller).pointerIntent(), PointerIntent::interact);
}

TEST(SelectToolSwitching, SameSpecKeepsTheDragAnotherToolPutsTheObjectsBackAndDeferredActionsWait)
{
    Editor e(deck({"a"}, {shape("a", pts(100, 100, 100, 50))}));
    EditorController& c = e.controller;
    // Set before selectTool() is first asked for, and it gives a SelectTool for every kind except
    // hand; the static cast below relies on this.
    c.toolFactory = [](EditorController& controller, const EditorToolSpec& spec) -> std::shared_ptr<EditorTool> {
        if (spec.kind == EditorToolKind::hand)
            return std::make_shared<HandTool>(controller);
        return std::make_shared<SelectTool>(controller);
    };
    // The drag runs on the controller's own tool and not on e.tool, since setTool has to find,
    // keep or stop the tool that is dragging.
    auto tool = std::static_pointer_cast<SelectTool>(c.selectTool());
    c.select({"a"}, std::nullopt);
    const auto press = [&] {
        // Pressed at 150 with the pointer already at 170, so the object is 20 points along as soon
        // as the drag starts.
        tool->dragStart(c, {view(170), view(125), PointerKind::mouse, kNoSnap}, view(150), view(125));
        // Tells the controller that a gesture is running, which makes defer() hold its actions
        // back until endDrag().
        c.beginDrag(tool);
    };

    press();
    EXPECT_EQ(c.cursor().value(), EditorCursor::move);
    QStringList ran;
    // The action records where the object is when it runs. At this moment x is 120; the expected
    // 130 shows that it waited until the drag had ended at 180.
    c.defer([&] { ran.push_back(QStringLiteral("first: ") + QString::number(e.frameOf("a").x() / kPt)); });
    c.defer([&] { ran.push_back(QStringLiteral("second")); });
    // A default spec asks for the tool already in use, so the drag goes on.
    c.setTool(EditorToolSpec{});
    EXPECT_TRUE(tool->isActive());
    tool->dragEnd(c, kNoSnap, view(180), view(125));
    c.endDrag();
    EXPECT_EQ(ran, QStringList({"first: 130", "second"}));
    EXPECT_EQ(e.undoSteps(), 1u);

    press();
    // The second drag starts from the 130 that the first one left, plus the 20 of the press.
    EXPECT_EQ(e.frameOf("a").x(), 150 * kPt);
    EditorToolSpec hand;
    hand.kind = EditorToolKind::hand;
    // A different tool ends the drag as a cancel would: the object returns to 130, not to its
    // first place at 100, and the undo count stays at the one step of the finished drag.
    c.setTool(hand);
    EXPECT_FALSE(tool->isActive());
    EXPECT_EQ(e.frameOf("a"), pts(130, 100, 100, 50));
    EXPECT_EQ(e.undoSteps(), 1u);
    EXPECT_EQ(c.cursor().value(), EditorCursor::grab);
}

TEST(SelectToolPick, PressOnOneOfSeveralSelectedMovesThemAllAsOneStep)
{
    Editor e(deck({"a", "b", "c"}, {shape("a", pts(100, 100, 100, 50)), shape("b", pts(300, 100, 100, 50)),
                                    shape("c", pts(500, 100, 100, 50))}));
    e.controller.select({"a", "b"}, std::nullopt);
    // The press lands on b, already part of the selection, so the selection stays whole and a and
    // b both move by (10, 20).
    e.drag({350, 125}, {360, 145}, kNoSnap);
    EXPECT_EQ(e.frameOf("a"), pts(110, 120, 100, 50));
    EXPECT_EQ(e.frameOf("b"), pts(310, 120, 100, 50));
    EXPECT_EQ(e.frameOf("c"), pts(500, 100, 100, 50));
    EXPECT_EQ(e.controller.selection().value().ids, QStringList({"a", "b"}));
    EXPECT_EQ(e.undoSteps(), 1u);
    // The number in the change name is how many objects moved.
    EXPECT_EQ(e.lastStep(), ChangeName(EditName::moveObjects, 2));
    EXPECT_EQ(e.tool.mode(), SelectDragMode::none);

    // With addToSelection an unselected object joins, and all three move.
    e.drag({550, 125}, {560, 125}, {.noSnap = true, .addToSelection = true});
    // The object that joins goes to the end of the list, after those selected earlier.
    EXPECT_EQ(e.controller.selection().value().ids, QStringList({"a", "b", "c"}));
    EXPECT_EQ(e.frameOf("a"), pts(120, 120, 100, 50));
    EXPECT_EQ(e.frameOf("c"), pts(510, 100, 100, 50));
    EXPECT_EQ(e.undoSteps(), 2u);
}

TEST(SelectToolPick, EnteredGroupMarqueesInsideAndAnOutsideObjectLeavesIt)
{
    Editor e(deck({"g", "o"}, {group("g", pts(100, 100, 300, 200), {"m1", "m2"}),
                               shape("m1", pts(100, 100, 50, 50), false, "g"),
                               shape("m2", pts(300, 250, 100, 50), false, "g"), shape("o", pts(600, 300, 50, 50))}));
    // Enters the group with m1 selected, so the marquee below has a selection inside the group to
    // replace.
    e.controller.enterScope("g", QStringLiteral("m1"));
    ASSERT_EQ(e.controller.scopeId(), QStringLiteral("g"));

    // Empty space inside the group: a marquee in the group's scope.
    e.tool.dragStart(e.controller, {view(250), view(180), PointerKind::mouse, {}}, view(250), view(180));
    EXPECT_EQ(e.tool.mode(), SelectDragMode::marquee);
    // Released without an update in between. The marquee from (250, 180) to (420, 320) encloses
    // m2, which spans 300 to 400 by 250 to 300, and leaves m1 out.
    e.tool.dragEnd(e.controller, {}, view(420), view(320));
    EXPECT_EQ(e.controller.selection().value(), (EditorSelection{QStringLiteral("g"), {"m2"}}));

    // An object outside leaves the group and moves.
    e.drag({625, 325}, {635, 325}, kNoSnap);
    // The scope is empty again: pressing an object outside the group changes scope and selection
    // in the same gesture that moves it.
    EXPECT_EQ(e.controller.selection().value(), (EditorSelection{std::nullopt, {"o"}}));
    EXPECT_EQ(e.frameOf("o"), pts(610, 300, 50, 50));

    // A click or a double click on empty space, inside the group's box or beyond,
    // stays in the group as a click does; a double click on an object outside leaves it.
    for (const Vec2 empty : {Vec2{250, 180}, Vec2{800, 500}}) {
        SCOPED_TRACE(empty.x);
        e.controller.enterScope("g", QStringLiteral("m1"));
        const ToolPoint at{view(empty.x), view(empty.y), PointerKind::mouse, {}};
        // A double click reaches the tool as a tap followed by a double tap, and neither of the
        // two may leave the group.
        e.tool.tap(e.controller, at);
        e.tool.doubleTap(e.controller, at);
        EXPECT_EQ(e.controller.scopeId(), QStringLiteral("g")) << "a double click on empty space left the group";
        EXPECT_TRUE(e.controller.selection().value().ids.isEmpty());
    }
    e.tool.doubleTap(e.controller, {view(625), view(325), PointerKind::mouse, {}});
    EXPECT_EQ(e.controller.selection().value(), (EditorSelection{std::nullopt, {"o"}}));
}

TEST(SelectToolPick, FullyLockedSelectionBeginsNothing)
{
    Editor e(deck({"a"}, {shape("a", pts(100, 100, 100, 50), true)}));
    e.controller.select({"a"}, std::nullopt);
    // Kept to compare the whole presentation afterwards, which also catches changes other than to
    // the frame.
    const Presentation before = e.document.current();
    e.tool.beginMove(e.controller, view(150), view(125));
    EXPECT_FALSE(e.tool.isActive());
    // Updates and the end can still arrive after a refused start; with no drag active they must
    // change nothing and leave no undo step.
    e.tool.dragUpdate(e.controller, {}, view(200), view(200));
    e.tool.dragEnd(e.controller, {}, view(200), view(200));
    EXPECT_TRUE(e.document.current().sameAs(before));
    EXPECT_EQ(e.undoSteps(), 0u);
    // (200, 150) is the shape's bottom-right corner, where an unlocked shape would offer a resize
    // handle.
    EXPECT_FALSE(e.controller.selectionFrame()->handleAt(e.controller.viewport(), PointerKind::mouse, view(200),
                                                         view(150)));
}

TEST(SelectToolPick, AdditiveMarqueeKeepsTheEarlierSelectionFirst)
{
    Editor e(deck({"a", "b", "c"}, {shape("a", pts(100, 100, 50, 50)), shape("b", pts(300, 100, 50, 50)),
                                    shape("c", pts(400, 100, 50, 50))}));
    e.controller.select({"b"}, std::nullopt);
    // The marquee spans 250 to 500, which takes in b and c and misses a. Being hit again does not
    // drop b from the selection; it stays and c is added behind it.
    e.drag({250, 50}, {500, 200}, {.addToSelection = true});
    EXPECT_EQ(e.controller.selection().value().ids, QStringList({"b", "c"}));
    // A marquee without the modifier replaces the selection; cancelling one keeps it.
    e.drag({50, 50}, {200, 200});
    EXPECT_EQ(e.controller.selection().value().ids, QStringList({"a"}));
    e.tool.dragStart(e.controller, {view(250), view(50), PointerKind::mouse, {}}, view(250), view(50));
    e.tool.dragUpdate(e.controller, {}, view(500), view(200));
    // While the marquee is drawn its hits live in the overlay, and the selection changes when the
    // drag ends. That is why the cancel below can leave the selection at a.
    EXPECT_EQ(e.controller.overlay().marqueeHits(), QStringList({"b", "c"}));
    e.tool.dragCancel(e.controller);
    EXPECT_EQ(e.controller.selection().value().ids, QStringList({"a"}));
    EXPECT_FALSE(e.controller.overlay().marquee().has_value());
    // Selecting is not an edit: none of the three marquees leaves an undo step.
    EXPECT_EQ(e.undoSteps(), 0u);
}

// A group is taken by a marquee as a whole: an enclosing marquee must enclose every
// member, a touching one may touch any member, the last as well as the first.
TEST(SelectToolPick, AMarqueeJudgesAGroupByEveryMember)
{
    // The members lie at two corners of the group; empty slide between them. Each
    // drag starts off the group, so it draws a marquee.
    Editor e(deck({"g"}, {group("g", pts(100, 100, 300, 200), {"m1", "m2"}),
                          shape("m1", pts(100, 100, 50, 50), false, "g"),
                          shape("m2", pts(300, 250, 100, 50), false, "g")}));
    // The two enclosing cases that expect nothing contain one member each: 90 to 160 holds m1 (100
    // to 150) but not m2. The last case, 170 to 250 across and 50 to 200 down, overlaps the
    // group's box without meeting a member, so testing the box alone would wrongly select the
    // group.
    const struct {
        const char* name;
        Vec2 from, to;
        GestureIntents intents;
        QStringList selected;
    } cases[] = {
        {"enclosing the first member only", {90, 90}, {160, 160}, {}, {}},
        {"enclosing the last member only", {410, 310}, {290, 240}, {}, {}},
        {"enclosing both", {90, 90}, {410, 310}, {}, {"g"}},
        {"touching the first member", {50, 50}, {120, 120}, {.touching = true}, {"g"}},
        {"touching the last member", {450, 350}, {380, 280}, {.touching = true}, {"g"}},
        {"touching only the empty space between", {170, 50}, {250, 200}, {.touching = true}, {}},
    };
    for (const auto& c : cases) {
        // Cleared so that a group selected by the case before cannot pass for this case's result.
        e.controller.select({}, std::nullopt);
        e.drag(c.from, c.to, c.intents);
        EXPECT_EQ(e.controller.selection().value().ids, c.selected) << c.name;
    }
}

TEST(SelectToolHover, MarksUnselectedObjectsOnlyAndShowsTheMoveCursor)
{
    Editor e(deck({"a", "b"}, {shape("a", pts(100, 100, 100, 50)), shape("b", pts(300, 100, 100, 50))}));
    e.controller.select({"a"}, std::nullopt);
    EXPECT_EQ(e.tool.hover(e.controller, PointerKind::mouse, view(350), view(125)), EditorCursor::move);
    EXPECT_EQ(e.controller.overlay().marked(), QStringLiteral("b"));
    // Hovering the selected object gives the same cursor but no mark, and it has to clear the mark
    // that b got just before.
    EXPECT_EQ(e.tool.hover(e.controller, PointerKind::mouse, view(150), view(125)), EditorCursor::move);
    EXPECT_FALSE(e.controller.overlay().marked().has_value());
    EXPECT_EQ(e.tool.hover(e.controller, PointerKind::mouse, view(700), view(400)), EditorCursor::basic);
}

TEST(SelectToolMove, KeepProportionsKeepsTheDominantAxisAndATieMovesHorizontally)
{
    Editor e(deck({"a"}, {shape("a", pts(100, 100, 100, 50))}));
    e.controller.select({"a"}, std::nullopt);
    // 20 points both ways is the tie: x goes to 120 and y stays at 100.
    e.drag({150, 125}, {170, 145}, {.keepProportions = true, .noSnap = true});
    EXPECT_EQ(e.frameOf("a"), pts(120, 100, 100, 50));
    // Here 40 down outweighs 5 across, so y goes to 140 and the 5 are dropped.
    e.drag({170, 125}, {175, 165}, {.keepProportions = true, .noSnap = true});
    EXPECT_EQ(e.frameOf("a"), pts(120, 140, 100, 50));
}

TEST(SelectToolMove, SnapsTheMovedBoxToAnotherObjectsEdge)
{
    Editor e(deck({"a", "b"}, {shape("a", pts(100, 100, 100, 50)), shape("b", pts(400, 300, 100, 50))}));
    e.controller.select({"a"}, std::nullopt);
    // The left edge lands 3 points from b's left edge (400): pulled onto it.
    e.drag({150, 125}, {447, 225});
    EXPECT_EQ(e.frameOf("a").x(), 400 * kPt);
    // noSnap leaves the move as dragged.
    e.drag({450, 225}, {453, 225}, kNoSnap);
    EXPECT_EQ(e.frameOf("a").x(), 403 * kPt);
}

// With Shift the move keeps to its axis even where the other axis would snap, and
// only the lines along the axis it moves on show; the axis it moves on still snaps.
TEST(SelectToolMove, KeepingProportionsSnapsAlongTheMovesAxisOnlyAndShowsOnlyItsLines)
{
    // b's left edge 3 points right of a's, its top where a's lands 3 points short.
    Editor e(deck({"a", "b"}, {shape("a", pts(100, 100, 100, 50)), shape("b", pts(103, 300, 100, 50))}));
    e.controller.select({"a"}, std::nullopt);
    const GestureIntents shift{.keepProportions = true};
    ASSERT_EQ(e.tool.dragStart(e.controller, {view(150), view(125), PointerKind::mouse, shift}, view(150), view(125)),
              DragOutcome::tool);
    // The pointer has gone 2 right and 197 down, so the move is vertical. Unsnapped, the top edge
    // would be at 297, 3 short of b's at 300, while a's left edge at 100 is also 3 from b's at
    // 103. Both axes have a line in reach, and the locked one must ignore it.
    e.tool.dragUpdate(e.controller, shift, view(152), view(322));
    const SnapResult& shown = e.controller.overlay().snap();
    // Needed before the loop, which would pass without checking anything if no line showed at all.
    EXPECT_FALSE(shown.guides.empty()) << "the top edge's alignment does not show";
    for (const GuideLine& line : shown.guides)
        EXPECT_FALSE(line.vertical) << "a line across the locked axis shows at " << line.position / kPt;
    e.tool.dragEnd(e.controller, shift, view(152), view(322));
    EXPECT_EQ(e.frameOf("a").x(), 100 * kPt) << "the locked axis snapped";
    EXPECT_EQ(e.frameOf("a").y(), 300 * kPt) << "the move's own axis did not snap";
}

TEST(SelectToolMove, CancelPutsTheObjectsBackAndLeavesNoStep)
{
    Editor e(deck({"a", "b"}, {shape("a", pts(100, 100, 100, 50)), shape("b", pts(300, 100, 100, 50))}));
    e.controller.select({"a", "b"}, std::nullopt);
    e.tool.dragStart(e.controller, {view(200), view(200), PointerKind::mouse, kNoSnap}, view(150), view(125));
    // The start has already moved a by (50, 75), so the cancel has something to undo.
    EXPECT_EQ(e.frameOf("a"), pts(150, 175, 100, 50));
    e.tool.dragCancel(e.controller);
    EXPECT_EQ(e.frameOf("a"), pts(100, 100, 100, 50));
    EXPECT_EQ(e.frameOf("b"), pts(300, 100, 100, 50));
    EXPECT_EQ(e.undoSteps(), 0u);
    // No object may stay marked as moving once the gesture is over, though the selection itself
    // remains.
    EXPECT_TRUE(e.controller.activeIds().value().isEmpty());
    EXPECT_EQ(e.controller.selection().value().ids, QStringList({"a", "b"}));
}

TEST(SelectToolMove, DuplicatingDragPutsCopiesAboveTheirSourcesAndReleasingMovesTheSources)
{
    Editor e(deck({"a", "x", "b"}, {shape("a", pts(100, 100, 100, 50)), shape("x", pts(700, 400, 50, 50)),
                                    shape("b", pts(300, 100, 100, 50))}));
    e.controller.select({"a", "b"}, std::nullopt);
    const GestureIntents duplicate{.duplicate = true, .noSnap = true};
    // 10 points along with the duplicate intent held: the copies take the movement, and the
    // sources stay where they were.
    e.tool.dragStart(e.controller, {view(160), view(125), PointerKind::mouse, duplicate}, view(150), view(125));
    const QStringList children = e.children();
    ASSERT_EQ(children.size(), 5);
    EXPECT_EQ(children[0], "a");
    EXPECT_EQ(children[2], "x");
    EXPECT_EQ(children[3], "b");
    // The copies' ids are made during the drag, so they are read from the child list: each copy
    // sits directly after its source, which leaves x between the two pairs.
    const QString copyA = children[1];
    const QString copyB = children[4];
    EXPECT_EQ(e.frameOf(copyA), pts(110, 100, 100, 50));
    EXPECT_EQ(e.frameOf(copyB), pts(310, 100, 100, 50));
    EXPECT_EQ(e.frameOf("a"), pts(100, 100, 100, 50));
    EXPECT_EQ(e.controller.selection().value().ids, QStringList({copyA, copyB}));
    EXPECT_EQ(e.controller.activeIds().value(), QSet<QString>({copyA, copyB})) << "the copies move on the gesture's layer";

    // Releasing the modifier removes the copies and moves the sources.
    e.tool.dragUpdate(e.controller, kNoSnap, view(170), view(125));
    EXPECT_EQ(e.children(), QStringList({"a", "x", "b"}));
    EXPECT_EQ(e.frameOf("a"), pts(120, 100, 100, 50));
    EXPECT_EQ(e.controller.selection().value().ids, QStringList({"a", "b"}));
    EXPECT_EQ(e.controller.activeIds().value(), QSet<QString>({"a", "b"})) << "the sources move on the gesture's layer";

    // Pressing it again reuses the same copy ids; the end leaves one step.
    e.tool.dragUpdate(e.controller, duplicate, view(180), view(125));
    e.tool.dragEnd(e.controller, duplicate, view(180), view(125));
    EXPECT_EQ(e.children(), QStringList({"a", copyA, "x", "b", copyB}));
    EXPECT_EQ(e.frameOf("a"), pts(100, 100, 100, 50));
    EXPECT_EQ(e.frameOf(copyB), pts(330, 100, 100, 50));
    // Copying, dropping the copies and copying again all fall into a single undo step, named after
    // what the drag finally did.
    EXPECT_EQ(e.undoSteps(), 1u);
    EXPECT_EQ(e.lastStep(), ChangeName(EditName::duplicate, 2));
    EXPECT_EQ(e.controller.selection().value().ids, QStringList({copyA, copyB}));
}

TEST(SelectToolRotate, HalfTurnIsPlus180AndTheMagnetPullsOntoWholeSteps)
{
    struct Case {
        double startRotation;
        double turn; // degrees the pointer turns about the centre
        GestureIntents intents;
        double rotation;
    };
    // Whole steps are 15° apart. A rotation 4° from one is pulled in (19 to 15, 26 to 30), one
    // 4.5° away is left alone. The resulting rotation counts, not the turn: 10 + 4 = 14 goes to
    // 15. With keepProportions the nearest step is taken from further off, 22 to 15. A turn of
    // -101 goes to -105 and is stored as 255.
    const Case cases[] = {
        {0, 180, {}, 180},        {0, 19, {}, 15},      {0, 19.5, {}, 19.5}, {0, 26, {}, 30},
        {10, 4, {}, 15},          {0, 19, kNoSnap, 19}, {0, 22, {.keepProportions = true}, 15},
        {0, -101, {}, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.startRotation << " + " << c.turn);
        Editor e(deck({"a"}, {shape("a", pts(100, 100, 100, 100, c.startRotation))}));
        e.controller.select({"a"}, std::nullopt);
        // A copy taken before the drag, since centre and grip must be those of the frame as it was
        // when pressed.
        const SelectionFrame frame = *e.controller.selectionFrame();
        const Vec2 centre = e.controller.viewport().toView(frame.center());
        const Vec2 grip = frame.handlePosition(FrameHandle::rotate, e.controller.viewport());
        const double radius = std::hypot(grip.x - centre.x, grip.y - centre.y);
        // The grip's own angle about the centre plus the turn. View y grows downwards, so a
        // positive turn is clockwise on screen. Starting from the grip's actual place makes this
        // hold for a shape that is already rotated.
        const double angle = std::atan2(grip.y - centre.y, grip.x - centre.x) + c.turn * std::numbers::pi / 180;
        e.dragHandle(FrameHandle::rotate, {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)},
                     c.intents);
        EXPECT_NEAR(e.frameOf("a").rotation(), c.rotation, 1e-6);
        EXPECT_EQ(e.lastStep(), ChangeName(EditName::rotateObjects, 1));
    }
    // The magnet itself keeps the sign and does not fold into 0 to 360; -176 is 4° from -180 and
    // goes there.
    EXPECT_EQ(SelectTool::magnetAngle(180), 180);
    EXPECT_EQ(SelectTool::magnetAngle(-176), -180);
}

TEST(SelectToolResize, PastTheOppositeEdgeMirrorsAndNothingShrinksUnderTwoPixels)
{
    Editor e(deck({"a"}, {shape("a", pts(100, 100, 100, 50))}));
    e.controller.select({"a"}, std::nullopt);
    // The left edge at 100 is the fixed one. The pointer at 76 is 24 points beyond it, so the
    // frame spans 76 to 100 and is mirrored.
    e.dragHandle(FrameHandle::right, {view(76), view(125)}, kNoSnap);
    EXPECT_EQ(e.frameOf("a"), pts(76, 100, 24, 50).copyWith({.flipH = true}));
    EXPECT_EQ(e.lastStep(), ChangeName(EditName::resizeObjects, 1));

    Editor f(deck({"a"}, {shape("a", pts(100, 100, 100, 50))}));
    f.controller.select({"a"}, std::nullopt);
    // Half a point below the fixed top edge: the height would be 0.5 and is held at 2. The pointer
    // has not crossed the edge, so there is no flip.
    f.dragHandle(FrameHandle::bottom, {view(150), view(100.5)}, kNoSnap);
    EXPECT_EQ(f.frameOf("a").height(), 2 * kPt);
    EXPECT_FALSE(f.frameOf("a").flipV());
}

// The dragged edge snaps to another object's edge, and the line it meets shows while
// the handle is held; noSnap leaves the edge where the pointer is. A mirrored drag
// snaps the edge that now leads.
TEST(SelectToolResize, TheDraggedEdgeSnapsToAnotherObjectsEdgeAndShowsTheLine)
{
    struct Case {
        const char* what;
        FrameHandle handle;
        Vec2 to;
        GestureIntents intents;
        EmuFrame after;
        std::optional<double> line; // the vertical line shown, in points
    };
    // In the mirrored case the right edge at 200 is fixed and the left handle goes past it to 405.
    // The leading edge is now on the right, so it meets b's right edge at 303 + 100 = 403, giving
    // a width of 203.
    const Case cases[] = {
        {"right edge 2 points short of b's left", FrameHandle::right, {301, 125}, {}, pts(100, 100, 203, 50), 303},
        {"without snapping", FrameHandle::right, {301, 125}, kNoSnap, pts(100, 100, 201, 50), std::nullopt},
        {"left edge 2 points past b's right, mirrored", FrameHandle::left, {405, 125}, {},
         pts(200, 100, 203, 50).copyWith({.flipH = true}), 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e(deck({"a", "b"}, {shape("a", pts(100, 100, 100, 50)), shape("b", pts(303, 300, 100, 50))}));
        e.controller.select({"a"}, std::nullopt);
        const Vec2 at = e.controller.selectionFrame()->handlePosition(c.handle, e.controller.viewport());
        // Done step by step and not through dragHandle, because the line has to be read between
        // the update and the end.
        ASSERT_EQ(e.tool.dragStart(e.controller, {at.x, at.y, PointerKind::mouse, c.intents}, at.x, at.y),
                  DragOutcome::tool);
        e.tool.dragUpdate(e.controller, c.intents, view(c.to.x), view(c.to.y));
        // Stays empty when no vertical line shows, which is what the case without snapping
        // expects.
        std::optional<double> shown;
        for (const GuideLine& line : e.controller.overlay().snap().guides)
            if (line.vertical)
                shown = line.position / kPt;
        EXPECT_EQ(shown, c.line) << "the line the edge meets";
        e.tool.dragEnd(e.controller, c.intents, view(c.to.x), view(c.to.y));
        const EmuFrame f = e.frameOf("a");
        EXPECT_EQ(f, c.after) << "resized to x " << double(f.x()) / kPt << ", width " << double(f.width()) / kPt
                              << (f.flipH() ? ", mirrored" : "");
    }
}

TEST(SelectToolResize, PicturesAndVideosKeepTheirProportionsOnCornersOnly)
{
    // A 200 x 100 object; its bottom-right corner or right edge dragged 100 right and 20 down.
    const EmuFrame start = pts(100, 100, 200, 100);
    // All three makers use the id a and the same frame, so the cases differ in the kind of object,
    // the handle and the intents.
    const auto picture = [&] { return makeRef<ImageObject>("a", real::baseIn("s1", start), QStringLiteral("img")); };
    const auto video = [&] { return makeRef<MediaObject>("a", real::baseIn("s1", start), QStringLiteral("vid")); };
    const auto box = [&] { return shape("a", start); };
    // The drag asks for factors of 300 / 200 = 1.5 and 120 / 100 = 1.2. Where proportions are kept
    // on a corner the larger wins, giving 300 × 150; the plain shape takes each factor for itself.
    // On the edge with proportions held, the height grows about the middle at y 150, so the top
    // moves to 75.
    const struct {
        const char* what;
        std::function<EntityRef()> make;
        FrameHandle handle;
        GestureIntents intents;
        EmuFrame expected;
    } cases[] = {
        {"picture corner", picture, FrameHandle::bottomRight, kNoSnap, pts(100, 100, 300, 150)},
        {"video corner", video, FrameHandle::bottomRight, kNoSnap, pts(100, 100, 300, 150)},
        {"picture edge", picture, FrameHandle::right, kNoSnap, pts(100, 100, 300, 100)},
        {"picture edge, proportions held", picture, FrameHandle::right,
         GestureIntents{.keepProportions = true, .noSnap = true}, pts(100, 75, 300, 150)},
        {"shape corner", box, FrameHandle::bottomRight, kNoSnap, pts(100, 100, 300, 120)},
    };
    for (const auto& c : cases) {
        Editor e(deck({"a"}, {c.make()}));
        e.controller.select({"a"}, std::nullopt);
        const Vec2 at = e.controller.selectionFrame()->handlePosition(c.handle, e.controller.viewport());
        e.dragHandle(c.handle, {at.x + 100, at.y + 20}, c.intents);
        const EmuFrame got = e.frameOf("a");
        // Frames are whole numbers and the drag goes through view pixels, so a difference of up to
        // 2 units is allowed for rounding.
        EXPECT_NEAR(double(got.x()), double(c.expected.x()), 2) << c.what;
        EXPECT_NEAR(double(got.y()), double(c.expected.y()), 2) << c.what;
        EXPECT_NEAR(double(got.width()), double(c.expected.width()), 2) << c.what;
        EXPECT_NEAR(double(got.height()), double(c.expected.height()), 2) << c.what;
    }
}

TEST(SelectToolResize, ScalingSeveralNeverMirrorsAndIsUniformWithATurnedMember)
{
    Editor e(deck({"a", "b"}, {shape("a", pts(100, 100, 100, 50)), shape("b", pts(300, 100, 100, 50))}));
    e.controller.select({"a", "b"}, std::nullopt);
    // Far past the top-left corner: the group shrinks to its minimum, unmirrored.
    e.dragHandle(FrameHandle::bottomRight, {view(0), view(0)}, kNoSnap);
    EXPECT_FALSE(e.frameOf("a").flipH());
    EXPECT_FALSE(e.frameOf("b").flipV());
    // Reaching the minimum must not make a member vanish: b still has a width, and its right edge
    // lies within 2 points of the group's fixed left edge at 100.
    EXPECT_GT(e.frameOf("b").width(), 0);
    EXPECT_LE(e.frameOf("b").x() + e.frameOf("b").width(), 102 * kPt + 2);
    EXPECT_EQ(e.lastStep(), ChangeName(EditName::resizeObjects, 2));

    Editor f(deck({"a", "b"}, {shape("a", pts(100, 100, 100, 50)), shape("b", pts(300, 100, 100, 50, 30))}));
    f.controller.select({"a", "b"}, std::nullopt);
    const SelectionFrame frame = *f.controller.selectionFrame();
    // The member turned by 30° is what limits the frame to corner handles.
    ASSERT_TRUE(frame.cornersOnly);
    const Vec2 corner = frame.handlePosition(FrameHandle::bottomRight, f.controller.viewport());
    // Only sideways: the corner still scales both axes alike.
    f.dragHandle(FrameHandle::bottomRight, {corner.x + frame.frame.width / kPt, corner.y}, kNoSnap);
    EXPECT_NEAR(double(f.frameOf("a").width()), 200.0 * kPt, 2);
    EXPECT_NEAR(double(f.frameOf("a").height()), 100.0 * kPt, 2);
    EXPECT_NEAR(double(f.frameOf("b").width()), 200.0 * kPt, 2);
    EXPECT_NEAR(f.frameOf("b").rotation(), 30, 1e-9);
}

TEST(SelectToolAdjust, HandleBackAtItsDefaultStoresNothingAndCancelRestoresAbsentValues)
{
    ObjectBase base = real::baseIn(QStringLiteral("s1"), pts(100, 100, 200, 100));
    const auto rounded = real::shapeWith(QStringLiteral("r"), std::move(base))
                             ->withGeometry(PresetGeometry::make(QStringLiteral("roundRect")));
    Editor e(deck({"r"}, {rounded}));
    // Looks the shape up in the current document on each call, since an edit replaces the object
    // there. The cast relies on the preset geometry given above and would be wrong for another
    // kind of geometry.
    const auto adjusts = [&] {
        const auto shape = entityCast<ShapeObject>(e.document.current()[QStringLiteral("r")]);
        return static_cast<const PresetGeometry&>(*shape->geometry()).adjusts;
    };
    EXPECT_TRUE(e.controller.adjustHandles().empty()); // nothing selected
    e.controller.select({"r"}, std::nullopt);
    const auto handles = e.controller.adjustHandles();
    ASSERT_EQ(handles.size(), 1u);
    // The grip for the default value. It can be reused for all three drags below because each one
    // is preceded by a return to the default.
    const Vec2 grip = handles.front().screen;

    // Reach: a touch 20 px away grabs it, a mouse needs half the profile's size.
    EXPECT_TRUE(e.controller.adjustHandleAt(PointerKind::touch, grip.x + 20, grip.y));
    EXPECT_FALSE(e.controller.adjustHandleAt(PointerKind::mouse, grip.x + 20, grip.y));
    EXPECT_EQ(e.tool.hover(e.controller, PointerKind::mouse, grip.x, grip.y), EditorCursor::precise);

    // The start already carries 30 px of movement, so a value is written at once. Releasing on the
    // grip brings back the default, which is stored as no value at all and not as an explicit one,
    // so nothing has changed and no step is left.
    e.tool.dragStart(e.controller, {grip.x + 30, grip.y, PointerKind::mouse, {}}, grip.x, grip.y);
    ASSERT_EQ(e.tool.mode(), SelectDragMode::adjust);
    EXPECT_FALSE(adjusts().empty());
    e.tool.dragEnd(e.controller, {}, grip.x, grip.y);
    EXPECT_TRUE(adjusts().empty());
    EXPECT_EQ(e.undoSteps(), 0u);

    e.tool.dragStart(e.controller, {grip.x + 30, grip.y, PointerKind::mouse, {}}, grip.x, grip.y);
    e.tool.dragEnd(e.controller, {}, grip.x + 30, grip.y);
    EXPECT_EQ(adjusts().size(), 1u);
    EXPECT_EQ(e.lastStep(), ChangeName(EditName::adjustShape, 1));
    // Undo has to remove the value again and not write the default in its place.
    e.document.undo();
    EXPECT_TRUE(adjusts().empty());

    e.tool.dragStart(e.controller, {grip.x + 30, grip.y, PointerKind::mouse, {}}, grip.x, grip.y);
    e.tool.dragCancel(e.controller);
    EXPECT_TRUE(adjusts().empty());
    // The whole object is compared with the one the deck was built from, so a leftover in another
    // property would show too.
    EXPECT_TRUE(entityEquals(e.document.current()[QStringLiteral("r")], rounded));
}

TEST(SelectToolAdjust, AHandleStopsAtTheEndOfItsRangeWhileThePointerGoesOn)
{
    ObjectBase base = real::baseIn(QStringLiteral("s1"), pts(100, 100, 200, 100));
    const auto rounded = real::shapeWith(QStringLiteral("r"), std::move(base))
                             ->withGeometry(PresetGeometry::make(QStringLiteral("roundRect")));
    Editor e(deck({"r"}, {rounded}));
    e.controller.select({"r"}, std::nullopt);
    const Vec2 grip = e.controller.adjustHandles().front().screen;
    // The shape is 200 points wide, so 400 px to the right of the grip is already far beyond it,
    // and the update goes further still.
    e.tool.dragStart(e.controller, {grip.x + 400, grip.y, PointerKind::mouse, {}}, grip.x, grip.y);
    ASSERT_EQ(e.tool.mode(), SelectDragMode::adjust);
    e.tool.dragUpdate(e.controller, {}, grip.x + 600, grip.y);
    e.tool.dragEnd(e.controller, {}, grip.x + 600, grip.y);
    const auto shape = entityCast<ShapeObject>(e.document.current()[QStringLiteral("r")]);
    const auto& adjusts = static_cast<const PresetGeometry&>(*shape->geometry()).adjusts;
    // Fatal, because the next line dereferences the first entry.
    ASSERT_EQ(adjusts.size(), 1u);
    // The corner radius can reach half the shorter side and no further.
    EXPECT_EQ(adjusts.begin()->second, 50000);
    // Being held at the limit does not turn the drag into nothing; it still counts as one edit.
    EXPECT_EQ(e.undoSteps(), 1u);
}

TEST(SelectToolElbow, MiddleDraggedBackToTheCentreStoresNoAdjustValue)
{
    ObjectBase base = real::baseIn(QStringLiteral("s1"), pts(100, 100, 200, 100));
    // The empty list of adjust values puts the middle segment at its default, halfway across the
    // frame at x 200.
    const auto elbow = makeRef<ConnectorObject>(QStringLiteral("c"), std::move(base), ConnectorKind::elbow,
                                                std::vector<int64_t>{}, std::nullopt, std::nullopt);
    Editor e(deck({"c"}, {elbow}));
    e.controller.select({"c"}, std::nullopt);
    const auto adjusts = [&] { return entityCast<ConnectorObject>(e.document.current()[QStringLiteral("c")])->adjusts(); };
    e.dragHandle(FrameHandle::lineMiddle, {view(250), view(150)});
    // The frame runs from 100 to 300, so x 250 is 150 / 200 = 75% of the way, stored as 75000.
    EXPECT_EQ(adjusts(), std::vector<int64_t>({75000}));
    EXPECT_EQ(e.lastStep(), ChangeName(EditName::editConnector, 1));
    // Halfway is the default again, so the list becomes empty and no 50000 is kept.
    e.dragHandle(FrameHandle::lineMiddle, {view(200), view(150)});
    EXPECT_TRUE(adjusts().empty());
}

TEST(SelectToolLineEnd, EndDraggedNearASiteAttachesAndWithNoSnapDetaches)
{
    ObjectBase base = real::baseIn(QStringLiteral("s1"), pts(200, 150, 100, 0));
    // The start is attached to site 3 of a, at the middle of its right side (200, 150), and the
    // other end is free at (300, 150).
    const auto line = makeRef<ConnectorObject>(QStringLiteral("c"), std::move(base), ConnectorKind::straight,
                                               std::vector<int64_t>{}, ConnectorEnd{QStringLiteral("a"), 3},
                                               std::nullopt);
    Editor e(deck({"a", "b", "c"},
                  {shape("a", pts(100, 100, 100, 100)), shape("b", pts(400, 100, 100, 100)), line}));
    e.controller.select({"c"}, std::nullopt);
    const auto connector = [&] { return entityCast<ConnectorObject>(e.document.current()[QStringLiteral("c")]); };
    // The pointer is 4 across and 3 down from b's left site, 5 pixels away. The end goes onto the
    // site itself, so the line is level and 200 points wide.
    e.dragHandle(FrameHandle::lineEnd, {view(396), view(153)});
    ASSERT_TRUE(connector()->end());
    EXPECT_EQ(connector()->end()->objectId, "b");
    // Dragging one end must leave the attachment at the other untouched.
    EXPECT_EQ(connector()->start(), (ConnectorEnd{QStringLiteral("a"), 3}));
    EXPECT_EQ(e.frameOf("c").width(), 200 * kPt);
    EXPECT_EQ(e.lastStep(), ChangeName(EditName::editConnector, 1));

    // The same place with snapping off: the end lets go of b and stays where the pointer is, so
    // the frame measures 196 × 3.
    e.dragHandle(FrameHandle::lineEnd, {view(396), view(153)}, kNoSnap);
    EXPECT_FALSE(connector()->end());
    EXPECT_EQ(e.frameOf("c").width(), 196 * kPt);
    EXPECT_EQ(e.frameOf("c").height(), 3 * kPt);

    // A site reaches 10 pixels of the view: b's left site at (400, 150) points.
    for (const auto& [away, attaches] : {std::pair{9.5, true}, std::pair{10.5, false}}) {
        SCOPED_TRACE(away);
        // Dragged along the height of the site, so the distance is the horizontal gap alone. The
        // first pass attaches the end, so the second also checks that moving it out of reach
        // releases it.
        e.dragHandle(FrameHandle::lineEnd, {view(400) - away, view(150)});
        EXPECT_EQ(connector()->end().has_value(), attaches) << "an end " << away << " px from a site";
    }
}

TEST(SelectToolGuides, GuideAtReachesThreePixelsVerticalFirst)
{
    // The flag says whether a guide is vertical. The number in a hit counts guides of the same
    // direction, so the horizontal guide, second in this list, is still 0.
    Editor e(deck({}, {}, {{true, 200 * kPt}, {false, 100 * kPt}}));
    using Hit = std::optional<std::pair<bool, int>>;
    EXPECT_EQ(e.controller.guideAt(view(202), view(300)), Hit(std::pair{true, 0}));
    EXPECT_EQ(e.controller.guideAt(view(204), view(300)), Hit());
    EXPECT_EQ(e.controller.guideAt(view(500), view(98)), Hit(std::pair{false, 0}));
    // One pixel from both guides at their crossing, where the vertical one is preferred.
    EXPECT_EQ(e.controller.guideAt(view(201), view(101)), Hit(std::pair{true, 0}));
    e.controller.setViewOptions(e.controller.viewOptions().value().copyWith({.userGuides = false}));
    // The pointer is exactly on the guide, but a hidden guide cannot be grabbed.
    EXPECT_EQ(e.controller.guideAt(view(200), view(300)), Hit());
}

TEST(SelectToolGuides, DraggedOntoTheRulersOrOffTheSlideTheGuideIsDeleted)
{
    struct Case {
        const char* name;
        double toX; // view x the guide is dropped at
    };
    const Case cases[] = {{"rulers", 10}, {"off the slide", 980}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(deck({}, {}, {{true, 200 * kPt}, {true, 300 * kPt}}));
        e.controller.setViewOptions(e.controller.viewOptions().value().copyWith({.rulers = true}));
        const EditorViewport& viewport = e.controller.viewport();
        // Goes through this editor's viewport, so the points are right with the rulers showing as
        // well.
        const auto at = [&](double x, double y) { return viewport.toView(Vec2{x * kPt, y * kPt}); };
        const Vec2 press = at(200, 300);
        e.tool.dragStart(e.controller, {press.x, press.y, PointerKind::mouse, {}}, press.x, press.y);
        ASSERT_EQ(e.tool.mode(), SelectDragMode::guide);
        e.tool.dragUpdate(e.controller, {}, at(250, 300).x, press.y);
        EXPECT_EQ(e.controller.guides().value().vertical, std::vector<int64_t>({250 * kPt, 300 * kPt}));
        // Nothing is written while the guide follows the pointer.
        EXPECT_EQ(e.undoSteps(), 0u);
        // The two cases give their number in different units: 10 is a view position on the rulers,
        // while 980 is in slide points, 20 beyond the slide's width of 960.
        const double dropX = c.toX < 20 ? c.toX : at(c.toX, 300).x;
        e.tool.dragEnd(e.controller, {}, dropX, press.y);
        EXPECT_EQ(e.controller.guides().value().vertical, std::vector<int64_t>({300 * kPt}));
        // The guide must be gone from the document too, not only from the controller's list.
        ASSERT_EQ(e.document.current().find<DocumentRoot>(Presentation::rootId())->guides().size(), 1u);
        EXPECT_EQ(e.lastStep(), ChangeName(EditName::moveGuides));
    }
}

TEST(SelectToolGuides, NoThirtyThirdGuideAndADropBackOrCancelLeavesNothing)
{
    std::vector<SlideGuide> full;
    for (int i = 0; i < 32; ++i)
        full.push_back({true, (10 + 20 * i) * kPt});
    Editor e(deck({}, {}, full));
    // Index -1 starts a new guide instead of moving an existing one, and the flag makes it
    // vertical. With 32 already there the drag adds nothing, even while the pointer is over the
    // slide.
    e.tool.beginGuideDrag(e.controller, -1, true);
    e.tool.dragUpdate(e.controller, {}, view(655), view(300));
    EXPECT_EQ(e.controller.guides().value().vertical.size(), 32u);
    e.tool.dragEnd(e.controller, {}, view(655), view(300));
    EXPECT_EQ(e.undoSteps(), 0u);

    // A guide from the rulers is added below the cap.
    Editor g(deck({}, {}, {{true, 200 * kPt}}));
    g.tool.beginGuideDrag(g.controller, -1, false);
    // A horizontal guide takes its place from y alone, so the 400 has no effect.
    g.tool.dragEnd(g.controller, {}, view(400), view(150));
    EXPECT_EQ(g.controller.guides().value().horizontal, std::vector<int64_t>({150 * kPt}));
    EXPECT_EQ(g.undoSteps(), 1u);

    // Dropped back where it was: no step. Cancelled: the guides as they were.
    g.tool.dragStart(g.controller, {view(260), view(300), PointerKind::mouse, {}}, view(200), view(300));
    ASSERT_EQ(g.tool.mode(), SelectDragMode::guide);
    g.tool.dragUpdate(g.controller, {}, view(260), view(300));
    // The guide did move to 260 in between; what decides about a step is where it ends compared
    // with where it began. The count stays at the one step from adding the horizontal guide.
    g.tool.dragEnd(g.controller, {}, view(200), view(300));
    EXPECT_EQ(g.undoSteps(), 1u);
    const EditorGuides before = g.controller.guides().value();
    g.tool.dragStart(g.controller, {view(260), view(300), PointerKind::mouse, {}}, view(200), view(300));
    g.tool.dragUpdate(g.controller, {}, view(260), view(300));
    // Makes sure the drag had changed the guides, otherwise the comparison after the cancel would
    // prove nothing.
    EXPECT_NE(g.controller.guides().value(), before);
    g.tool.dragCancel(g.controller);
    EXPECT_EQ(g.controller.guides().value(), before);
    EXPECT_EQ(g.undoSteps(), 1u);
}

TEST(EditorControllerLimits, ObjectLimitRefusesPastFiveThousandAndReportsIt)
{
    std::vector<EntityRef> objects;
    QStringList ids;
    for (int i = 0; i < 4999; ++i) {
        const QString id = QStringLiteral("o%1").arg(i);
        ids.push_back(id);
        // The remainder keeps x under 900, so all the shapes lie on the slide.
        objects.push_back(shape(id, pts(i % 900, 10, 10, 10)));
    }
    Editor e(deck(ids, objects));
    QString problem;
    // Takes the key from a limit error and ignores other exceptions, so an unrelated problem would
    // leave the string empty and fail the last check.
    e.controller.onProblem = [&](const std::exception& error) {
        if (const auto* limit = dynamic_cast<const ModelLimitException*>(&error))
            problem = limit->key();
    };
    // The argument is how many objects are to be added: 4999 + 1 is exactly 5000 and allowed, 4999
    // + 2 is one too many. The check adds nothing itself, so the second call starts from the same
    // count.
    EXPECT_TRUE(e.controller.checkObjectLimit(1));
    EXPECT_TRUE(problem.isEmpty());
    EXPECT_FALSE(e.controller.checkObjectLimit(2));
    EXPECT_EQ(problem, QStringLiteral("objectsPerSlide"));
}

} // namespace select_tool_test
