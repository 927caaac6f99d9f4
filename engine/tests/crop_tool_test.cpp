// The crop tool driven with tool points: edges over the whole picture, panning,
// flipped and rotated pictures, and when cropping ends.
#include "engine/editor/editor_controller.h"
#include "engine/editor/shape_tools/crop_tool.h"
#include "engine/editor/tools/tool_factory.h"
#include "engine/tests/editor_deck.h"

#include "model/document/document_state.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/object_frame.h"
#include "model/objects/image_object.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace crop_tool_test {

using namespace pellavo::engine;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;
using editor_deck::kPt;
using editor_deck::pts;
using editor_deck::view;
using editor_deck::oneSlideDeck;

namespace {

// Builds an image on slide s1, uncropped unless a crop is given. The frame covers only the visible
// part: a frame 100 points wide with a crop width of 0.5 belongs to a whole picture 200 points
// wide.
Ref<ImageObject> picture(const QString& id, const EmuFrame& frame, ImageCrop crop = {})
{
    return real::picture(id, QStringLiteral("s1"), QStringLiteral("media1"))->withFrame(frame)->copyWith({.crop = crop});
}

// Puts a one-slide deck under a controller that takes its tools from makeEditorTool, so the tests
// can call the crop tool's drag, tap and hover methods directly, without a widget. The 1008 x 588
// view shows the slide at one pixel per point, so pixel distances in the tests read as points.
struct Cropping {
    explicit Cropping(std::vector<EntityRef> objects) : document(oneSlideDeck(objects)), controller(document)
    {
        controller.setSlide(QStringLiteral("s1"));
        controller.setViewSize(1008, 588);
        controller.toolFactory = makeEditorTool;
    }

    // Looks the picture up in the current document on each call. An edit puts a new object there,
    // so a Ref taken before a drag would still show the old crop and frame.
    [[nodiscard]] Ref<ImageObject> image(const QString& id = QStringLiteral("p")) const
    {
        return entityCast<ImageObject>(document.current()[id]);
    }
    // The cast is unchecked: call it only while the crop tool is the controller's current tool.
    [[nodiscard]] CropTool& tool() { return static_cast<CropTool&>(*controller.currentTool()); }
    // Drags a handle of the selection frame by (dx, dy) view pixels.
    void dragHandle(FrameHandle handle, double dx, double dy)
    {
        // The handle is located afresh for each drag, because an earlier crop has moved the
        // frame's edges.
        const Vec2 at = controller.selectionFrame()->handlePosition(handle, controller.viewport());
        // The tool point is where the pointer has got to; the last two arguments are where it was
        // pressed, and that is what has to hit the handle. A failed ASSERT leaves only this
        // helper, and the calling test runs on.
        ASSERT_EQ(tool().dragStart(controller, {at.x + dx, at.y + dy, PointerKind::mouse, {}}, at.x, at.y),
                  DragOutcome::tool);
        tool().dragEnd(controller, {}, at.x + dx, at.y + dy);
    }

    // Declared before the controller, which is constructed from it and must be destroyed first.
    DocumentState document;
    EditorController controller;
};

// Compares crop fractions with a tolerance, since they are worked out from frames in EMU. For a
// picture 200 points wide, 1e-6 is about 2.5 EMU.
void expectCrop(const ImageCrop& actual, const ImageCrop& expected)
{
    EXPECT_NEAR(actual.left, expected.left, 1e-6) << actual.toString().toStdString();
    EXPECT_NEAR(actual.top, expected.top, 1e-6) << actual.toString().toStdString();
    EXPECT_NEAR(actual.width, expected.width, 1e-6) << actual.toString().toStdString();
    EXPECT_NEAR(actual.height, expected.height, 1e-6) << actual.toString().toStdString();
}

} // namespace

TEST(CropTool, WholePictureBoxOfAPlainAndAFlippedHalfCrop)
{
    const ObjectFrame frame{0, 0, 100, 100};
    const ImageCrop leftHalf{0, 0, 0.5, 1};
    // The box is measured from the frame's centre. The whole width is 100 / 0.5 = 200, and with
    // nothing hidden on the left it starts at the frame's own left edge, -50.
    EXPECT_EQ(CropTool::pictureBox(frame, leftHalf), (Box{-50, -50, 200, 100}));
    // Mirrored, the hidden half lies on the left: the box starts 0.5 * 200 = 100 before the
    // frame's edge, at -150.
    EXPECT_EQ(CropTool::pictureBox(frame, leftHalf.mirrored(true, false)), (Box{-150, -50, 200, 100}));
    EXPECT_EQ(CropTool::pictureBox(frame, ImageCrop{}), (Box{-50, -50, 100, 100}));
    // A zero crop size stands for the frame itself.
    EXPECT_EQ(CropTool::pictureBox(frame, ImageCrop{0, 0, 0, 0}), (Box{-50, -50, 100, 100}));
}

TEST(CropTool, EdgesStayOnThePictureAndEightPixelsFromTheOppositeEdge)
{
    Cropping c({picture("p", pts(100, 100, 100, 100))});
    ASSERT_TRUE(c.controller.startCrop(QStringLiteral("p")));
    EXPECT_EQ(c.controller.toolSpec().value().kind, EditorToolKind::crop);
    // Asserted rather than expected, because the marks are dereferenced further down.
    ASSERT_TRUE(c.controller.overlay().cropMarks().has_value());

    // 50 pixels are half of the 100-point picture, so the crop starts at 0.5 and the frame keeps
    // its right edge at 200.
    c.dragHandle(FrameHandle::left, 50, 0);
    expectCrop(c.image()->crop(), {0.5, 0, 0.5, 1});
    EXPECT_EQ(*c.image()->base().frame, pts(150, 100, 50, 100));
    EXPECT_EQ(c.document.lastUndoRecord(), ChangeName(EditName::cropImage, 1));
    // The outline still shows the whole picture.
    const auto marks = *c.controller.overlay().cropMarks();
    EXPECT_NEAR(marks[0].x, 100 * kPt, 1);
    EXPECT_NEAR(marks[2].x, 200 * kPt, 1);

    c.dragHandle(FrameHandle::left, 100, 0); // past the right edge
    // The left edge was at 150 and would land at 250. It is held 8 pixels short of the right edge
    // at 200, which gives x 192 and width 8.
    EXPECT_NEAR(double(c.image()->base().frame->width()), 8.0 * kPt, 1);
    EXPECT_NEAR(double(c.image()->base().frame->x()), 192.0 * kPt, 1);

    c.dragHandle(FrameHandle::left, -300, 0); // beyond the whole picture
    // From 192 the drag aims at -108, but the edge stops where the picture begins, at 100, and the
    // crop is whole again. Cropping hides parts without losing them.
    expectCrop(c.image()->crop(), {0, 0, 1, 1});
    EXPECT_EQ(*c.image()->base().frame, pts(100, 100, 100, 100));
    EXPECT_EQ(c.controller.toolSpec().value().kind, EditorToolKind::crop);
}

TEST(CropTool, PanningMovesThePictureUnderAFixedFrameAndAnUncroppedOneNotAtAll)
{
    // A 100-point frame showing half of the picture makes the whole 200 points wide, from x 50 to
    // 250, so there is hidden picture on both sides to pan into.
    Cropping c({picture("p", pts(100, 100, 100, 100), {0.25, 0, 0.5, 1})});
    c.controller.startCrop(QStringLiteral("p"));
    // Right by 20 points of a 200-point picture: the visible part starts 0.1 earlier.
    c.tool().dragStart(c.controller, {view(170), view(150), PointerKind::mouse, {}}, view(150), view(150));
    EXPECT_EQ(c.tool().mode(), CropMode::pan);
    c.tool().dragEnd(c.controller, {}, view(170), view(150));
    // 20 / 200 = 0.1, and 0.25 - 0.1 = 0.15. The crop's size stays the same, as panning changes
    // only where the visible part starts.
    expectCrop(c.image()->crop(), {0.15, 0, 0.5, 1});
    EXPECT_EQ(*c.image()->base().frame, pts(100, 100, 100, 100));

    // An uncropped picture has no hidden part to bring in, so a diagonal pan is held at zero on
    // both axes and must not leave an empty undo step.
    Cropping whole({picture("p", pts(100, 100, 100, 100))});
    whole.controller.startCrop(QStringLiteral("p"));
    whole.tool().dragStart(whole.controller, {view(170), view(170), PointerKind::mouse, {}}, view(150), view(150));
    whole.tool().dragEnd(whole.controller, {}, view(170), view(170));
    EXPECT_EQ(whole.image()->crop(), ImageCrop{});
    EXPECT_EQ(whole.document.history().undoList().size(), 0u);
}

TEST(CropTool, AnEndedOrCancelledDragLetsGoOfTheGrabbingCursor)
{
    // Both ways out of a drag have to reset the mode and the cursor, so the same pan is run once
    // to its end and once to a cancel.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "ended");
        Cropping c({picture("p", pts(100, 100, 100, 100), {0.25, 0, 0.5, 1})});
        c.controller.startCrop(QStringLiteral("p"));
        c.tool().dragStart(c.controller, {view(170), view(150), PointerKind::mouse, {}}, view(150), view(150));
        ASSERT_EQ(c.tool().mode(), CropMode::pan);
        EXPECT_EQ(c.tool().cursor(), EditorCursor::grabbing);
        if (cancel)
            c.tool().dragCancel(c.controller);
        else
            c.tool().dragEnd(c.controller, {}, view(170), view(150));
        EXPECT_EQ(c.tool().cursor(), EditorCursor::basic);
        EXPECT_EQ(c.tool().mode(), CropMode::none);
        // A cancelled pan leaves the crop as it was, and no step to undo.
        expectCrop(c.image()->crop(), cancel ? ImageCrop{0.25, 0, 0.5, 1} : ImageCrop{0.15, 0, 0.5, 1});
        EXPECT_EQ(c.document.history().undoList().size(), cancel ? 0U : 1U);
    }
}

TEST(CropTool, FlippedPictureStoresTheMirroredCropAndARotatedOneStaysInPlace)
{
    // Flipped horizontally, the picture's stored right side shows on the left. Cropping 20 of 100
    // points at the visible left therefore shortens the stored width to 0.8 and leaves the stored
    // left at 0.
    Cropping flipped({picture("p", pts(100, 100, 100, 100).copyWith({.flipH = true}))});
    flipped.controller.startCrop(QStringLiteral("p"));
    flipped.dragHandle(FrameHandle::left, 20, 0);
    // The visible left edge moved: stored, that is the right margin.
    expectCrop(flipped.image()->crop(), {0, 0, 0.8, 1});

    Cropping turned({picture("p", pts(100, 100, 100, 50, 90))});
    turned.controller.startCrop(QStringLiteral("p"));
    // Taken before the drag, to compare corners afterwards. In a turned picture the centre moves
    // when the width changes, so the frame's x and y alone would not show whether the opposite
    // edge stayed put.
    const ObjectFrame before = turned.image()->base().frame->toFrame();
    const Vec2 right = turned.controller.selectionFrame()->handlePosition(FrameHandle::right,
                                                                          turned.controller.viewport());
    // The pull is worked out from where the handle and the centre show in the view, so it follows
    // the picture's own axis whichever way that is turned.
    const Vec2 centre = turned.controller.viewport().toView(turned.controller.selectionFrame()->center());
    // Pulled halfway back towards the centre along the turned axis.
    const Vec2 pull{(centre.x - right.x) / 2, (centre.y - right.y) / 2};
    turned.dragHandle(FrameHandle::right, pull.x, pull.y);
    const ObjectFrame after = turned.image()->base().frame->toFrame();
    // The right handle is 50 points from the centre; pulled in by half of that, it takes 25 points
    // off the width of 100.
    EXPECT_NEAR(after.width, 75.0 * kPt, 2);
    // Corners 0 and 3 belong to the edge opposite the dragged one and must not move. The 2 EMU of
    // slack allow for rounding to whole EMU.
    EXPECT_NEAR(after.corners()[0].x, before.corners()[0].x, 2);
    EXPECT_NEAR(after.corners()[0].y, before.corners()[0].y, 2);
    EXPECT_NEAR(after.corners()[3].y, before.corners()[3].y, 2);
}

TEST(CropTool, AnEdgeWithNoRoomForEightPixelsStaysWhereItStarted)
{
    // The visible 5 points end at the picture's right edge: the right edge has no
    // place between 8 px from the left edge and the picture's end.
    Cropping c({picture("p", pts(100, 100, 5, 100), {0.95, 0, 0.05, 1})});
    c.controller.startCrop(QStringLiteral("p"));
    // The left edge at 100 asks for a right edge at 108 or beyond, while the picture ends at 105.
    // With no valid range, a drag either way must leave the frame and crop alone.
    for (const double dx : {-3.0, 3.0}) {
        c.dragHandle(FrameHandle::right, dx, 0);
        EXPECT_EQ(*c.image()->base().frame, pts(100, 100, 5, 100));
        expectCrop(c.image()->crop(), {0.95, 0, 0.05, 1});
    }
    EXPECT_EQ(c.document.history().undoList().size(), 0u);
    // The left edge has room and is held 8 px from the right one.
    c.dragHandle(FrameHandle::left, 3, 0);
    // Dragged inwards to 103 the left edge would leave 2 points, so it is put at 105 - 8 = 97
    // instead, farther out than it started.
    EXPECT_NEAR(double(c.image()->base().frame->width()), 8.0 * kPt, 1);
    EXPECT_NEAR(double(c.image()->base().frame->x() + c.image()->base().frame->width()), 105.0 * kPt, 1);
}

TEST(CropTool, HoverGrabsOverTheWholePictureAndShowsTheHandleCursors)
{
    // Cropped to its left half: the hidden right half still belongs to the picture.
    Cropping c({picture("p", pts(100, 100, 100, 100), ImageCrop{0, 0, 0.5, 1})});
    ASSERT_TRUE(c.controller.startCrop(QStringLiteral("p")));
    // The whole picture spans x 100 to 300, of which the frame shows 100 to 200. So 250 is hidden
    // picture, 350 is past its end, and the right handle sits at 200.
    const Vec2 right = c.controller.selectionFrame()->handlePosition(FrameHandle::right, c.controller.viewport());
    const struct {
        const char* name;
        double x, y;
        EditorCursor cursor;
    } cases[] = {
        {"visible part", view(150), view(150), EditorCursor::grab},
        {"hidden part", view(250), view(150), EditorCursor::grab},
        {"beyond the picture", view(350), view(150), EditorCursor::basic},
        {"side handle", right.x, right.y, EditorCursor::resizeLeftRight},
    };
    for (const auto& h : cases) {
        SCOPED_TRACE(h.name);
        EXPECT_EQ(c.tool().hover(c.controller, PointerKind::mouse, h.x, h.y), h.cursor);
    }
}

TEST(CropTool, TapOutsideOrAnotherSelectionEndsCropping)
{
    // The second object is a plain shape: something else to select, and something that cannot be
    // cropped.
    Cropping c({picture("p", pts(100, 100, 100, 100)), real::shapeWith("s", real::baseIn("s1", pts(400, 100, 50, 50)))});
    c.controller.startCrop(QStringLiteral("p"));
    c.tool().tap(c.controller, {view(150), view(150), PointerKind::mouse, {}});
    EXPECT_EQ(c.controller.toolSpec().value().kind, EditorToolKind::crop);
    // The point lies outside the picture, so the tap ends cropping. A default EditorToolSpec is
    // the select tool.
    c.tool().tap(c.controller, {view(600), view(400), PointerKind::mouse, {}});
    EXPECT_EQ(c.controller.toolSpec().value(), EditorToolSpec{});
    EXPECT_FALSE(c.controller.overlay().cropMarks().has_value());

    c.controller.startCrop(QStringLiteral("p"));
    // Selecting another object takes the picture away from the crop tool: hovering over it no
    // longer offers a grab, and the next drag is left to navigation and ends cropping.
    c.controller.select({"s"}, std::nullopt);
    EXPECT_EQ(c.tool().hover(c.controller, PointerKind::mouse, view(150), view(150)), EditorCursor::basic);
    EXPECT_EQ(c.tool().dragStart(c.controller, {view(160), view(150), PointerKind::mouse, {}}, view(150), view(150)),
              DragOutcome::navigate);
    EXPECT_EQ(c.controller.toolSpec().value(), EditorToolSpec{});
    // startCrop refuses an object that is not an image.
    EXPECT_FALSE(c.controller.startCrop(QStringLiteral("s")));
}

} // namespace crop_tool_test
