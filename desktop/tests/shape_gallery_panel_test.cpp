// The shape gallery: its sections for the drawing and the change-shape lists,
// the line preview, and a pick answering the popover.
#include "desktop/features/shapes_images/shape_gallery_panel.h"

#include "desktop/tests/desktop_support.h"
#include "ox_kit/base/overlay_host.h"

#include <QTest>

#include <gtest/gtest.h>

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
