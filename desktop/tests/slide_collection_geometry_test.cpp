// Thumbnail cells of the slide panel and the sorter, the rows a scroll position
// shows, and the titles read out for a slide.
#include "desktop/features/slide_panel/slide_collection_geometry.h"

#include "model/objects/placeholder.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace slide_collection_geometry_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using pellavo::desktop::SlideCollectionGeometry;
using pellavo::desktop::SlideCollectionLayout;
using pellavo::desktop::slideTitleOf;

TEST(SlideCollectionGeometry, CellsForAWidthAndASlideShape)
{
    // Slide sizes are whole numbers and the aspect is width over height, here 16:9.
    const double wide = SlideCollectionGeometry::aspectOf(12192000, 6858000);
    // The strip takes 16 off the panel width for the cell, 200 - 16 = 184, and another 28 for the
    // thumbnail, 184 - 28 = 156. The row adds 8 to the thumbnail's height.
    const auto panel = SlideCollectionGeometry::compute(SlideCollectionLayout::strip, 200, wide);
    EXPECT_EQ(panel.columns, 1);
    EXPECT_DOUBLE_EQ(panel.cellWidth, 184);
    EXPECT_DOUBLE_EQ(panel.thumbWidth, 156);
    EXPECT_DOUBLE_EQ(panel.thumbHeight, 156 / wide);
    EXPECT_DOUBLE_EQ(panel.rowExtent, 156 / wide + 8);
    // Cell and thumbnail have separate lower limits. A width of 30 would leave a cell of 14, which
    // is raised to 40; 40 - 28 = 12 is then raised to 24.
    const auto narrow = SlideCollectionGeometry::compute(SlideCollectionLayout::strip, 30, wide);
    EXPECT_DOUBLE_EQ(narrow.cellWidth, 40);
    EXPECT_DOUBLE_EQ(narrow.thumbWidth, 24);

    // The grid shares 700 - 16 = 684 among three columns with two gaps of 8 between them, hence
    // the further 16 taken off before dividing.
    const auto sorter = SlideCollectionGeometry::compute(SlideCollectionLayout::grid, 700, wide);
    EXPECT_EQ(sorter.columns, 3);
    EXPECT_DOUBLE_EQ(sorter.thumbWidth, (684.0 - 16) / 3);
    EXPECT_DOUBLE_EQ(sorter.rowExtent, 18 + sorter.thumbHeight + 16);
    EXPECT_EQ(SlideCollectionGeometry::compute(SlideCollectionLayout::grid, 100, wide).columns, 1);
    // Slide 4 sits in row 1, column 1: x is the margin of 8, one cell and a gap of 8, and y is one
    // row plus the top margin.
    EXPECT_EQ(sorter.cellOrigin(4), QPointF(sorter.cellWidth + 16, sorter.rowExtent + 8));

    // A height of zero cannot be divided by and falls back to 16:9.
    EXPECT_DOUBLE_EQ(SlideCollectionGeometry::aspectOf(12192000, 0), 16.0 / 9.0);
    EXPECT_DOUBLE_EQ(SlideCollectionGeometry::aspectOf(9144000, 6858000), 4.0 / 3.0);
}

TEST(SlideCollectionGeometry, VisibleRowsAndRevealing)
{
    SlideCollectionGeometry strip;
    strip.rowExtent = 100;
    // Rows 0..4 touch a 300-high viewport at 150; the slide before them is included.
    EXPECT_EQ(strip.visibleRange(150, 300, 500), std::make_pair(1, 6));
    // The second number is an exclusive end and is cut to the slide count, here 2.
    EXPECT_EQ(strip.visibleRange(0, 300, 2), std::make_pair(0, 2));
    SlideCollectionGeometry grid = strip;
    grid.columns = 3;
    // Ranges count slides, not rows: rows 2 to 4 of three slides each give 6 up to, but not
    // including, 15.
    EXPECT_EQ(grid.visibleRange(250, 100, 20), std::make_pair(6, 15));

    // A slide in view stays put; one above scrolls to its row, one below to its
    // bottom plus the margins; the offset never leaves the scroll range.
    EXPECT_FALSE(strip.revealOffset(2, 150, 300, 5000));
    EXPECT_EQ(strip.revealOffset(1, 150, 300, 5000), 100);
    // Slide 4 starts at 400 and its row plus margins takes 116, so its bottom at 516 meets the
    // viewport's lower edge at offset 216.
    EXPECT_EQ(strip.revealOffset(4, 150, 300, 5000), 400 + 116 - 300);
    // Slide 40 would need 4000 + 116 - 300 = 3816, which is cut to the largest offset, 1000.
    EXPECT_EQ(strip.revealOffset(40, 150, 300, 1000), 1000);
}

TEST(SlideCollectionGeometry, TitlesAreFoldedAndCut)
{
    const auto titled = [](const QString& text) {
        // The title shape is second in the slide's order, behind b, so it has to be found by its
        // placeholder role and not by being first.
        ObjectBase base = baseIn("s1");
        base.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
        const std::vector<EntityRef> list{root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}),
                                          layout("l1", "m1"), slide("s1", "l1", {"b", "t"}), shape("b", "s1"),
                                          shapeWith("t", base, TextBody::plain(text))};
        const Presentation deck = Presentation::fromEntities(list);
        return slideTitleOf(deck, *deck.slide("s1"));
    };
    EXPECT_EQ(titled("  Plano \t de   voo "), "Plano de voo");
    // Eighty characters pass whole; the 81st is replaced by the ellipsis, so a cut title is 81
    // characters long.
    EXPECT_EQ(titled(QString(80, 'x')), QString(80, 'x'));
    EXPECT_EQ(titled(QString(81, 'x')), QString(80, 'x') + QStringLiteral("…"));
    EXPECT_FALSE(titled("   "));
}

} // namespace slide_collection_geometry_test

namespace slide_collection_geometry_test {

TEST(SlideCollectionGeometry, HitsDropGapsAndEdgeScrolling)
{
    SlideCollectionGeometry strip;
    strip.rowExtent = 100;
    strip.cellWidth = 184;
    EXPECT_EQ(strip.indexAt({20, 8}, 5), 0);
    // Rows start below a margin of 8: (307 - 8) / 100 is 2.99, still slide 2. Above that margin,
    // or past the last of the five slides, there is no hit.
    EXPECT_EQ(strip.indexAt({20, 307}, 5), 2);
    EXPECT_FALSE(strip.indexAt({20, 7}, 5));
    EXPECT_FALSE(strip.indexAt({20, 508}, 5));
    // Nearest boundary between rows: the top half of slide 3 drops before it.
    EXPECT_EQ(strip.dropGapAt({20, 308}, 5), 3);
    EXPECT_EQ(strip.dropGapAt({20, 360}, 5), 4);
    // Unlike a hit, a drop always finds a gap: far below the list it is the one after the last
    // slide, and an empty list has gap 0.
    EXPECT_EQ(strip.dropGapAt({20, 5000}, 5), 5);
    EXPECT_EQ(strip.dropGapAt({20, 0}, 0), 0);

    SlideCollectionGeometry grid = strip;
    grid.layout = SlideCollectionLayout::grid;
    grid.columns = 3;
    grid.cellWidth = 220;
    // Columns repeat every 228, a cell of 220 plus a gap of 8. This point is in column 2 of row 1,
    // so 1 * 3 + 2 = 5. One row lower would be slide 8, which a deck of 7 does not have.
    EXPECT_EQ(grid.indexAt({8 + 228 * 2 + 10, 108}, 7), 5);
    EXPECT_FALSE(grid.indexAt({8 + 228 * 2 + 10, 208}, 7));
    // In the grid the gap is chosen across the row: 200 is past the middle of the 220 wide cell of
    // slide 4, so the drop goes after it, at gap 5.
    EXPECT_EQ(grid.dropGapAt({8 + 228 + 200, 150}, 7), 5);
    EXPECT_EQ(grid.dropGapAt({8 + 228 * 3, 250}, 7), 7);

    // The sign gives the direction, negative being up. Both values fit 0.6 per pixel of depth into
    // a band of 32 at the edge: (32 - 10) * 0.6 = 13.2 and (32 - 2) * 0.6 = 18.
    EXPECT_DOUBLE_EQ(SlideCollectionGeometry::autoScrollStep(390, 400), 13.2);
    EXPECT_DOUBLE_EQ(SlideCollectionGeometry::autoScrollStep(2, 400), -18);
    EXPECT_EQ(SlideCollectionGeometry::autoScrollStep(200, 400), 0);
}

} // namespace slide_collection_geometry_test
