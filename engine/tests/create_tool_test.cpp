// The create tool driven with tool points: the box a drag spans, connector ends on
// connection sites, one undo step per creation, the text box's activation and the
// object limit.
#include "engine/editor/editor_controller.h"
#include "engine/editor/shape_tools/create_tool.h"
#include "engine/editor/tools/pointer_tool.h"
#include "engine/editor/tools/tool_factory.h"
#include "engine/tests/editor_deck.h"

#include "model/document/document_state.h"
#include "model/entity/model_limits.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/connector_object.h"
#include "model/objects/object_container.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace create_tool_test {

using namespace pellavo::engine;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;
using editor_deck::kPt;
using editor_deck::pts;
using editor_deck::view;
using editor_deck::oneSlideDeck;

namespace {

// A shape on slide s1 that the tests use as a neighbour to snap or attach to, or as filler.
Ref<ShapeObject> box(const QString& id, const EmuFrame& frame)
{
    return real::shapeWith(id, real::baseIn(QStringLiteral("s1"), frame));
}

// A one-slide document with a controller whose current tool is a CreateTool for the given spec.
// The document is declared first because the controller is built on it.
struct Drawing {
    explicit Drawing(const EditorToolSpec& spec, std::vector<EntityRef> objects = {})
        : document(oneSlideDeck(objects)), controller(document)
    {
        controller.setSlide(QStringLiteral("s1"));
        controller.setViewSize(1008, 588);
        // The factory is set before a tool is asked for, since the controller makes its tool
        // through it.
        controller.toolFactory = makeEditorTool;
        controller.setTool(spec);
        // The cast gives null when the spec leads to a tool of another kind.
        tool = std::dynamic_pointer_cast<CreateTool>(controller.currentTool());
    }

    // Draws from slide point a to b (points); the new object's id, if any.
    std::optional<QString> draw(Vec2 a, Vec2 b, GestureIntents intents = {.noSnap = true})
    {
        // dragStart() takes the pointer's present position first and the press position last, so b
        // comes before a. Snapping is off unless a test passes its own intents, which keeps the
        // frames exactly where the points say.
        tool->dragStart(controller, {view(b.x), view(b.y), PointerKind::mouse, intents}, view(a.x), view(a.y));
        tool->dragEnd(controller, intents, view(b.x), view(b.y));
        // A finished creation leaves the new object as the sole selection, which is how its id is
        // found.
        return controller.selection().value().single();
    }
    [[nodiscard]] EmuFrame frameOf(const QString& id) const { return *document.current().object(id)->base().frame; }

    DocumentState document;
    EditorController controller;
    std::shared_ptr<CreateTool> tool;
};

} // namespace

TEST(CreateTool, DragBoxesKeepProportionsExceptForTextAndSpanFromTheCentre)
{
    struct Case {
        const char* name;
        EditorToolSpec spec;
        GestureIntents intents;
        Vec2 to;
        EmuFrame frame;
    };
    // The drags start at (100, 200). The square is dragged 30 right and 10 up: the longer side
    // wins, giving 30 by 30 with its top at 200 - 30 = 170. The text box makes the same drag but
    // ignores keepProportions and stays 30 by 10. The ellipse is dragged 20 right and 10 down from
    // its centre, so both sides double to 40 by 20 and its corner lies at (80, 190).
    const Case cases[] = {
        {"square", galleryToolSpec("rect"), {.keepProportions = true, .noSnap = true}, {130, 190},
         pts(100, 170, 30, 30)},
        {"text box", EditorToolSpec{.kind = EditorToolKind::textBox}, {.keepProportions = true, .noSnap = true},
         {130, 190}, pts(100, 190, 30, 10)},
        {"from centre", galleryToolSpec("ellipse"), {.fromCenter = true, .noSnap = true}, {120, 210},
         pts(80, 190, 40, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d(c.spec);
        ASSERT_TRUE(d.tool);
        const auto id = d.draw({100, 200}, c.to, c.intents);
        ASSERT_TRUE(id);
        EXPECT_EQ(d.frameOf(*id).x(), c.frame.x());
        EXPECT_EQ(d.frameOf(*id).y(), c.frame.y());
        EXPECT_EQ(d.frameOf(*id).width(), c.frame.width());
        EXPECT_EQ(d.frameOf(*id).height(), c.frame.height());
        EXPECT_EQ(d.document.history().undoList().size(), 1u);
        // After a creation the controller falls back to the default tool.
        EXPECT_EQ(d.controller.toolSpec().value(), EditorToolSpec{});
    }
}

TEST(CreateTool, CreationIsOneStepOnTopAndCancelLeavesTheDocumentAsItWas)
{
    Drawing d(galleryToolSpec("rect"), {box("a", pts(100, 100, 50, 50))});
    const Presentation before = d.document.current();
    // The drag writes its object into the document while it is still running, as the two children
    // below show; cancelling has to take it out again without leaving an undo step.
    d.tool->dragStart(d.controller, {view(300), view(300), PointerKind::mouse, {}}, view(200), view(200));
    d.tool->dragUpdate(d.controller, {}, view(320), view(310));
    const QStringList drawing = ObjectContainer::of(d.document.current()["s1"])->children();
    ASSERT_EQ(drawing.size(), 2);
    d.tool->dragCancel(d.controller);
    EXPECT_TRUE(entityEquals(d.document.current()["s1"], before["s1"]));
    EXPECT_FALSE(d.document.current()[drawing[1]]);
    EXPECT_TRUE(d.document.history().undoList().empty());

    // The same tool object draws again after the cancel, and the new shape goes last in the
    // children, which is on top.
    const auto id = d.draw({200, 200}, {300, 260});
    ASSERT_TRUE(id);
    EXPECT_EQ(ObjectContainer::of(d.document.current()["s1"])->children(), QStringList({"a", *id}));
    EXPECT_EQ(d.document.lastUndoRecord(), ChangeName(EditName::create, 1, QStringLiteral("shape")));
}

TEST(CreateTool, ConnectorEndsAttachToSitesWithinTenPixelsButNotWithNoSnap)
{
    const EditorToolSpec spec = galleryToolSpec("bentConnector3");
    for (const bool noSnap : {false, true}) {
        SCOPED_TRACE(noSnap ? "noSnap" : "snapping");
        Drawing d(spec, {box("a", pts(100, 100, 100, 100)), box("b", pts(400, 100, 100, 100))});
        // The drag starts 3 pt right of and 2 pt above the right site of a, (200, 150), and ends 4
        // pt left of and 3 pt below the left site of b, (400, 150). Snapped to both, the connector
        // runs from x 200 to 400, a width of 200.
        const auto id = d.draw({203, 148}, {396, 153}, {.noSnap = noSnap});
        ASSERT_TRUE(id);
        const auto connector = entityCast<ConnectorObject>(d.document.current()[*id]);
        ASSERT_TRUE(connector);
        EXPECT_EQ(connector->connectorKind(), ConnectorKind::elbow);
        // With noSnap the same points attach to nothing, so there are no ends for the checks
        // further down.
        if (noSnap) {
            EXPECT_FALSE(connector->start());
            EXPECT_FALSE(connector->end());
            continue;
        }
        ASSERT_TRUE(connector->start());
        ASSERT_TRUE(connector->end());
        EXPECT_EQ(connector->start()->objectId, "a");
        EXPECT_EQ(connector->end()->objectId, "b");
        EXPECT_EQ(d.frameOf(*id).x(), 200 * kPt);
        EXPECT_EQ(d.frameOf(*id).width(), 200 * kPt);
    }
}

// Hovering with a line or connector marks the connection site within reach of the
// pointer, and nothing farther out; other tools mark none. The cursor is the text
// cursor for a text box and the precise one for everything else.
TEST(CreateTool, HoverMarksTheSiteInReachForLinesAndShowsEachToolsCursor)
{
    const std::vector<EntityRef> shapes{box("a", pts(100, 100, 100, 100))};
    Drawing line(galleryToolSpec("straightConnector1"), shapes);
    ASSERT_TRUE(line.tool);
    // A mark left by another tool, which the first hover has to clear.
    line.controller.overlay().mark(QStringLiteral("a"));
    EXPECT_EQ(line.tool->hover(line.controller, PointerKind::mouse, view(203), view(152)), EditorCursor::precise);
    EXPECT_FALSE(line.controller.overlay().marked()) << "the hover mark of the select tool stays";
    ASSERT_TRUE(line.controller.overlay().site()) << "no site is marked next to the shape's right side";
    EXPECT_NEAR(line.controller.overlay().site()->x, 200 * kPt, 1) << "the marked site is not the right side's";
    EXPECT_NEAR(line.controller.overlay().site()->y, 150 * kPt, 1) << "the marked site is not the right side's";
    // 30 pt from the same site: the mark set by the hover before has to go.
    line.tool->hover(line.controller, PointerKind::mouse, view(230), view(150));
    EXPECT_FALSE(line.controller.overlay().site()) << "a site out of reach is marked";

    Drawing rect(galleryToolSpec("rect"), shapes);
    EXPECT_EQ(rect.tool->hover(rect.controller, PointerKind::mouse, view(203), view(152)), EditorCursor::precise);
    EXPECT_FALSE(rect.controller.overlay().site()) << "a shape tool marks connection sites";
    Drawing text(EditorToolSpec{.kind = EditorToolKind::textBox}, shapes);
    EXPECT_EQ(text.tool->hover(text.controller, PointerKind::mouse, view(300), view(300)), EditorCursor::text);
}

TEST(CreateTool, AConnectorEndTakesTheNearestSiteOfTheShapeWhicheverItIs)
{
    // A rectangle's sites: top, left, bottom, right.
    struct Case {
        const char* name;
        Vec2 end;
        int site;
        Vec2 at;
    };
    // Each end lies inside the shape, a few points from one site; the top case ends 2 pt beside
    // and 4 pt below (450, 100). The expected index counts the sites anticlockwise from the top.
    const Case cases[] = {
        {"top", {452, 104}, 0, {450, 100}},
        {"left", {404, 152}, 1, {400, 150}},
        {"bottom", {448, 197}, 2, {450, 200}},
        {"right", {497, 148}, 3, {500, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d(galleryToolSpec("straightConnector1"), {box("b", pts(400, 100, 100, 100))});
        // Empty intents leave snapping on, unlike draw()'s default.
        const auto id = d.draw({200, 400}, c.end, {});
        ASSERT_TRUE(id);
        const auto connector = entityCast<ConnectorObject>(d.document.current()[*id]);
        ASSERT_TRUE(connector);
        ASSERT_TRUE(connector->end()) << "the end attached to nothing";
        EXPECT_EQ(*connector->end(), (ConnectorEnd{"b", c.site}));
        // The line rises to the right from (200, 400): its end is the frame's top right.
        const EmuFrame frame = d.frameOf(*id);
        EXPECT_EQ(frame.x() + frame.width(), c.at.x * kPt);
        EXPECT_EQ(frame.y(), c.at.y * kPt);
    }
}

TEST(CreateTool, ADrawnLineShowsTheGuideItsEndSnapsTo)
{
    // The end near the centre line of "a" (x 150 pt), far from its connection sites.
    Drawing d(galleryToolSpec("straightConnector1"), {box("a", pts(100, 100, 100, 100))});
    // The end is 2 pt from x 150 but 200 pt below the shape's bottom edge, so the line snaps to a
    // guide and not to a site.
    d.tool->dragStart(d.controller, {view(152), view(400), PointerKind::mouse, {}}, view(300), view(300));
    d.tool->dragUpdate(d.controller, {}, view(152), view(400));
    // Read while the drag is running, because dragEnd() clears the guides.
    const auto& guides = d.controller.overlay().snap().guides;
    ASSERT_FALSE(guides.empty());
    EXPECT_TRUE(std::any_of(guides.begin(), guides.end(),
                            [](const GuideLine& g) { return g.vertical && std::abs(g.position - 150 * kPt) < 1; }));
    d.tool->dragEnd(d.controller, {}, view(152), view(400));
    const auto id = d.controller.selection().value().single();
    ASSERT_TRUE(id);
    // The line runs left from x 300, so its frame starts at the snapped end: 150, not 152.
    EXPECT_EQ(d.frameOf(*id).x(), 150 * kPt);
    EXPECT_TRUE(d.controller.overlay().snap().guides.empty());
}

TEST(CreateTool, ADrawnTextBoxAsksForTypingAtTheEndPoint)
{
    Drawing d(EditorToolSpec{.kind = EditorToolKind::textBox});
    std::optional<EditorActivation> asked;
    // The hook takes the place of the text editor and records which object the tool asks to open,
    // and where.
    d.controller.activationHook = [&](const EditorActivation& activation) {
        asked = activation;
        return true;
    };
    const auto id = d.draw({100, 100}, {300, 140});
    ASSERT_TRUE(id);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->objectId, *id);
    EXPECT_EQ(asked->kind, EditorActivationKind::text);
    ASSERT_TRUE(asked->at);
    EXPECT_NEAR(asked->at->x, 300.0 * kPt, 1);
}

TEST(CreateTool, AClickPlacesADefaultSizeObjectAndATextBoxStartsTyping)
{
    Drawing line(EditorToolSpec{.kind = EditorToolKind::line});
    line.tool->tap(line.controller, {view(100), view(200), PointerKind::mouse, {}});
    const auto lineId = line.controller.selection().value().single();
    ASSERT_TRUE(lineId);
    // From the click point, the default length to the right, flat.
    EXPECT_EQ(line.frameOf(*lineId), EmuFrame(100 * kPt, 200 * kPt, 12192000 / 5, 0));
    EXPECT_EQ(line.controller.toolSpec().value(), EditorToolSpec{});

    Drawing text(EditorToolSpec{.kind = EditorToolKind::textBox});
    std::optional<EditorActivation> asked;
    text.controller.activationHook = [&](const EditorActivation& activation) {
        asked = activation;
        return true;
    };
    // 4064000 by 571500 EMU is 320 by 45 pt, so centring on (480, 270) puts the corner at (320,
    // 247.5).
    text.tool->tap(text.controller, {view(480), view(270), PointerKind::mouse, {}});
    const auto boxId = text.controller.selection().value().single();
    ASSERT_TRUE(boxId);
    // Centred on the click.
    EXPECT_EQ(text.frameOf(*boxId), EmuFrame(480 * kPt - 4064000 / 2, 270 * kPt - 571500 / 2, 4064000, 571500));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->objectId, *boxId);
    EXPECT_EQ(asked->kind, EditorActivationKind::text);
    EXPECT_EQ(text.document.history().undoList().size(), 1u);
}

TEST(CreateTool, AtTheObjectLimitNothingIsCreatedAndTheLimitIsReported)
{
    std::vector<EntityRef> objects;
    // These shapes fill the slide up to the limit, so the drag would make number 5001. They lie in
    // a row at y 400, away from the drag.
    for (int i = 0; i < 5000; ++i)
        objects.push_back(box(QStringLiteral("o%1").arg(i), pts(i % 900, 400, 5, 5)));
    Drawing d(galleryToolSpec("rect"), objects);
    QString problem;
    // Other errors leave problem empty, and the check of the key then fails.
    d.controller.onProblem = [&](const std::exception& error) {
        if (const auto* limit = dynamic_cast<const ModelLimitException*>(&error))
            problem = limit->key();
    };
    // The tool still claims the gesture although nothing was created, and isActive() then shows
    // that no drawing is in progress.
    EXPECT_EQ(d.tool->dragStart(d.controller, {view(150), view(150), PointerKind::mouse, {}}, view(100), view(100)),
              DragOutcome::tool);
    EXPECT_FALSE(d.tool->isActive());
    EXPECT_EQ(problem, QStringLiteral("objectsPerSlide"));
    EXPECT_TRUE(d.document.history().undoList().empty());
}

} // namespace create_tool_test
