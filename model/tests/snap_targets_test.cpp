#include "model/snapping/snap_targets.h"

#include <gtest/gtest.h>

namespace snap_targets_test {

using namespace pellavo::model;

TEST(SnapTargets, EmptyTargetsSnapOnlyToTheGrid)
{
    const Box box{103, 48, 50, 50};
    const SnapResult none = SnapTargets::empty().snapMove(box, true, 0, 10);
    EXPECT_EQ(none.dx, 0);
    EXPECT_EQ(none.dy, 0);
    EXPECT_TRUE(none.guides.empty());
    EXPECT_TRUE(none.marks.empty());
    const SnapResult grid = SnapTargets::empty().snapMove(box, true, 25, 1);
    EXPECT_EQ(grid.dx, -3); // 103 -> 100, no threshold for the grid
    EXPECT_EQ(grid.dy, 2);  // 48 -> 50
}

TEST(SnapTargets, InnerMarginBoxOnlyWhenTheSlideIsLargeEnough)
{
    const Box slide{0, 0, 1000, 500};
    EXPECT_EQ(SnapTargets::forSlide({}, {}, {}, slide, 50).boxes().size(), 2u);
    EXPECT_EQ(SnapTargets::forSlide({}, {}, {}, slide, 250).boxes().size(), 1u);
    const auto withGuides = SnapTargets::forSlide({300}, {120}, {Box{1, 2, 3, 4}}, slide, 0);
    ASSERT_EQ(withGuides.boxes().size(), 4u);
    EXPECT_EQ(withGuides.boxes()[2].x, 300);
    EXPECT_EQ(withGuides.boxes()[2].width, 0);
    EXPECT_EQ(withGuides.boxes()[2].height, 500);
    EXPECT_EQ(withGuides.boxes()[3].y, 120);
}

TEST(SnapTargets, MoveAlignsToTheNearestEdgeOrCentre)
{
    const SnapTargets targets({Box{100, 0, 100, 100}});
    // The moved box's centre (203) is 3 from the target's right edge (200).
    const SnapResult r = targets.snapMove(Box{183, 300, 40, 40}, true, 0, 5);
    EXPECT_EQ(r.dx, -3);
    EXPECT_EQ(r.dy, 0);
    ASSERT_FALSE(r.guides.empty());
    EXPECT_EQ(r.guides[0], (GuideLine{true, 200, 0, 340}));
    // Beyond the threshold nothing snaps.
    EXPECT_EQ(targets.snapMove(Box{183, 300, 40, 40}, true, 0, 2).dx, 0);
}

TEST(SnapTargets, EqualSpacingBetweenNeighbours)
{
    // Neighbours at 0..100 and 300..400 in one row; a 60-wide box near the middle
    // is centred in the gap (70 on each side).
    const SnapTargets targets({Box{0, 0, 100, 100}, Box{300, 0, 100, 100}});
    const SnapResult r = targets.snapMove(Box{168, 20, 60, 60}, true, 0, 5);
    EXPECT_EQ(r.dx, 2);
    ASSERT_EQ(r.marks.size(), 2u);
    EXPECT_EQ(r.marks[0], (SpacingMark{false, 50, 100, 170}));
    EXPECT_EQ(r.marks[1], (SpacingMark{false, 50, 230, 300}));
}

TEST(SnapTargets, NoBetweenCandidateWhenTheGapIsTooSmall)
{
    const SnapTargets targets({Box{0, 0, 100, 100}, Box{150, 0, 100, 100}});
    // 80 wide, centred on a 50 gap: "between" would be offset 0, yet it is not a
    // candidate, so the left edge aligns with the first box's right edge instead.
    const SnapResult r = targets.snapMove(Box{85, 20, 80, 60}, true, 0, 20);
    EXPECT_EQ(r.dx, 15);
    EXPECT_TRUE(r.marks.empty());
}

TEST(SnapTargets, SpacingContinuesAPair)
{
    // PP at 0..100, P at 150..250: a box at 301 continues the 50 gap at 300.
    const SnapTargets targets({Box{0, 0, 100, 100}, Box{150, 0, 100, 100}});
    const SnapResult r = targets.snapMove(Box{301, 10, 77, 33}, true, 0, 3);
    EXPECT_EQ(r.dx, -1);
    ASSERT_EQ(r.marks.size(), 2u);
    EXPECT_EQ(r.marks[0].start, 100);
    EXPECT_EQ(r.marks[0].end, 150);
    EXPECT_EQ(r.marks[1].start, 250);
    EXPECT_EQ(r.marks[1].end, 300);
}

TEST(SnapTargets, AlignmentWinsATieAndBringsNoMarks)
{
    // The left edge is 2 from a target coordinate (304) and 2 from the position that
    // continues the pair's gap (300): equal offsets, the alignment is kept.
    const SnapTargets targets({Box{0, 0, 100, 100}, Box{150, 0, 100, 100}, Box{304, 500, 0, 0}});
    const SnapResult r = targets.snapMove(Box{302, 10, 77, 33}, true, 0, 3);
    EXPECT_EQ(r.dx, 2);
    EXPECT_TRUE(r.marks.empty());
}

TEST(SnapTargets, ZeroWidthBoxGivesOneVerticalGuide)
{
    const SnapTargets targets({Box{100, 0, 50, 50}});
    const auto guides = targets.guideLines(Box{100, 200, 0, 10});
    ASSERT_EQ(guides.size(), 1u);
    EXPECT_EQ(guides[0], (GuideLine{true, 100, 0, 210}));
}

TEST(SnapTargets, ResizeWithOneAxisKeepsXOnATie)
{
    const SnapTargets targets({Box{100, 100, 100, 100}});
    const SnapResult both = targets.snapEdges(Box{0, 0, 98, 98}, true, false, 1, 1, 0, 5);
    EXPECT_EQ(both.dx, 2);
    EXPECT_EQ(both.dy, 2);
    const SnapResult one = targets.snapEdges(Box{0, 0, 98, 98}, true, true, 1, 1, 0, 5);
    EXPECT_EQ(one.dx, 2);
    EXPECT_EQ(one.dy, 0);
    // The left edge moving: 103 -> 100.
    EXPECT_EQ(targets.snapEdges(Box{103, 0, 20, 20}, true, false, -1, 0, 0, 5).dx, -3);
    // Without targets the grid decides.
    EXPECT_EQ(targets.snapEdges(Box{0, 0, 98, 98}, false, false, 1, 0, 40, 5).dx, -18); // 98 -> 80
}

} // namespace snap_targets_test
