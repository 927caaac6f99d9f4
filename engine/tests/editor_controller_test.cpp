// The editor controller on small decks made in code: gestures as undo steps, key
// bursts, selection and group scope, the scene's hit test, selection handles and
// snap sessions.
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/scene/object_fragment.h"
#include "engine/editor/snap/snap_session.h"

#include "model/diagram/diagram_item.h"
#include "model/diagram/diagram_options.h"
#include "model/document/document_state.h"
#include "model/entity/model_limits.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/frame_math.h"
#include "model/objects/diagram_object.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace editor_controller_test {

using namespace pellavo::engine;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// One point is 12700 EMU, the integer unit of the model's frames. Multiplying whole points by it
// keeps expected values exact, so the tests can compare frames with equality rather than a
// tolerance.
constexpr int64_t kPt = 12700;

// A frame given in points.
EmuFrame pts(double x, double y, double width, double height, double rotation = 0)
{
    // The casts cut off fractions of an EMU. Ten points become 127000 exactly; only inputs that
    // are not a multiple of 1/12700 point would lose anything. The rotation is passed on unscaled,
    // in degrees.
    return EmuFrame(int64_t(x * kPt), int64_t(y * kPt), int64_t(width * kPt), int64_t(height * kPt), rotation);
}

// The outline is present in both cases, 12700 EMU or one point wide; the flag switches only the
// fill. A hollow shape therefore still has an outline that a hit test can find.
Ref<AppearanceProps> look(bool filled)
{
    auto appearance = std::make_shared<AppearanceProps>();
    const Ref<Fill> paint = ColorFill::make(FixedColor::make(0x336699));
    appearance->fill = filled ? paint : Ref<Fill>(NoFill::instance());
    auto stroke = std::make_shared<StrokeProps>();
    stroke->fill = paint;
    stroke->width = 12700;
    appearance->stroke = stroke;
    return appearance;
}

// Tests fill this by position, so the field order matters: {"l", frame, "s1", true, true} is
// filled and locked, and a sixth value of true hides the shape. Reordering the flags would compile
// and silently change what those decks contain.
struct Shape {
    QString id;
    EmuFrame frame;
    QString parent = QStringLiteral("s1");
    bool filled = true;
    bool locked = false;
    bool hidden = false;
};

// The parent is recorded on the object alone. The caller must also name the id in the child list
// of that slide or group, since nothing here links the two.
Ref<ShapeObject> shape(const Shape& s)
{
    ObjectBase base = real::baseIn(s.parent, s.frame);
    base.locked = s.locked;
    base.hidden = s.hidden;
    base.appearance = look(s.filled);
    return real::shapeWith(s.id, std::move(base));
}

// The child space is set equal to the group's own frame, so members map onto the parent without
// shift or scale and can be given in slide points. A test that needs a scaling group has to build
// its GroupObject directly.
Ref<GroupObject> group(const QString& id, const EmuFrame& frame, const QStringList& children,
                       const QString& parent = QStringLiteral("s1"))
{
    return makeRef<GroupObject>(id, real::baseIn(parent, frame), children,
                                EmuRect{frame.x(), frame.y(), frame.width(), frame.height()});
}

// Slides s1 and s2 on one layout; slideSize defaults to 960 x 540 points.
Presentation deck(const QStringList& s1, const std::vector<EntityRef>& objects, const QStringList& s2 = {},
                  SlideSize size = SlideSize{12192000, 6858000}, std::vector<SlideGuide> guides = {})
{
    // Slide s2 is in the root even when a test gives it no children, so switching slides is
    // possible in every deck. Guides and slide size live on the root and are set here in one copy.
    auto root = real::root({QStringLiteral("s1"), QStringLiteral("s2")}, {QStringLiteral("m1")})
                    ->copyWith({.guides = std::move(guides), .slideSize = size});
    std::vector<EntityRef> entities{
        root,
        real::theme(QStringLiteral("t1")),
        real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
        real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
        real::slide(QStringLiteral("s1"), QStringLiteral("l1"), s1),
        real::slide(QStringLiteral("s2"), QStringLiteral("l1"), s2),
    };
    // The objects are appended as given. Their stacking comes from the child lists of the slides
    // and groups, which the caller keeps in agreement with each object's parent.
    entities.insert(entities.end(), objects.begin(), objects.end());
    return real::unchecked(entities);
}

// A controller showing s1 in a 1008 x 588 view: the 960 x 540 point slide fits at
// zoom 1, so a slide point p (in points) shows at view p + 24.
struct Editor {
    // The controller takes the document by reference and the clock by pointer, so an Editor has to
    // stay where it was built for as long as its controller is used.
    explicit Editor(Presentation presentation)
        : document(std::move(presentation)), controller(document, {.clock = &clock})
    {
        controller.setSlide(QStringLiteral("s1"));
        controller.setViewSize(1008, 588);
    }

    [[nodiscard]] Ref<SlideObject> object(const QString& id) const { return document.current().object(id); }
    // Both dereferences are unchecked: the id must name an object in the current document, and
    // that object must have a frame.
    [[nodiscard]] EmuFrame frameOf(const QString& id) const { return *object(id)->base().frame; }
    [[nodiscard]] size_t undoSteps() const { return document.history().undoList().size(); }
    // Builds the edit without applying it. The offset counts from where the object is now, not
    // from where a gesture began: two applied calls with 20 move an object from 10 to 50 points. A
    // caller that wants offsets from the gesture's start has to keep the start frame itself.
    [[nodiscard]] EntityEdits movedBy(const QString& id, double dxPoints, double dyPoints = 0) const
    {
        const EmuFrame f = frameOf(id);
        const auto x = f.x() + int64_t(dxPoints * kPt);
        const auto y = f.y() + int64_t(dyPoints * kPt);
        return {{id, object(id)->withFrame(f.copyWith({.x = x, .y = y}))}};
    }

    // Declaration order is also construction order. The controller is handed the clock and the
    // document, so both must come before it, and it is destroyed ahead of them. No test moves this
    // clock, so time does not advance by itself between steps.
    ManualEditorClock clock;
    DocumentState document;
    EditorController controller;
};

const ChangeName kMove(EditName::moveObjects);

// Lets tests write child lists and selections as plain literals. The order given is kept, which
// matters because selections and child lists are compared in order.
QStringList ids(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* id : list)
        result.push_back(QString::fromLatin1(id));
    return result;
}

} // namespace

// --- Gesture transactions ------------------------------------------------------------------

TEST(GestureTransaction, ThreeCommitsAreOneStepWhoseUndoRestoresFramesAndTheStartSelection)
{
    // The two shapes lie apart, so b can serve as a different selection later without taking part
    // in the gesture.
    Editor e(deck(ids({"a", "b"}), {shape({"a", pts(10, 10, 50, 50)}), shape({"b", pts(100, 10, 50, 50)})}));
    const EmuFrame start = e.frameOf("a");
    e.controller.select(ids({"a"}), std::nullopt);
    auto gesture = e.controller.beginGesture({"a"});
    EXPECT_EQ(e.controller.activeIds().value(), QSet<QString>{"a"});
    // Each commit states the whole move since the gesture began, not a further step. Counting from
    // the stored start frame gives x = 20, 30 and then 40 points, so the last commit alone decides
    // the result, start + 30. The call to movedBy only supplies the id and edit pair whose object
    // is then replaced.
    for (int i = 1; i <= 3; ++i) {
        auto wanted = e.movedBy("a", 0, 0);
        wanted[0].second = e.object("a")->withFrame(start.copyWith({.x = start.x() + i * 10 * kPt}));
        ASSERT_TRUE(gesture->commit(wanted, kMove));
    }
    gesture->end();
    EXPECT_EQ(e.undoSteps(), 1u);
    EXPECT_EQ(e.frameOf("a").x(), start.x() + 30 * kPt);
    EXPECT_FALSE(gesture->commit(e.movedBy("a", 5), kMove)) << "a closed transaction refuses commits";

    // Selecting b first makes the check after the undo meaningful: the selection {a} can then only
    // come from what the gesture recorded at its start, not from a selection that was simply left
    // alone.
    e.controller.select(ids({"b"}), std::nullopt);
    ASSERT_TRUE(e.controller.undo());
    EXPECT_EQ(e.frameOf("a"), start);
    EXPECT_EQ(e.controller.selection().value().ids, ids({"a"}));
    EXPECT_EQ(e.controller.history().value().redo, kMove);
}

TEST(GestureTransaction, DragEndingWhereItBeganLeavesNoStepAndTheRedoListAsItWas)
{
    Editor e(deck(ids({"a"}), {shape({"a", pts(10, 10, 50, 50)})}));
    // Prepares a redo list of one entry, by one ordinary edit that is undone again. The gesture
    // that follows must first clear this list and later bring it back.
    ASSERT_TRUE(e.controller.commitEdit(e.movedBy("a", 40), kMove));
    ASSERT_TRUE(e.controller.undo());
    ASSERT_TRUE(e.document.history().canRedo());

    auto gesture = e.controller.beginGesture({"a"});
    // Holds the object as it stands before the gesture moves it, so committing it later returns a
    // to exactly its starting state.
    const EntityEdits back{{"a", e.object("a")}};
    ASSERT_TRUE(gesture->commit(e.movedBy("a", 15), kMove));
    // While the gesture holds a real change, redo is unavailable, as after any edit. The old redo
    // entry comes back only when the gesture ends with no net change.
    EXPECT_FALSE(e.document.history().canRedo());
    ASSERT_TRUE(gesture->commit(back, kMove));
    gesture->end();
    EXPECT_EQ(e.undoSteps(), 0u);
    EXPECT_EQ(e.document.history().redoList().size(), 1u);
}

TEST(GestureTransaction, ObjectLeftOutOfALaterCommitGoesBack)
{
    Editor e(deck(ids({"a", "b"}), {shape({"a", pts(10, 10, 50, 50)}), shape({"b", pts(100, 10, 50, 50)})}));
    // Keeps the object from before the gesture, as the reference for what "goes back" means once b
    // has been moved.
    const Ref<SlideObject> b = e.object("b");
    auto gesture = e.controller.beginGesture({"a", "b"});
    EntityEdits both = e.movedBy("a", 20);
    both.push_back(e.movedBy("b", 20).front());
    ASSERT_TRUE(gesture->commit(both, kMove));
    ASSERT_NE(e.frameOf("b"), b->base().frame);
    // This commit names a alone, and since a commit replaces the one before it, b returns to its
    // starting frame. Here movedBy counts from the already moved a, which ends at 50 points rather
    // than 30; the test looks only at b and at the step count.
    ASSERT_TRUE(gesture->commit(e.movedBy("a", 20), kMove));
    gesture->end();
    EXPECT_EQ(e.frameOf("b"), *b->base().frame);
    EXPECT_EQ(e.undoSteps(), 1u);
}

TEST(GestureTransaction, CancelPutsBackMovedObjectsReroutedConnectorsAndTheScopeGroup)
{
    // Group g holds a and b; connector c on the slide is glued from a to d.
    const auto c = makeRef<ConnectorObject>("c", real::baseIn("s1", pts(60, 35, 240, 0)), ConnectorKind::straight,
                                            std::vector<int64_t>{}, ConnectorEnd{"a", 3}, ConnectorEnd{"d", 1});
    // The connector's frame runs from (60, 35), the middle of a's right edge, to (300, 35), the
    // middle of d's left edge. Moving a must therefore pull one end along although c is not named
    // in the gesture. The group spans exactly its two members.
    Editor e(deck(ids({"g", "c", "d"}),
                  {group("g", pts(10, 10, 140, 50), ids({"a", "b"})), shape({"a", pts(10, 10, 50, 50), "g"}),
                   shape({"b", pts(100, 10, 50, 50), "g"}), c, shape({"d", pts(300, 10, 50, 50)})}));
    // A copy of the whole presentation taken before the gesture, against which the moved object,
    // the group and the connector are compared both after the commit and after the cancel.
    const Presentation before = e.document.current();
    e.controller.enterScope("g", QStringLiteral("a"));
    auto gesture = e.controller.beginGesture({"a"});
    EXPECT_TRUE(e.controller.activeIds().value().contains("c")) << "the glued connector moves with the gesture";
    // Moving a down by 200 points puts it at y 210 to 260, far outside the group's 10 to 60. One
    // edit thus has to change three entities: a itself, the group that contains it and the
    // connector glued to it.
    ASSERT_TRUE(gesture->commit(e.movedBy("a", 0, 200), kMove, {{"a"}, QStringLiteral("g"), std::nullopt}));
    EXPECT_NE(e.document.current()["g"], before["g"]) << "the group refits around its moved member";
    EXPECT_NE(e.document.current()["c"], before["c"]) << "the glued connector follows";

    // Cancelling must undo the derived changes as well as the named one. The entities are compared
    // by content, the history must stay empty, and the transaction must be closed afterwards.
    gesture->cancel(kMove);
    for (const char* id : {"a", "g", "c"})
        EXPECT_TRUE(entityEquals(e.document.current()[id], before[id])) << id;
    EXPECT_EQ(e.undoSteps(), 0u);
    EXPECT_FALSE(gesture->isOpen());
}

TEST(GestureTransaction, CommitRefusedForAModelLimitIsReportedAndTheGestureStaysOpen)
{
    Editor e(deck(ids({"a"}), {shape({"a", pts(10, 10, 50, 50)})}));
    // Stands in for any limit of the model: no frame may start beyond 500 points.
    e.document.setPreApplyHook([](const Presentation&, const Change& change) {
        // The hook sees each change before it is applied and throws to refuse it. The cast yields
        // null for an entity that is not a slide object, so those pass, as do objects without a
        // frame.
        for (const auto& op : change.ops()) {
            const auto object = entityCast<SlideObject>(op.after);
            if (object && object->base().frame && object->base().frame->x() > 500 * kPt)
                throw ModelLimitException(QStringLiteral("slideObjectX"), object->base().frame->x(), 500 * kPt);
        }
        return change;
    });
    std::vector<QString> problems;
    // Collects what the controller reports, since commit itself answers only with false and the
    // exception does not reach the caller.
    e.controller.onProblem = [&problems](const std::exception& error) { problems.push_back(error.what()); };

    auto gesture = e.controller.beginGesture({"a"});
    // The shape starts at 10, so 600 more gives 610 points, beyond the limit of 500. The refused
    // commit leaves the document as it was, so the later offset of 100 counts from 10 again and
    // lands at 110, which is allowed.
    EXPECT_FALSE(gesture->commit(e.movedBy("a", 600), kMove));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems.front().indexOf(u"slideObjectX"), -1);
    EXPECT_TRUE(gesture->isOpen());
    EXPECT_EQ(e.frameOf("a"), pts(10, 10, 50, 50));
    EXPECT_TRUE(gesture->commit(e.movedBy("a", 100), kMove));
    gesture->end();
    EXPECT_EQ(e.undoSteps(), 1u);
}

// --- Key gestures --------------------------------------------------------------------------

TEST(KeyGesture, HeldStepsOfOneNameAreOneUndoStepAndAnotherNameOrAnEndedBurstStartsAnew)
{
    Editor e(deck(ids({"a"}), {shape({"a", pts(10, 10, 50, 50)})}));
    e.controller.select(ids({"a"}), std::nullopt);
    // One key press: it nudges by a point or turns by 15 degrees, asks for a token under the
    // edit's name and passes that token with the frames, which is what lets presses join. The
    // lambda returns nothing, as ASSERT_TRUE requires; a failure there leaves the lambda, not the
    // whole test.
    const auto step = [&e](EditName name) {
        ObjectFrame frame = e.frameOf("a").toFrame();
        if (name == EditName::moveObjects)
            frame.x += kPt;
        else
            frame.rotation += 15;
        const GestureToken token = e.controller.keyGestureToken(name, true);
        ASSERT_TRUE(e.controller.setFrames({{"a", frame}}, name, token));
    };
    // Ten presses of one point move x from 10 to 20 points and still count as one undo step.
    for (int i = 0; i < 10; ++i)
        step(EditName::moveObjects);
    EXPECT_EQ(e.undoSteps(), 1u);
    EXPECT_EQ(e.frameOf("a").x(), 20 * kPt);

    // Turning breaks off the run of moves, and the next move does not rejoin the earlier one
    // although its name is the same. One step from before plus these two makes three.
    step(EditName::rotateObjects);
    step(EditName::moveObjects);
    EXPECT_EQ(e.undoSteps(), 3u) << "move, rotate, move";

    // Without this call the next press would join the last move and the count would stay at three.
    // The name is unchanged here, so the ended burst is the only cause of the fourth step.
    e.controller.endKeyBurst();
    step(EditName::moveObjects);
    EXPECT_EQ(e.undoSteps(), 4u) << "an ended burst starts a new step";
    // An id that is not in the document makes no edit and is answered with false, not with an
    // exception.
    EXPECT_FALSE(e.controller.setFrames({{"nothing", ObjectFrame{}}}, EditName::moveObjects));
}

// --- Selection and group scope ---------------------------------------------------------------

namespace {

// s1: group g1 holding group g2 (holding a) and b; c on the slide; locked l and
// hidden h; shape x; diagram dg with member m. s2: z.
Presentation scopeDeck()
{
    // The flags after the parent are filled, locked and hidden, so l is locked and h is hidden.
    // The diagram's child space of 635000 EMU is its 50 points, and m belongs to the diagram, not
    // to the slide. Many tests below depend on the child order and positions here, so changing
    // them shifts expected selections and hits.
    return deck(ids({"g1", "c", "l", "h", "x", "dg"}),
                {group("g1", pts(10, 10, 200, 100), ids({"g2", "b"})),
                 group("g2", pts(10, 10, 50, 50), ids({"a"}), "g1"), shape({"a", pts(10, 10, 50, 50), "g2"}),
                 shape({"b", pts(160, 60, 50, 50), "g1"}), shape({"c", pts(300, 10, 50, 50)}),
                 shape({"l", pts(400, 10, 50, 50), "s1", true, true}),
                 shape({"h", pts(500, 10, 50, 50), "s1", true, false, true}), shape({"x", pts(600, 10, 50, 50)}),
                 makeRef<DiagramObject>("dg", real::baseIn("s1", pts(700, 10, 50, 50)), QStringLiteral("list"),
                                        DiagramItems{}, DiagramOptions{}, ids({"m"}), EmuRect{0, 0, 635000, 635000}),
                 shape({"m", pts(700, 10, 50, 50), "dg"}), shape({"z", pts(10, 10, 50, 50), "s2"})},
                ids({"z"}));
}

} // namespace

// The scope is the container whose direct children may be selected. With g1 as scope, b stays
// once, c drops out as a child of the slide, and a drops out because its parent is g2, not g1.
TEST(EditorSelection, KeepsOnlyIdsOfTheScopeContainerOnceEachAndPublishesOnce)
{
    Editor e(scopeDeck());
    int published = 0;
    e.controller.selection().addListener([&published] { ++published; });

    e.controller.select(ids({"b", "c", "b", "a"}), QStringLiteral("g1"));
    EXPECT_EQ(e.controller.selection().value(), (EditorSelection{QStringLiteral("g1"), ids({"b"})}));
    // The same selection again changes nothing, so listeners are not told a second time and the
    // counter stays at one.
    e.controller.select(ids({"b"}), QStringLiteral("g1"));
    EXPECT_EQ(published, 1);

    // Without a given scope, the container is taken from the ids: a lies in g2, so g2 becomes the
    // scope and c, which lies on the slide, is dropped.
    e.controller.selectIds(ids({"a", "c"}));
    EXPECT_EQ(e.controller.selection().value(), (EditorSelection{QStringLiteral("g2"), ids({"a"})}));
    e.controller.selectIds(ids({"z"}));
    EXPECT_EQ(e.controller.selection().value(), (EditorSelection{QStringLiteral("g2"), {}}))
        << "ids of another slide leave an empty selection in the current scope";
    EXPECT_EQ(e.controller.selection().value().toString(), QStringLiteral("EditorSelection(em g2: )"));
}

TEST(EditorSelection, ShapeAndDiagramScopesAreDroppedAndExitGroupClimbsOneLevel)
{
    Editor e(scopeDeck());
    // A shape cannot be a scope, so the selection falls back to the slide, where c is a direct
    // child and survives. With the diagram as scope the same fallback leaves nothing, because m is
    // a child of the diagram and not of the slide.
    e.controller.select(ids({"c"}), QStringLiteral("x"));
    EXPECT_EQ(e.controller.selection().value(), (EditorSelection{std::nullopt, ids({"c"})}));
    e.controller.select(ids({"m"}), QStringLiteral("dg"));
    EXPECT_EQ(e.controller.selection().value(), (EditorSelection{}));

    // Leaving a group normally selects the group just left: from a in g2 to g2 in g1. Passing true
    // climbs as well but selects nothing, so the next exit ends on the slide with an empty
    // selection.
    e.controller.enterScope("g2", QStringLiteral("a"));
    e.controller.exitGroup();
    EXPECT_EQ(e.controller.selection().value(), (EditorSelection{QStringLiteral("g1"), ids({"g2"})}));
    e.controller.exitGroup(true);
    EXPECT_EQ(e.controller.selection().value(), (EditorSelection{}));

    // Entering with no inner object named selects g2, which comes first in g1's child list ahead
    // of b.
    e.controller.select(ids({"g1"}), std::nullopt);
    EXPECT_TRUE(e.controller.enterGroup());
    EXPECT_EQ(e.controller.selection().value(), (EditorSelection{QStringLiteral("g1"), ids({"g2"})}));
}

TEST(EditorSelection, UngroupingOrDeletingTheScopeGroupMovesTheScopeUp)
{
    Editor e(scopeDeck());
    e.controller.enterScope("g2", QStringLiteral("a"));
    const Presentation& p = e.document.current();
    const auto g1 = p.find<GroupObject>("g1");
    const auto a = p.object("a");
    ObjectBase aBase = a->base();
    aBase.parentId = QStringLiteral("g1");
    // All three entities change in one step: g2 goes, a gets g1 as its parent, and g1 lists a in
    // place of g2. Parent field and child list must agree after the change, so they cannot be
    // applied one after the other. A null after-state means deletion.
    e.document.apply(Change({{"g2", p["g2"], nullptr},
                             {"a", a, a->withBase(aBase)},
                             {"g1", g1, g1->withChildren(ids({"a", "b"}))}},
                            ChangeName(EditName::ungroup)));
    // The scope g2 is gone, so the scope moves to g1, where a now lies; a itself stays selected.
    EXPECT_EQ(e.controller.selection().value(), (EditorSelection{QStringLiteral("g1"), ids({"a"})}));

    // A change carries the state before and after each entity. The first change replaced a and g1,
    // so the second must be built from the document as it stands now.
    const Presentation& q = e.document.current();
    const auto slide = q.slide("s1");
    QStringList children = slide->children();
    // Deleting g1 is not enough: the slide's child list must stop naming it in the same change.
    children.removeAll("g1");
    e.document.apply(Change({{"a", q["a"], nullptr},
                             {"b", q["b"], nullptr},
                             {"g1", q["g1"], nullptr},
                             {"s1", slide, slide->withChildren(children)}},
                            ChangeName(EditName::delete_)));
    EXPECT_EQ(e.controller.selection().value(), (EditorSelection{}));
}

TEST(EditorSelection, EnteringAnObjectThatIsNoGroupOffersItForInnerEditing)
{
    Editor e(scopeDeck());
    std::vector<EditorActivation> hooked;
    std::vector<EditorActivation> hosted;
    // The hook is asked first and its answer decides. It returns true for text, which ends the
    // matter, and false for the diagram, which is then passed on to onActivate. That is why hooked
    // has two entries and hosted only the diagram.
    e.controller.activationHook = [&hooked](const EditorActivation& a) {
        hooked.push_back(a);
        return a.kind == EditorActivationKind::text;
    };
    e.controller.onActivate = [&hosted](const EditorActivation& a) { hosted.push_back(a); };
    e.controller.select(ids({"c"}), std::nullopt);
    EXPECT_TRUE(e.controller.enterGroup());
    e.controller.select(ids({"dg"}), std::nullopt);
    EXPECT_TRUE(e.controller.enterGroup());
    // The refusal comes before either callback: neither list gains an entry for l, and l stays
    // selected.
    e.controller.select(ids({"l"}), std::nullopt);
    EXPECT_FALSE(e.controller.enterGroup()) << "a locked object is not entered";
    EXPECT_EQ(hooked, (std::vector<EditorActivation>{{"c", EditorActivationKind::text, std::nullopt},
                                                     {"dg", EditorActivationKind::diagram, std::nullopt}}));
    EXPECT_EQ(hosted, (std::vector<EditorActivation>{{"dg", EditorActivationKind::diagram, std::nullopt}}));
    EXPECT_EQ(e.controller.selection().value().ids, ids({"l"}));
}

TEST(EditorSelection, SelectAllSkipsHiddenAndLockedAndKeepsTheScope)
{
    Editor e(scopeDeck());
    // Locked l and hidden h are left out, and the rest follow the slide's child order. The members
    // of g1 and dg are not listed, since only direct children of the scope count; inside g1 that
    // gives g2 and b.
    e.controller.selectAll();
    EXPECT_EQ(e.controller.selection().value().ids, ids({"g1", "c", "x", "dg"}));
    e.controller.enterScope("g1", std::nullopt);
    e.controller.selectAll();
    EXPECT_EQ(e.controller.selection().value(), (EditorSelection{QStringLiteral("g1"), ids({"g2", "b"})}));
}

TEST(EditorSelection, AReplacedDocumentStartsWithNothingSelected)
{
    // Reverting to the file on disk: the objects keep their ids, the selection goes.
    Editor e(scopeDeck());
    const Presentation original = e.document.current();
    e.controller.select(ids({"c", "x"}), std::nullopt);
    ASSERT_EQ(e.controller.selection().value().ids, ids({"c", "x"}));
    // The document gets equal content back, so each selected id still exists. An empty selection
    // therefore shows that the reset itself clears it, not a lookup that fails.
    e.document.reset(original);
    EXPECT_EQ(e.controller.selection().value(), (EditorSelection{}));
    EXPECT_FALSE(e.controller.selectionFrame());
}

TEST(EditorSelection, UndoOnAnotherSlideSelectsItsAnchorWhenThatSlideShows)
{
    Editor e(scopeDeck());
    e.controller.setSlide(QStringLiteral("s2"));
    e.controller.select(ids({"z"}), std::nullopt);
    ASSERT_TRUE(e.controller.commitEdit(e.movedBy("z", 10), kMove));
    // The edit to z belongs to s2, but the undo happens while s1 is showing. The selection on s1
    // must not change at that moment; z is selected only once s2 is shown again.
    e.controller.setSlide(QStringLiteral("s1"));
    e.controller.select(ids({"c"}), std::nullopt);
    ASSERT_TRUE(e.controller.undo());
    EXPECT_EQ(e.controller.selection().value().ids, ids({"c"}));
    e.controller.setSlide(QStringLiteral("s2"));
    EXPECT_EQ(e.controller.selection().value().ids, ids({"z"}));
}

TEST(SelectionSummary, CountsLocksAndTheScope)
{
    Editor e(scopeDeck());
    e.controller.select(ids({"c", "l"}), std::nullopt);
    // One locked and one unlocked object set both "any" flags, leave allLocked false and fall
    // short of three unlocked. The editable ids then contain just c.
    const SelectionSummary& s = e.controller.summary().value();
    EXPECT_EQ(s.count, 2);
    EXPECT_TRUE(s.multiple);
    EXPECT_TRUE(s.anyLocked);
    EXPECT_FALSE(s.allLocked);
    EXPECT_TRUE(s.anyUnlocked);
    EXPECT_FALSE(s.threeUnlocked);
    EXPECT_FALSE(s.inGroup);
    EXPECT_EQ(e.controller.editableIds(), ids({"c"}));

    // Nothing is selected here, yet the summary is not the default one, since being inside a group
    // is part of it. Listeners that compare summaries can tell the two states apart.
    e.controller.enterScope("g1", std::nullopt);
    const SelectionSummary& inside = e.controller.summary().value();
    EXPECT_EQ(inside.count, 0);
    EXPECT_TRUE(inside.inGroup);
    EXPECT_NE(inside, SelectionSummary{});
}

// --- Scene -------------------------------------------------------------------------------------

TEST(EditorScene, FrontmostWinsLockedTopLevelIsSkippedLockedMemberAndHiddenNot)
{
    // a under b; group g with a locked member m over empty space; hidden h.
    Editor e(deck(ids({"a", "b", "g", "h"}),
                  {shape({"a", pts(10, 10, 100, 100)}), shape({"b", pts(50, 50, 100, 100)}),
                   group("g", pts(300, 10, 50, 50), ids({"m"})), shape({"m", pts(300, 10, 50, 50), "g", true, true}),
                   shape({"h", pts(500, 10, 50, 50), "s1", true, false, true})}));
    // Takes slide points and adds the 24 point margin, so the coordinates in the checks can be
    // read against the frames above.
    const auto hit = [&e](double x, double y) { return e.controller.hitAt(PointerKind::mouse, x + 24, y + 24); };
    // The point (80, 80) lies in a, which spans 10 to 110, and in b, which spans 50 to 150; b
    // comes later in the child list and is in front. The two ids in a hit are the child of the
    // scope and the object actually under the pointer, which differ for a group, as with g and m.
    EXPECT_EQ(hit(80, 80), (SceneHit{"b", "b"}));
    EXPECT_EQ(hit(20, 20), (SceneHit{"a", "a"}));
    EXPECT_EQ(hit(320, 30), (SceneHit{"g", "m"}));
    EXPECT_EQ(hit(320, 30)->toString(), QStringLiteral("SceneHit(g › m)"));
    EXPECT_FALSE(hit(520, 30));

    const auto b = e.object("b");
    ObjectBase locked = b->base();
    locked.locked = true;
    // Once b is locked at the top level the pointer passes through it: (80, 80) now finds a
    // beneath, and (130, 130), which only b covers, finds nothing.
    e.document.apply(Change({{"b", b, b->withBase(locked)}}, ChangeName(EditName::lock)));
    EXPECT_EQ(hit(80, 80), (SceneHit{"a", "a"}));
    EXPECT_FALSE(hit(130, 130));
}

// The frame the format panel shows for a selection: one object's own box, the box
// around several, none for ids no longer on the slide.
TEST(EditorScene, TheFrameOfASelectionBoundsAllItsObjects)
{
    Editor e(deck(ids({"a", "b"}), {shape({"a", pts(10, 20, 100, 50)}), shape({"b", pts(200, 5, 40, 300)})}));
    const auto scene = e.controller.scene();
    // Turns the frame into a tuple so that all five numbers are compared at once, and keeps "no
    // frame" as an empty optional.
    const auto frameOf = [&](const QStringList& list) {
        const auto frame = scene->boundsFrame(list);
        return frame ? std::optional(std::tuple(frame->x, frame->y, frame->width, frame->height, frame->rotation))
                     : std::nullopt;
    };
    EXPECT_EQ(frameOf({"a"}), std::tuple(10.0 * kPt, 20.0 * kPt, 100.0 * kPt, 50.0 * kPt, 0.0))
        << "one object's frame is not its own box";
    // The boxes span 10 to 110 by 20 to 70 and 200 to 240 by 5 to 305. Together that is 10 to 240
    // by 5 to 305, hence 230 by 300 points from (10, 5).
    EXPECT_EQ(frameOf({"a", "b"}), std::tuple(10.0 * kPt, 5.0 * kPt, 230.0 * kPt, 300.0 * kPt, 0.0))
        << "the frame does not bound both objects";
    EXPECT_EQ(frameOf({"gone", "b"}), std::tuple(200.0 * kPt, 5.0 * kPt, 40.0 * kPt, 300.0 * kPt, 0.0))
        << "an id no longer on the slide changes the frame";
    EXPECT_FALSE(frameOf({"gone"})) << "a frame for nothing on the slide";
}

TEST(EditorScene, AToolHitOutsideTheEnteredGroupLeavesIt)
{
    Editor e(scopeDeck());
    const auto at = [](double x, double y) { return ToolPoint{x + 24, y + 24, PointerKind::mouse, {}}; };
    // The group spans 10 to 210 by 10 to 110. A hit on its member b stays in scope; c at (320, 30)
    // is outside, so the hit is returned, the scope falls back to the slide and the selection is
    // emptied. The last argument decides whether a miss leaves the group too.
    e.controller.enterScope("g1", QStringLiteral("b"));
    EXPECT_EQ(e.controller.hitForTool(at(170, 70), false), (SceneHit{"b", "b"}));
    EXPECT_FALSE(e.controller.hitForTool(at(900, 500), false));
    EXPECT_EQ(e.controller.scopeId(), QStringLiteral("g1")) << "a miss keeps the group unless asked to leave";
    EXPECT_EQ(e.controller.hitForTool(at(320, 30), false), (SceneHit{"c", "c"}));
    EXPECT_EQ(e.controller.selection().value(), (EditorSelection{}));
    e.controller.enterScope("g1", QStringLiteral("b"));
    EXPECT_FALSE(e.controller.hitForTool(at(900, 500), true));
    EXPECT_FALSE(e.controller.scopeId());
}

TEST(EditorScene, HollowShapeIsHitNearItsOutlineAndTouchReachesFurtherThanAMouse)
{
    Editor e(deck(ids({"a", "o"}), {shape({"a", pts(10, 10, 100, 100)}), shape({"o", pts(300, 10, 100, 100), "s1", false})}));
    const auto hit = [&e](PointerKind kind, double x, double y) { return e.controller.hitAt(kind, x + 24, y + 24); };
    // The shape o spans 300 to 400, so x = 302 is two points inside its left edge and within reach
    // of the outline, while 350 is in the empty middle. For the filled a, whose edge is at 110, x
    // = 118 is within reach of touch but not of the mouse.
    EXPECT_FALSE(hit(PointerKind::mouse, 350, 60)) << "the hollow middle";
    EXPECT_EQ(hit(PointerKind::mouse, 302, 60), (SceneHit{"o", "o"}));
    EXPECT_EQ(hit(PointerKind::touch, 118, 60), (SceneHit{"a", "a"})) << "8 view points beyond the edge";
    EXPECT_FALSE(hit(PointerKind::mouse, 118, 60));
}

TEST(EditorScene, HitTestBuildsOnlyTheObjectsItVisitsAndFindsMarqueeChildren)
{
    std::vector<EntityRef> objects;
    QStringList children;
    // Fifty shapes, each 10 points to the right of the last and overlapping it. Only o49, the
    // frontmost, is turned, by 45 degrees about its centre at (525, 35).
    for (int i = 0; i < 50; ++i) {
        const QString id = QStringLiteral("o") + QString::number(i);
        children.push_back(id);
        objects.push_back(shape({id, pts(10 + i * 10, 10, 50, 50, i == 49 ? 45 : 0)}));
    }
    Editor e(deck(children, objects));
    const auto scene = e.controller.scene();
    // Several shapes lie under (500, 35), but o49 is in front and covers the point even when
    // turned. The test walks from the front and stops there, so one object has been built instead
    // of fifty. A count above one would mean that objects are built ahead of need.
    ASSERT_EQ(scene->hitTest(Vec2{500 * kPt, 35 * kPt}, 4 * kPt, std::nullopt), (SceneHit{"o49", "o49"}));
    EXPECT_EQ(scene->builtObjectCount(), 1u);

    // Edges on the marquee count as inside; touch needs the true outline of the
    // turned o49, whose bounding box alone reaches the marquee.
    const Box marquee{10.0 * kPt, 10.0 * kPt, 60.0 * kPt, 50.0 * kPt};
    // The marquee spans 10 to 70 by 10 to 60. Shapes o0 (10 to 60) and o1 (20 to 70) fit with
    // their edges on its border; o2 ends at 80 and is left out.
    EXPECT_EQ(scene->objectsInBox(marquee, std::nullopt, false), ids({"o0", "o1"}));
    // Turned by 45 degrees, o49 reaches about 35.4 points from its centre along each axis, so its
    // bounds contain this box. Its outline is a diamond, though: the box's nearest corner (555, 9)
    // is 30 + 26 = 56 away when both axes are added, well beyond 35.4.
    const Box corner{555.0 * kPt, 5.0 * kPt, 4.0 * kPt, 4.0 * kPt};
    EXPECT_TRUE(scene->objectFor("o49")->bounds().containsBox(corner));
    EXPECT_FALSE(scene->objectsInBox(corner, std::nullopt, true).contains("o49"));
}

TEST(EditorScene, AncestorWalkGivesUpBeyond34Lookups)
{
    // g0 on the slide holds g1, which holds g2, ... down to g40, which holds x.
    std::vector<EntityRef> objects;
    // Builds the chain with parent and child fields in agreement at each level. Only g0 is a child
    // of the slide.
    for (int i = 0; i <= 40; ++i) {
        const QString id = QStringLiteral("g%1").arg(i);
        const QString parent = i == 0 ? QStringLiteral("s1") : QStringLiteral("g%1").arg(i - 1);
        const QString child = i == 40 ? QStringLiteral("x") : QStringLiteral("g%1").arg(i + 1);
        objects.push_back(group(id, pts(0, 0, 10, 10), {child}, parent));
    }
    objects.push_back(shape({"x", pts(0, 0, 10, 10), "g40"}));
    Editor e(deck(ids({"g0"}), objects));
    const auto scene = e.controller.scene();
    // The walk looks up each object from the start to the scope's child. From g33 to g0 that is 34
    // lookups and still works; g34 would need 35. From x to g11 it is 31, but from x to g6 it is
    // 36, so scope g5 is not reached. An unknown id also gives no answer.
    EXPECT_EQ(scene->childOfScope("g33", std::nullopt), QStringLiteral("g0")) << "34 lookups";
    EXPECT_FALSE(scene->childOfScope("g34", std::nullopt));
    EXPECT_EQ(scene->childOfScope("x", QStringLiteral("g10")), QStringLiteral("g11"));
    EXPECT_FALSE(scene->childOfScope("x", QStringLiteral("g5")));
    EXPECT_FALSE(scene->childOfScope("nothing", std::nullopt));
}

TEST(FrameMath, PolygonTouchesABoxOnlyWhereItsOutlineReaches)
{
    const Box box{0, 0, 10, 10};
    struct Case {
        const char* what;
        std::vector<Vec2> polygon;
        bool touches;
    };
    // Touching along an edge counts. For the diamonds near the corner (10, 10), the side facing
    // the box decides: on the line x + y = 25 it stays clear of the corner, whose sum is 20, while
    // on x + y = 17 it cuts into the box. The flat polygons have edges of length zero, which give
    // no direction to test along and must not spoil the result.
    const std::vector<Case> cases{
        {"an edge on the box's edge", {{10, 0}, {20, 0}, {20, 10}, {10, 10}}, true},
        {"a gap between them", {{11, 0}, {20, 0}, {20, 10}, {11, 10}}, false},
        {"a diamond whose bounds overlap but whose side passes by", {{18, 5}, {23, 0}, {28, 5}, {23, 10}}, false},
        {"a diamond reaching the corner", {{10, 15}, {15, 10}, {20, 15}, {15, 20}}, false},
        {"a diamond over the corner", {{5, 12}, {12, 5}, {19, 12}, {12, 19}}, true},
        {"a flat object across the box, with zero-length edges", {{-5, 5}, {15, 5}, {15, 5}, {-5, 5}}, true},
        {"a flat object beside the box", {{-5, 12}, {15, 12}, {15, 12}, {-5, 12}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameMath::touchesBox(c.polygon, box), c.touches) << c.what;
}

TEST(EditorScene, FragmentOfAnEnteredGroupHasItsTopObjectsOnTheSlideWithTheirMembers)
{
    // g maps its child space (0..100, 0..50 pt) onto 200 x 100 pt at (100, 100).
    auto g = makeRef<GroupObject>("g", real::baseIn("s1", pts(100, 100, 200, 100)), ids({"a", "inner"}),
                                  EmuRect{0, 0, 100 * kPt, 50 * kPt});
    // The request below names inner before a and includes c, to show that neither the order asked
    // for nor an id outside g carries over to the fragment.
    Editor e(deck(ids({"g", "c"}), {g, shape({"a", pts(10, 10, 20, 20), "g"}),
                                    group("inner", pts(50, 0, 20, 20), ids({"m"}), "g"),
                                    shape({"m", pts(50, 0, 20, 20), "inner"}), shape({"c", pts(500, 10, 50, 50)})}));
    const auto scene = e.controller.scene();
    const auto fragment = scene->fragment(ids({"inner", "a", "c"}), QStringLiteral("g"), &e.document,
                                          QStringLiteral("pellavo-fragment-1"), {});
    ASSERT_TRUE(fragment);
    EXPECT_EQ(fragment->rootIds, ids({"a", "inner"})) << "back to front, only children of the scope";
    ASSERT_EQ(fragment->objects.size(), 3u);
    EXPECT_EQ(fragment->objects[0]->id(), QStringLiteral("a"));
    // The group doubles its child space and starts at (100, 100), so a at (10, 10) with 20 by 20
    // points lands at (120, 120) with 40 by 40. Root objects leave the group's space, so their
    // frames must be converted.
    EXPECT_EQ(*fragment->objects[0]->base().frame, pts(120, 120, 40, 40));
    EXPECT_EQ(fragment->objects[1]->id(), QStringLiteral("inner"));
    EXPECT_EQ(fragment->objects[2]->id(), QStringLiteral("m"));
    // The member m keeps its frame because it is measured in inner's child space. Only inner's own
    // frame is converted, and that carries m along; converting m as well would scale it twice.
    EXPECT_EQ(*fragment->objects[2]->base().frame, pts(50, 0, 20, 20)) << "members are copied as they are";
    // On the slide a covers 120 to 160 in both directions and inner covers 200 to 240 by 100 to
    // 140. Together they span 120 to 240 by 100 to 160, or 120 by 60 points.
    EXPECT_EQ(fragment->bounds, (Box{120.0 * kPt, 100.0 * kPt, 120.0 * kPt, 60.0 * kPt}));
    // None of the requested ids is a child of g, so there is no fragment at all rather than an
    // empty one.
    EXPECT_FALSE(scene->fragment(ids({"c"}), QStringLiteral("g"), &e.document, QStringLiteral("x"), {}));
}

// --- Selection frame and handles -----------------------------------------------------------------

TEST(SelectionFrame, HandleReachDependsOnThePointerAndWhetherThePressIsInside)
{
    Editor e(deck(ids({"a"}), {shape({"a", pts(100, 100, 20, 20)})}));
    e.controller.select(ids({"a"}), std::nullopt);
    const auto frame = e.controller.selectionFrame();
    ASSERT_TRUE(frame);
    const EditorViewport& v = e.controller.viewport();
    // The corner at slide point (100, 100) plus the 24 point margin. Adding to x moves the press
    // into the small frame, subtracting moves it out, and the checks use both sides to tell the
    // two reaches apart.
    const double x = 124;
    const double y = 124; // the top-left corner in the view
    EXPECT_FALSE(frame->handleAt(v, PointerKind::mouse, x + 6, y)) << "inside: the reach shrinks to 5";
    EXPECT_EQ(frame->handleAt(v, PointerKind::mouse, x - 6, y), FrameHandle::topLeft);
    // The paired checks fix the outside limits exactly: touch reaches 24 view points and not 25,
    // the stylus 12 and not 13.
    EXPECT_EQ(frame->handleAt(v, PointerKind::touch, x - 24, y), FrameHandle::topLeft);
    EXPECT_FALSE(frame->handleAt(v, PointerKind::touch, x - 25, y));
    EXPECT_EQ(frame->handleAt(v, PointerKind::stylus, x - 12, y), FrameHandle::topLeft);
    EXPECT_FALSE(frame->handleAt(v, PointerKind::stylus, x - 13, y));
}

TEST(SelectionFrame, TurnedMembersOfferCornersAndRotateAndALockedMemberNothing)
{
    Editor e(deck(ids({"a", "b", "l"}), {shape({"a", pts(100, 100, 100, 100, 30)}),
                                        shape({"b", pts(300, 100, 100, 100, 30)}),
                                        shape({"l", pts(100, 300, 100, 100), "s1", true, true})}));
    const EditorViewport& v = e.controller.viewport();
    e.controller.select(ids({"a", "b"}), std::nullopt);
    auto frame = e.controller.selectionFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->kind, SelectionFrameKind::multiple);
    // Both members are turned by 30 degrees, and the shared frame then offers the four corners and
    // the rotate handle but none on its sides. The order of the list is compared too.
    EXPECT_EQ(frame->handles(v), (std::vector<FrameHandle>{FrameHandle::topLeft, FrameHandle::topRight,
                                                           FrameHandle::bottomRight, FrameHandle::bottomLeft,
                                                           FrameHandle::rotate}));

    // One locked member is enough to lock the whole frame. A handle's position can still be
    // computed, so the last check presses exactly on the corner, to show that a handle which is
    // not offered cannot be hit either.
    e.controller.select(ids({"a", "l"}), std::nullopt);
    frame = e.controller.selectionFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->locked);
    EXPECT_FALSE(frame->canRotate);
    EXPECT_TRUE(frame->handles(v).empty());
    const Vec2 corner = frame->handlePosition(FrameHandle::topLeft, v);
    EXPECT_FALSE(frame->handleAt(v, PointerKind::mouse, corner.x, corner.y));
}

// --- Snap sessions -------------------------------------------------------------------------------

TEST(SnapSession, GridOnlySnapsTheNearEdgeWithoutLines)
{
    Editor e(deck(ids({"a"}), {shape({"a", pts(10, 10, 50, 50)})}));
    const EditorViewOptions options = EditorViewOptions{}.copyWith({.snapToGrid = true, .snapToGuides = false});
    const auto session = SnapSession::forScene(*e.controller.scene(), {}, options, std::nullopt, {});
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->snapsToObjects());
    // The left edge moves from 100000 to 180000. That shift of 80000 is more than the six points
    // passed in, which are 76200, so the grid pull is not held to that distance. Grid snapping
    // leaves the list of guide lines empty.
    const SnapResult r = session->snap(Box{100000, 100000, 200000, 200000}, 6.0 * kPt);
    EXPECT_EQ(r.dx, 80000);
    EXPECT_TRUE(r.guides.empty());

    // With both kinds of snapping off there is nothing to snap to, so no session is made. Callers
    // have to check for that before they use the result.
    const auto off = EditorViewOptions{}.copyWith({.snapToGrid = false, .snapToGuides = false});
    EXPECT_FALSE(SnapSession::forScene(*e.controller.scene(), {}, off, std::nullopt, {}));
}

TEST(SnapSession, LeftEdgeOnAGuideWinsOverAnEquallyNearCentre)
{
    // The guide is at x = 100 pt and o's centre at 450 pt; the moving box's left edge
    // lies 5 pt left of the guide and its centre 5 pt right of o's centre.
    Editor e(deck(ids({"o", "m"}), {shape({"o", pts(400, 300, 100, 100)}), shape({"m", pts(95, 100, 720, 50)})}));
    const EditorGuides guides{{100 * kPt}, {}};
    // The moving object m is named so that its own box is not a target. Otherwise its left edge
    // would match itself at distance zero and dx would be 0 rather than five points.
    const auto session = SnapSession::forScene(*e.controller.scene(), ids({"m"}), EditorViewOptions{}, std::nullopt,
                                               guides);
    ASSERT_TRUE(session);
    const Box moving{95.0 * kPt, 100.0 * kPt, 720.0 * kPt, 50.0 * kPt};
    // Checks the tie the test depends on: the left edge needs +5 points to reach the guide and the
    // centre, at 95 + 360 = 455, needs -5 to reach 450. Both are within the six points allowed, so
    // the sign of dx tells which one won.
    ASSERT_EQ(moving.center().x, 455.0 * kPt);
    const SnapResult r = session->snap(moving, 6.0 * kPt);
    EXPECT_EQ(r.dx, 5.0 * kPt);
    EXPECT_FALSE(r.guides.empty());
}

TEST(SnapSession, MarginBoxLiesATwentiethOfTheShorterSideInside)
{
    // Landscape and portrait have the same shorter side, so the margin is 6858000 / 20 = 342900
    // EMU in both. Taking it from the width or the height alone would fail for one of the two. The
    // deck is empty, so the slide and its margin box are the only targets.
    for (const SlideSize size : {SlideSize{12192000, 6858000}, SlideSize{6858000, 12192000}}) {
        Editor e(deck({}, {}, {}, size));
        const auto session = SnapSession::forScene(*e.controller.scene(), {}, EditorViewOptions{}, std::nullopt, {});
        ASSERT_TRUE(session);
        const double w = double(size.width);
        const double h = double(size.height);
        const double m = std::min(w, h) / 20;
        const std::vector<Box> expected{{0, 0, w, h}, {m, m, w - 2 * m, h - 2 * m}};
        EXPECT_EQ(session->targets().boxes(), expected) << w << " x " << h;
    }
}

TEST(EditorController, FitsTheSlideMirrorsTheCameraZoomAndIgnoresTheDocumentOnceDisposed)
{
    Editor e(deck(ids({"a"}), {shape({"a", pts(10, 10, 50, 50)})}));
    EXPECT_EQ(e.controller.zoom().value(), 1.0);
    // Less the 24 point margin on each side, the view leaves 1920 by 1080 for a slide of 960 by
    // 540, which gives zoom 2.
    e.controller.setViewSize(1968, 1128);
    EXPECT_EQ(e.controller.zoom().value(), 2.0) << "the view follows the slide while nobody zoomed";
    e.controller.cameraControl().zoomTo(0.5);
    EXPECT_EQ(e.controller.zoom().value(), 0.5);
    // The tolerance is fixed in the view and converted to the slide: 4 view points at zoom 0.5 are
    // 8 points on the slide.
    EXPECT_DOUBLE_EQ(e.controller.hitTolerance(PointerKind::mouse), 8 * kPt);
    e.controller.setViewOptions(EditorViewOptions{}.copyWith({.rulers = true}));
    EXPECT_EQ(e.controller.zoom().value(), 0.5) << "a manual zoom is kept";
    // Fitting again gives up the manual zoom, so from here the view follows the slide as it did at
    // the start.
    e.controller.cameraControl().zoomToFit();
    e.controller.setViewOptions(EditorViewOptions{});
    EXPECT_EQ(e.controller.zoom().value(), 2.0);
    const int64_t revision = e.controller.revision().value();
    // A second call must do no harm. The document outlives the editor and can still be changed
    // directly, and the revision shows that the controller no longer listens.
    e.controller.dispose();
    e.controller.dispose();
    EXPECT_TRUE(e.controller.disposed());
    e.document.apply(Change({{"a", e.object("a"), e.movedBy("a", 10).front().second}}, kMove));
    EXPECT_EQ(e.controller.revision().value(), revision) << "a disposed editor ignores the document";
}

// --- Values ------------------------------------------------------------------------------------------

TEST(EditorValues, GridSpacingIsClampedAndAnOverlayWithOnlyAMarkClearsSilently)
{
    // Spacing is held between 36000 EMU, one millimetre, and 3600000 EMU, ten centimetres,
    // whatever value is asked for.
    EXPECT_EQ(EditorViewOptions{}.copyWith({.gridSpacing = 10}).gridSpacing, 36000);
    EXPECT_EQ(EditorViewOptions{}.copyWith({.gridSpacing = 5000000}).gridSpacing, 3600000);

    EditorOverlay overlay;
    int told = 0;
    overlay.addListener([&told] { ++told; });
    // The mark notifies once. Clearing when there is nothing but a mark tells nobody and leaves
    // the mark in place. Setting a rotation and then clearing it notify once each, which brings
    // the count to three.
    overlay.mark(QStringLiteral("a"));
    overlay.clear();
    EXPECT_EQ(told, 1);
    overlay.setRotation(30);
    overlay.clear();
    EXPECT_EQ(told, 3);
    EXPECT_FALSE(overlay.rotation());
    EXPECT_EQ(overlay.marked(), QStringLiteral("a"));
}

// --- Tool switching ---------------------------------------------------------------------

namespace {

// A tool whose gesture is a flag; it counts what the controller asks of it.
struct ProbeTool : EditorTool {
    explicit ProbeTool(EditorToolSpec made) : spec(std::move(made)) {}
    [[nodiscard]] bool active() const override { return running; }
    // Dropping the flag makes active() false at once, as for a real gesture that has been
    // reverted, while the counter shows whether the controller cancelled once, twice or not at
    // all.
    void cancel() override
    {
        ++cancels;
        running = false;
    }
    // Differs from the cursors the controller uses for an idle tool, so a test can tell whether
    // the tool's own cursor is being shown.
    [[nodiscard]] EditorCursor cursor() const override { return EditorCursor::move; }
    void shown() override { ++shows; }

    EditorToolSpec spec;
    bool running = false;
    int cancels = 0;
    int shows = 0;
};

struct ToolEditor : Editor {
    ToolEditor() : Editor(deck(ids({"a"}), {shape({"a", pts(10, 10, 50, 50)})}))
    {
        // The factory captures this object, so a ToolEditor must not be copied or moved. The tools
        // it makes are recorded in creation order, which lets a test count how many were built.
        controller.toolFactory = [this](EditorController&, const EditorToolSpec& spec) {
            auto tool = std::make_shared<ProbeTool>(spec);
            made.push_back(tool);
            return tool;
        };
    }
    // The unchecked cast holds because the factory above makes nothing but ProbeTool objects.
    [[nodiscard]] std::shared_ptr<ProbeTool> current() { return std::static_pointer_cast<ProbeTool>(controller.currentTool()); }

    std::vector<std::shared_ptr<ProbeTool>> made;
};

const EditorToolSpec kRectangle{.kind = EditorToolKind::shape, .variant = QStringLiteral("rect")};

} // namespace

TEST(ToolSwitching, TheSameSpecKeepsTheDragAndAnotherRevertsItAndPublishesItsCursor)
{
    ToolEditor e;
    // Fetched before any switch, to check later that the very same select tool comes back.
    const auto select = e.controller.selectTool();
    e.controller.setTool(kRectangle);
    const auto create = e.current();
    ASSERT_NE(create, select);
    EXPECT_EQ(create->shows, 1);
    EXPECT_EQ(e.controller.cursor().value(), EditorCursor::precise);

    create->running = true;
    e.controller.beginDrag(create);
    EXPECT_EQ(e.controller.cursor().value(), EditorCursor::move); // the drag tool's cursor
    // Setting an equal spec again must not disturb the running drag: the tool object stays and no
    // cancel arrives. Only a different spec ends the drag.
    e.controller.setTool(kRectangle);
    EXPECT_EQ(e.controller.dragTool(), create);
    EXPECT_EQ(create->cancels, 0);

    e.controller.setTool(EditorToolSpec{});
    EXPECT_EQ(create->cancels, 1);
    EXPECT_FALSE(e.controller.dragTool());
    EXPECT_EQ(e.controller.currentTool(), select); // kept across switches
    EXPECT_EQ(e.controller.toolSpec().value(), EditorToolSpec{});
    EXPECT_EQ(e.controller.cursor().value(), EditorCursor::basic);
    // Two switches and a return have built just two tools, select and rectangle, so going back to
    // select did not make a new one.
    EXPECT_EQ(e.made.size(), 2u);
}

TEST(ToolSwitching, ASelectGestureIsCancelledUnderAnotherToolAndTargetedToolsNeedATarget)
{
    ToolEditor e;
    e.controller.setTool({.kind = EditorToolKind::hand});
    auto select = std::static_pointer_cast<ProbeTool>(e.controller.selectTool());
    select->running = true;
    // The hand is the current tool, yet the select tool has a gesture running. Cancelling must
    // reach it too, or its gesture would go on unseen under another tool.
    e.controller.cancelInteraction();
    EXPECT_EQ(select->cancels, 1);

    // A crop tool without a target is refused before anything changes, so the hand is still the
    // tool afterwards. With a target the same kind is accepted and the id reaches the new tool
    // through its spec.
    EXPECT_THROW(e.controller.setTool({.kind = EditorToolKind::crop}), std::invalid_argument);
    EXPECT_EQ(e.controller.toolSpec().value().kind, EditorToolKind::hand);
    e.controller.setTool({.kind = EditorToolKind::crop, .targetId = QStringLiteral("a")});
    EXPECT_EQ(e.current()->spec.targetId, QStringLiteral("a"));
    EXPECT_EQ(e.current()->shows, 1);
}

TEST(ToolSwitching, BaseCursorsFollowTheToolAndTheSpaceBarTurnsItIntoAHand)
{
    // Select stands last on purpose for what follows: the loop leaves it as the current tool for
    // the hover and space bar checks.
    const std::vector<std::pair<EditorToolKind, EditorCursor>> cases{
        {EditorToolKind::hand, EditorCursor::grab},        {EditorToolKind::textBox, EditorCursor::text},
        {EditorToolKind::line, EditorCursor::precise},     {EditorToolKind::freeform, EditorCursor::precise},
        {EditorToolKind::connector, EditorCursor::precise}, {EditorToolKind::select, EditorCursor::basic},
    };
    ToolEditor e;
    for (const auto& [kind, cursor] : cases) {
        e.controller.setTool({.kind = kind});
        EXPECT_EQ(e.controller.cursor().value(), cursor) << editorToolKindName(kind).toStdString();
    }

    e.controller.updateCursor(EditorCursor::resizeUpDown); // a hover over a handle
    // The hand only covers the hover cursor and does not replace it. While it is held the cursor
    // goes from grab to grabbing and back, and letting go brings the resize cursor back without a
    // new hover.
    e.controller.setTemporaryHand(true);
    EXPECT_EQ(e.controller.cursor().value(), EditorCursor::grab);
    e.controller.beginPan();
    EXPECT_EQ(e.controller.cursor().value(), EditorCursor::grabbing);
    e.controller.endPan(0, 0);
    EXPECT_EQ(e.controller.cursor().value(), EditorCursor::grab);
    e.controller.setTemporaryHand(false);
    EXPECT_EQ(e.controller.cursor().value(), EditorCursor::resizeUpDown);

    e.controller.beginPan(); // panning without the hand leaves the cursor alone
    EXPECT_EQ(e.controller.cursor().value(), EditorCursor::resizeUpDown);
}

TEST(ToolSwitching, APanGlidesOnOnlyAbove200PointsPerSecondAndNotWithReducedMotion)
{
    ToolEditor e;
    e.controller.beginPan();
    // The arguments are the speed along x and y at release. 150 is below the limit of 200 and
    // stops dead; 250 upwards glides, so the sign does not matter. Cancelling the interaction also
    // stops a glide that is under way.
    e.controller.endPan(150, 0);
    EXPECT_FALSE(e.controller.animator().running());
    e.controller.beginPan();
    e.controller.endPan(0, -250);
    EXPECT_TRUE(e.controller.animator().running());
    e.controller.cancelInteraction();
    EXPECT_FALSE(e.controller.animator().running());

    // Even a speed ten times the limit must not start a glide once reduced motion is set.
    e.controller.animator().setReduceMotion(true);
    e.controller.endPan(2000, 0);
    EXPECT_FALSE(e.controller.animator().running());
}

TEST(ToolSwitching, DeferredActionsWaitForTheDragAndRunInOrderUntilAnotherDragBegins)
{
    ToolEditor e;
    auto tool = std::make_shared<ProbeTool>(kRectangle);
    QStringList ran;
    e.controller.beginDrag(tool);
    e.controller.defer([&] { ran << QStringLiteral("first"); });
    // This action starts a new drag while the queue is being run, which must hold back the actions
    // still waiting behind it.
    e.controller.defer([&] {
        ran << QStringLiteral("second");
        e.controller.beginDrag(tool);
    });
    e.controller.defer([&] { ran << QStringLiteral("third"); });
    EXPECT_TRUE(ran.isEmpty());

    // Ending the drag runs the queue in order. The second action begins another drag, so the third
    // waits and is kept, not lost, until that drag ends as well.
    e.controller.cancelDrag();
    EXPECT_EQ(ran, ids({"first", "second"}));
    e.controller.endDrag();
    EXPECT_EQ(ran, ids({"first", "second", "third"}));

    // With no drag under way there is nothing to wait for, so the action runs inside the call and
    // the list has four entries right after it.
    e.controller.defer([&] { ran << QStringLiteral("now"); });
    EXPECT_EQ(ran.size(), 4);
}

} // namespace editor_controller_test
