/*
 * Checks the transform that turns upright text layout into a vertical box, and the comparison,
 * hashing and printing of snap marks.
 */
#include "model/snapping/snap_marks.h"
#include "model/text/vertical_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace vertical_text_and_marks_test {

using namespace pellavo::model;

TEST(VerticalText, QuarterTurnsPlaceUprightLayoutIntoTheBox)
{
    // The box is 100 by 50, so the upright layout is 50 by 100. Clockwise maps (x, y) to (100 - y,
    // x): the far corner (50, 100) lands on (0, 50).
    auto cw = verticalTextTransform(TextVertical::rotated90, 100, 50);
    ASSERT_TRUE(cw);
    EXPECT_EQ(cw->apply({0, 0}), (Vec2{100, 0}));
    EXPECT_EQ(cw->apply({50, 100}), (Vec2{0, 50}));
    EXPECT_EQ(verticalTextTransform(TextVertical::eastAsian, 100, 50), cw);

    // Counterclockwise maps (x, y) to (y, 50 - x), so the origin lands on (0, 50).
    auto ccw = verticalTextTransform(TextVertical::rotated270, 100, 50);
    ASSERT_TRUE(ccw);
    EXPECT_EQ(ccw->apply({0, 0}), (Vec2{0, 50}));
    EXPECT_EQ(ccw->apply({50, 100}), (Vec2{100, 0}));

    EXPECT_FALSE(verticalTextTransform(TextVertical::horizontal, 100, 50));
    EXPECT_FALSE(verticalTextTransform(TextVertical::stacked, 100, 50));
}

TEST(SnapMarks, CompareFieldsEvenAgainstThemselvesAndPrint)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN never equals itself, so an equality that took a shortcut for the same object would fail
    // here.
    GuideLine a{true, nan, 0, 1};
    EXPECT_FALSE(a == a);
    SpacingMark s{false, nan, 0, 1};
    EXPECT_FALSE(s == s);

    GuideLine g{true, 10, 0, 100};
    EXPECT_EQ(g, (GuideLine{true, 10, 0, 100}));
    EXPECT_EQ(g.hash(), (GuideLine{true, 10, 0, 100}).hash());
    EXPECT_NE(g, (GuideLine{false, 10, 0, 100}));
    EXPECT_EQ(g.toString(), QStringLiteral("GuideLine(x = 10.0, 0.0..100.0)"));
    EXPECT_EQ((GuideLine{false, 2.5, -1, 3}).toString(), QStringLiteral("GuideLine(y = 2.5, -1.0..3.0)"));
}

} // namespace vertical_text_and_marks_test
