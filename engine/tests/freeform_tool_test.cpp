// The freeform tool driven with tool points: placed and freehand vertices, closing
// near the first point, finishing by double tap, Enter and Delete, and thinning.
#include "engine/editor/editor_controller.h"
#include "engine/editor/shape_tools/freeform_tool.h"
#include "engine/editor/tools/tool_factory.h"

#include "model/document/document_state.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/appearance_props.h"
#include "model/style/stroke_props.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace freeform_tool_test {

using namespace pellavo::engine;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// The model measures in EMU and the tests in points: 100 points are 1,270,000 EMU. Tolerances and
// frames compared with the model are multiplied by this.
constexpr double kPt = 12700;

// A 960 x 540 point slide in a 1008 x 588 view: slide point p shows at view p + 24.
double view(double points)
{
    // Half of what the view has over the slide: (1008 - 960) / 2 and (588 - 540) / 2 are both 24.
    // It holds only for the view size that Drawing sets, so the two must change together.
    return points + 24;
}

ToolPoint at(double x, double y)
{
    return {view(x), view(y), PointerKind::mouse, {}};
}

// An empty slide with the freeform tool in hand. Tests call the tool directly with the controller,
// so no gesture recognition stands between a test and the tool.
struct Drawing {
    Drawing()
        : document(real::unchecked({real::root({QStringLiteral("s1")}, {QStringLiteral("m1")}),
                                    real::theme(QStringLiteral("t1")),
                                    real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
                                    real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
                                    real::slide(QStringLiteral("s1"), QStringLiteral("l1"), {})})),
          controller(document)
    {
        controller.setSlide(QStringLiteral("s1"));
        controller.setViewSize(1008, 588);
        // The factory has to be in place before setTool, since the cast below gives null unless
        // the current tool really is a FreeformTool.
        controller.toolFactory = makeEditorTool;
        controller.setTool(EditorToolSpec{.kind = EditorToolKind::freeform, .variant = QStringLiteral("polygon")});
        tool = std::dynamic_pointer_cast<FreeformTool>(controller.currentTool());
    }

    // The drawn shape: selected, with its path geometry.
    [[nodiscard]] Ref<ShapeObject> drawn()
    {
        // The shape is looked for through the selection, so this also checks that finishing a
        // drawing selects it. Null means nothing was drawn.
        const auto id = controller.selection().value().single();
        return id ? entityCast<ShapeObject>(document.current()[*id]) : nullptr;
    }
    // Dereferences drawn() unchecked, so assert drawn() first. The reference is good only as long
    // as the document holds the shape.
    [[nodiscard]] const PathGeometry& path() { return static_cast<const PathGeometry&>(*drawn()->geometry()); }
    // Needs at least two points: the press is at the first, and the drag starts with the pointer
    // already at the second. The last point is sent twice, as an update and as the release, so the
    // tool must not make an extra vertex of it.
    void freehand(const std::vector<Vec2>& points)
    {
        tool->dragStart(controller, at(points[1].x, points[1].y), view(points[0].x), view(points[0].y));
        for (size_t i = 2; i < points.size(); ++i)
            tool->dragUpdate(controller, {}, view(points[i].x), view(points[i].y));
        tool->dragEnd(controller, {}, view(points.back().x), view(points.back().y));
    }

    // Declared before the controller, which is built on it: members are made in this order and
    // destroyed in reverse.
    DocumentState document;
    EditorController controller;
    std::shared_ptr<FreeformTool> tool;
};

} // namespace

TEST(FreeformTool, StraightFreehandDragKeepsItsTwoEndsAndGivesAnOpenLine)
{
    std::vector<Vec2> line;
    // 41 samples from (100, 100) to (300, 200), all on one line, so every point between the ends
    // is redundant.
    for (int i = 0; i <= 40; ++i)
        line.push_back({100.0 + 5 * i, 100.0 + 2.5 * i});
    const std::vector<Vec2> emu = [&] {
        std::vector<Vec2> v;
        for (const Vec2 p : line)
            v.push_back({p.x * kPt, p.y * kPt});
        return v;
    }();
    // The thinning is checked by itself first, with a tolerance of 1.5 points in EMU, so a failure
    // here can be told from one in the tool.
    EXPECT_EQ(simplifyStroke(emu, 1.5 * kPt).size(), 2u);

    Drawing d;
    ASSERT_TRUE(d.tool);
    d.freehand(line);
    ASSERT_TRUE(d.drawn());
    EXPECT_FALSE(d.path().filled);
    EXPECT_EQ(d.path().path.size(), 2u); // move and one line
    // 28575 EMU is 2.25 points.
    EXPECT_EQ(d.drawn()->base().appearance->stroke->width, 28575);
    EXPECT_EQ(d.document.lastUndoRecord()->name, EditName::drawFreeform);
    EXPECT_EQ(d.controller.toolSpec().value(), EditorToolSpec{});
}

TEST(FreeformTool, AFreehandLoopEndingNearItsStartIsOneClosedFilledShape)
{
    std::vector<Vec2> loop;
    for (int i = 0; i <= 36; ++i) {
        // Dividing by 37 and stopping at 36 leaves the circle one step short of a full turn: the
        // last sample is about 13.5 points from the start at (380, 250). Only the point added
        // after the loop comes near enough to close it.
        const double a = i * 2 * std::numbers::pi / 37;
        loop.push_back({300 + 80 * std::cos(a), 250 + 80 * std::sin(a)});
    }
    loop.push_back({383, 252}); // 3.6 points from the start

    Drawing d;
    d.freehand(loop);
    ASSERT_TRUE(d.drawn());
    EXPECT_TRUE(d.path().filled);
    EXPECT_EQ(d.document.history().undoList().size(), 1u);
}

TEST(FreeformTool, ClickNearTheFirstOfThreeClosesAndOfTwoAddsAPoint)
{
    Drawing two;
    two.tool->tap(two.controller, at(100, 100));
    two.tool->tap(two.controller, at(200, 100));
    // About 4.2 points from the first click, yet it becomes a third vertex: closing a path of two
    // points would enclose nothing.
    two.tool->tap(two.controller, at(103, 103));
    EXPECT_EQ(two.tool->points().size(), 3u);
    EXPECT_FALSE(two.drawn());

    Drawing three;
    three.tool->tap(three.controller, at(100, 100));
    three.tool->tap(three.controller, at(200, 100));
    three.tool->tap(three.controller, at(150, 200));
    ASSERT_TRUE(three.controller.overlay().editMarks());
    EXPECT_EQ(three.controller.overlay().editMarks()->vertices.size(), 3u);
    // The hover only announces the closing; the tap that follows carries it out, and adds no
    // vertex of its own.
    three.tool->hover(three.controller, PointerKind::mouse, view(104), view(104));
    EXPECT_TRUE(three.controller.overlay().editMarks()->closing);
    three.tool->tap(three.controller, at(104, 104));
    EXPECT_FALSE(three.controller.overlay().editMarks());
    ASSERT_TRUE(three.drawn());
    EXPECT_TRUE(three.path().filled);
    EXPECT_EQ(three.path().path.size(), 4u); // move, two lines, close
}

TEST(FreeformTool, DoubleTapFinishesOpenWithoutDuplicatingTheLastClick)
{
    Drawing far;
    far.tool->tap(far.controller, at(100, 100));
    far.tool->tap(far.controller, at(200, 100));
    far.tool->doubleTap(far.controller, at(300, 200));
    ASSERT_TRUE(far.drawn());
    EXPECT_FALSE(far.path().filled);
    // The double tap is at a new place, so it adds its point before finishing: a move and two
    // lines.
    EXPECT_EQ(far.path().path.size(), 3u);

    Drawing same;
    same.tool->tap(same.controller, at(100, 100));
    same.tool->tap(same.controller, at(200, 100));
    same.tool->doubleTap(same.controller, at(200, 100));
    ASSERT_TRUE(same.drawn());
    // Here the double tap repeats the last click, so the path stays a move and one line.
    EXPECT_EQ(same.path().path.size(), 2u);
}

TEST(FreeformTool, ClicksAllOnOnePointDrawNothingAndHandBackTheSelectTool)
{
    Drawing d;
    d.tool->tap(d.controller, at(100, 100));
    d.tool->tap(d.controller, at(100, 100));
    // Enter is taken because points are in hand, even though no shape can come of them.
    EXPECT_TRUE(d.tool->onEnter(d.controller));
    EXPECT_FALSE(d.drawn());
    EXPECT_TRUE(ObjectContainer::of(d.document.current()[QStringLiteral("s1")])->children().isEmpty());
    EXPECT_TRUE(d.document.history().undoList().empty());
    EXPECT_EQ(d.controller.toolSpec().value(), EditorToolSpec{});
}

TEST(FreeformTool, DeleteTakesTheLastPointAndKeysFallThroughWithoutPoints)
{
    Drawing d;
    // False leaves the key to whoever handles it next; with no points the tool has no use for it.
    EXPECT_FALSE(d.tool->onDelete(d.controller));
    EXPECT_FALSE(d.tool->onEnter(d.controller));
    d.tool->tap(d.controller, at(100, 100));
    d.tool->tap(d.controller, at(200, 100));
    d.tool->tap(d.controller, at(200, 200));
    EXPECT_TRUE(d.tool->onDelete(d.controller));
    EXPECT_EQ(d.tool->points().size(), 2u);
    EXPECT_TRUE(d.tool->onEnter(d.controller));
    ASSERT_TRUE(d.drawn());
    EXPECT_EQ(d.path().path.size(), 2u);
}

// A freehand stroke cancelled mid-drag (Escape, or the pointer lost) draws nothing
// and leaves no mark of itself, and the next stroke is drawn alone.
TEST(FreeformTool, ACancelledFreehandStrokeDrawsNothingAndTheNextStartsAfresh)
{
    Drawing d;
    d.tool->dragStart(d.controller, at(150, 100), view(100), view(100));
    d.tool->dragUpdate(d.controller, {}, view(200), view(150));
    ASSERT_TRUE(d.controller.overlay().editMarks()) << "the stroke in hand shows no mark";
    d.tool->dragCancel(d.controller);
    // Either the marks are gone or their outline has fewer than two points, too few to show a
    // line.
    const auto& marks = d.controller.overlay().editMarks();
    EXPECT_TRUE(!marks || marks->outline.size() < 2) << "the cancelled stroke still shows";
    EXPECT_EQ(d.document.history().undoList().size(), 0u) << "the cancelled stroke drew a shape";
    EXPECT_FALSE(d.tool->isActive()) << "the cancelled stroke is still in hand";
    d.tool->dragEnd(d.controller, {}, view(250), view(150));
    EXPECT_EQ(d.document.history().undoList().size(), 0u) << "a release after the cancel drew the stroke";

    std::vector<Vec2> line;
    for (int i = 0; i <= 20; ++i)
        line.push_back({300.0 + 5 * i, 300.0});
    d.freehand(line);
    ASSERT_TRUE(d.drawn());
    ASSERT_EQ(d.path().path.size(), 2u) << "the next stroke carries the cancelled one's points";
    // The stroke runs from x 300 to 400. Had points of the cancelled one been kept, the frame
    // would begin at 100 and be wider. The height is left out, as the line is flat.
    const EmuFrame frame = *d.drawn()->base().frame;
    EXPECT_EQ(std::tuple(frame.x(), frame.y(), frame.width()), std::tuple(300 * kPt, 300 * kPt, 100 * kPt))
        << "the next stroke does not span its own points";
}

} // namespace freeform_tool_test
