// The edit points tool driven with tool points: inserting and deleting vertices,
// dragging one vertex, and when point editing ends.
#include "engine/editor/editor_controller.h"
#include "engine/editor/shape_tools/edit_points_tool.h"
#include "engine/editor/tools/tool_factory.h"

#include "model/document/document_state.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/path_points.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace edit_points_tool_test {

using namespace pellavo::engine;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// EMU per point. The tests think in points, while frames and paths are stored in EMU.
constexpr int64_t kPt = 12700;

// A 960 x 540 point slide in a 1008 x 588 view: slide point p shows at view p + 24.
double view(double points)
{
    // The margin is (1008 - 960) / 2 = 24 across and (588 - 540) / 2 = 24 down, so one function
    // serves both axes.
    return points + 24;
}

// Takes slide points and converts them itself. The bare x and y arguments of dragStart,
// dragUpdate, dragEnd and hover are view pixels and need view() around them.
ToolPoint at(double x, double y)
{
    return {view(x), view(y), PointerKind::mouse, {}};
}

// A closed polygon through the points (in points, relative to the frame at x, y).
Ref<ShapeObject> polygon(double x, double y, double width, double height, const std::vector<Vec2>& corners)
{
    PathCommands commands;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Vec2 p{corners[i].x * kPt, corners[i].y * kPt};
        if (i == 0)
            commands.push_back(MoveTo::make(p));
        else
            commands.push_back(LineTo::make(p));
    }
    // Closing the path supplies the last side, so the first corner is not repeated and four
    // corners give four vertices.
    commands.push_back(ClosePath::instance());
    const EmuFrame frame(int64_t(x * kPt), int64_t(y * kPt), int64_t(width * kPt), int64_t(height * kPt));
    // The path's own size equals the frame's, so one path unit is one EMU and vertices read back
    // can be compared in points times kPt. The id must be p, the child that the slide in Editing
    // lists.
    return real::shapeWith(QStringLiteral("p"), real::baseIn(QStringLiteral("s1"), frame))
        ->withGeometry(PathGeometry::make(PathData(commands), frame.width(), frame.height()));
}

// Opens a one-slide deck with the given shape already in point editing, and keeps hold of the edit
// points tool so that a test can call it as the controller would.
struct Editing {
    explicit Editing(Ref<ShapeObject> shape)
        : document(real::unchecked({real::root({QStringLiteral("s1")}, {QStringLiteral("m1")}),
                                    real::theme(QStringLiteral("t1")),
                                    real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
                                    real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
                                    real::slide(QStringLiteral("s1"), QStringLiteral("l1"), {"p"}), shape})),
          controller(document)
    {
        controller.setSlide(QStringLiteral("s1"));
        controller.setViewSize(1008, 588);
        controller.toolFactory = makeEditorTool;
        controller.startEditPoints(QStringLiteral("p"));
        // Gives null if point editing did not start with this tool. Sharing ownership also keeps
        // the tool alive when a call on it makes the controller switch to another one.
        tool = std::dynamic_pointer_cast<EditPointsTool>(controller.currentTool());
    }

    // Reads the vertices from the current document, relative to the shape's frame rather than to
    // the slide. The cast relies on the shape still having path geometry.
    [[nodiscard]] std::vector<PathVertex> vertices() const
    {
        const auto shape = entityCast<ShapeObject>(document.current()[QStringLiteral("p")]);
        return PathPoints::fromPath(static_cast<const PathGeometry&>(*shape->geometry()).path);
    }
    // Counts the undo steps, to show whether an action was recorded.
    [[nodiscard]] size_t steps() const { return document.history().undoList().size(); }

    // Must stay ahead of the controller, which is built from it.
    DocumentState document;
    EditorController controller;
    std::shared_ptr<EditPointsTool> tool;
};

} // namespace

TEST(EditPointsTool, DoubleClickMidSegmentInsertsAVertexAndUndoTakesItOut)
{
    Editing e(polygon(100, 100, 100, 100, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    ASSERT_TRUE(e.tool);
    ASSERT_EQ(e.vertices().size(), 4u);
    e.tool->doubleTap(e.controller, at(150, 100)); // the middle of the top edge
    ASSERT_EQ(e.vertices().size(), 5u);
    // The insertion is a single step, so the one undo below takes the vertex out again.
    EXPECT_EQ(e.steps(), 1u);
    EXPECT_EQ(e.document.lastUndoRecord(), ChangeName(EditName::editPoints, 1));
    ASSERT_TRUE(e.tool->selectedVertex());
    const auto& marks = e.controller.overlay().editMarks();
    ASSERT_TRUE(marks && marks->selected);
    // Marks are in slide coordinates: the new vertex is at 150 here, though it lies 50 points into
    // the shape's path.
    EXPECT_NEAR(marks->vertices[size_t(*marks->selected)].x, 150.0 * kPt, 1);
    e.document.undo();
    EXPECT_EQ(e.vertices().size(), 4u);
}

TEST(EditPointsTool, ATriangleKeepsItsVerticesAndASquareBecomesATriangle)
{
    Editing triangle(polygon(100, 100, 100, 100, {{0, 0}, {100, 0}, {50, 100}}));
    // The double click lands on the corner at slide (200, 100). A closed shape needs three
    // vertices, so none is removed and no step is recorded.
    triangle.tool->doubleTap(triangle.controller, at(200, 100));
    EXPECT_EQ(triangle.vertices().size(), 3u);
    EXPECT_EQ(triangle.steps(), 0u);

    Editing square(polygon(100, 100, 100, 100, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    // The tap selects the corner at (200, 200), which is the vertex that onDelete then removes.
    square.tool->tap(square.controller, at(200, 200));
    EXPECT_TRUE(square.tool->onDelete(square.controller));
    EXPECT_EQ(square.vertices().size(), 3u);
    EXPECT_FALSE(square.tool->onDelete(square.controller)); // nothing selected any more
}

TEST(EditPointsTool, DraggingOneVertexOutwardGrowsThatSideOnly)
{
    Editing e(polygon(100, 100, 100, 100, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    // Pressed on vertex 2, the bottom right corner, with the pointer already 50 points to its
    // right.
    EXPECT_EQ(e.tool->dragStart(e.controller, at(250, 200), view(200), view(200)), DragOutcome::tool);
    e.tool->dragEnd(e.controller, {}, view(250), view(200));
    const EmuFrame frame = *e.document.current().object("p")->base().frame;
    EXPECT_EQ(frame.x(), 100 * kPt);
    EXPECT_EQ(frame.y(), 100 * kPt);
    // The frame grows to hold the moved corner, from 100 to 150 points wide, while its origin and
    // height stay.
    EXPECT_EQ(frame.width(), 150 * kPt);
    EXPECT_EQ(frame.height(), 100 * kPt);
    EXPECT_EQ(e.steps(), 1u);
    // Vertex 1 keeps its path x of 100. Had the path been stretched along with the frame, it would
    // have moved to 150.
    EXPECT_NEAR(e.vertices()[1].point.x, 100.0 * kPt, 1); // the top right stays at slide x 200
}

// Escape in the middle of a vertex drag puts the shape back as it was, with no step;
// Enter ends point editing for the select tool.
TEST(EditPointsTool, ACancelledDragPutsTheShapeBackAndEnterEndsPointEditing)
{
    Editing e(polygon(100, 100, 100, 100, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    // Holds the shape as it was before the drag; edits put new objects into the document and leave
    // this one unchanged.
    const auto before = e.document.current().object("p");
    ASSERT_EQ(e.tool->dragStart(e.controller, at(250, 200), view(200), view(200)), DragOutcome::tool);
    e.tool->dragUpdate(e.controller, {}, view(260), view(220));
    // The drag changes the document while it is under way. Without this check, the comparisons
    // after the cancel would also pass for a drag that did nothing.
    ASSERT_NE(*e.document.current().object("p")->base().frame, *before->base().frame) << "the drag moved nothing";
    e.tool->dragCancel(e.controller);
    EXPECT_EQ(*e.document.current().object("p")->base().frame, *before->base().frame)
        << "the cancelled drag left the shape changed";
    EXPECT_EQ(e.vertices().size(), 4u);
    EXPECT_NEAR(e.vertices()[2].point.x, 100.0 * kPt, 1) << "the dragged vertex stayed where it was dragged";
    EXPECT_EQ(e.steps(), 0u) << "the cancelled drag left an undo step";
    // Cancelling ends the drag only: the tool is idle again, but the marks and the tool kind show
    // that point editing goes on.
    EXPECT_FALSE(e.tool->isActive()) << "the cancelled drag is still in hand";
    ASSERT_TRUE(e.controller.overlay().editMarks()) << "point editing ended with the drag";
    EXPECT_EQ(e.controller.toolSpec().value().kind, EditorToolKind::editPoints);

    EXPECT_TRUE(e.tool->onEnter(e.controller));
    EXPECT_EQ(e.controller.toolSpec().value(), EditorToolSpec{}) << "Enter did not hand back the select tool";
    EXPECT_FALSE(e.controller.overlay().editMarks()) << "the points still show after Enter";
}

TEST(EditPointsTool, OfTwoVerticesInReachTheNearerIsTakenAndOnATieTheLaterOne)
{
    const struct {
        double x;
        int vertex;
    } cases[] = {{101.5, 1}, {100.5, 0}, {102.5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // A new editor for each case, so that a vertex selected by the previous tap cannot affect
        // the result.
        Editing e(polygon(100, 100, 100, 100, {{0, 0}, {3, 0}, {100, 100}, {0, 100}}));
        e.tool->tap(e.controller, at(c.x, 100));
        EXPECT_EQ(e.tool->selectedVertex(), c.vertex);
    }
}

TEST(EditPointsTool, HoverGrabsOverAVertexAndIsPreciseOverASegment)
{
    Editing e(polygon(100, 100, 100, 100, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    // One pixel off the corner is also one pixel off the top edge; the vertex takes precedence
    // over the segment.
    EXPECT_EQ(e.tool->hover(e.controller, PointerKind::mouse, view(201), view(101)), EditorCursor::grab);
    EXPECT_EQ(e.tool->hover(e.controller, PointerKind::mouse, view(150), view(101)), EditorCursor::precise);
    // The middle of the square is far from its outline, and being inside the shape does not count
    // as a hit.
    EXPECT_EQ(e.tool->hover(e.controller, PointerKind::mouse, view(150), view(150)), EditorCursor::basic);
    // Hovering must not start a drag.
    EXPECT_FALSE(e.tool->isActive());
}

TEST(EditPointsTool, APressOrTapJustOutsideKeepsPointEditingFartherOutEndsIt)
{
    Editing e(polygon(100, 100, 100, 100, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    // The right side is at x 200 and the press at 205, 5 pixels out. No vertex is there, so the
    // drag goes to navigation, yet point editing stays on.
    EXPECT_EQ(e.tool->dragStart(e.controller, at(210, 150), view(205), view(150)), DragOutcome::navigate);
    e.tool->tap(e.controller, at(206, 150));
    EXPECT_EQ(e.controller.toolSpec().value().kind, EditorToolKind::editPoints);
    EXPECT_TRUE(e.controller.overlay().editMarks());
    // A tap 6 pixels out was still tolerated and one 8 pixels out ends point editing, so the limit
    // lies between the two.
    e.tool->tap(e.controller, at(208, 150));
    EXPECT_EQ(e.controller.toolSpec().value(), EditorToolSpec{});
    EXPECT_FALSE(e.controller.overlay().editMarks());
}

} // namespace edit_points_tool_test
