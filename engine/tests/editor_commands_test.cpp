// The editor's commands, arrange operations, object creation and clipboard on small
// decks made in code: availability, geometry, and one named undo step per command.
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/scene/object_fragment.h"
#include "engine/editor/scene_object.h"
#include "engine/tests/editor_deck.h"

#include "model/chart/chart_model.h"
#include "model/geometry/emu_rect.h"
#include "model/geometry/path_data.h"
#include "model/media/media_item.h"
#include "model/objects/arrange.h"
#include "model/objects/connector_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/shapes/freeform_shape.h"
#include "model/shapes/shape_geometry.h"
#include "model/text/text_body.h"
#include "model/theme/deck_theme.h"
#include "model/theme/named_style.h"

#include <gtest/gtest.h>

namespace editor_commands_test {

using namespace editor_deck;
namespace real = pellavo::model::testing::real;

namespace {

// Slide x in points of an object's frame.
double xOf(const DeckEditor& e, const QString& id)
{
    // Frames hold whole slide units, kPt of them to a point. Dividing as double keeps fractions,
    // so a wrong position is not rounded into the right one.
    return double(e.frameOf(id).x()) / kPt;
}

// A group g at (100, 100) whose children are drawn twice as large as their frames.
std::vector<EntityRef> scaledGroup(double rotation = 0)
{
    // The group's frame is 200 points wide and its child extent 100, which gives the factor of
    // two. Child x at 10 is therefore drawn at 100 + 10 * 2 = 120 on the slide, and child y at 60
    // is drawn at 220. These positions hold for a rotation of 0.
    ObjectBase base = real::baseIn(QStringLiteral("s1"), pts(100, 100, 200, 200, rotation));
    const EmuRect extent = EmuRect::of(pts(0, 0, 100, 100));
    return {makeRef<GroupObject>(QStringLiteral("g"), base, ids({"x", "y"}), extent),
            box(QStringLiteral("x"), pts(10, 10, 20, 20), QStringLiteral("g")),
            box(QStringLiteral("y"), pts(60, 10, 20, 20), QStringLiteral("g"))};
}

Ref<MediaItem> pictureMedia(const QString& id, const QString& digest)
{
    // The digest is passed apart from the id, so a test can make two items with the same id and
    // different content, or the same content under two ids.
    return makeRef<MediaItem>(id, MediaKind::image, QStringLiteral("image/png"), 10, digest,
                              MediaSource{MediaSourceKind::package, QStringLiteral("ppt/media/") + id + ".png"});
}

Ref<ImageObject> picture(const QString& id, const QString& mediaId, const EmuFrame& frame)
{
    return makeRef<ImageObject>(id, real::baseIn(QStringLiteral("s1"), frame), mediaId);
}

// The clipboard in memory: what copy wrote, and what a read answers.
struct MemoryPort : EditorClipboardPort {
    void write(const ClipboardPayload& payload) override
    {
        // A copy is kept twice: as the payload for inspection, and as the content that the next
        // read answers. The content carries the marker and text but no picture. A test may
        // overwrite content to act as another program that has filled the clipboard.
        written = payload;
        content = ClipboardContent{payload.marker, payload.text, std::nullopt};
    }
    // The reply comes before read returns, so a test can check the result of a paste on the line
    // after it.
    void read(std::function<void(ClipboardContent)> reply) override { reply(content); }

    std::optional<ClipboardPayload> written;
    ClipboardContent content;
};

} // namespace

// --- Commands ----------------------------------------------------------------------------

TEST(EditorCommands, NothingRunsWithoutASlide)
{
    DeckEditor e(deck(ids({"a"}), {box("a", pts(10, 10, 50, 50))}));
    // The selection is made while the slide is still set. The commands are thus refused after a
    // selection had existed, not merely in a fresh editor.
    e.controller.select(ids({"a"}), std::nullopt);
    e.controller.setSlide(std::nullopt);
    // Walks the enum by number from 0 to kEditorCommandCount - 1, so a command added within that
    // range is covered without a change here. Both canRun and run are asked, since run has to
    // refuse by itself and not rely on the caller having asked first.
    for (int i = 0; i < kEditorCommandCount; ++i) {
        const auto command = EditorCommand(i);
        EXPECT_FALSE(e.controller.canRun(command)) << editorCommandName(command).toStdString();
        EXPECT_FALSE(e.controller.run(command)) << editorCommandName(command).toStdString();
    }
    EXPECT_EQ(e.undoSteps(), 0u);
}

TEST(EditorCommands, AvailabilityFollowsTheLockedMemberOfTheSelection)
{
    // Box c is the locked one; the last argument of box sets the lock.
    DeckEditor e(deck(ids({"a", "b", "c"}), {box("a", pts(10, 10, 50, 50)), box("b", pts(100, 10, 50, 50)),
                                             box("c", pts(200, 10, 50, 50), QStringLiteral("s1"), true)}));
    e.controller.select(ids({"a", "b", "c"}), std::nullopt);
    using C = EditorCommand;
    // With a mixed selection lock and unlock are both available, as there is something left to
    // lock and something to unlock. Aligning and deleting stay available beside the locked box,
    // while flipping and rotating by command do not. Distributing is off although three boxes are
    // selected, since just two of them can move.
    const std::vector<std::pair<C, bool>> cases{
        {C::delete_, true},        {C::bringToFront, true},        {C::sendBackward, true},
        {C::alignLeft, true},      {C::alignBottom, true},         {C::lock, true},
        {C::unlock, true},         {C::copy, true},                {C::duplicate, true},
        {C::group, true},          {C::distributeHorizontally, false}, {C::distributeVertically, false},
        {C::flipHorizontal, false}, {C::flipVertical, false},       {C::rotateLeft, false},
        {C::rotateRight, false},   {C::ungroup, false},            {C::enterGroup, false},
        {C::paste, false},         {C::exitGroup, false},          {C::toggleSnap, true},
    };
    for (const auto& [command, available] : cases)
        EXPECT_EQ(e.controller.canRun(command), available) << editorCommandName(command).toStdString();

    // Distributing to the slide edges needs fewer movable boxes than distributing between the
    // outermost ones, so the same selection now qualifies.
    e.controller.setViewOptions(e.controller.viewOptions().value().copyWith({.alignToSlide = true}));
    EXPECT_TRUE(e.controller.canRun(C::distributeHorizontally));
    // The port is still empty here. Paste becomes available because a port exists; what it holds
    // is found out when it is read.
    e.controller.clipboard = std::make_shared<MemoryPort>();
    EXPECT_TRUE(e.controller.canRun(C::paste));

    e.controller.select(ids({"c"}), std::nullopt);
    EXPECT_FALSE(e.controller.canRun(C::lock)); // all locked already
    EXPECT_FALSE(e.controller.run(C::delete_));
}

TEST(EditorCommands, ToggleSnapChangesGuidesOnlyAndZoomStopsAtItsEnds)
{
    DeckEditor e(deck({}, {}));
    // Grid snapping is switched on first so that the test can tell the two snap options apart: the
    // command has to turn guide snapping off and leave the grid as it was.
    e.controller.setViewOptions(e.controller.viewOptions().value().copyWith({.snapToGrid = true}));
    ASSERT_TRUE(e.controller.run(EditorCommand::toggleSnap));
    EXPECT_FALSE(e.controller.viewOptions().value().snapToGuides);
    EXPECT_TRUE(e.controller.viewOptions().value().snapToGrid);

    // 8.0 and 0.1 are the two ends of the zoom range. At an end the command that would go further
    // is unavailable, while the opposite one still works, as the step up from 0.1 shows.
    e.controller.cameraControl().zoomTo(8.0);
    EXPECT_FALSE(e.controller.canRun(EditorCommand::zoomIn));
    e.controller.cameraControl().zoomTo(0.1);
    EXPECT_FALSE(e.controller.canRun(EditorCommand::zoomOut));
    EXPECT_TRUE(e.controller.run(EditorCommand::zoomIn));
    EXPECT_GT(e.controller.camera().zoom(), 0.1);
}

// --- Arrange -----------------------------------------------------------------------------

TEST(EditorArrange, AlignsToTheCommonBoxTheLockedBoxOrTheSlide)
{
    DeckEditor e(deck(ids({"a", "b", "c"}), {box("a", pts(10, 10, 50, 50)), box("b", pts(200, 100, 50, 50)),
                                             box("lock", pts(100, 300, 50, 50), QStringLiteral("s1"), true)}));
    e.controller.select(ids({"a", "b"}), std::nullopt);
    // The common box of a (left edge 10) and b (left edge 200) begins at 10, so a stays and b
    // moves by 190.
    ASSERT_TRUE(e.controller.run(EditorCommand::alignLeft));
    EXPECT_DOUBLE_EQ(xOf(e, "b"), 10);
    EXPECT_DOUBLE_EQ(xOf(e, "a"), 10);
    EXPECT_EQ(e.lastStep(), QStringLiteral("ChangeName(alignObjects, 1)"));
    EXPECT_FALSE(e.controller.run(EditorCommand::alignLeft)); // aligned already: no step
    EXPECT_EQ(e.undoSteps(), 1u);

    e.controller.select(ids({"a", "b", "lock"}), std::nullopt);
    // A locked member becomes the target in place of the common box. Its left edge is at 100, so a
    // and b both move there from 10, and the locked box itself does not move.
    ASSERT_TRUE(e.controller.run(EditorCommand::alignLeft));
    EXPECT_DOUBLE_EQ(xOf(e, "a"), 100);
    EXPECT_DOUBLE_EQ(xOf(e, "b"), 100);
    EXPECT_DOUBLE_EQ(xOf(e, "lock"), 100);

    e.controller.select(ids({"a"}), std::nullopt);
    // A single object has no other to align with, so the slide is the target: (960 - 50) / 2 =
    // 455.
    ASSERT_TRUE(e.controller.run(EditorCommand::alignCenter));
    EXPECT_DOUBLE_EQ(xOf(e, "a"), (960 - 50) / 2.0);
    // Three alignments changed something and one did not, so the refused one must not have left an
    // empty step behind.
    EXPECT_EQ(e.undoSteps(), 3u);
}

TEST(EditorArrange, DistributesEqualGapsAndToTheSlideEdges)
{
    DeckEditor e(deck(ids({"a", "b", "c"}), {box("a", pts(0, 0, 100, 10)), box("b", pts(150, 50, 50, 10)),
                                             box("c", pts(500, 90, 100, 10))}));
    // The ids are given out of order on purpose: the objects have to be sorted by position, not by
    // the order of selection.
    e.controller.select(ids({"c", "a", "b"}), std::nullopt);
    ASSERT_TRUE(e.controller.run(EditorCommand::distributeHorizontally));
    // The boxes span 0 to 600 and take up 100 + 50 + 100 = 250 of it. The remaining 350 makes two
    // gaps of 175, which puts b at 100 + 175 = 275. The outermost two stay where they are.
    EXPECT_DOUBLE_EQ(xOf(e, "b"), 275);
    EXPECT_DOUBLE_EQ(xOf(e, "a"), 0);
    EXPECT_DOUBLE_EQ(xOf(e, "c"), 500);

    e.controller.select(ids({"a", "c"}), std::nullopt);
    EXPECT_FALSE(e.controller.run(EditorCommand::distributeHorizontally)); // two: unavailable
    e.controller.setViewOptions(e.controller.viewOptions().value().copyWith({.alignToSlide = true}));
    // Against the slide two boxes are enough. The leftmost, b, goes to 0 and the rightmost, c,
    // ends at the far edge: 960 - 100 = 860.
    e.controller.select(ids({"c", "b"}), std::nullopt);
    ASSERT_TRUE(e.controller.run(EditorCommand::distributeHorizontally));
    EXPECT_DOUBLE_EQ(xOf(e, "b"), 0);
    EXPECT_DOUBLE_EQ(xOf(e, "c"), 860);
    EXPECT_EQ(e.undoSteps(), 2u);
}

TEST(EditorArrange, DistributingToTheSlideSpreadsEveryObjectFromEdgeToEdge)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, double>> boxes; // id, x; 10 pt tall, widths below
        // widths and after run parallel to boxes; the three lists of a case must have the same
        // length, as the loops below index them together.
        std::vector<double> widths;
        std::vector<double> after;
    };
    const Case cases[] = {
        // 250 pt of boxes on 960: two gaps of 355.
        {"three", {{"a", 0}, {"b", 150}, {"c", 500}}, {100, 50, 100}, {0, 455, 860}},
        // 300 pt of boxes: three gaps of 220.
        {"four", {{"a", 100}, {"b", 300}, {"c", 400}, {"d", 500}}, {100, 50, 50, 100}, {0, 320, 590, 860}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList order;
        std::vector<EntityRef> objects;
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            order << QString::fromLatin1(c.boxes[i].first);
            // Each box lies 20 points lower than the one before.
            objects.push_back(box(order.back(), pts(c.boxes[i].second, 20.0 * i, c.widths[i], 10)));
        }
        DeckEditor e(deck(order, objects));
        e.controller.setViewOptions(e.controller.viewOptions().value().copyWith({.alignToSlide = true}));
        e.controller.select(order, std::nullopt);
        ASSERT_TRUE(e.controller.run(EditorCommand::distributeHorizontally));
        // Each position is the previous one plus its width and the gap. For three boxes that is 0,
        // 0 + 100 + 355 = 455 and 455 + 50 + 355 = 860. For four it is 0, 320, 320 + 50 + 220 =
        // 590 and 590 + 50 + 220 = 860.
        for (size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_DOUBLE_EQ(xOf(e, c.boxes[i].first), c.after[i]) << c.boxes[i].first;
        EXPECT_EQ(e.undoSteps(), 1u);
    }
}

TEST(EditorArrange, AMoveOnTheSlideIsHalvedInAGroupScaledByTwo)
{
    DeckEditor e(deck(ids({"g"}), scaledGroup()));
    // The group has to be entered before its children can be selected within it, since a selection
    // names the scope its ids belong to.
    e.controller.enterScope(QStringLiteral("g"), std::nullopt);
    e.controller.select(ids({"x", "y"}), QStringLiteral("g"));
    // On the slide x begins at 120 and y at 220. The move of 100 is divided by the group's scale
    // before it is stored, so y goes from 60 to 10 in the group's own units. Storing the slide
    // distance unchanged would give -40.
    ASSERT_TRUE(e.controller.align(AlignMode::left)); // y moves 100 pt left on the slide
    EXPECT_DOUBLE_EQ(xOf(e, "y"), 10);
    EXPECT_DOUBLE_EQ(xOf(e, "x"), 10);
}

TEST(EditorArrange, HeldRotationIsOneStepFlipsMirrorAndTheTopmostCannotComeForward)
{
    DeckEditor e(deck(ids({"a", "b", "r"}), {box("a", pts(0, 0, 100, 100)), box("b", pts(200, 0, 100, 100)),
                                             box("r", pts(400, 0, 100, 100, 30))}));
    e.controller.select(ids({"a"}), std::nullopt);
    // The second argument marks a held key. Consecutive held turns join into a single undo step,
    // so two quarter turns reach 180 degrees with one step to undo.
    ASSERT_TRUE(e.controller.rotate(90, true));
    ASSERT_TRUE(e.controller.rotate(90, true));
    EXPECT_DOUBLE_EQ(e.frameOf("a").rotation(), 180);
    EXPECT_EQ(e.undoSteps(), 1u);
    ASSERT_TRUE(e.controller.run(EditorCommand::rotateLeft)); // not held: a step of its own
    EXPECT_EQ(e.undoSteps(), 2u);
    EXPECT_DOUBLE_EQ(e.frameOf("a").rotation(), 90);

    e.controller.select(ids({"a", "b"}), std::nullopt);
    // Both boxes mirror across the middle of their common box, 0 to 300, so they trade places.
    // Mirroring also reverses an angle: a stood at 90 degrees and ends at 360 - 90 = 270.
    ASSERT_TRUE(e.controller.run(EditorCommand::flipHorizontal));
    EXPECT_DOUBLE_EQ(xOf(e, "a"), 200);
    EXPECT_DOUBLE_EQ(xOf(e, "b"), 0);
    EXPECT_DOUBLE_EQ(e.frameOf("a").rotation(), 270);
    EXPECT_TRUE(e.frameOf("b").flipH());

    e.controller.select(ids({"r"}), std::nullopt);
    // A single object mirrors in its own middle, so its position stays at 400 while its angle goes
    // from 30 to 330.
    ASSERT_TRUE(e.controller.run(EditorCommand::flipVertical));
    EXPECT_DOUBLE_EQ(e.frameOf("r").rotation(), 330);
    EXPECT_DOUBLE_EQ(xOf(e, "r"), 400);

    const size_t steps = e.undoSteps();
    // r is the last child and so is drawn on top already. The command finds nothing to change and
    // must not add a step.
    EXPECT_FALSE(e.controller.run(EditorCommand::bringForward));
    EXPECT_EQ(e.undoSteps(), steps);
    ASSERT_TRUE(e.controller.run(EditorCommand::sendToBack));
    // The child list is the drawing order from back to front, so the object sent to the back comes
    // first. The others keep their order, and the selection stays on the moved object.
    EXPECT_EQ(e.childrenOf("s1"), ids({"r", "a", "b"}));
    EXPECT_EQ(e.controller.selection().value().ids, ids({"r"}));
}

TEST(EditorArrange, ALockedMemberStopsRotationButFlipsTheOthers)
{
    DeckEditor e(deck(ids({"a", "lock"}), {box("a", pts(0, 0, 100, 100)),
                                           box("lock", pts(200, 0, 100, 100), QStringLiteral("s1"), true)}));
    e.controller.select(ids({"a", "lock"}), std::nullopt);
    // Rotation is all or nothing: one locked member refuses it for the whole selection, and
    // nothing is recorded.
    EXPECT_FALSE(e.controller.rotate(90, false));
    EXPECT_EQ(e.undoSteps(), 0u);
    // A direct flip goes ahead for the members that can move. The locked box still counts towards
    // the common box, 0 to 300, so a lands at 300 - 100 = 200, on top of the locked box. Without
    // it, a would have mirrored in place.
    ASSERT_TRUE(e.controller.flip(true));
    EXPECT_TRUE(e.frameOf("a").flipH());
    EXPECT_DOUBLE_EQ(xOf(e, "a"), 200); // mirrored across the middle of both
    EXPECT_FALSE(e.frameOf("lock").flipH());
    EXPECT_DOUBLE_EQ(xOf(e, "lock"), 200);
    EXPECT_EQ(e.undoSteps(), 1u);
}

TEST(EditorCommands, LockGroupAndUngroupAreOneStepEach)
{
    DeckEditor e(deck(ids({"a", "b"}), {box("a", pts(0, 0, 100, 100)), box("b", pts(200, 0, 100, 100))}));
    e.controller.select(ids({"a", "b"}), std::nullopt);
    // Grouping replaces the two children by the new group and selects it. The new id is not known
    // beforehand, so it is read from the selection.
    ASSERT_TRUE(e.controller.run(EditorCommand::group));
    const QStringList grouped = e.controller.selection().value().ids;
    ASSERT_EQ(grouped.size(), 1);
    EXPECT_EQ(e.childrenOf("s1"), grouped);
    ASSERT_TRUE(e.controller.run(EditorCommand::ungroup));
    // Ungrouping selects the freed members again. The lock command that follows depends on this,
    // as it acts on whatever is selected.
    EXPECT_EQ(e.controller.selection().value().ids, ids({"a", "b"}));
    ASSERT_TRUE(e.controller.run(EditorCommand::lock));
    EXPECT_TRUE(e.object("a")->base().locked);
    EXPECT_TRUE(e.object("b")->base().locked);
    EXPECT_EQ(e.undoSteps(), 3u);
}

// Every command run by its name does what the menu item of that name promises, on
// three boxes (a above b above c, drawn in that order), a group of two and a locked
// box, in a view wider than the slide.
TEST(EditorCommands, EachCommandRunByItsNameDoesWhatItsNameSays)
{
    using C = EditorCommand;
    struct Case {
        C command;
        QStringList selected;
        std::function<std::string(DeckEditor&)> wrong; // empty when the result is right
    };
    // Takes a plain C string, unlike xOf, to keep the table below short.
    const auto yOf = [](const DeckEditor& e, const char* id) { return double(e.frameOf(id).y()) / kPt; };
    // Turns a condition into the table's answer. Returning the reason as text lets the failed
    // comparison print what went wrong beside the command's name.
    const auto when = [](bool right, const char* what) { return right ? std::string() : std::string(what); };
    const Case cases[] = {
        {C::selectAll, {}, [&](DeckEditor& e) {
             // The locked box l is left out of select all, and so are x and y, which belong to the
             // group and not to the slide.
             return when(e.controller.selection().value().ids == ids({"a", "b", "c", "g"}), "not all selected");
         }},
        {C::deselect, ids({"a"}), [&](DeckEditor& e) {
             return when(e.controller.selection().value().ids.isEmpty(), "still selected");
         }},
        {C::bringToFront, ids({"a"}), [&](DeckEditor& e) {
             return when(e.childrenOf("s1") == ids({"b", "c", "g", "l", "a"}), "not drawn last");
         }},
        {C::sendBackward, ids({"c"}), [&](DeckEditor& e) {
             return when(e.childrenOf("s1") == ids({"a", "c", "b", "g", "l"}), "not one step back");
         }},
        {C::alignRight, ids({"a", "b"}), [&](DeckEditor& e) {
             // The common right edge is b's, 200 + 100 = 300, so a, 50 wide, goes to 250.
             return when(xOf(e, "a") == 250 && xOf(e, "b") == 200, "right edges apart");
         }},
        {C::alignTop, ids({"a", "b"}), [&](DeckEditor& e) {
             return when(yOf(e, "a") == 10 && yOf(e, "b") == 10, "tops apart");
         }},
        {C::alignMiddle, ids({"a", "b"}), [&](DeckEditor& e) {
             // The two boxes span 10 to 180, with the middle at 95. Box a is 50 tall and starts at
             // 95 - 25 = 70; b is 80 tall and starts at 95 - 40 = 55.
             return when(yOf(e, "a") == 70 && yOf(e, "b") == 55, "middles apart");
         }},
        {C::alignBottom, ids({"a", "b"}), [&](DeckEditor& e) {
             // The lowest edge is b's, 100 + 80 = 180, so a starts at 180 - 50 = 130.
             return when(yOf(e, "a") == 130 && yOf(e, "b") == 100, "bottoms apart");
         }},
        {C::distributeVertically, ids({"a", "b", "c"}), [&](DeckEditor& e) {
             // The span is 10 to 320 and the boxes fill 50 + 80 + 20 = 150 of its 310. The other
             // 160 makes two gaps of 80, so b starts at 60 + 80 = 140.
             return when(yOf(e, "a") == 10 && yOf(e, "b") == 140 && yOf(e, "c") == 300, "gaps unequal");
         }},
        {C::rotateRight, ids({"a"}), [&](DeckEditor& e) {
             return when(e.frameOf("a").rotation() == 90, "not turned a quarter clockwise");
         }},
        {C::unlock, ids({"l"}), [&](DeckEditor& e) { return when(!e.object("l")->base().locked, "still locked"); }},
        {C::enterGroup, ids({"g"}), [&](DeckEditor& e) {
             return when(e.controller.scopeId() == QStringLiteral("g"), "the group is not entered");
         }},
        {C::toggleRulers, {}, [&](DeckEditor& e) { return when(e.controller.viewOptions().value().rulers, "no rulers"); }},
        {C::toggleGrid, {}, [&](DeckEditor& e) { return when(e.controller.viewOptions().value().grid, "no grid"); }},
        {C::toggleGuides, {}, [&](DeckEditor& e) {
             // Expects the guides to be off, because the loop below switches them on before each
             // command.
             return when(!e.controller.viewOptions().value().userGuides, "guides still shown");
         }},
        {C::zoomOut, {}, [&](DeckEditor& e) { return when(e.controller.camera().zoom() < 2, "not zoomed out"); }},
        {C::actualSize, {}, [&](DeckEditor& e) { return when(e.controller.camera().zoom() == 1, "not at 100 %"); }},
        {C::fitSlide, {}, [&](DeckEditor& e) {
             return when(e.controller.cameraControl().fitMode(), "the slide is not fitted");
         }},
        {C::fitWidth, {}, [&](DeckEditor& e) {
             const EditorViewport& v = e.controller.viewport();
             // Measures the slide as the view shows it, by mapping both of its top corners. The
             // result is compared with a range, which leaves room for a margin at the sides of the
             // 1008 wide view.
             const double shown = v.toView({960 * kPt, 0}).x - v.toView({0, 0}).x;
             return when(shown > 900 && shown <= 1008, "the slide's width does not fill the view");
         }},
        {C::zoomToSelection, ids({"c"}), [&](DeckEditor& e) {
             // Box c covers 400 to 450 by 300 to 320, so its middle is (425, 310). It should land
             // in the middle of the view, (504, 200), at a zoom above the 2 the case began with.
             const Vec2 middle = e.controller.viewport().toView({425 * kPt, 310 * kPt});
             return when(std::abs(middle.x - 504) < 1 && std::abs(middle.y - 200) < 1 && e.controller.camera().zoom() > 2,
                         "the selection is not zoomed to");
         }},
    };
    for (const Case& c : cases) {
        const std::string name = editorCommandName(c.command).toStdString();
        ObjectBase locked = real::baseIn(QStringLiteral("s1"), pts(600, 10, 20, 20));
        locked.locked = true;
        // A new deck is made for each command, so no case sees what an earlier one changed. The
        // group's frame and child extent are both 100 wide, so its members are drawn at their own
        // size here.
        DeckEditor e(deck(ids({"a", "b", "c", "g", "l"}),
                          {box("a", pts(10, 10, 50, 50)), box("b", pts(200, 100, 100, 80)),
                           box("c", pts(400, 300, 50, 20)),
                           makeRef<GroupObject>(QStringLiteral("g"), real::baseIn(QStringLiteral("s1"), pts(700, 400, 100, 100)),
                                                ids({"x", "y"}), EmuRect::of(pts(0, 0, 100, 100))),
                           box("x", pts(0, 0, 40, 40), QStringLiteral("g")), box("y", pts(60, 60, 40, 40), QStringLiteral("g")),
                           real::shapeWith(QStringLiteral("l"), locked, nullptr)}));
        e.controller.setViewOptions(e.controller.viewOptions().value().copyWith({.userGuides = true}));
        // Wider than the slide: the fitted slide leaves room at the sides.
        e.controller.setViewSize(1008, 400);
        // Zoom 2 differs from the result that zooming out, actual size and zooming to the
        // selection should give. Starting at 1, actual size would pass without doing anything.
        e.controller.cameraControl().zoomTo(2);
        e.controller.select(c.selected, std::nullopt);
        // Stops at a command that is unavailable: its result would say nothing about the command
        // itself.
        ASSERT_TRUE(e.controller.canRun(c.command)) << name;
        e.controller.run(c.command);
        EXPECT_EQ(c.wrong(e), "") << name;
    }
}

// --- Creation ----------------------------------------------------------------------------

TEST(EditorCreation, DefaultSizesComeFromTheSlide)
{
    DeckEditor e(deck({}, {}));
    // The slide is 12192000 by 6858000 units. A text box is a third of its width and a twelfth of
    // its height, a shape is a square of a fifth of the height, and lines and connectors are a
    // fifth of the width long. Their height is 0, since they start out level.
    const std::vector<std::pair<EditorToolKind, std::pair<int64_t, int64_t>>> cases{
        {EditorToolKind::textBox, {4064000, 571500}},
        {EditorToolKind::shape, {1371600, 1371600}},
        {EditorToolKind::line, {2438400, 0}},
        {EditorToolKind::connector, {2438400, 0}},
    };
    for (const auto& [kind, size] : cases)
        EXPECT_EQ(e.controller.defaultSize({.kind = kind}), size) << editorToolKindName(kind).toStdString();
}

TEST(EditorCreation, NewObjectsTakeTheirDefaultsLooks)
{
    // The final argument, 8, is the theme's corner radius, which a new rectangle has to pick up.
    auto rounded = makeRef<DeckTheme>(QStringLiteral("t1"), QStringLiteral("Tema"), std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt, std::vector<Ref<Fill>>{}, 8);
    DeckEditor e(deck({}, {}, {}, rounded));
    const ObjectFrame frame{0, 0, 100000, 100000};
    const auto rectangle = e.controller.newShape({.kind = EditorToolKind::shape}, frame);
    EXPECT_EQ(rectangle->base().appearance->cornerRadius, 8);
    // An ellipse has no corners to round, so the theme's radius must not be written into it.
    const auto ellipse = e.controller.newShape({.kind = EditorToolKind::shape, .variant = QStringLiteral("ellipse")}, frame);
    EXPECT_FALSE(ellipse->base().appearance->cornerRadius);

    const auto arrow = e.controller.newShape({.kind = EditorToolKind::connector, .arrow = true}, frame);
    ASSERT_TRUE(arrow->base().appearance->stroke);
    // The arrow sits at the tail end, where the line finishes, and the head end stays unset. The
    // width of 19050 is 1.5 points at 12700 units to a point.
    EXPECT_EQ(arrow->base().appearance->stroke->tailEnd->type, ArrowType::triangle);
    EXPECT_FALSE(arrow->base().appearance->stroke->headEnd);
    EXPECT_EQ(arrow->base().appearance->stroke->width, 19050);
    const auto line = e.controller.newShape({.kind = EditorToolKind::line}, frame);
    EXPECT_FALSE(line->base().appearance->stroke->tailEnd);

    const auto text = entityCast<ShapeObject>(e.controller.newShape({.kind = EditorToolKind::textBox}, frame));
    // Both parts are needed, as the cast gives null for an object of another kind and a shape may
    // have no text. The checks below go through both pointers.
    ASSERT_TRUE(text && text->text());
    EXPECT_EQ(text->text()->paragraphs().size(), 1u);
    // A new text box grows with what is typed into it, so its starting height is not a limit.
    EXPECT_EQ(text->text()->props->autofit->mode, AutofitMode::growShape);

    // The plain deck has no radius in its theme. The appearance then leaves it unset and does not
    // store a value of its own.
    DeckEditor square(deck({}, {}));
    EXPECT_FALSE(square.controller.newShape({.kind = EditorToolKind::shape}, frame)->base().appearance->cornerRadius);
}

TEST(EditorCreation, FreeformsAreFilledWhenClosedAndStrokedRoundWhenOpen)
{
    DeckEditor e(deck({}, {}));
    // Two sides of a right angle, each 10 points long. Closing the path adds the slanted side.
    const std::vector<Vec2> points{{0, 0}, {127000, 0}, {127000, 127000}};
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        const auto shape = FreeformShape::fromPoints(points, closed, false);
        ASSERT_TRUE(shape);
        const auto id = e.controller.drawFreeform(*shape);
        ASSERT_TRUE(id);
        const auto& look = e.object(*id)->base().appearance;
        // Fill and outline swap roles: a closed shape is filled and has no outline, an open one
        // has an outline and no fill. The comparison with !closed checks both directions in one
        // line.
        EXPECT_EQ(look->fill->kind() == Fill::Kind::noFill, !closed);
        if (closed) {
            EXPECT_EQ(look->stroke->fill->kind(), Fill::Kind::noFill);
        } else {
            // 28575 units are 2.25 points, wider than the 1.5 points of a drawn arrow.
            EXPECT_EQ(look->stroke->width, 28575);
            EXPECT_EQ(look->stroke->cap, LineCap::round);
            EXPECT_EQ(look->stroke->join, LineJoin::round);
        }
        // The drawn shape is the whole selection, so on the second pass the shape from the first
        // must have been dropped from it.
        EXPECT_EQ(e.controller.selection().value().ids, QStringList{*id});
        EXPECT_EQ(e.lastStep(), QStringLiteral("ChangeName(drawFreeform, 1, shape)"));
    }
}

TEST(EditorCreation, ToolObjectsLeaveTheGroupAndGoOnTopUntilTheSlideIsFull)
{
    // The lambda is called on the spot, so that the group's entities and box a can be put into one
    // list inside the constructor's argument.
    DeckEditor e(deck(ids({"g", "a"}), [] {
        auto entities = scaledGroup();
        entities.push_back(box("a", pts(0, 0, 10, 10)));
        return entities;
    }()));
    e.controller.enterScope(QStringLiteral("g"), QStringLiteral("x"));
    const auto id = e.controller.createFromTool({.kind = EditorToolKind::shape}, ObjectFrame{0, 0, 127000, 127000});
    ASSERT_TRUE(id);
    // Being last among the slide's children means being drawn on top. The new object belongs to
    // the slide although the group was entered, so the group is left as part of the creation.
    EXPECT_EQ(e.childrenOf("s1").last(), *id);
    EXPECT_FALSE(e.controller.scopeId());
    EXPECT_EQ(e.lastStep(), QStringLiteral("ChangeName(create, 1, shape)"));

    std::vector<EntityRef> many;
    QStringList children;
    // Fills the slide to its limit of 5000 objects. One more must be refused however it arrives,
    // by a tool or as pasted text.
    for (int i = 0; i < 5000; ++i) {
        const QString childId = QStringLiteral("o%1").arg(i);
        children << childId;
        many.push_back(box(childId, pts(0, 0, 10, 10)));
    }
    DeckEditor full(deck(children, many));
    EXPECT_FALSE(full.controller.createFromTool({.kind = EditorToolKind::textBox}, ObjectFrame{0, 0, 10, 10}));
    EXPECT_FALSE(full.controller.pasteText(QStringLiteral("x")));
    // Each refusal reports one problem that names the limit, and neither leaves an undo step.
    ASSERT_EQ(full.problems.size(), 2);
    EXPECT_TRUE(full.problems.first().contains(QStringLiteral("objectsPerSlide")));
    EXPECT_EQ(full.undoSteps(), 0u);
}

TEST(EditorCreation, PastedTextIsOneParagraphPerLineAndOverlongTextIsRefusedBeforeCleaning)
{
    DeckEditor e(deck({}, {}));
    // The carriage return and line feed together count as one line break. Taken as two, they would
    // give an empty paragraph between the words.
    ASSERT_TRUE(e.controller.pasteText(QStringLiteral("one\r\ntwo")));
    const QStringList selected = e.controller.selection().value().ids;
    // Asserted because first() below requires a list that is not empty.
    ASSERT_EQ(selected.size(), 1);
    const auto text = entityCast<ShapeObject>(e.object(selected.first()));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text()->paragraphs().size(), 2u);
    // Centred on the view centre, which shows the slide centre.
    EXPECT_EQ(text->base().frame->x() + text->base().frame->width() / 2, 12192000 / 2);
    EXPECT_EQ(e.lastStep(), QStringLiteral("ChangeName(paste, 1, shape)"));

    // Cleaning would halve it under the limit; it is refused as given.
    QString crlf;
    // 100001 pairs make 200002 characters, while the cleaned text would have 100001.
    for (int i = 0; i < 100001; ++i)
        crlf += QStringLiteral("\r\n");
    EXPECT_FALSE(e.controller.pasteText(crlf));
    ASSERT_EQ(e.problems.size(), 1);
    EXPECT_TRUE(e.problems.first().contains(QStringLiteral("textCharacters")));
    // Exactly 200000 characters are still accepted, so the limit is inclusive. This is the second
    // paste that succeeds, which gives the two undo steps.
    EXPECT_TRUE(e.controller.pasteText(QString(200000, QLatin1Char('x'))));
    EXPECT_EQ(e.undoSteps(), 2u);
}

TEST(EditorCreation, MediaGoesInAtItsPixelSizeShrunkToHalfTheSlide)
{
    DeckEditor e(deck({}, {}));
    struct Case {
        int width, height;
        int64_t expectedWidth, expectedHeight;
    };
    // One pixel is 9525 units. 1920 by 1080 pixels would be 18288000 by 10287000, larger than the
    // slide; a third of that, 6096000 by 3429000, is half the slide each way. 100 pixels are
    // 952500 units, which is below half, so the picture keeps its size.
    const Case cases[] = {{1920, 1080, 6096000, 3429000}, {100, 100, 952500, 952500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const QString mediaId = QStringLiteral("i%1").arg(c.width);
        // The media id doubles as the digest, so the two items differ in content as well as in id.
        auto item = makeRef<MediaItem>(mediaId, MediaKind::image, QStringLiteral("image/png"), 10, mediaId,
                                       MediaSource{MediaSourceKind::cache, mediaId}, c.width, c.height);
        const auto id = e.controller.insertMedia(item);
        ASSERT_TRUE(id);
        const EmuFrame frame = e.frameOf(*id);
        EXPECT_EQ(frame.width(), c.expectedWidth);
        EXPECT_EQ(frame.height(), c.expectedHeight);
        EXPECT_EQ(frame.x() + frame.width() / 2, 12192000 / 2);
        EXPECT_TRUE(e.document.current().contains(mediaId)); // joined the same edit
        EXPECT_EQ(e.controller.selection().value().ids, QStringList{*id});
    }
    // Each insertion counts once, though it adds both the media item and the object that shows it.
    EXPECT_EQ(e.undoSteps(), 2u);
}

TEST(EditorCreation, AnIconIsAFifthOfTheSlideHighAndOutlinedToScale)
{
    DeckEditor e(deck({}, {}));
    // A level stroke across the middle of a 24 by 24 grid, the space in which icon paths are
    // given.
    const PathData cross = PathData::line(0, 12, 24, 12);
    const auto id = e.controller.insertIcon(QStringLiteral("minus"), cross);
    ASSERT_TRUE(id);
    const auto icon = entityCast<ShapeObject>(e.object(*id));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->base().name, QStringLiteral("minus"));
    // A fifth of the slide's height, 6858000 / 5 = 1371600. One of the 24 icon units is then 57150
    // slide units, and the sizes below follow from that.
    EXPECT_EQ(e.frameOf(*id).width(), 1371600);
    EXPECT_EQ(icon->base().appearance->stroke->width, 114300); // 2 of 24 units
    const auto path = std::dynamic_pointer_cast<const PathGeometry>(icon->geometry());
    ASSERT_TRUE(path);
    const auto bounds = path->path.bounds();
    ASSERT_TRUE(bounds);
    EXPECT_DOUBLE_EQ(bounds->width, 1371600);
    // The path keeps its place in the icon's square: 12 * 57150 = 685800, half way down. Scaling
    // to the bounds of the path alone could not work, as a level line has no height.
    EXPECT_DOUBLE_EQ(bounds->y, 685800);
    EXPECT_EQ(e.lastStep(), QStringLiteral("ChangeName(insertIcon, 1, shape)"));

    // The icon is an ordinary path shape once inserted, so its points can be edited. Starting that
    // switches the tool, which is what the next line reads.
    EXPECT_TRUE(e.controller.startEditPoints(*id));
    EXPECT_EQ(e.controller.toolSpec().value().kind, EditorToolKind::editPoints);
    EXPECT_FALSE(e.controller.startCrop(*id)); // not a picture
}

TEST(EditorCreation, AChartFillsSixTenthsOfTheSlideCentredAndIsNamedAfterItsKind)
{
    DeckEditor e(deck({}, {}));
    const ChartData data{{QStringLiteral("A")}, {ChartSeries{QStringLiteral("S"), {1.0}, std::nullopt, nullptr, std::nullopt, {}}}};
    const auto id = e.controller.insertChart(ChartType::bar, data);
    ASSERT_TRUE(id);
    const EmuFrame frame = e.frameOf(*id);
    // Six tenths of 12192000 by 6858000 gives 7315200 by 4114800. The free width is split evenly,
    // which puts the left edge at 2438400.
    EXPECT_EQ(frame.width(), 7315200);
    EXPECT_EQ(frame.height(), 4114800);
    EXPECT_EQ(frame.x(), (12192000 - 7315200) / 2);
    EXPECT_EQ(e.object(*id)->base().name, QStringLiteral("bar"));
    EXPECT_EQ(e.controller.selection().value().ids, QStringList{*id});
    EXPECT_EQ(e.lastStep(), QStringLiteral("ChangeName(create, 1, chart)"));
}

// --- Clipboard ---------------------------------------------------------------------------

TEST(EditorClipboard, RepeatedPastesStepAwayOnTheSameSlideAndLandInPlaceOnAnother)
{
    DeckEditor e(deck(ids({"a"}), {box("a", pts(10, 20, 50, 50))}));
    e.controller.select(ids({"a"}), std::nullopt);
    ASSERT_TRUE(e.controller.copy());
    std::vector<PasteOutcome> outcomes;
    // Gathers the outcomes in order of arrival, so the comparison below also shows that each paste
    // replied exactly once.
    const auto record = [&outcomes](PasteOutcome outcome) { outcomes.push_back(outcome); };
    // No clipboard port is set in this test. The paste works from the fragment that copy left in
    // the editor.
    e.controller.paste(std::nullopt, record);
    // value(0) gives an empty string for an empty selection, so a failed paste shows up in the
    // checks below and does not index out of range.
    const QString first = e.controller.selection().value().ids.value(0);
    e.controller.paste(std::nullopt, record);
    const QString second = e.controller.selection().value().ids.value(0);
    EXPECT_EQ(outcomes, (std::vector<PasteOutcome>{PasteOutcome::objects, PasteOutcome::objects}));
    // The distance grows with each paste of the same fragment: from 10 the copies land at 20 and
    // 30, and the second is 20 points lower than its source, at 40. A fixed distance would stack
    // the copies on one another.
    EXPECT_DOUBLE_EQ(xOf(e, first), 20);
    EXPECT_DOUBLE_EQ(xOf(e, second), 30);
    EXPECT_EQ(e.frameOf(second).y(), 40 * kPt);
    EXPECT_EQ(e.undoSteps(), 2u);

    // The other slide has no source for the copy to cover, so it lands at the original x of 10,
    // even after two pastes elsewhere.
    e.controller.setSlide(QStringLiteral("s2"));
    ASSERT_EQ(e.controller.pasteFragment(*e.controller.fragments().current), PasteOutcome::objects);
    const QString third = e.controller.selection().value().ids.value(0);
    EXPECT_DOUBLE_EQ(xOf(e, third), 10);
    EXPECT_EQ(e.childrenOf("s2"), QStringList{third});
}

TEST(EditorClipboard, CutPutsItBackWithANewIdAndACopiedConnectorLosesTheEndItLeftBehind)
{
    DeckEditor e(deck(ids({"a", "b", "k"}), {box("a", pts(10, 20, 50, 50)), box("b", pts(200, 20, 50, 50)),
                                             real::connector(QStringLiteral("k"), QStringLiteral("s1"),
                                                             QStringLiteral("a"), QStringLiteral("b"))}));
    // Takes the connector and the box at its start, but leaves b, the box at its end, behind.
    e.controller.select(ids({"a", "k"}), std::nullopt);
    ASSERT_TRUE(e.controller.cut());
    EXPECT_EQ(e.childrenOf("s1"), ids({"b"}));
    EXPECT_EQ(e.controller.pasteFragment(*e.controller.fragments().current), PasteOutcome::objects);
    const QStringList pasted = e.controller.selection().value().ids;
    ASSERT_EQ(pasted.size(), 2);
    EXPECT_NE(pasted[0], QStringLiteral("a"));
    // The source is gone after the cut, so there is nothing to step away from and the box returns
    // to its old place.
    EXPECT_DOUBLE_EQ(xOf(e, pasted[0]), 10);
    const auto connector = entityCast<ConnectorObject>(e.object(pasted[1]));
    ASSERT_TRUE(connector);
    // The start has to follow the box to its new id, since the old one no longer exists. The end
    // named b, which was not in the fragment, so it is dropped and not tied to the b still on the
    // slide.
    EXPECT_EQ(connector->start()->objectId, pasted[0]);
    EXPECT_FALSE(connector->end());
    EXPECT_EQ(e.undoSteps(), 2u);
    EXPECT_EQ(e.lastStep(), QStringLiteral("ChangeName(paste, 2)"));
}

TEST(EditorClipboard, APastedGroupHasNewMembersThatKeepTheirFramesInTheGroup)
{
    DeckEditor e(deck(ids({"g"}), scaledGroup()));
    // Only the group is selected; copying it has to take its members along.
    e.controller.select(ids({"g"}), std::nullopt);
    ASSERT_TRUE(e.controller.copy());
    ASSERT_EQ(e.controller.pasteFragment(*e.controller.fragments().current), PasteOutcome::objects);
    const QString pasted = e.controller.selection().value().ids.value(0);
    ASSERT_NE(pasted, QStringLiteral("g"));
    EXPECT_EQ(e.childrenOf("s1"), (QStringList{"g", pasted}));
    const auto group = entityCast<GroupObject>(e.object(pasted));
    ASSERT_TRUE(group);
    const QStringList members = group->children();
    ASSERT_EQ(members.size(), 2);
    const QStringList sources{QStringLiteral("x"), QStringLiteral("y")};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(sources[i].toStdString());
        EXPECT_FALSE(sources.contains(members[i]));
        // Members have to be renamed together with the group. A copy that still pointed at the old
        // group, or shared its members, would let an edit to one change the other.
        EXPECT_EQ(e.object(members[i])->base().parentId, pasted);
        // Member frames are relative to the group, so they must be equal to the source frames.
        // Shifting them too would move the members twice on the slide.
        EXPECT_EQ(e.frameOf(members[i]), e.frameOf(sources[i]));
    }
    // The group itself steps 10 points away; its members move with it.
    EXPECT_DOUBLE_EQ(xOf(e, pasted), 110);
    EXPECT_EQ(e.childrenOf("g"), sources);
    EXPECT_EQ(e.undoSteps(), 1u);
}

TEST(EditorClipboard, DeletingAllChildrenOfTheEnteredGroupDeletesTheGroup)
{
    DeckEditor e(deck(ids({"g", "a"}), [] {
        auto entities = scaledGroup();
        entities.push_back(box("a", pts(0, 0, 10, 10), QStringLiteral("s1"), true));
        return entities;
    }()));
    e.controller.enterScope(QStringLiteral("g"), std::nullopt);
    e.controller.select(ids({"x", "y"}), QStringLiteral("g"));
    // With both children gone the group would be empty, so it is removed in the same step and just
    // a is left on the slide.
    ASSERT_TRUE(e.controller.run(EditorCommand::delete_));
    EXPECT_EQ(e.childrenOf("s1"), ids({"a"}));
    EXPECT_FALSE(e.document.current().contains(QStringLiteral("x")));
    // The selection must not keep ids of deleted objects, or later commands would look them up in
    // vain.
    EXPECT_TRUE(e.controller.selection().value().ids.isEmpty());

    e.controller.select(ids({"a"}), std::nullopt);
    EXPECT_FALSE(e.controller.run(EditorCommand::delete_)); // locked
    EXPECT_EQ(e.undoSteps(), 1u);
}

TEST(EditorClipboard, DuplicatesLieJustAboveTheirSourcesTenPointsAwayOnTheSlide)
{
    DeckEditor e(deck(ids({"a", "b", "c"}), {box("a", pts(10, 20, 50, 50)), box("b", pts(100, 20, 50, 50)),
                                             box("c", pts(200, 20, 50, 50))}));
    // c is selected before a, yet the copies below come back in drawing order: copies[0] is made
    // from a, copies[1] from c.
    e.controller.select(ids({"c", "a"}), std::nullopt);
    ASSERT_TRUE(e.controller.run(EditorCommand::duplicate));
    const QStringList copies = e.controller.selection().value().ids;
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(e.childrenOf("s1"), (QStringList{"a", copies[0], "b", "c", copies[1]}));
    EXPECT_DOUBLE_EQ(xOf(e, copies[0]), 20);
    EXPECT_EQ(e.frameOf(copies[1]).y(), 30 * kPt);
    EXPECT_EQ(e.lastStep(), QStringLiteral("ChangeName(duplicate, 2)"));

    // The group is turned by 90 degrees and scaled by two, so an offset on the slide is neither
    // the same direction nor the same length inside it. Ten points right and down on the slide
    // become 5 points right and 5 up in the group's own units.
    DeckEditor turned(deck(ids({"g"}), scaledGroup(90)));
    turned.controller.enterScope(QStringLiteral("g"), std::nullopt);
    turned.controller.select(ids({"x"}), QStringLiteral("g"));
    ASSERT_TRUE(turned.controller.duplicate());
    const QString copy = turned.controller.selection().value().ids.value(0);
    const auto scene = turned.controller.scene();
    // Measures the centres on the slide, after rotation and scale are applied. The frames in the
    // group would show the converted offset instead.
    const Vec2 from = scene->objectFor(QStringLiteral("x"))->bounds().center();
    const Vec2 to = scene->objectFor(copy)->bounds().center();
    // The tolerance of 2 units allows for frames being stored as whole numbers.
    EXPECT_NEAR(to.x - from.x, 10 * kPt, 2);
    EXPECT_NEAR(to.y - from.y, 10 * kPt, 2);
    EXPECT_EQ(turned.childrenOf("g"), (QStringList{"x", copy, "y"}));
}

TEST(EditorClipboard, DuplicatesAndPastesKeepTheirTextAndPicture)
{
    const auto text = real::shapeWith(QStringLiteral("t"), real::baseIn(QStringLiteral("s1"), pts(10, 10, 200, 50)),
                                      TextBody::plain(QStringLiteral("Hello\nworld")));
    // The media item is part of the document but not a child of the slide; the picture refers to
    // it by id.
    DeckEditor e(deck(ids({"t", "p"}), {text, pictureMedia("i1", "aa"), picture("p", "i1", pts(300, 10, 100, 100))}));
    // Shared by the duplicate and the paste, which must keep the same things. An ASSERT that fails
    // in here ends the lambda but not the test that called it.
    const auto expectKept = [](const DeckEditor& d, const QStringList& copies) {
        ASSERT_EQ(copies.size(), 2);
        const auto shape = entityCast<ShapeObject>(d.object(copies[0]));
        ASSERT_TRUE(shape && shape->text());
        EXPECT_EQ(shape->text()->plainText(), QStringLiteral("Hello\nworld"));
        const auto image = entityCast<ImageObject>(d.object(copies[1]));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->mediaId(), QStringLiteral("i1"));
        EXPECT_TRUE(d.document.current().contains(QStringLiteral("i1")));
    };
    e.controller.select(ids({"t", "p"}), std::nullopt);
    ASSERT_TRUE(e.controller.duplicate());
    expectKept(e, e.controller.selection().value().ids);

    e.controller.select(ids({"t", "p"}), std::nullopt);
    ASSERT_TRUE(e.controller.copy());
    // The target deck has no media, so the picture's item has to travel in the fragment. Otherwise
    // the pasted picture would refer to an id that its document does not hold.
    DeckEditor other(deck({}, {}));
    ASSERT_EQ(other.controller.pasteFragment(*e.controller.fragments().current), PasteOutcome::objects);
    expectKept(other, other.controller.selection().value().ids);
}

TEST(EditorClipboard, MediaIsMatchedByContentAcrossDocumentsAndMustBeUnchangedWithinOne)
{
    DeckEditor e(deck(ids({"p"}), {pictureMedia("i1", "aa"), picture("p", "i1", pts(10, 10, 100, 100))}));
    e.controller.select(ids({"p"}), std::nullopt);
    ASSERT_TRUE(e.controller.copy());
    const auto fragment = e.controller.fragments().current;

    // The target is set up to mislead a match by id: its i1 has other content, while the same
    // content, digest aa, is stored as i9.
    DeckEditor other(deck({}, {pictureMedia("i9", "aa"), pictureMedia("i1", "bb")}));
    ASSERT_EQ(other.controller.pasteFragment(*fragment), PasteOutcome::objects);
    const auto pasted = entityCast<ImageObject>(other.object(other.controller.selection().value().ids.value(0)));
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->mediaId(), QStringLiteral("i9"));
    EXPECT_DOUBLE_EQ(double(pasted->base().frame->x()) / kPt, 10); // foreign: in place
    int mediaItems = 0;
    for (const auto& entity : other.document.current().whereType(EntityFilter(EntityKind::mediaItem))) {
        (void)entity;
        ++mediaItems;
    }
    // Still the two items the deck began with: a match by content reuses what is there and adds no
    // copy.
    EXPECT_EQ(mediaItems, 2);

    // Gives i1 different content in the document the fragment came from. The fragment still refers
    // to the earlier content under the same id, so pasting would silently show another picture; it
    // is refused.
    ASSERT_TRUE(e.controller.commitEdit({{QStringLiteral("i1"), pictureMedia("i1", "bb")}}, ChangeName(EditName::paste)));
    // Read after the edit above, which adds a step of its own, so the check below concerns the
    // refused paste alone.
    const size_t steps = e.undoSteps();
    EXPECT_EQ(e.controller.pasteFragment(*fragment), PasteOutcome::rejected);
    EXPECT_EQ(e.problems, QStringList{QStringLiteral("a mídia i1 existe aqui com outro conteúdo")});
    EXPECT_EQ(e.undoSteps(), steps);
}

TEST(EditorClipboard, AForeignStyleUsesItsNamesakeOrComesAlongUnderANewId)
{
    // Objects are not changed in place: the base is copied, given the style and handed to
    // withBase, which returns a new object.
    auto styled = [](const QString& id, const QString& styleId, double x) {
        auto object = box(id, pts(x, 10, 50, 50));
        ObjectBase base = object->base();
        base.styleId = styleId;
        return object->withBase(base);
    };
    // "named" exists in the target under another id; "alone" does not.
    DeckEditor e(deck(ids({"a", "b"}), {real::style(QStringLiteral("named")), real::style(QStringLiteral("alone")),
                                        styled("a", "named", 10), styled("b", "alone", 100)}));
    e.controller.select(ids({"a", "b"}), std::nullopt);
    ASSERT_TRUE(e.controller.copy());

    // Has the name of the source style but the id y_here, so a match by id would miss it.
    auto namesake = makeRef<NamedStyle>(QStringLiteral("y_here"), QStringLiteral("named"), std::nullopt,
                                        StyleFamily::graphic, std::nullopt, nullptr, nullptr, nullptr, nullptr);
    DeckEditor other(deck({}, {namesake}));
    ASSERT_EQ(other.controller.pasteFragment(*e.controller.fragments().current), PasteOutcome::objects);
    const QStringList pasted = other.controller.selection().value().ids;
    ASSERT_EQ(pasted.size(), 2);
    // The object is pointed at the target's own style, so it takes on the look that name has
    // there.
    EXPECT_EQ(other.object(pasted[0])->base().styleId, QStringLiteral("y_here"));
    const auto created = other.object(pasted[1])->base().styleId;
    ASSERT_TRUE(created);
    // The style that has no namesake is copied under a fresh id, with its name kept. Using the old
    // id could collide with an unrelated entity of the target document.
    EXPECT_NE(*created, QStringLiteral("alone"));
    const auto style = other.document.current().find<NamedStyle>(*created);
    ASSERT_TRUE(style);
    EXPECT_EQ(style->name(), QStringLiteral("alone"));
    EXPECT_FALSE(other.document.current().contains(QStringLiteral("alone")));
    // The created style and both objects undo together. A separate step would let one undo leave
    // objects without their style.
    EXPECT_EQ(other.undoSteps(), 1u);
}

TEST(EditorClipboard, ThePortDecidesWhatAPasteMakes)
{
    DeckEditor e(deck(ids({"a"}), {box("a", pts(10, 20, 50, 50))}));
    // The test keeps its own pointer to the port, so it can change the content between pastes
    // while the editor holds the same object.
    auto port = std::make_shared<MemoryPort>();
    e.controller.clipboard = port;
    e.controller.select(ids({"a"}), std::nullopt);
    ASSERT_TRUE(e.controller.copy());
    ASSERT_TRUE(port->written);
    // The marker is the fragment's id. It is how a later paste recognises the clipboard as its own
    // copy and takes the objects from the fragment.
    EXPECT_EQ(port->written->marker, e.controller.fragments().current->id);

    struct Case {
        const char* name;
        ClipboardContent content;
        PasteOutcome expected;
        // The undo count after the case, added up over the table, because all cases run on the
        // same editor.
        size_t steps;
    };
    // An unknown marker is ignored and the text beside it is pasted. A picture is preferred to
    // text when both are offered; that outcome adds no undo step here. Text of nothing but white
    // space counts as nothing, so the total stays at 2.
    const Case cases[] = {
        {"our fragment", {port->content.marker, QString(), std::nullopt}, PasteOutcome::objects, 1},
        {"text", {QStringLiteral("other"), QStringLiteral("hello"), std::nullopt}, PasteOutcome::text, 2},
        {"picture", {std::nullopt, QStringLiteral("x"), QByteArray("png")}, PasteOutcome::image, 2},
        {"blank", {std::nullopt, QStringLiteral("  \n"), std::nullopt}, PasteOutcome::nothing, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port->content = c.content;
        // Starts out empty in each case, so a paste that never replies fails the comparison and
        // cannot pass on the previous outcome.
        std::optional<PasteOutcome> outcome;
        e.controller.paste(std::nullopt, [&outcome](PasteOutcome o) { outcome = o; });
        EXPECT_EQ(outcome, c.expected);
        EXPECT_EQ(e.undoSteps(), c.steps);
    }
}

} // namespace editor_commands_test
