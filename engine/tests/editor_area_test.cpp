// The editor area on small decks made in code: what its layers record and repaint
// while objects are dragged, rotated and resized, when the backdrop is rasterised,
// the editor's own draw list of prompts and placeholder outlines, the marks of a
// locked selection, the grid's density, the accessibility nodes and the dialogs'
// preview frame.
#include "ox_kit/tests/held_qt_pool.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/tools/select_tool.h"
#include "engine/editor/view/editor_backdrop.h"
#include "engine/editor/view/editor_draw_list.h"
#include "engine/editor/view/editor_labels.h"
#include "engine/editor/view/editor_painters.h"
#include "engine/editor/view/preview_frame.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/semantics/editor_semantics.h"
#include "engine/tests/editor_deck.h"
#include "model/document/slide.h"
#include "model/objects/connector_object.h"
#include "model/objects/group_object.h"
#include "model/objects/placeholder.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/backends/preview_painters.h"
#include "render/backends/slide_pictures.h"
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_list_diff.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"
#include "render/fonts/font_registry.h"
#include "render/frames/frame_clock.h"
#include "render/slide/slide_renderer.h"
#include "render/tests/heavy_freeforms.h"
#include "render/text/slide_text_layouter.h"
#include "engine/tests/test_app.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace editor_area_test {

using namespace pellavo;
using namespace pellavo::engine;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;
using editor_deck::pts;
using editor_deck::view;

namespace {

const GestureIntents kNoSnap{.noSnap = true};

void ensureApp()
{
    engine::testing::ensureTestApp();
}

render::FontRegistry& fonts()
{
    ensureApp();
    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();
    return registry;
}

// A deck, its editor and an area of 1008 x 588 on a frame clock run by hand.
struct Area {
    explicit Area(Presentation presentation)
        : layouter(fonts()), renderer({}, layouter), editor(std::move(presentation))
    {
        frames.setFrameRequester([] {});
        slide.set(QStringLiteral("s1"));
        EditorAreaRequest request;
        request.document = &editor.document;
        request.slide = &slide;
        request.painter = &renderer;
        request.layouter = &layouter;
        request.controller = &editor.controller;
        request.pictures = &pictures;
        request.config.profile = InputProfile::linuxDesktop();
        area = std::make_unique<SlideEditorArea>(request, nullptr, &frames);
        area->resize(1008, 588);
        area->show();
        area->refreshLayers();
        editor.clock.advanceMs(200);
        frames.runFrame();
    }

    EditorController& controller() { return editor.controller; }
    SelectTool& tool() { return selectTool; }
    // Presses at view (x, y) and moves by (dx, dy) per step, painting each frame.
    void dragFrom(double x, double y, double dx, double dy, int steps, bool release = true)
    {
        const ToolPoint at{x, y, PointerKind::mouse, kNoSnap};
        ASSERT_EQ(tool().dragStart(controller(), at, x, y), DragOutcome::tool);
        area->refreshLayers();
        for (int i = 1; i <= steps; ++i) {
            tool().dragUpdate(controller(), kNoSnap, x + dx * i, y + dy * i);
            area->refreshLayers();
        }
        if (release) {
            tool().dragEnd(controller(), kNoSnap, x + dx * steps, y + dy * steps);
            area->refreshLayers();
        }
    }
    QPointF handle(FrameHandle which)
    {
        const auto frame = controller().selectionFrame();
        const Vec2 p = frame->handlePosition(which, controller().viewport());
        return {p.x, p.y};
    }

    render::SlideTextLayouter layouter;
    render::SlideRenderer renderer;
    render::SlidePictures pictures;
    render::FrameClock frames;
    Notifier<std::optional<QString>> slide;
    editor_deck::DeckEditor editor;
    std::unique_ptr<SlideEditorArea> area;
    SelectTool selectTool{editor.controller};
};

std::vector<EntityRef> boxes(int count)
{
    std::vector<EntityRef> objects;
    for (int i = 0; i < count; ++i)
        objects.push_back(editor_deck::box(QStringLiteral("b%1").arg(i), pts(20 + (i % 10) * 90, 40 + (i / 10) * 120, 60, 60)));
    return objects;
}

} // namespace

// --- Layers ------------------------------------------------------------------------

// A slide of more heavy freeforms than the rasters kept for every view: as each
// raster arrives the editor paints again, and it comes to rest with all of them
// drawn instead of asking for one it pushed out, round after round.
TEST(EditorAreaHeavyPaths, ASlideOfMoreHeavyFreeformsThanTheRastersKeptComesToRestWithEachDrawn)
{
    std::vector<EntityRef> objects;
    for (int i = 0; i < heavy_freeforms::kCount; ++i)
        objects.push_back(heavy_freeforms::freeform(i));
    Area a(editor_deck::oneSlideDeck(objects));
    // As the window goes: what the workers send is heard, the area paints, its raster
    // is made after the frame.
    ASSERT_TRUE(heavy_freeforms::comesToRest([&] {
        a.area->refreshLayers();
        a.editor.clock.advanceMs(20);
        a.frames.runFrame();
    })) << "still painting without some freeforms";
    ASSERT_FALSE(a.area->backdrop().raster().isNull());
    const QImage shown = a.area->grabLayers();
    for (int i = 0; i < heavy_freeforms::kCount; ++i) {
        const QPointF middle = heavy_freeforms::middleOf(i);
        EXPECT_EQ(shown.pixel(QPoint(int(view(middle.x())), int(view(middle.y())))), 0xFFFF0000u)
            << "freeform " << i << " is not drawn";
    }
}

TEST(EditorAreaLayers, DragRecordsTheSlideWhenItStartsAndAfterTheDropAndMovesTheObjectPicture)
{
    Area a(editor_deck::oneSlideDeck(boxes(30)));
    const EditorAreaCounters before = a.area->counters();
    a.controller().select({QStringLiteral("b0")}, std::nullopt);
    a.area->refreshLayers();

    a.dragFrom(view(50), view(70), 3, 2, 20, false);
    const EditorAreaCounters dragging = a.area->counters();
    EXPECT_EQ(dragging.slideRecorded, before.slideRecorded + 1); // without b0, at the start
    EXPECT_EQ(dragging.activeRecorded, 1);
    EXPECT_EQ(dragging.activeReused, 20);
    // The drag frames repaint the live layers only.
    const int64_t backgroundAtStart = dragging.backgroundPaints;
    a.tool().dragUpdate(a.controller(), kNoSnap, view(50) + 70, view(70) + 50);
    a.area->refreshLayers();
    EXPECT_EQ(a.area->counters().backgroundPaints, backgroundAtStart);
    EXPECT_EQ(a.area->counters().slideRecorded, dragging.slideRecorded);
    // The moved picture shows where the object now is, and the slide no longer has it.
    const QImage shown = a.area->grabLayers();
    EXPECT_EQ(shown.pixel(int(view(120)), int(view(120))), 0xFF336699u);
    EXPECT_EQ(shown.pixel(int(view(50)), int(view(70))), 0xFFFFFFFFu);

    a.tool().dragEnd(a.controller(), kNoSnap, view(50) + 70, view(70) + 50);
    a.area->refreshLayers();
    const EditorAreaCounters after = a.area->counters();
    EXPECT_EQ(after.slideRecorded, dragging.slideRecorded + 1);
    EXPECT_EQ(after.activeRecorded, 1);
    EXPECT_EQ(a.editor.frameOf(QStringLiteral("b0")).x(), int64_t((20 + 70) * editor_deck::kPt));
}

// While b0 is dragged, an edit that reaches another object (b1 moved down, as an
// undo or another view's edit would) draws the slide again: the picture recorded
// at the drag's start would still show b1 where it was.
TEST(EditorAreaLayers, AnEditToAnObjectOutsideTheDraggedOnesDrawsTheSlideAgain)
{
    Area a(editor_deck::oneSlideDeck(boxes(2)));
    a.controller().select({QStringLiteral("b0")}, std::nullopt);
    a.area->refreshLayers();
    a.dragFrom(view(50), view(70), 3, 2, 5, false);
    ASSERT_EQ(a.controller().activeIds().value(), QSet<QString>{QStringLiteral("b0")});
    const QPoint b1Was(int(view(140)), int(view(70)));
    const QPoint b1Now(int(view(140)), int(view(330)));
    ASSERT_EQ(a.area->grabLayers().pixel(b1Was), 0xFF336699u);

    const Ref<SlideObject> b1 = a.editor.object(QStringLiteral("b1"));
    a.editor.document.apply(Change({EntityOp{"b1", b1, b1->withFrame(pts(110, 300, 60, 60))}}, EditName::moveObjects));
    a.area->refreshLayers();
    const QImage shown = a.area->grabLayers();
    EXPECT_EQ(shown.pixel(b1Was), 0xFFFFFFFFu) << "b1 still shows where it was";
    EXPECT_EQ(shown.pixel(b1Now), 0xFF336699u) << "b1 does not show where it went";
    EXPECT_EQ(shown.pixel(int(view(50)) + 15, int(view(70)) + 10), 0xFF336699u) << "the dragged box is gone";
}

// The selection frame runs along all four sides of the selected object, between
// its handles too, and leaves the object's inside as it was.
TEST(EditorAreaLayers, TheSelectionFrameOutlinesAllFourSides)
{
    Area a(editor_deck::oneSlideDeck({editor_deck::box(QStringLiteral("b"), pts(300, 200, 200, 100))}));
    const QImage plain = a.area->grabLayers();
    a.controller().select({QStringLiteral("b")}, std::nullopt);
    a.area->refreshLayers();
    const QImage shown = a.area->grabLayers();
    const auto frame = a.controller().selectionFrame();
    ASSERT_TRUE(frame);
    // Whether any pixel within two of the frame point (u, v) changed.
    const auto changedNear = [&](double u, double v) {
        const Vec2 at = a.controller().viewport().toView(frame->toSlide(u, v));
        for (int y = int(at.y) - 2; y <= int(at.y) + 2; ++y)
            for (int x = int(at.x) - 2; x <= int(at.x) + 2; ++x)
                if (shown.pixel(x, y) != plain.pixel(x, y))
                    return true;
        return false;
    };
    const std::pair<double, double> onSides[] = {{-1, -0.5}, {-1, 0.5}, {1, -0.5}, {1, 0.5},
                                                 {-0.5, -1}, {0.5, -1}, {-0.5, 1}, {0.5, 1}};
    for (const auto& [u, v] : onSides)
        EXPECT_TRUE(changedNear(u, v)) << u << ", " << v;
    EXPECT_FALSE(changedNear(-0.5, 0.5));
    EXPECT_FALSE(changedNear(0.5, 0));
}

TEST(EditorAreaLayers, ReservedLayersShowWhatTheAreaWouldHaveShown)
{
    Area plain(editor_deck::oneSlideDeck(boxes(3)));
    const QImage expected = plain.area->grab().toImage();
    // Reserved at the area's own size once painted (nothing to clear), at another
    // size, and again at its own size before the next paint.
    Area reserved(editor_deck::oneSlideDeck(boxes(3)));
    for (const QSize size : {QSize(1008, 588), QSize(640, 400), QSize(1008, 588)}) {
        reserved.area->reserveLayers(size);
        const QImage shown = reserved.area->grab().toImage();
        EXPECT_EQ(shown, expected) << size.width() << " x " << size.height();
    }
    EXPECT_EQ(expected.pixel(int(view(50)), int(view(70))), 0xFF336699u) << "a box is drawn";
}

TEST(EditorAreaLayers, RotatingReusesTheObjectPictureResizingRecordsItAgain)
{
    struct Case {
        const char* name;
        FrameHandle handle;
        double dx, dy;
        int64_t recorded; // over 6 painted steps
    };
    for (const Case& c : {Case{"rotate", FrameHandle::rotate, 12, 6, 1}, Case{"resize", FrameHandle::bottomRight, 5, 4, 6}}) {
        SCOPED_TRACE(c.name);
        Area a(editor_deck::oneSlideDeck({editor_deck::box(QStringLiteral("b"), pts(300, 200, 200, 100))}));
        a.controller().select({QStringLiteral("b")}, std::nullopt);
        const QPointF at = a.handle(c.handle);
        a.dragFrom(at.x(), at.y(), c.dx, c.dy, 5);
        EXPECT_EQ(a.area->counters().activeRecorded, c.recorded);
        EXPECT_EQ(a.area->counters().activeRecorded + a.area->counters().activeReused, 6);
    }
}

TEST(EditorAreaLayers, TheRasterWaitsForTheCameraToSettleAndIsDroppedByAZoom)
{
    Area a(editor_deck::oneSlideDeck(boxes(3)));
    EditorBackdrop& backdrop = a.area->backdrop();
    ASSERT_FALSE(backdrop.raster().isNull());
    EXPECT_EQ(QSizeF(backdrop.raster().size()), QSizeF(1008, 588));

    const CameraPose pose = a.controller().camera().pose();
    a.controller().camera().setPose(pose.x, pose.y, pose.zoom * 1.1);
    EXPECT_TRUE(backdrop.raster().isNull());
    a.editor.clock.advanceMs(160);
    a.frames.runFrame();
    EXPECT_TRUE(backdrop.raster().isNull());
    a.editor.clock.advanceMs(1);
    a.frames.runFrame();
    ASSERT_FALSE(backdrop.raster().isNull());
    EXPECT_EQ(backdrop.rasterPose(), a.controller().camera().pose());
    // The still camera paints the layer from the raster alone.
    a.area->refreshLayers();
    EXPECT_EQ(a.area->counters().rasterisations, 2);
}

// The area's layers, laid over each other on the interface thread while Qt's
// pool is held busy (as workers' fills hold it): nothing is handed to the pool
// and waited for, and the pixels are those of the free pool's paint.
TEST(EditorAreaLayers, TheLayersAreLaidWithoutWaitingForQtsPool)
{
    Area a(editor_deck::oneSlideDeck(boxes(3)));
    a.controller().select({QStringLiteral("b0")}, std::nullopt);
    // Once the camera has settled and the layers are rastered: painted from their images.
    a.area->refreshLayers();
    a.editor.clock.advanceMs(1);
    a.frames.runFrame();
    a.area->refreshLayers();
    // Repainted where two things changed, as a window repaints: a clip of two
    // rectangles, over which Qt blends a picture span by span.
    const QRegion changed = QRegion(100, 80, 500, 60) + QRegion(150, 200, 500, 300);
    const auto paint = [&] {
        QImage image(a.area->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        a.area->render(&image, QPoint(), changed);
        return image;
    };
    const QImage expected = paint();
    pellavo::ox::testing::HeldQtPool held;
    const QImage shown = paint();
    EXPECT_FALSE(held.end()) << "the area's paint waited for Qt's pool";
    EXPECT_EQ(shown, expected);
}

TEST(EditorAreaLayers, AnEditUnderAStillCameraDrawsTheSlideOnceInOnePaint)
{
    Area a(editor_deck::oneSlideDeck(boxes(3)));
    const QPoint inBox(int(view(50)), int(view(70))); // the middle of b0
    ASSERT_NE(a.area->grab().toImage().pixel(inBox), 0xFFFFFFFFu);
    const EditorAreaCounters before = a.area->counters();

    a.controller().select({QStringLiteral("b0")}, std::nullopt);
    ASSERT_TRUE(a.controller().run(EditorCommand::delete_));
    // As the widget goes: the paint the change asked for, the end of its frame, then
    // the layers again, where a second paint would find them out of date.
    a.area->refreshLayers();
    a.frames.runFrame();
    a.area->refreshLayers();
    const EditorAreaCounters after = a.area->counters();
    EXPECT_EQ(after.slideRecorded, before.slideRecorded + 1);
    EXPECT_EQ(after.slideDrawn, before.slideDrawn + 1) << "the slide was drawn again for the raster";
    EXPECT_EQ(after.rasterisations, before.rasterisations + 1);
    EXPECT_EQ(after.backgroundPaints, before.backgroundPaints + 1) << "the area was painted twice";
    ASSERT_FALSE(a.area->backdrop().raster().isNull());
    // What the layer shows is the slide without the box.
    EXPECT_EQ(a.area->grab().toImage().pixel(inBox), 0xFFFFFFFFu);
}

TEST(EditorAreaLayers, WithoutARasterTheSlideStillPaintsFromItsPictures)
{
    struct Case {
        const char* name;
        QSizeF size;
        bool allocationFails;
    };
    for (const Case& c : {Case{"allocation fails", {1008, 588}, true}, Case{"over 8192 pixels", {8200, 588}, false}}) {
        SCOPED_TRACE(c.name);
        Area a(editor_deck::oneSlideDeck(boxes(1)));
        EditorBackdrop& backdrop = a.area->backdrop();
        backdrop.dropRaster();
        int asked = 0;
        backdrop.setImageMaker([&](QSize size) {
            ++asked;
            return c.allocationFails ? QImage() : QImage(size, QImage::Format_ARGB32_Premultiplied);
        });
        EXPECT_FALSE(backdrop.rasterise(a.controller().viewport(), c.size, 1, EditorAreaStyle{}));
        EXPECT_TRUE(backdrop.raster().isNull());
        EXPECT_EQ(asked, c.allocationFails ? 1 : 0);
        // The slide's white at (700, 400) points, away from the box, shows.
        const QImage shown = a.area->grabLayers();
        EXPECT_EQ(shown.pixel(int(view(700)), int(view(400))), 0xFFFFFFFFu);
        EXPECT_EQ(shown.pixel(5, 5), EditorAreaStyle{}.areaBackground);
    }
}

// A slide that goes (the last one deleted, or none chosen) takes its picture with it,
// whether painted from the pictures or from their raster.
TEST(EditorAreaLayers, WhenTheSlideGoesTheAreaShowsOnlyItsBackground)
{
    for (const bool rastered : {false, true}) {
        SCOPED_TRACE(rastered ? "from the raster" : "from the pictures");
        Area a(editor_deck::oneSlideDeck(boxes(1)));
        EditorBackdrop& backdrop = a.area->backdrop();
        const auto spots = [&](const QImage& shown) {
            return std::vector<QRgb>{shown.pixel(int(view(50)), int(view(70))), shown.pixel(int(view(700)), int(view(400)))};
        };
        const std::vector<QRgb> background(2, EditorAreaStyle{}.areaBackground);
        ASSERT_NE(spots(a.area->grabLayers()), background) << "the slide shows first";
        a.slide.set(std::nullopt);
        a.area->refreshLayers();
        if (rastered)
            (void)backdrop.rasterise(a.controller().viewport(), a.area->size(), 1, EditorAreaStyle{});
        a.frames.runFrame();
        EXPECT_EQ(spots(a.area->grabLayers()), background) << "the box and the slide's white still show";
    }
}

TEST(EditorAreaLayers, TheSlideShadowKeepsItsOffsetAndBlurOnScreenAtEveryZoom)
{
    Area a(editor_deck::oneSlideDeck(boxes(1)));
    EditorAreaStyle style;
    style.areaBackground = 0xFFFFFFFF;
    style.slideShadow = 0xFF000000;
    // The darkness of the rows under the middle of the slide's bottom edge, which lies
    // at y = 50 of a 200 x 100 view centred on it.
    const auto shadowBelow = [&](double zoom) {
        EditorViewport viewport;
        viewport.zoom = zoom;
        viewport.scrollX = 480;
        viewport.scrollY = 540;
        QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            a.area->backdrop().paintPictures(painter, viewport, QSizeF(200, 100), style);
        }
        std::vector<int> darkness;
        for (int y = 50; y < 80; ++y)
            darkness.push_back(255 - qRed(image.pixel(100, y)));
        return darkness;
    };
    const std::vector<int> near = shadowBelow(2);
    const std::vector<int> far = shadowBelow(0.5);
    EXPECT_GT(near[1], 20);     // right under the edge
    EXPECT_EQ(near.back(), 0);  // 30 pixels down the blur has faded out
    for (size_t i = 0; i < near.size(); ++i)
        EXPECT_NEAR(near[i], far[i], 3) << "row " << 50 + i;
}

TEST(EditorAreaLayers, TheGridHalvesItsDensityUntilDotsAreSixPixelsApartAndVanishesWhenTooDense)
{
    struct Case {
        double spacing, zoom, step;
    };
    // 180000 EMU is 14.17 pt: 3.5 pixels at zoom 0.25 doubles once.
    for (const Case& c : {Case{180000, 1, 180000}, Case{180000, 0.25, 360000}, Case{36000, 0.0001, 36000 * 1024.0}}) {
        EXPECT_DOUBLE_EQ(gridStep(c.spacing, c.zoom), c.step) << c.spacing << " at " << c.zoom;
    }

    Area a(editor_deck::oneSlideDeck(boxes(1)));
    EditorViewOptions options = a.controller().viewOptions().value();
    options.grid = true;
    a.controller().setViewOptions(options);
    const std::vector<QPointF> dots = gridDots(a.controller(), QSizeF(1008, 588));
    ASSERT_FALSE(dots.empty());
    for (const QPointF& dot : dots) {
        EXPECT_GE(dot.x(), view(0) - 0.001);
        EXPECT_LE(dot.x(), view(960) + 0.001);
        EXPECT_LE(dot.y(), view(540) + 0.001);
    }
    // 1 mm at zoom 0.1 on a 100 000 pixel wide view: over 200000 dots even at 1024 times.
    options.gridSpacing = EditorViewOptions::kMinGridSpacing;
    a.controller().setViewOptions(options);
    a.controller().camera().setPose(480, 270, 8);
    EXPECT_TRUE(gridDots(a.controller(), QSizeF(100000, 100000)).size() <= 200000);
}

// The grid shows on a black slide as on a white one: each dot stands out from the
// slide around it by at least 20 levels of 255.
TEST(EditorAreaLayers, TheGridStandsOutOnDarkAndLightSlides)
{
    for (const uint32_t colour : {0x000000u, 0x1E2A38u, 0xFFFFFFu, 0xF4F1E8u}) {
        SCOPED_TRACE(QString::number(colour, 16).toStdString());
        Ref<ShapeObject> cover = editor_deck::box(QStringLiteral("cover"), pts(0, 0, 960, 540));
        {
            ObjectBase base = cover->base();
            auto appearance = std::make_shared<AppearanceProps>(*base.appearance);
            appearance->fill = ColorFill::make(FixedColor::make(colour));
            base.appearance = appearance;
            cover = pellavo::model::testing::real::shapeWith(QStringLiteral("cover"), std::move(base));
        }
        Area a(editor_deck::oneSlideDeck({cover}));
        EditorViewOptions options = a.controller().viewOptions().value();
        options.grid = true;
        a.controller().setViewOptions(options);
        a.area->refreshLayers();
        const QImage shown = a.area->grabLayers();
        const auto lightness = [](QRgb p) { return qGray(p); };
        const int slide = lightness(0xFF000000u | colour);
        const std::vector<QPointF> dots = gridDots(a.controller(), QSizeF(shown.size()));
        ASSERT_GT(dots.size(), 20u);
        int checked = 0;
        for (const QPointF& dot : dots) {
            const int x = int(std::round(dot.x()));
            const int y = int(std::round(dot.y()));
            if (x < int(view(20)) || y < int(view(20)) || x > int(view(940)) || y > int(view(520)))
                continue;
            int most = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    most = std::max(most, std::abs(lightness(shown.pixel(x + dx, y + dy)) - slide));
            EXPECT_GE(most, 20) << "dot at " << x << ", " << y;
            if (++checked == 40)
                break;
        }
        EXPECT_EQ(checked, 40);
    }
}

TEST(EditorAreaLayers, RulerTicksAreThreeLengthsUpFromTheBandsEdge)
{
    ensureApp();
    EditorAreaStyle style;
    style.rulerBackground = 0xFFFFFFFF;
    style.rulerLine = 0xFFFF0000;
    style.rulerText = 0xFFFFFFFF; // the numbers out of the way
    style.accent = 0x00000000;
    editor_deck::DeckEditor e(editor_deck::oneSlideDeck(boxes(1)));
    EditorViewOptions options = e.controller.viewOptions().value();
    options.rulers = true;
    e.controller.setViewOptions(options);
    e.controller.camera().setPose(480, 270, 4); // centimetres 113 pixels apart
    const EditorViewport& viewport = e.controller.viewport();
    const double pixelsPerUnit = double(rulerUnitEmu(RulerUnit::centimeters)) / EditorViewport::kEmuPerPoint * 4;
    // The view ends a hair before a numbered tick of the top ruler, the last tick that
    // ruler draws: its number is the last thing drawn before the left ruler's ticks,
    // which must not take its pen.
    double numbered = 0;
    for (const RulerTick& tick :
         rulerTicks(RulerUnit::centimeters, viewport.toSlide(20, 20).x, viewport.toSlide(1008, 588).x, pixelsPerUnit))
        if (const double x = viewport.toView({tick.position, 0}).x; tick.kind == 2 && tick.label && x <= 900)
            numbered = x;
    ASSERT_GT(numbered, 300);
    const double width = numbered - 0.01;
    EditorOverlayPainter painter(e.controller, style);
    QImage image(1008, 588, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        painter.paint(p, QSizeF(width, 588));
    }
    ASSERT_GT(painter.lastRulerTicks(), 0);
    // Each ruler's ticks from 22 to its far end less 8, as the band's pixels show them:
    // the pixels `up` pixels off the band's edge (20) that are reddish, counted as runs
    // along the ruler.
    const int lastAlong[2] = {int(std::ceil(numbered)), 580}; // top, left
    const auto ticksReaching = [&](bool left, int up) {
        int runs = 0;
        bool inRun = false;
        for (int along = 21; along <= lastAlong[left] + 1; ++along) {
            const QRgb p = left ? image.pixel(20 - up, along) : image.pixel(along, 20 - up);
            const bool red = qRed(p) > 200 && qGreen(p) < 200;
            runs += red && !inRun;
            inRun = red;
        }
        return runs;
    };
    const model::Vec2 from = viewport.toSlide(20, 20);
    const model::Vec2 to = viewport.toSlide(numbered, 588);
    for (const bool left : {false, true}) {
        SCOPED_TRACE(left ? "the left ruler" : "the top ruler");
        std::map<int, int> kinds;
        for (const RulerTick& tick : rulerTicks(RulerUnit::centimeters, left ? from.y : from.x, left ? to.y : to.x,
                                                pixelsPerUnit)) {
            const model::Vec2 at = viewport.toView({tick.position, tick.position});
            if (const double along = left ? at.y : at.x; along >= 22 && along <= lastAlong[left])
                ++kinds[tick.kind];
        }
        ASSERT_GT(kinds[0], 0);
        ASSERT_GT(kinds[1], 0);
        ASSERT_GT(kinds[2], 0);
        EXPECT_EQ(ticksReaching(left, 2), kinds[0] + kinds[1] + kinds[2]) << "every tick is drawn in the line colour, at least 3 pixels long";
        EXPECT_EQ(ticksReaching(left, 4), kinds[1] + kinds[2]) << "medium ticks are 5 pixels long";
        EXPECT_EQ(ticksReaching(left, 7), kinds[2]) << "numbered ones 8";
        EXPECT_EQ(ticksReaching(left, 9), 0) << "and none longer";
    }
}

// An equal-spacing mark ends in a short bar straight across it at each end, whichever
// way it runs: the bar's two halves cover the same pixels mirrored about the mark.
TEST(EditorAreaLayers, SpacingMarksEndInBarsStraightAcrossThem)
{
    ensureApp();
    EditorAreaStyle style;
    style.snapAccent = 0xFFFF0000;
    editor_deck::DeckEditor e(editor_deck::oneSlideDeck(boxes(1)));
    constexpr double kPt = editor_deck::kPt;
    model::SnapResult snap;
    snap.marks.push_back({false, 200 * kPt, 100 * kPt, 300 * kPt}); // along x at y 200 pt
    snap.marks.push_back({true, 600 * kPt, 100 * kPt, 300 * kPt});  // along y at x 600 pt
    e.controller.overlay().setSnap(snap);
    EditorOverlayPainter painter(e.controller, style);
    QImage image(1008, 588, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        painter.paint(p, QSizeF(1008, 588));
    }
    for (const model::SpacingMark& mark : snap.marks) {
        SCOPED_TRACE(mark.vertical ? "along y" : "along x");
        for (const double end : {mark.start, mark.end}) {
            const QPointF at = mark.vertical ? QPointF(view(600), view(end / kPt)) : QPointF(view(end / kPt), view(200));
            const int cx = int(std::round(at.x()));
            const int cy = int(std::round(at.y()));
            // Across the mark 3 pixels each way, along it 2 pixels each way.
            int covered = 0;
            for (int along = -2; along <= 2; ++along) {
                const QPoint one = mark.vertical ? QPoint(cx - 3, cy + along) : QPoint(cx + along, cy - 3);
                const QPoint other = mark.vertical ? QPoint(cx + 3, cy + along) : QPoint(cx + along, cy + 3);
                covered += qAlpha(image.pixel(one)) > 0 ? 1 : 0;
                EXPECT_EQ(qAlpha(image.pixel(one)), qAlpha(image.pixel(other)))
                    << "the end bar is not straight across the mark, " << along << " px along it";
            }
            EXPECT_GT(covered, 0) << "an end bar is drawn";
        }
    }
}

// Marks in pure colours without their halo, to be told apart by pixel: accent red,
// fills blue, outlines green.
EditorAreaStyle pureMarkColours()
{
    EditorAreaStyle style;
    style.accent = 0xFFFF0000;
    style.handleFill = 0xFF0000FF;
    style.markFill = 0xFF0000FF;
    style.markOutline = 0xFF00FF00;
    style.halo = 0x00000000;
    return style;
}

// The overlay layer alone as the controller stands, on a transparent view.
QImage overlayImage(EditorController& controller, const EditorAreaStyle& style)
{
    EditorOverlayPainter painter(controller, style);
    QImage image(1008, 588, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paint(p, QSizeF(1008, 588));
    return image;
}

// The crop outline is a one-pixel dashed line of the accent, five pixels on and four
// off, whatever the zoom.
TEST(EditorAreaLayers, TheCropOutlineIsOnePixelDashedFiveOnFourOff)
{
    const EditorAreaStyle style = pureMarkColours();
    for (const double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(QStringLiteral("zoom %1").arg(zoom).toStdString());
        editor_deck::DeckEditor e(editor_deck::oneSlideDeck(boxes(1)));
        e.controller.camera().setPose(480, 270, zoom);
        const EditorViewport& viewport = e.controller.viewport();
        // A top edge along the middle of a pixel row, starting on a pixel's edge.
        const model::Vec2 corner = viewport.toSlide(200, 150.5);
        const double w = 300 * viewport.pixelEmu();
        const double h = 200 * viewport.pixelEmu();
        e.controller.overlay().setCropMarks(std::vector<model::Vec2>{
            corner, {corner.x + w, corner.y}, {corner.x + w, corner.y + h}, {corner.x, corner.y + h}});
        const QImage image = overlayImage(e.controller, style);
        const auto red = [&](int x, int y) {
            const QRgb c = image.pixel(x, y);
            return qAlpha(c) > 0 && qRed(c) > qGreen(c) + 100;
        };
        int on = 0;
        int beside = 0;
        for (int x = 200; x < 200 + 9 * 20; ++x) {
            on += red(x, 150) ? 1 : 0;
            beside += (red(x, 149) ? 1 : 0) + (red(x, 151) ? 1 : 0);
        }
        EXPECT_EQ(on, 5 * 20) << "the outline's dashes are not five pixels on and four off";
        EXPECT_EQ(beside, 0) << "the outline is wider than one pixel";
    }
}

// A marquee is a box of the mark fill edged in the accent, and the objects it takes
// are outlined two pixels wide; the others are not.
TEST(EditorAreaLayers, TheMarqueeFillsItsBoxEdgesItAndOutlinesTheObjectsItTakes)
{
    editor_deck::DeckEditor e(editor_deck::oneSlideDeck(boxes(2))); // b0 at 20,40 and b1 at 110,40, 60 across
    constexpr double kPt = editor_deck::kPt;
    // Edges along the middles of pixel rows and columns: 300.5 .. 500.5 by 200.5 .. 300.5 in view.
    e.controller.overlay().setMarquee(Box{276.5 * kPt, 176.5 * kPt, 200 * kPt, 100 * kPt}, {QStringLiteral("b0")});
    const QImage image = overlayImage(e.controller, pureMarkColours());
    EXPECT_EQ(image.pixel(400, 250), 0xFF0000FFu) << "inside the marquee";
    EXPECT_EQ(image.pixel(400, 200), 0xFFFF0000u) << "the marquee's top edge";
    EXPECT_EQ(image.pixel(300, 250), 0xFFFF0000u) << "the marquee's left edge";
    EXPECT_EQ(qAlpha(image.pixel(400, 198)), 0) << "above the marquee";
    EXPECT_EQ(qAlpha(image.pixel(502, 250)), 0) << "right of the marquee";
    // The left sides of b0 (view x 44) and b1 (view x 134), halfway down.
    const auto greenAcross = [&](int x) {
        int n = 0;
        for (int dx = -3; dx <= 3; ++dx) {
            const QRgb c = image.pixel(x + dx, 94);
            n += qGreen(c) > 200 && qRed(c) < 60 && qAlpha(c) == 255 ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(greenAcross(44), 2) << "the object the marquee takes is outlined two pixels wide";
    EXPECT_EQ(greenAcross(134), 0) << "an object the marquee leaves is outlined";
}

// The edit-points marks: the outline drawn so far, a ring where the drawing would
// close, each control line with its round handle, and a square on every vertex,
// the selected one filled with the accent.
TEST(EditorAreaLayers, EditPointsMarksShowTheOutlineRingControlsAndTheSelectedVertex)
{
    editor_deck::DeckEditor e(editor_deck::oneSlideDeck(boxes(1)));
    constexpr double kPt = editor_deck::kPt;
    // A point that shows at the centre of view pixel (x, y).
    const auto at = [](double x, double y) { return Vec2{(x - 23.5) * kPt, (y - 23.5) * kPt}; };
    ShapeEditMarks marks;
    marks.outline = {at(300, 200), at(500, 200), at(500, 400)};
    marks.closing = true;
    marks.vertices = {at(300, 200), at(500, 200), at(500, 400)};
    marks.selected = 1;
    marks.handleLines = {{at(500, 400), at(600, 400)}};
    e.controller.overlay().setEditMarks(marks);
    const QImage image = overlayImage(e.controller, pureMarkColours());
    const QRgb accent = 0xFFFF0000;
    const QRgb fill = 0xFF0000FF;
    EXPECT_EQ(image.pixel(400, 200), accent) << "the outline between two vertices";
    EXPECT_EQ(image.pixel(300, 200), fill) << "an unselected vertex";
    EXPECT_EQ(image.pixel(500, 200), accent) << "the selected vertex";
    EXPECT_EQ(image.pixel(503, 200), accent) << "the selected vertex's square is seven pixels across";
    EXPECT_EQ(qAlpha(image.pixel(300, 205)), 0) << "below an unselected vertex's square";
    EXPECT_GT(qAlpha(image.pixel(296, 200)), 0) << "an unselected vertex's square has an edge";
    EXPECT_GT(qRed(image.pixel(300, 207)), 150) << "the closing ring around the first vertex";
    EXPECT_EQ(qAlpha(image.pixel(300, 210)), 0) << "outside the closing ring";
    EXPECT_EQ(image.pixel(550, 400), accent) << "the control line";
    EXPECT_EQ(image.pixel(600, 400), fill) << "the control point's handle";
    EXPECT_EQ(qAlpha(image.pixel(606, 400)), 0) << "beyond the control point's handle";
}

// The site a connector's end snaps to shows as it is found and goes when it is left,
// though nothing else of the overlay changes.
TEST(EditorAreaLayers, TheSnappedSiteShowsAndGoesAsTheEndFindsAndLeavesIt)
{
    Area a(editor_deck::oneSlideDeck(boxes(1)));
    const QPoint at(int(view(400)), int(view(300)));
    // What the widget paints from its layers as they stand, not a fresh drawing of each.
    const auto shownNow = [&] { return a.area->grab().toImage(); };
    const QImage slide = shownNow();
    // Pixels of the 17 x 17 around the site that differ from the slide alone.
    const auto marked = [&] {
        const QImage shown = shownNow();
        int differing = 0;
        for (int dy = -8; dy <= 8; ++dy)
            for (int dx = -8; dx <= 8; ++dx)
                differing += shown.pixel(at + QPoint(dx, dy)) != slide.pixel(at + QPoint(dx, dy)) ? 1 : 0;
        return differing;
    };
    a.controller().overlay().setSite(model::Vec2{400.0 * editor_deck::kPt, 300.0 * editor_deck::kPt});
    EXPECT_GT(marked(), 20) << "the snapped site does not show";
    a.controller().overlay().setSite(std::nullopt);
    EXPECT_EQ(marked(), 0) << "the site left still shows";
}

TEST(EditorAreaLayers, ALockedSelectionHasAGreyDashedFrameAndNoHandlesAtEveryZoom)
{
    EditorAreaStyle style;
    style.accent = 0xFFFF0000;
    style.lockedFrame = 0xFF00FF00;
    style.handleFill = 0xFF0000FF;
    style.halo = 0x00000000;
    // Pixels of the colour at any coverage (a 1 pixel line straddles two columns),
    // and fully covered ones.
    const auto count = [](const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                n += qAlpha(colour) == 255 ? p == colour : (qAlpha(p) > 0 && (p & 0xFFFFFF) == (colour & 0xFFFFFF));
            }
        return n;
    };
    std::map<std::pair<bool, double>, int> handlePixels;
    for (const bool locked : {false, true})
        for (const double zoom : {1.0, 2.0}) {
            SCOPED_TRACE(QStringLiteral("locked %1 zoom %2").arg(locked).arg(zoom).toStdString());
            editor_deck::DeckEditor e(
                editor_deck::oneSlideDeck({editor_deck::box(QStringLiteral("b"), pts(400, 200, 150, 100), QStringLiteral("s1"), locked)}));
            e.controller.camera().setPose(475, 250, zoom);
            e.controller.select({QStringLiteral("b")}, std::nullopt);
            EditorOverlayPainter painter(e.controller, style);
            QImage image(1008, 588, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter p(&image);
            painter.paint(p, QSizeF(1008, 588));
            p.end();
            EXPECT_EQ(count(image, 0x01FF0000) > 0, !locked);
            EXPECT_EQ(count(image, 0x0100FF00) > 0, locked);
            handlePixels[{locked, zoom}] = count(image, 0xFF0000FF);
        }
    EXPECT_EQ(handlePixels[std::make_pair(true, 1.0)], 0);
    EXPECT_GT(handlePixels[std::make_pair(false, 1.0)], 0);
    // Handles keep their size on screen.
    EXPECT_EQ(handlePixels[std::make_pair(false, 1.0)], handlePixels[std::make_pair(false, 2.0)]);
}

TEST(EditorAreaLayers, RoundHandlesAreNinePixelsAcrossAtEveryZoom)
{
    EditorAreaStyle style;
    style.halo = 0x00000000;
    // A line's end discs are measured across its direction, the rotate knob across its stem.
    struct Case {
        const char* name;
        bool line;
        FrameHandle handle;
    };
    const Case cases[] = {
        {"line start", true, FrameHandle::lineStart},
        {"line end", true, FrameHandle::lineEnd},
        {"rotate knob", false, FrameHandle::rotate},
    };
    for (const Case& c : cases)
        for (const double zoom : {1.0, 2.0}) {
            SCOPED_TRACE(QStringLiteral("%1 zoom %2").arg(QLatin1String(c.name)).arg(zoom).toStdString());
            const EntityRef object =
                c.line ? EntityRef(makeRef<ConnectorObject>(QStringLiteral("b"),
                                                            pellavo::model::testing::real::baseIn(QStringLiteral("s1"), pts(400, 250, 150, 0)),
                                                            ConnectorKind::straight, std::vector<int64_t>{},
                                                            std::nullopt, std::nullopt))
                       : EntityRef(editor_deck::box(QStringLiteral("b"), pts(400, 200, 150, 100)));
            editor_deck::DeckEditor e(editor_deck::oneSlideDeck({object}));
            e.controller.camera().setPose(475, 250, zoom);
            e.controller.select({QStringLiteral("b")}, std::nullopt);
            const auto frame = e.controller.selectionFrame();
            ASSERT_TRUE(frame);
            const Vec2 at = frame->handlePosition(c.handle, e.controller.viewport());
            EditorOverlayPainter painter(e.controller, style);
            QImage image(1008, 588, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter p(&image);
            painter.paint(p, QSizeF(1008, 588));
            p.end();
            // Rows (across a line) or columns (across the knob's stem) touched within 10 px.
            int first = 1000;
            int last = -1000;
            for (int d = -10; d <= 10; ++d)
                for (int along = -10; along <= 10; ++along) {
                    const int x = int(std::floor(at.x)) + (c.line ? along : d);
                    const int y = int(std::floor(at.y)) + (c.line ? d : along);
                    if (c.handle == FrameHandle::rotate && y > int(std::floor(at.y)))
                        continue; // the stem below the knob
                    if (qAlpha(image.pixel(x, y)) > 0) {
                        first = std::min(first, d);
                        last = std::max(last, d);
                    }
                }
            const int across = last - first + 1;
            EXPECT_GE(across, 9);
            EXPECT_LE(across, 10);
        }
}

TEST(EditorAreaLayers, RulerTicksAreDrawnRightOfTheBandAndFollowTheUnit)
{
    ensureApp();  // the ruler's numbers are text
    editor_deck::DeckEditor e(editor_deck::oneSlideDeck(boxes(1)));
    EditorViewOptions options = e.controller.viewOptions().value();
    options.rulers = true;
    e.controller.setViewOptions(options);
    EditorOverlayPainter painter(e.controller, EditorAreaStyle{});
    QImage image(1008, 588, QImage::Format_ARGB32);
    const auto ticks = [&] {
        image.fill(Qt::transparent);
        QPainter p(&image);
        painter.paint(p, QSizeF(1008, 588));
        return painter.lastRulerTicks();
    };
    const int centimetres = ticks();
    EXPECT_GT(centimetres, 0);
    EXPECT_EQ(image.pixel(10, 10), EditorAreaStyle{}.rulerBackground); // the corner covers tick ends
    options.rulerUnit = RulerUnit::inches;
    e.controller.setViewOptions(options);
    const int inches = ticks();
    EXPECT_GT(inches, 0);
    EXPECT_NE(inches, centimetres);

    // Zoomed out over a view of 100000 pixels: some 35000 centimetres, far over 4000
    // ticks, so the rulers show their bands and borders only.
    options.rulerUnit = RulerUnit::centimeters;
    e.controller.setViewOptions(options);
    e.controller.camera().setPose(480, 270, 0.1);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        painter.paint(p, QSizeF(100000, 100000));
    }
    EXPECT_EQ(painter.lastRulerTicks(), 0);
    EXPECT_EQ(image.pixel(500, 10), EditorAreaStyle{}.rulerBackground);
    EXPECT_EQ(image.pixel(10, 500), EditorAreaStyle{}.rulerBackground);
    EXPECT_GT(qAlpha(image.pixel(500, 20)), 0); // the border
    EXPECT_EQ(qAlpha(image.pixel(500, 30)), 0);
}

namespace {

void send(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons held, ulong ms,
          Qt::KeyboardModifiers modifiers = {})
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, modifiers);
    event.setTimestamp(ms);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(EditorAreaLayers, QtEventsDragAnObjectAndLosingFocusPutsItBack)
{
    Area a(editor_deck::oneSlideDeck(boxes(2)));
    const EmuFrame before = a.editor.frameOf(QStringLiteral("b0"));
    const auto drag = [&](double toX, ulong t0) {
        send(*a.area, QEvent::MouseButtonPress, {view(50), view(70)}, Qt::LeftButton, t0);
        for (int i = 1; i <= 10; ++i) {
            a.editor.clock.advanceMs(16);
            send(*a.area, QEvent::MouseMove, {view(50) + (toX - view(50)) * i / 10, view(70)}, Qt::LeftButton,
                 t0 + 16 * i);
            a.area->refreshLayers();
        }
    };
    drag(view(50) + 100, 1000);
    EXPECT_TRUE(a.area->hasFocus() || !a.area->isActiveWindow()); // a press asks for the focus
    EXPECT_FALSE(a.controller().activeIds().value().isEmpty());
    EXPECT_NE(a.editor.frameOf(QStringLiteral("b0")).x(), before.x());
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(a.area.get(), &focusOut);
    EXPECT_TRUE(a.controller().activeIds().value().isEmpty());
    EXPECT_EQ(a.editor.frameOf(QStringLiteral("b0")), before);
    EXPECT_EQ(a.editor.undoSteps(), 0u);

    drag(view(50) + 100, 5000);
    send(*a.area, QEvent::MouseButtonRelease, {view(50) + 100, view(70)}, Qt::NoButton, 5200);
    a.area->refreshLayers();
    EXPECT_EQ(a.editor.undoSteps(), 1u);
    EXPECT_GT(a.editor.frameOf(QStringLiteral("b0")).x(), before.x());
    EXPECT_GE(a.area->counters().activeReused, 9);
}

TEST(EditorAreaLayers, QtEventsDragThatComesBackToItsStartLeavesNoStepAndKeepsTheRedo)
{
    Area a(editor_deck::oneSlideDeck(boxes(2)));
    const QString b0 = QStringLiteral("b0");
    const EmuFrame before = a.editor.frameOf(b0);
    // Presses b0, moves through the given offsets in points and lets go at the last.
    const auto drag = [&](const std::vector<double>& offsets, ulong t0) {
        const QPointF start(view(50), view(70));
        send(*a.area, QEvent::MouseButtonPress, start, Qt::LeftButton, t0);
        ulong t = t0;
        for (const double dx : offsets) {
            t += 16;
            a.editor.clock.advanceMs(16);
            send(*a.area, QEvent::MouseMove, start + QPointF(dx, 0), Qt::LeftButton, t);
            a.area->refreshLayers();
        }
        send(*a.area, QEvent::MouseButtonRelease, start + QPointF(offsets.back(), 0), Qt::NoButton, t + 16);
        a.area->refreshLayers();
    };
    drag({20, 60, 100}, 1000);
    ASSERT_EQ(a.editor.undoSteps(), 1u);
    ASSERT_TRUE(a.controller().undo());
    ASSERT_EQ(a.editor.frameOf(b0), before);
    ASSERT_TRUE(a.editor.document.history().canRedo());

    // Out and straight back, and out and back by steps.
    const std::vector<std::pair<std::vector<double>, ulong>> drags = {{{30, 100, 0}, 3000},
                                                                      {{25, 50, 75, 100, 60, 20, 0}, 5000}};
    for (const auto& [offsets, t0] : drags) {
        drag(offsets, t0);
        EXPECT_EQ(a.editor.frameOf(b0), before);
        EXPECT_EQ(a.editor.undoSteps(), 0u);
        ASSERT_TRUE(a.editor.document.history().canRedo());
        EXPECT_EQ(a.editor.document.history().redoList().front().change.name(), ChangeName(EditName::moveObjects));
    }
}

TEST(EditorAreaLayers, AControlWheelZoomDropsTheRasterAtOnceAndRastersAgainAfterTheLastNotch)
{
    Area a(editor_deck::oneSlideDeck(boxes(3)));
    ASSERT_FALSE(a.area->backdrop().raster().isNull());
    const double zoom = a.controller().camera().zoom();
    for (int notch = 0; notch < 3; ++notch) {
        QWheelEvent wheel(QPointF(500, 300), a.area->mapToGlobal(QPointF(500, 300)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        wheel.setTimestamp(ulong(1000 + 100 * notch));
        QApplication::sendEvent(a.area.get(), &wheel);
        EXPECT_TRUE(a.area->backdrop().raster().isNull());
        a.editor.clock.advanceMs(100);
        a.frames.runFrame();
        EXPECT_TRUE(a.area->backdrop().raster().isNull());
    }
    EXPECT_GT(a.controller().camera().zoom(), zoom * 1.2);
    a.editor.clock.advanceMs(61);
    a.frames.runFrame();
    EXPECT_FALSE(a.area->backdrop().raster().isNull());
}

TEST(EditorAreaLayers, FlingsFollowTheWindowsReduceMotionSetting)
{
    Area a(editor_deck::oneSlideDeck(boxes(1)));
    QWidget window;
    a.area->setParent(&window);
    EXPECT_FALSE(a.controller().animator().reduceMotion());
    ox::setContextValue(&window, ox::OxMediaSettings{true});
    EXPECT_TRUE(a.controller().animator().reduceMotion());
    ox::setContextValue(&window, ox::OxMediaSettings{false});
    EXPECT_FALSE(a.controller().animator().reduceMotion());
    a.area->setParent(nullptr);
}

// --- Editor draw list --------------------------------------------------------------

namespace {

Ref<ShapeObject> placeholder(const QString& id, const QString& parent, PlaceholderRole role, const EmuFrame& frame,
                             Ref<TextBody> text = nullptr)
{
    ObjectBase base = real::baseIn(parent, frame);
    base.placeholder = PlaceholderLink{role, 0};
    return real::shapeWith(id, std::move(base), std::move(text));
}

Presentation placeholderDeck()
{
    std::vector<EntityRef> entities{
        real::root({QStringLiteral("s1")}, {QStringLiteral("m1")}),
        real::theme(QStringLiteral("t1")),
        real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
        real::layout(QStringLiteral("l1"), QStringLiteral("m1"), {QStringLiteral("lt"), QStringLiteral("lb"), QStringLiteral("lf")}),
        real::slide(QStringLiteral("s1"), QStringLiteral("l1"), {QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("f")}),
        placeholder(QStringLiteral("lt"), QStringLiteral("l1"), PlaceholderRole::title, pts(40, 30, 880, 80)),
        placeholder(QStringLiteral("lb"), QStringLiteral("l1"), PlaceholderRole::body, pts(40, 130, 880, 300),
                    TextBody::plain(QStringLiteral("Layout text"))),
        placeholder(QStringLiteral("lf"), QStringLiteral("l1"), PlaceholderRole::footer, pts(40, 480, 400, 30)),
        placeholder(QStringLiteral("t"), QStringLiteral("s1"), PlaceholderRole::title, pts(40, 30, 880, 80)),
        placeholder(QStringLiteral("b"), QStringLiteral("s1"), PlaceholderRole::body, pts(40, 130, 880, 300),
                    TextBody::plain(QStringLiteral("Own text"))),
        placeholder(QStringLiteral("f"), QStringLiteral("s1"), PlaceholderRole::footer, pts(40, 480, 400, 30)),
    };
    return real::unchecked(entities);
}

QString textOf(const render::DrawText& text)
{
    QString joined;
    for (const auto& run : text.runs)
        joined += run.text;
    return joined;
}

} // namespace

TEST(EditorDrawList, AnEmptySlidePlaceholderPromptsFadedAndLayoutPlaceholdersAreOutlined)
{
    render::SlideTextLayouter layouter(fonts());
    editor_deck::DeckEditor e(placeholderDeck());
    const auto onSlide = editorDrawList(*e.controller.scene(), EditorLabels::neutral(), layouter);
    ASSERT_TRUE(onSlide);
    EXPECT_EQ(onSlide->background, 0u);
    EXPECT_EQ(onSlide->sourceId, QStringLiteral("s1"));
    ASSERT_EQ(onSlide->ops.size(), 1u); // the title's prompt only: no outlines, no footer prompt
    const auto& prompt = onSlide->ops[0]->as<render::DrawText>();
    EXPECT_EQ(prompt.sourceId, QStringLiteral("t"));
    EXPECT_EQ(textOf(prompt), QStringLiteral("Click to add a title"));
    const auto title = e.controller.scene()->objectFor(QStringLiteral("t"));
    const FixedColor& colour = *title->resolved()->body->paragraphs.front()->endProps->color;
    EXPECT_EQ(prompt.runs.front().argb, FixedColor(colour.rgb, colour.alpha * kPromptAlpha).toArgb());
    EXPECT_EQ(prompt.runs.front().argb & 0xFFFFFF, uint32_t(colour.rgb));

    // Dragged placeholders leave nothing behind.
    EXPECT_TRUE(editorDrawList(*e.controller.scene(), EditorLabels::neutral(), layouter, {QStringLiteral("t")})->ops.empty());

    e.controller.setSlide(QStringLiteral("l1"));
    const auto onLayout = editorDrawList(*e.controller.scene(), EditorLabels::neutral(), layouter);
    ASSERT_TRUE(onLayout);
    QStringList paths;
    QStringList prompts;
    for (const auto& op : onLayout->ops) {
        if (op->is<render::DrawPath>()) {
            const auto& path = op->as<render::DrawPath>();
            ASSERT_TRUE(path.stroke);
            EXPECT_EQ(path.stroke->width, 0.75);
            EXPECT_EQ(path.stroke->argb, 0xFFB0B4BAu);
            EXPECT_EQ(path.stroke->dashes, (std::vector<double>{3, 2}));
            EXPECT_FALSE(path.fill);
            paths << *op->sourceId;
        } else {
            prompts << *op->sourceId + QLatin1Char(':') + textOf(op->as<render::DrawText>());
        }
    }
    EXPECT_EQ(paths, (QStringList{"lt", "lb", "lf"}));
    EXPECT_EQ(prompts, (QStringList{"lt:Click to add a title"}));
}

namespace {

// Labels of another language, as the window gives them after a change of language.
class OtherLabels final : public EditorLabels {
public:
    QString placeholderPrompt(PlaceholderRole) const override { return QStringLiteral("WWWW WWWW WWWW WWWW"); }
    QString canvasLabel(const QString&, int objectCount) const override
    {
        return QStringLiteral("Lumbildo, %1 objektoj").arg(objectCount);
    }
};

} // namespace

// The window gives the area its request again in another language: the prompts on
// the slide are drawn anew in it and the area is named in it. The same request again
// draws nothing anew.
TEST(EditorAreaRequests, AnotherLanguageDrawsThePromptsAgainInItAndTheSameRequestDrawsNothing)
{
    Area a(placeholderDeck());
    // The title's box, where its prompt shows.
    const QRect title(int(view(40)), int(view(30)), 880, 80);
    const auto titlePixels = [&] { return a.area->grab().toImage().copy(title); };
    const QImage before = titlePixels();
    const int64_t recorded = a.area->counters().slideRecorded;

    a.area->setRequest(a.area->request());
    a.area->refreshLayers();
    EXPECT_EQ(a.area->counters().slideRecorded, recorded) << "the same request drew the slide again";
    EXPECT_EQ(titlePixels(), before);

    EditorAreaRequest request = a.area->request();
    request.config.labels = std::make_shared<OtherLabels>();
    a.area->setRequest(request);
    a.area->refreshLayers();
    EXPECT_NE(titlePixels(), before) << "the title's prompt is still in the old language";
    EXPECT_EQ(a.area->canvasLabel(), QStringLiteral("Lumbildo, 3 objektoj"));
}

// A request with another slide to follow: the area shows it and follows it from then
// on, and no longer the one it followed.
TEST(EditorAreaRequests, AnotherSlideToFollowIsShownAndFollowedInsteadOfTheOld)
{
    // Outlives the area, which stops following it only when it goes.
    Notifier<std::optional<QString>> other;
    Area a(editor_deck::deck({"b0"}, {editor_deck::box(QStringLiteral("b0"), pts(20, 40, 60, 60)),
                                      editor_deck::box(QStringLiteral("c0"), pts(500, 300, 60, 60), QStringLiteral("s2"))},
                             {"c0"}));
    other.set(QStringLiteral("s2"));
    EditorAreaRequest request = a.area->request();
    request.slide = &other;
    a.area->setRequest(request);
    EXPECT_EQ(a.controller().slideId().value(), QStringLiteral("s2")) << "the new slide is not shown";
    other.set(QStringLiteral("s1"));
    EXPECT_EQ(a.controller().slideId().value(), QStringLiteral("s1")) << "the new slide is not followed";
    a.slide.set(QStringLiteral("s2"));
    EXPECT_EQ(a.controller().slideId().value(), QStringLiteral("s1")) << "the old slide is still followed";
}

// An empty placeholder shows a dashed outline until it is selected; one holding
// its own text shows none.
TEST(EditorAreaLayers, OnlyEmptyPlaceholdersNotSelectedAreOutlined)
{
    EditorAreaStyle style;
    style.placeholderOutline = 0xFF00FF00;
    // The selection frame lies on the outline: drawn clear, it hides nothing.
    style.accent = 0x00FF0000;
    style.handleFill = 0xFF0000FF;
    style.halo = 0x00000000;
    editor_deck::DeckEditor e(placeholderDeck());
    // Outline pixels within two pixels of a placeholder's edge.
    const auto outlined = [&](const QImage& image, const EmuFrame& frame) {
        const Vec2 a = e.controller.viewport().toView({double(frame.x()), double(frame.y())});
        const Vec2 b = e.controller.viewport().toView({double(frame.x() + frame.width()), double(frame.y() + frame.height())});
        const QRectF box(QPointF(a.x, a.y), QPointF(b.x, b.y));
        const QRectF inner = box.adjusted(2, 2, -2, -2);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QPointF at(x + 0.5, y + 0.5);
                const QRgb p = image.pixel(x, y);
                n += box.adjusted(-2, -2, 2, 2).contains(at) && !inner.contains(at) && qAlpha(p) > 0 &&
                     (p & 0xFFFFFF) == 0x00FF00;
            }
        return n;
    };
    const auto paint = [&] {
        QImage image(1008, 588, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        EditorOverlayPainter(e.controller, style).paint(p, QSizeF(1008, 588));
        return image;
    };
    const EmuFrame title = pts(40, 30, 880, 80);
    const EmuFrame body = pts(40, 130, 880, 300);
    const QImage nothingSelected = paint();
    EXPECT_GT(outlined(nothingSelected, title), 100) << "the empty title is not outlined";
    EXPECT_EQ(outlined(nothingSelected, body), 0) << "the body holding its own text is outlined";
    e.controller.select({QStringLiteral("t")}, std::nullopt);
    EXPECT_EQ(outlined(paint(), title), 0) << "the selected empty title is still outlined";
}

TEST(EditorDrawList, ADragRecordsTheSlideAndItsPromptsOnceAtTheStartAndOnceAfterTheDrop)
{
    // An empty title prompts, and a connector glued to the dragged box follows it.
    auto c = makeRef<ConnectorObject>(QStringLiteral("c"), real::baseIn(QStringLiteral("s1"), pts(80, 270, 190, 0)),
                                      ConnectorKind::straight, std::vector<int64_t>{},
                                      ConnectorEnd{QStringLiteral("b0"), 3}, ConnectorEnd{QStringLiteral("b1"), 1});
    Area a(editor_deck::oneSlideDeck({placeholder(QStringLiteral("t"), QStringLiteral("s1"), PlaceholderRole::title,
                                                  pts(40, 30, 880, 80)),
                                      editor_deck::box(QStringLiteral("b0"), pts(20, 240, 60, 60)),
                                      editor_deck::box(QStringLiteral("b1"), pts(270, 240, 60, 60)), c}));
    ASSERT_TRUE(a.area->backdrop().editorPicture());
    a.controller().select({QStringLiteral("b1")}, std::nullopt);
    a.area->refreshLayers();
    const EditorAreaCounters before = a.area->counters();
    a.dragFrom(view(300), view(270), 3, 2, 20, false);
    const EditorAreaCounters during = a.area->counters();
    EXPECT_EQ(during.slideRecorded, before.slideRecorded + 1);
    EXPECT_EQ(during.activeRecorded, 22); // the box once, the connector once and again at every step
    EXPECT_EQ(during.activeReused, 20);
    a.tool().dragEnd(a.controller(), kNoSnap, view(300) + 60, view(270) + 40);
    a.area->refreshLayers();
    EXPECT_EQ(a.area->counters().slideRecorded, during.slideRecorded + 1);
}

// --- Style -----------------------------------------------------------------------------

TEST(EditorAreaStyleTest, FromPaletteTakesTheAccentAndTheFamily)
{
    const ox::OxThemePalette& palette = ox::OxThemePalette::standardLight();
    const EditorAreaStyle style = EditorAreaStyle::fromPalette(palette, QStringLiteral("Inter"));
    EXPECT_EQ(style.accent, palette.accent.toArgb());
    EXPECT_EQ(style.markOutline, palette.accent.withAlpha(0.6).toArgb());
    EXPECT_EQ(style.rulerBackground, style.handleFill);
    EXPECT_EQ(style.rulerLine, style.lockedFrame);
    EXPECT_EQ(style.fontFamily, QStringLiteral("Inter"));
}

// --- Semantics ----------------------------------------------------------------------------

namespace {

Ref<ShapeObject> described(const QString& id, const EmuFrame& frame, const QString& text, bool hidden = false,
                           bool decorative = false, bool outlined = true, const QString& parent = QStringLiteral("s1"))
{
    ObjectBase base = real::baseIn(parent, frame);
    base.hidden = hidden;
    base.decorative = decorative;
    auto appearance = std::make_shared<AppearanceProps>();
    appearance->fill = NoFill::instance();
    appearance->stroke = outlined
        ? std::make_shared<StrokeProps>(StrokeProps{.fill = ColorFill::make(FixedColor::make(0)), .width = 12700})
        : std::make_shared<StrokeProps>(StrokeProps{.fill = NoFill::instance()});
    base.appearance = appearance;
    return real::shapeWith(id, std::move(base), text.isEmpty() ? nullptr : TextBody::plain(text));
}

} // namespace

TEST(EditorSemanticsTest, OnlyVisibleNonDecorativeObjectsOfTheScopeBecomeNodes)
{
    editor_deck::DeckEditor e(editor_deck::oneSlideDeck(
        {described(QStringLiteral("a"), pts(10, 10, 100, 50), QStringLiteral("Alpha")),
         described(QStringLiteral("h"), pts(200, 10, 100, 50), QStringLiteral("Hidden"), true),
         described(QStringLiteral("d"), pts(400, 10, 100, 50), QStringLiteral("Decor"), false, true)}));
    const auto nodes = EditorSemantics::nodes(e.controller, EditorLabels::neutral());
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].key, QStringLiteral("editor-object-a"));
    EXPECT_TRUE(nodes[0].label.contains(QStringLiteral("1 of 1"))) << nodes[0].label.toStdString();
    EXPECT_EQ(nodes[0].rect, QRectF(view(10) - 1, view(10) - 1, 102, 52));
    EXPECT_TRUE(nodes[0].button);
    EXPECT_FALSE(nodes[0].selected);
    // The canvas still counts both visible objects.
    EXPECT_TRUE(EditorSemantics::canvasLabel(e.controller, EditorLabels::neutral()).contains(QStringLiteral("2 objects")));

    EditorSemantics::tap(e.controller, nodes[0]);
    EXPECT_EQ(e.controller.selection().value().ids, QStringList{QStringLiteral("a")});
    EXPECT_TRUE(EditorSemantics::nodes(e.controller, EditorLabels::neutral())[0].selected);
}

// A screen reader's press on an object's node selects that object, as a tap does.
TEST(EditorSemanticsTest, AnObjectNodesPressActionSelectsItsObject)
{
    Area a(editor_deck::oneSlideDeck({described(QStringLiteral("a"), pts(10, 10, 100, 50), QStringLiteral("Alpha")),
                                      described(QStringLiteral("b"), pts(200, 10, 100, 50), QStringLiteral("Beta"))}));
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(a.area.get());
    ASSERT_TRUE(canvas);
    QAccessibleInterface* beta = nullptr;
    for (int i = 0; i < canvas->childCount(); ++i)
        if (QAccessibleInterface* child = canvas->child(i); child && child->text(QAccessible::Name).contains(u"Beta"))
            beta = child;
    ASSERT_TRUE(beta) << canvas->childCount() << " nodes, none named Beta";
    QAccessibleActionInterface* actions = beta->actionInterface();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(a.controller().selection().value().ids, QStringList{QStringLiteral("b")});
}

// A screen reader finds an object's node where the object shows on the screen, the
// upper one where two overlap, and hears whether it is selected and what a press does.
TEST(EditorSemanticsTest, AScreenReaderFindsTheUpperObjectAtAPointAndHearsItsStateAndActions)
{
    Area a(editor_deck::oneSlideDeck({described(QStringLiteral("a"), pts(100, 100, 200, 100), QStringLiteral("Alpha")),
                                      described(QStringLiteral("b"), pts(200, 150, 200, 100), QStringLiteral("Beta"))}));
    a.area->move(240, 160); // the screen and the area's own pixels apart
    QCoreApplication::processEvents();
    ASSERT_GT(a.area->mapToGlobal(QPoint(0, 0)).x(), 100);
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(a.area.get());
    ASSERT_TRUE(canvas);
    const auto named = [&](const char* name) -> QAccessibleInterface* {
        for (int i = 0; i < canvas->childCount(); ++i)
            if (QAccessibleInterface* child = canvas->child(i); child && child->text(QAccessible::Name).contains(name))
                return child;
        return nullptr;
    };
    ASSERT_EQ(canvas->childCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(canvas->indexOfChild(canvas->child(i)), i) << "node " << i << " is not found at its own index";
    QAccessibleInterface* alpha = named("Alpha");
    QAccessibleInterface* beta = named("Beta");
    ASSERT_TRUE(alpha && beta);
    EXPECT_EQ(canvas->indexOfChild(canvas), -1) << "the canvas is taken for one of its nodes";
    EXPECT_TRUE(alpha->isValid());
    EXPECT_EQ(alpha->childCount(), 0);
    EXPECT_EQ(alpha->indexOfChild(beta), -1);

    // The screen point of the slide's point (x, y) points.
    const auto screen = [&](double x, double y) {
        const Vec2 at = a.controller().viewport().toView({x * 12700, y * 12700});
        return a.area->mapToGlobal(QPointF(at.x, at.y)).toPoint();
    };
    const QPoint corner = screen(100, 100);
    const QPoint far = screen(300, 200);
    EXPECT_NEAR(alpha->rect().width(), far.x() - corner.x() + 2, 1.5) << "Alpha's node is not as wide as Alpha shows";
    EXPECT_NEAR(alpha->rect().height(), far.y() - corner.y() + 2, 1.5) << "Alpha's node is not as high as Alpha shows";
    EXPECT_NEAR(alpha->rect().left(), corner.x() - 1, 1) << "Alpha's node is not where Alpha shows on the screen";
    EXPECT_NEAR(alpha->rect().top(), corner.y() - 1, 1) << "Alpha's node is not where Alpha shows on the screen";
    EXPECT_FALSE(alpha->rect().contains(screen(350, 230))) << "Alpha's node reaches where only Beta shows";
    const struct {
        const char* where;
        double x, y;
        QAccessibleInterface* found;
    } points[] = {{"on Alpha alone", 110, 110, alpha},
                  {"where Beta lies over Alpha", 250, 180, beta},
                  {"on Beta alone", 350, 230, beta},
                  {"on neither", 600, 400, nullptr}};
    for (const auto& c : points) {
        const QPoint at = screen(c.x, c.y);
        EXPECT_EQ(canvas->childAt(at.x(), at.y()), c.found) << c.where;
    }

    const auto hints = [](QAccessibleInterface* node) {
        QAccessibleActionInterface* actions = node->actionInterface();
        return actions->localizedActionDescription(QAccessibleActionInterface::pressAction()) + "; " +
            actions->localizedActionDescription(QStringLiteral("longPress"));
    };
    EXPECT_FALSE(a.area->semanticsNodes().front().tapHint.value_or("").isEmpty());
    EXPECT_EQ(hints(alpha), alpha->text(QAccessible::Description))
        << "the press and long press are not described by the node's hints";
    EXPECT_TRUE(alpha->state().selectable);
    EXPECT_FALSE(alpha->state().selected);
    a.controller().select({QStringLiteral("b")}, std::nullopt);
    beta = named("Beta"); // the nodes are made again for the new selection
    alpha = named("Alpha");
    ASSERT_TRUE(alpha && beta);
    EXPECT_TRUE(beta->state().selected) << "the selected object is not heard as selected";
    EXPECT_FALSE(alpha->state().selected) << "an object not selected is heard as selected";
}

TEST(EditorSemanticsTest, ObjectInfoReadsTextAsOneLineOfSixtyAndTellsTextBoxes)
{
    const QString hundred = QString(40, QLatin1Char('a')) + QLatin1Char('\n') + QString(59, QLatin1Char('b'));
    editor_deck::DeckEditor e(editor_deck::oneSlideDeck(
        {described(QStringLiteral("long"), pts(10, 10, 100, 50), hundred, false, false, false),
         described(QStringLiteral("outlined"), pts(10, 100, 100, 50), QStringLiteral("x"), false, false, true)}));
    const auto scene = e.controller.scene();
    const auto longInfo = EditorSemantics::objectInfo(*scene, QStringLiteral("long"), 1, 2);
    ASSERT_TRUE(longInfo);
    EXPECT_EQ(longInfo->text, QString(40, QLatin1Char('a')) + QLatin1Char(' ') + QString(19, QLatin1Char('b')));
    EXPECT_TRUE(longInfo->textBox);
    const auto outlinedInfo = EditorSemantics::objectInfo(*scene, QStringLiteral("outlined"), 2, 2);
    ASSERT_TRUE(outlinedInfo);
    EXPECT_FALSE(outlinedInfo->textBox);
    EXPECT_FALSE(EditorSemantics::objectInfo(*scene, QStringLiteral("nothing"), 1, 1));
}

TEST(EditorSemanticsTest, LongPressOnAGroupEntersIt)
{
    const EmuFrame frame = pts(100, 100, 300, 100);
    auto group = makeRef<GroupObject>(QStringLiteral("g"), real::baseIn(QStringLiteral("s1"), frame),
                                      QStringList{QStringLiteral("g1"), QStringLiteral("g2")},
                                      EmuRect{frame.x(), frame.y(), frame.width(), frame.height()});
    editor_deck::DeckEditor e(editor_deck::deck(
        {QStringLiteral("g")},
        {group, editor_deck::box(QStringLiteral("g1"), pts(100, 100, 100, 100), QStringLiteral("g")),
         editor_deck::box(QStringLiteral("g2"), pts(300, 100, 100, 100), QStringLiteral("g"))}));
    auto nodes = EditorSemantics::nodes(e.controller, EditorLabels::neutral());
    ASSERT_EQ(nodes.size(), 1u);
    EditorSemantics::longPress(e.controller, nodes[0]);
    EXPECT_EQ(e.controller.selection().value().scopeId, QStringLiteral("g"));
    nodes = EditorSemantics::nodes(e.controller, EditorLabels::neutral());
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[1].key, QStringLiteral("editor-object-g2"));
    EXPECT_TRUE(nodes[1].label.contains(QStringLiteral("2 of 2")));
}

TEST(EditorSemanticsTest, TheAreaDoesNotRebuildNodesDuringADrag)
{
    Area a(editor_deck::oneSlideDeck(boxes(3)));
    a.controller().select({QStringLiteral("b0")}, std::nullopt);
    const auto before = a.area->semanticsNodes();
    const int64_t builds = a.area->counters().semanticsBuilds;
    a.dragFrom(view(50), view(70), 10, 0, 5, false);
    EXPECT_EQ(a.area->semanticsNodes(), before);
    EXPECT_EQ(a.area->counters().semanticsBuilds, builds);
    a.tool().dragEnd(a.controller(), kNoSnap, view(100), view(70));
    const auto after = a.area->semanticsNodes();
    EXPECT_EQ(a.area->counters().semanticsBuilds, builds + 1);
    EXPECT_EQ(after[0].rect.left(), before[0].rect.left() + 50);
}

// --- Preview -----------------------------------------------------------------------------

TEST(PreviewFrameTest, RepaintsOnlyForANewListOrAnotherBoxAndPaintsNothingWithoutABox)
{
    ensureApp();
    auto list = std::make_shared<const render::DrawList>(
        model::Box{0, 0, 100, 50},
        std::vector<render::DrawOpRef>{render::DrawPath::make(
            QStringLiteral("o"), PathData::rect(0, 0, 100, 50),
            render::SolidFill::make(0xFFFF0000))},
        0u, QStringLiteral("o"));
    const model::Box box{0, 0, 100, 50};
    const render::EditorPreviewPainter first(list, box);
    EXPECT_FALSE(render::EditorPreviewPainter(list, box).shouldRepaint(first));
    EXPECT_TRUE(render::EditorPreviewPainter(list, {0, 0, 100, 51}).shouldRepaint(first));
    auto copy = std::make_shared<const render::DrawList>(list->box, list->ops, 0u, list->sourceId);
    EXPECT_TRUE(render::EditorPreviewPainter(copy, box).shouldRepaint(first));

    PreviewFrame frame;
    frame.setPreview(list, box, std::nullopt);
    const int requests = frame.repaintRequests();
    frame.setPreview(list, box, std::nullopt);
    EXPECT_EQ(frame.repaintRequests(), requests);
    frame.setPreview(copy, box, std::nullopt);
    EXPECT_EQ(frame.repaintRequests(), requests + 1);
    EXPECT_DOUBLE_EQ(frame.aspect(), 2);
    EXPECT_EQ(frame.heightForWidth(216), 116); // 200 / 2 plus the padding

    frame.setPreview(list, {0, 0, 0, 50}, 0xFF123456);
    frame.resize(200, 120);
    QImage image(200, 120, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    frame.render(&image);
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += image.pixel(x, y) == 0xFFFF0000;
    EXPECT_EQ(red, 0);
    frame.setPreview(list, {0, 0, 100, 0}, std::nullopt);
    EXPECT_DOUBLE_EQ(frame.aspect(), 16.0 / 9.0);
}

TEST(PreviewFrameTest, ClearingThePreviewShowsNothingAtTheDefaultAspect)
{
    ensureApp();
    auto list = std::make_shared<const render::DrawList>(
        model::Box{0, 0, 100, 50},
        std::vector<render::DrawOpRef>{render::DrawPath::make(
            QStringLiteral("o"), PathData::rect(0, 0, 100, 50), render::SolidFill::make(0xFFFF0000))},
        0u, QStringLiteral("o"));
    PreviewFrame frame;
    frame.resize(200, 120);
    const auto redPixels = [&frame] {
        QImage image(200, 120, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        frame.render(&image);
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += image.pixel(x, y) == 0xFFFF0000;
        return red;
    };
    EXPECT_EQ(frame.sizeHint(), QSize(0, 0)) << "an empty frame asks for room";
    EXPECT_EQ(frame.minimumSizeHint(), QSize(0, 0)) << "an empty frame asks for room";
    frame.setPreview(list, {0, 0, 100, 50}, std::nullopt);
    EXPECT_GT(redPixels(), 0);
    EXPECT_DOUBLE_EQ(frame.aspect(), 2);
    // 320 wide, as high as the slide's aspect and the padding want.
    EXPECT_EQ(frame.sizeHint(), QSize(320, frame.heightForWidth(320)));
    EXPECT_EQ(frame.heightForWidth(320), 168) << "the preview does not ask for its aspect's height";
    EXPECT_EQ(frame.minimumSizeHint(), QSize(32, 32)) << "the preview may shrink past its padding";
    const int requests = frame.repaintRequests();
    frame.clearPreview();
    EXPECT_EQ(redPixels(), 0);
    EXPECT_DOUBLE_EQ(frame.aspect(), 16.0 / 9.0);
    EXPECT_EQ(frame.repaintRequests(), requests + 1);
    EXPECT_EQ(frame.sizeHint(), QSize(0, 0)) << "a cleared frame still asks for room";
}

// A chart-like list: one group of thin bars, one of them shadowed, built afresh each time
// as a renderer does after an edit; bar `tall` of height `h`.
std::shared_ptr<const render::DrawList> barList(int tall, double h, double groupOpacity = 1)
{
    std::vector<render::DrawOpRef> bars;
    for (int i = 0; i < 120; ++i) {
        const double height = i == tall ? h : 10 + (i * 7) % 40;
        bars.push_back(render::DrawPath::make(QStringLiteral("c"), PathData::rect(2 + i * 0.8, 60 - height, 0.5, height),
                                              render::SolidFill::make(0xFF000000u | uint32_t(i * 2111) % 0xFFFFFF),
                                              render::DrawStroke{0.3, 0x80203040}));
    }
    std::vector<render::DrawOpRef> shadowed{render::DrawPath::make(
        QStringLiteral("s"), PathData::rect(70, 5, 10, 10), render::SolidFill::make(0xFF3366CC))};
    std::vector<render::DrawOpRef> ops{
        render::DrawPath::make(QStringLiteral("c"), PathData::rect(0, 0, 100, 62), render::SolidFill::make(0xFFF0F0E0)),
        render::DrawGroup::make(QStringLiteral("c"), std::move(bars), model::Affine::translation(0.3, 0.2), groupOpacity,
                                PathData::rect(0, 0, 100, 62)),
        render::DrawGroup::make(QStringLiteral("s"), std::move(shadowed), std::nullopt, 1.0, std::nullopt,
                                render::DrawShadow{0x80000000, 3, 2, 2})};
    return std::make_shared<const render::DrawList>(model::Box{0, 0, 100, 62}, std::move(ops), 0u, QStringLiteral("c"));
}

QImage renderedFrame(PreviewFrame& frame)
{
    QImage image(frame.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    frame.render(&image);
    return image;
}

TEST(PreviewFrameTest, ANewListThatChangesAFewOpsRepaintsOnlyThereWithTheVeryPixelsOfAWholePaint)
{
    ensureApp();
    const model::Box box{0, 0, 100, 62};
    // Equal lists built apart draw the same; one bar changed is a small area; a group's
    // opacity or the number of ops changes the whole.
    const render::OpsChange same = render::changeBetween(barList(5, 30)->ops, barList(5, 30)->ops);
    EXPECT_FALSE(same.whole);
    EXPECT_FALSE(same.area.has_value());
    const render::OpsChange oneBar = render::changeBetween(barList(5, 30)->ops, barList(5, 50)->ops);
    ASSERT_TRUE(oneBar.area.has_value());
    EXPECT_FALSE(oneBar.whole);
    EXPECT_LT(oneBar.area->width, 3);
    // The band the bar's top moved across: from 30 up to 10, in the group moved by 0.2.
    EXPECT_NEAR(oneBar.area->y, 10.2, 1.5);
    EXPECT_NEAR(oneBar.area->y + oneBar.area->height, 30.2, 1.5);
    EXPECT_TRUE(render::changeBetween(barList(5, 30)->ops, barList(5, 30, 0.5)->ops).whole);
    auto fewer = barList(5, 30)->ops;
    fewer.pop_back();
    EXPECT_TRUE(render::changeBetween(barList(5, 30)->ops, fewer).whole);

    PreviewFrame frame;
    frame.resize(420, 270);
    frame.setPreview(barList(5, 30), box, 0xFFFFFFFF);
    (void)renderedFrame(frame);
    EXPECT_EQ(frame.wholePaints(), 1);
    struct Step {
        int tall;
        double height;
        bool part;
    };
    // Bars changed one after another (the second change painted with the first still
    // pending), a bar beside the shadowed square, then back to the start.
    const Step steps[] = {{5, 50, true}, {6, 12, true}, {90, 58, true}, {5, 30, true}};
    for (const Step& step : steps) {
        const int parts = frame.partPaints();
        const int wholes = frame.wholePaints();
        frame.setPreview(barList(step.tall, step.height), box, 0xFFFFFFFF);
        const QImage kept = renderedFrame(frame);
        EXPECT_EQ(frame.partPaints(), parts + (step.part ? 1 : 0)) << step.tall;
        EXPECT_EQ(frame.wholePaints(), wholes + (step.part ? 0 : 1)) << step.tall;
        PreviewFrame fresh;
        fresh.resize(frame.size());
        fresh.setPreview(barList(step.tall, step.height), box, 0xFFFFFFFF);
        EXPECT_TRUE(kept == renderedFrame(fresh)) << "bar " << step.tall << " at " << step.height;
    }
    // Another background or a changed group paints it all again.
    const int wholes = frame.wholePaints();
    frame.setPreview(barList(5, 30), box, 0xFF102030);
    (void)renderedFrame(frame);
    frame.setPreview(barList(5, 30, 0.5), box, 0xFF102030);
    (void)renderedFrame(frame);
    EXPECT_EQ(frame.wholePaints(), wholes + 2);
}

// The chart and diagram dialogs' preview of more heavy freeforms than the rasters
// kept for everyone: what it keeps of its paints is painted again as they arrive,
// and it comes to rest with all of them drawn.
TEST(PreviewFrameTest, APreviewOfMoreHeavyFreeformsThanTheRastersKeptComesToRestWithEachDrawn)
{
    std::vector<EntityRef> objects;
    for (int i = 0; i < heavy_freeforms::kCount; ++i)
        objects.push_back(heavy_freeforms::freeform(i));
    const Presentation deck = editor_deck::oneSlideDeck(objects);
    render::SlideTextLayouter layouter(fonts());
    render::SlideRenderer renderer({}, layouter);
    const render::DrawListRef list = renderer.renderSlide(deck, QStringLiteral("s1"));
    PreviewFrame frame;
    frame.resize(496, 286); // the slide at half its size inside the padding
    frame.setPreview(list, list->box, 0xFFFFFFFF);
    QImage shown;
    ASSERT_TRUE(heavy_freeforms::comesToRest([&] { shown = renderedFrame(frame); }))
        << "still painted without some freeforms";
    const QRectF box = frame.contentRect();
    for (int i = 0; i < heavy_freeforms::kCount; ++i) {
        const QPointF at = box.topLeft() + heavy_freeforms::middleOf(i) * (box.width() / list->box.width);
        EXPECT_EQ(shown.pixel(int(at.x()), int(at.y())), 0xFFFF0000u) << "freeform " << i << " is not drawn";
    }
}

} // namespace editor_area_test
