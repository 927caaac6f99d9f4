// The shape gallery: its sections for the drawing and the change-shape lists,
// the line preview, and a pick answering the popover.
#include "desktop/features/shapes_images/shape_gallery_panel.h"

#include "desktop/tests/desktop_support.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace shape_gallery_panel_test {

using namespace pellavo::desktop;
using pellavo::core::GalleryShape;
using pellavo::core::ShapeCategory;
using pellavo::core::ShapeGallery;

namespace {

// The window the gallery's popover opens over, active, so that keys reach it.
bool showActive(QWidget& window)
{
    window.resize(800, 600);
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

} // namespace

TEST(ShapeGalleryPanel, DrawingListsSevenSectionsAndChangeShapeNoLines)
{
    apptest::ensureGuiApp();
    QWidget window;
    ShapeGalleryPanel all({}, &window);
    EXPECT_EQ(all.sections().size(), 7u);
    EXPECT_EQ(all.tiles().size(), ShapeGallery::all().size());
    ShapeGalleryPanel swap({.shapes = ShapeGallery::swappable(), .selected = QStringLiteral("star5")}, &window);
    EXPECT_EQ(swap.sections().size(), 6u);
    EXPECT_EQ(std::count(swap.sections().begin(), swap.sections().end(), ShapeCategory::lines), 0);
    int selected = 0;
    for (ShapeTile* tile : swap.tiles())
        selected += tile->selected() ? 1 : 0;
    EXPECT_EQ(selected, 1);
    auto* star = swap.findChild<ShapeTile*>(QStringLiteral("shape-tile:star5"));
    ASSERT_NE(star, nullptr);
    EXPECT_TRUE(star->selected());
    EXPECT_EQ(star->toolTip(), QStringLiteral("5-Point Star"));
    ShapeGalleryPanel stars({.shapes = ShapeGallery::shapesOf(ShapeCategory::stars)}, &window);
    EXPECT_EQ(stars.sections(), std::vector<ShapeCategory>{ShapeCategory::stars});
}

TEST(ShapeGalleryPanel, TheLineDrawsTheStraightConnectorUnfilled)
{
    const QSizeF size(20, 20);
    const auto line = shapePreviewPaths({QStringLiteral("line"), ShapeCategory::lines}, size);
    const auto connector = shapePreviewPaths({QStringLiteral("straightConnector1"), ShapeCategory::lines}, size);
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.size(), connector.size());
    for (size_t i = 0; i < line.size(); ++i) {
        EXPECT_EQ(line[i].path, connector[i].path);
        EXPECT_FALSE(line[i].fill);
        EXPECT_TRUE(line[i].stroke);
    }
    const auto heart = shapePreviewPaths({QStringLiteral("heart"), ShapeCategory::basic}, size);
    ASSERT_FALSE(heart.empty());
    EXPECT_TRUE(heart.front().fill);
    EXPECT_NE(heart.front().path, line.front().path);
}

// A tile draws its shape lightly filled and outlined (a line only stroked);
// hovering, the keyboard's focus or being the current shape puts a plate behind
// it, and the focus rings it in the accent.
TEST(ShapeGalleryPanel, ATileDrawsItsShapeOnAPlateWhileHoveredFocusedOrCurrent)
{
    pellavo::desktop::apptest::ensureGuiApp();
    QWidget window;
    const auto tile = [&window](const char* preset, ShapeCategory category, bool current, int x) {
        auto* made = new ShapeTile({QString::fromLatin1(preset), category}, QString::fromLatin1(preset), current, {}, &window);
        made->move(x, 0);
        return made;
    };
    ShapeTile* box = tile("rect", ShapeCategory::basic, false, 0);
    ShapeTile* current = tile("rect", ShapeCategory::basic, true, 40);
    ShapeTile* line = tile("line", ShapeCategory::lines, false, 80);
    // Outside the plate's rounded box; on the plate left of the shape; inside the
    // shape off the line's diagonal; on the shape's left outline; on the ring.
    const QPoint outside(0, 0), plate(3, 16), inside(20, 12), outline(ShapeTile::kInset, 16), ring(1, 16);
    const auto at = [](ShapeTile* t, QPoint p) { return t->grab().toImage().pixelColor(p); };
    const auto distance = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // How far a pixel is from what lies under the tile.
    const auto ink = [&](ShapeTile* t, QPoint p) { return distance(at(t, p), at(t, outside)); };
    const auto shaded = [&](ShapeTile* t, QPoint p) { return ink(t, p) > 0; };

    EXPECT_TRUE(shaded(box, inside)) << "the shape's fill";
    EXPECT_GT(ink(box, outline), ink(box, inside)) << "the outline is no stronger than the fill";
    EXPECT_FALSE(shaded(box, plate)) << "a plate behind an idle tile";
    EXPECT_FALSE(shaded(line, inside)) << "a line is filled";
    EXPECT_TRUE(shaded(current, plate)) << "no plate behind the current shape";

    const QColor accent = pellavo::ox::OxThemePalette::of(box).accent.toQColor();
    const QColor unfocused = at(current, ring);
    window.resize(200, 60);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    line->setFocus(); // the keys away from the two rectangles
    QCoreApplication::processEvents();
    QEnterEvent enter(QPointF(16, 16), QPointF(16, 16), QPointF(16, 16));
    EXPECT_TRUE(apptest::repaintsAfter(box, [&] { QApplication::sendEvent(box, &enter); })) << "the window draws no plate";
    EXPECT_TRUE(shaded(box, plate)) << "no plate under the pointer";
    QEvent leave(QEvent::Leave);
    EXPECT_TRUE(apptest::repaintsAfter(box, [&] { QApplication::sendEvent(box, &leave); })) << "the window keeps the plate";
    EXPECT_FALSE(shaded(box, plate)) << "the plate stays after the pointer left";

    current->setFocus();
    ASSERT_TRUE(current->hasFocus());
    EXPECT_LT(distance(at(current, ring), accent), distance(unfocused, accent)) << "no accent ring round the focused tile";
    box->setFocus();
    EXPECT_TRUE(shaded(box, plate)) << "no plate behind the focused tile";
    EXPECT_EQ(at(current, ring), unfocused) << "the ring stays after the keys left";
}

TEST(ShapeGalleryPanel, APickClosesThePopoverWithTheShape)
{
    apptest::ensureGuiApp();
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto answer = showShapeGallery(&window, QStringLiteral("rect"), QStringLiteral("Shape"));
    ShapeTile* tile = nullptr;
    apptest::spinUntil([&] { return (tile = window.findChild<ShapeTile*>(QStringLiteral("shape-tile:chevron"))) != nullptr; },
                       5000);
    QTest::mouseClick(tile, Qt::LeftButton);
    const auto picked = apptest::awaitFuture(answer);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->preset, QStringLiteral("chevron"));
    EXPECT_EQ(picked->category, ShapeCategory::arrows);
}

// Escape with a tile focused is the popover's: it closes without a shape. A tile
// takes Enter and Space only and hands every other key on.
TEST(ShapeGalleryPanel, EscapeOnAFocusedTileClosesThePopoverWithoutAShape)
{
    apptest::ensureGuiApp();
    QWidget window;
    ASSERT_TRUE(showActive(window));
    auto answer = showShapeGallery(&window, QStringLiteral("rect"), QStringLiteral("Shape"));
    ShapeTile* tile = nullptr;
    apptest::spinUntil([&] { return (tile = window.findChild<ShapeTile*>(QStringLiteral("shape-tile:chevron"))) != nullptr; },
                       5000);
    tile->setFocus(Qt::TabFocusReason);
    apptest::spinUntil([&] { return tile->hasFocus(); }, 5000);
    QTest::keyClick(tile, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isDone(); }, 5000)) << "Escape on a focused tile left the popover open";
    EXPECT_FALSE(apptest::awaitFuture(answer)) << "Escape on a tile picked a shape";
}

// Tab in the gallery goes from tile to tile and comes back round; the scrolling
// column takes no stop of its own, which would show nothing.
TEST(ShapeGalleryPanel, TabGoesFromTileToTileWithoutAnEmptyStop)
{
    apptest::ensureGuiApp();
    QWidget window;
    ASSERT_TRUE(showActive(window));
    const auto answer = showShapeGallery(&window, std::nullopt, QStringLiteral("Shape"),
                                         ShapeGallery::shapesOf(ShapeCategory::stars));
    ShapeGalleryPanel* panel = nullptr;
    apptest::spinUntil([&] { return (panel = window.findChild<ShapeGalleryPanel*>()) != nullptr; }, 5000);
    ASSERT_FALSE(panel->tiles().empty());
    const apptest::TabRound round = apptest::walkTab(panel->tiles().front(), &window);
    EXPECT_TRUE(apptest::wentRoundThroughControls(round));
    EXPECT_GE(round.visited.size(), qsizetype(panel->tiles().size())) << "every tile is a stop";
    if (auto* host = pellavo::ox::OverlayHost::of(&window))
        while (auto* route = host->current())
            route->remove();
}

} // namespace shape_gallery_panel_test
