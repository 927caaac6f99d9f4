/*
 * Checks the table value types and their length arithmetic by comparing results with values worked
 * out by hand. Widths and lengths are tested for exact integer totals, with the rounding remainder
 * going to a definite place. Ranges, band flags and enumerations are tested for equality, hash and
 * text form. The tests share no state, since each builds its own values, so they can run in any
 * order.
 */
#include "model/base/hash.h"
#include "model/edits/table_ops.h"
#include "model/table/cell_range.h"
#include "model/table/table_bands.h"
#include "model/table/table_lengths.h"
#include "model/table/table_look.h"
#include "model/table/table_side.h"
#include "model/table/table_style_part.h"

#include <gtest/gtest.h>

#include <numeric>

namespace table_values_test {

using namespace pellavo::model;
using Lengths = std::vector<int64_t>;

TEST(TableOps, EvenWidthsGiveTheRemainderToTheFirstColumns)
{
    // 1000000 / 3 is 333333 with 1 left over, and that unit goes to the first column. In the next
    // case 10 / 4 leaves 2, so the first two columns get 3.
    EXPECT_EQ(TableOps::evenWidths(1000000, 3), (Lengths{333334, 333333, 333333}));
    EXPECT_EQ(TableOps::evenWidths(10, 4), (Lengths{3, 3, 2, 2}));
    EXPECT_EQ(TableOps::evenWidths(9, 3), (Lengths{3, 3, 3}));
    // With fewer units than columns the quotient is 0 and only the remainder is dealt out, so zero
    // widths are a legal result.
    EXPECT_EQ(TableOps::evenWidths(2, 5), (Lengths{1, 1, 0, 0, 0}));
    // Zero columns must give an empty list and not reach the division.
    EXPECT_TRUE(TableOps::evenWidths(100, 0).empty());
}

TEST(TableLengths, SpreadEvenlyAlwaysAddsUpToTheTotal)
{
    // Negative totals are included because integer division truncates towards zero and leaves a
    // negative remainder: -7 over 3 has to come out as one -3 and two -2 to meet both checks
    // below.
    for (int64_t total : {int64_t(0), int64_t(7), int64_t(-7), int64_t(12192000), int64_t(-1)}) {
        for (int count : {1, 2, 3, 7}) {
            const Lengths out = spreadEvenly(total, count);
            ASSERT_EQ(out.size(), size_t(count));
            EXPECT_EQ(std::accumulate(out.begin(), out.end(), int64_t(0)), total) << total << "/" << count;
            const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
            EXPECT_LE(*hi - *lo, 1);
        }
    }
}

TEST(TableLengths, ScaleLengthsKeepsProportionsAndTheExactTotal)
{
    struct Row { Lengths in; int64_t total; Lengths out; };
    // Rounding is applied to the running sum and not to single lengths. For {1, 1, 1} and 10 the
    // ends fall at 3.33, 6.67 and 10, round to 3, 7 and 10, and their differences are 3, 4, 3. For
    // {5, -1, 4} and 16 the ends are 10, 8 and 16; the second lies behind the first, so it gives 0
    // and the last takes 6.
    const Row rows[] = {
        {{1, 1, 1}, 10, {3, 4, 3}},
        {{0, 0}, 5, {3, 2}},
        {{}, 5, {}},
        {{100, 300}, 400, {100, 300}},
        {{100, 300}, 800, {200, 600}},
        {{1, 2, 3}, 7, {1, 3, 3}},     // rounding carried: 1.17, 3.5, 7
        {{-5, 3}, 6, {3, 3}},          // sum below 1 spreads evenly
        {{5, -1, 4}, 16, {10, 0, 6}},  // a negative share never becomes a negative length
        {{1000, 1000}, 0, {0, 0}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(scaleLengths(r.in, r.total), r.out) << r.total;
}

TEST(TableLengths, ScaleLengthsSurvivesHugeLengths)
{
    // The sum, 2^61, still fits in 64 bits, but a length multiplied by the total of 1000 does not,
    // so a plain int64_t product would overflow.
    const int64_t big = int64_t(1) << 60;
    const Lengths out = scaleLengths({big, big}, 1000);
    EXPECT_EQ(out, (Lengths{500, 500}));
}

TEST(CellRange, CornersAreNormalised)
{
    // Rows and columns are sorted independently: the corners (3,0) and (1,2) are bottom left and
    // top right, yet the result runs from (1,0) to (3,2).
    const CellRange r(3, 0, 1, 2);
    EXPECT_EQ(r.firstRow, 1);
    EXPECT_EQ(r.firstColumn, 0);
    EXPECT_EQ(r.lastRow, 3);
    EXPECT_EQ(r.lastColumn, 2);
    // The opposite diagonal, given in the other order, must be the same value and so must have the
    // same hash.
    EXPECT_EQ(r, CellRange(1, 2, 3, 0));
    EXPECT_EQ(r.hash(), CellRange(1, 2, 3, 0).hash());
    EXPECT_NE(r, CellRange(1, 0, 3, 1));
    EXPECT_EQ(r.toString(), QStringLiteral("CellRange(1,0 \u2192 3,2)"));
}

TEST(CellRange, PositionsRunRowByRowLeftToRight)
{
    // Both last indexes are inclusive: rows 1 to 2 and columns 2 to 4 give 2 * 3 = 6 positions.
    std::vector<CellPosition> seen;
    for (CellPosition p : CellRange(1, 2, 2, 4).positions())
        seen.push_back(p);
    const std::vector<CellPosition> expected = {{1, 2}, {1, 3}, {1, 4}, {2, 2}, {2, 3}, {2, 4}};
    EXPECT_EQ(seen, expected);

    auto single = CellRange::single(5, 5).positions();
    EXPECT_EQ(std::distance(single.begin(), single.end()), 1);
    EXPECT_EQ(*single.begin(), (CellPosition{5, 5}));
}

TEST(TableBands, TextNamesTheFlagsThatAreOn)
{
    EXPECT_EQ(TableBands{}.toString(), QStringLiteral("TableBands()"));
    EXPECT_EQ(TableBands::forNewTable().toString(), QStringLiteral("TableBands(firstRow, bandRows)"));
    const TableBands all{true, true, true, true, true, true};
    EXPECT_EQ(all.toString(),
              QStringLiteral("TableBands(firstRow, lastRow, firstColumn, lastColumn, bandRows, bandColumns)"));
}

TEST(TableBands, EveryFlagTakesPartInEqualityAndHash)
{
    const TableBands base;
    // The bound must match the length of the fields array below; a flag added to TableBands needs
    // an entry there and a higher bound here.
    for (int flag = 0; flag < 6; ++flag) {
        TableBands b;
        bool* fields[] = {&b.firstRow, &b.lastRow, &b.firstColumn, &b.lastColumn, &b.bandRows, &b.bandColumns};
        *fields[flag] = true;
        EXPECT_NE(b, base) << flag;
        // Unequal values may share a hash in general; here a difference is demanded so that a flag
        // left out of the hash is noticed.
        EXPECT_NE(b.hash(), base.hash()) << flag;
    }
}

TEST(TableEnumerations, TextFormsAndNameLookup)
{
    EXPECT_EQ(toString(TableSide::bottom), QStringLiteral("TableSide.bottom"));
    EXPECT_EQ(toString(TableLook::grid), QStringLiteral("TableLook.grid"));
    EXPECT_EQ(toString(TableStylePart::northWestCell), QStringLiteral("TableStylePart.northWestCell"));
    EXPECT_EQ(toString(TableStylePart::bandColumn1), QStringLiteral("TableStylePart.bandColumn1"));
    EXPECT_EQ(tableLookFromName(u"plain"), TableLook::plain);
    // The lookup is case-sensitive, and an unknown name gives nullopt instead of a default look.
    EXPECT_EQ(tableLookFromName(u"Plain"), std::nullopt);
    EXPECT_EQ(tableLookFromName(u""), std::nullopt);
}

} // namespace table_values_test
