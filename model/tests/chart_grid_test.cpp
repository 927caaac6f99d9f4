/*
 * Drives a chart's editable table: a model becomes a grid, edits yield new grids, and the grid is
 * written back over a base model that supplies colours. Since an edit returns a new grid, its
 * result can be compared with the untouched original. Clipboard text is parsed into rows of cells,
 * which a paste spreads over names and values. Exceeded size limits surface as exceptions, and a
 * helper turns those into keys that can be compared.
 */
#include "model/chart/chart_grid.h"
#include "model/chart/chart_number_format.h"
#include "model/entity/model_limits.h"
#include "model/style/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace chart_grid_test {

using namespace pellavo::model;
using Block = ChartGrid::Block;

namespace {

ChartSeries series(const QString& name, ChartValues values, Ref<ColorValue> color = {})
{
    ChartSeries s;
    s.name = name;
    s.values = std::move(values);
    s.color = std::move(color);
    return s;
}

// Value i of series j is 10 * j + i, so a number names its own cell: with three categories S2
// holds 10, 11 and 12. Later expectations such as 10.0 after a removal rest on this.
ChartModel columnModel(int categories, int seriesCount)
{
    ChartModel m;
    for (int i = 0; i < categories; ++i)
        m.categories.push_back(QStringLiteral("C%1").arg(i + 1));
    for (int j = 0; j < seriesCount; ++j) {
        ChartValues values;
        for (int i = 0; i < categories; ++i)
            values.push_back(double(10 * j + i));
        m.series.push_back(series(QStringLiteral("S%1").arg(j + 1), values));
    }
    return m;
}

QString namedCategory(int count) { return QStringLiteral("Category %1").arg(count + 1); }
QString namedSeries(int count) { return QStringLiteral("Series %1").arg(count + 1); }

// Empty means run finished without hitting a limit. Other exception types are not caught here, so
// they fail the calling test instead of passing for a limit.
std::optional<QString> limitKeyOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const ModelLimitException& e) {
        return e.key();
    }
    return std::nullopt;
}

} // namespace

TEST(ChartGrid, RoundTripsAModelAndKeepsGapsAsGaps)
{
    ChartModel m = columnModel(3, 2);
    m.series[1].values = {1.0, std::nullopt}; // shorter than the rest
    const ChartGrid grid = ChartGrid::fromModel(m);
    ASSERT_EQ(grid.categories, (std::vector<QString>{"C1", "C2", "C3"}));
    EXPECT_EQ(grid.valueAt(1, 1), std::nullopt);
    EXPECT_EQ(grid.valueAt(2, 1), std::nullopt);
    EXPECT_EQ(grid.valueAt(5, 0), std::nullopt);

    const ChartModel back = grid.toModel(m);
    // The short series comes back padded with gaps, one entry per category.
    EXPECT_EQ(back.series[1].values, (ChartValues{1.0, std::nullopt, std::nullopt}));
    EXPECT_EQ(back.series[0].values, m.series[0].values);
    EXPECT_EQ(back.categories, m.categories);
}

TEST(ChartGrid, CleansNamesToOneLineOf255Units)
{
    const ChartGrid grid = ChartGrid::fromModel(columnModel(2, 1));
    // A CRLF is one line break, so one space.
    EXPECT_EQ(grid.withCategory(0, "a\nb\r\nc\td\u2028e").categories[0], QStringLiteral("a b c d e"));
    EXPECT_EQ(grid.withSeriesName(0, QString(300, u'x')).seriesNames[0].size(), 255);
    // A cut never leaves half a surrogate pair.
    const QString pairs = QString(254, u'x') + QString::fromUcs4(U"\U0001F600\U0001F600");
    // The string is 258 units long. A cut at 255 would keep the first half of the first emoji, so
    // the cut moves back to 254 and drops the pair whole.
    EXPECT_EQ(grid.withSeriesName(0, pairs).seriesNames[0], QString(254, u'x'));
    EXPECT_EQ(grid.insertCategory(9, "new\nline").categories.back(), QStringLiteral("new line"));
}

TEST(ChartGrid, InsertsAndRemovesWithClampedIndexes)
{
    const ChartGrid grid = ChartGrid::fromModel(columnModel(3, 2));
    const ChartGrid moreRows = grid.insertCategory(2, "X");
    EXPECT_EQ(moreRows.categories, (std::vector<QString>{"C1", "C2", "X", "C3"}));
    EXPECT_EQ(moreRows.values[2], (std::vector<std::optional<double>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(grid.insertCategory(-5, "F").categories.front(), QStringLiteral("F"));
    const ChartGrid moreSeries = grid.insertSeries(99, "N");
    EXPECT_EQ(moreSeries.seriesNames.back(), QStringLiteral("N"));
    for (const auto& row : moreSeries.values)
        EXPECT_EQ(row.size(), 3u);
    // Insertion clamps its index, removal does not: 3 is one past the last row and -1 before the
    // first series, and clamping either would delete a real entry.
    EXPECT_EQ(grid.removeCategoryAt(3), grid);
    EXPECT_EQ(grid.removeSeriesAt(-1), grid);
    EXPECT_EQ(grid.removeCategoryAt(0).categories.front(), QStringLiteral("C2"));
    EXPECT_EQ(grid.removeSeriesAt(0).values[0], (std::vector<std::optional<double>>{10.0}));
}

TEST(ChartGrid, StoresNonFiniteValuesAsGaps)
{
    const ChartGrid grid = ChartGrid::fromModel(columnModel(2, 2));
    // A stored NaN would also upset comparisons between grids, because NaN is unequal even to
    // itself.
    EXPECT_EQ(grid.withValue(0, 0, std::numeric_limits<double>::quiet_NaN()).valueAt(0, 0), std::nullopt);
    EXPECT_EQ(grid.withValue(0, 0, std::numeric_limits<double>::infinity()).valueAt(0, 0), std::nullopt);
    EXPECT_EQ(grid.withValue(1, 1, 7.5).valueAt(1, 1), 7.5);
}

// A cell, category or series name asked for outside the grid (an editor's stale
// row, a paste off its edge) changes nothing and touches nothing beside it.
TEST(ChartGrid, EditsOutsideTheGridChangeNothing)
{
    const ChartGrid grid = ChartGrid::fromModel(columnModel(3, 2));
    // At the largest int, index + 1 overflows, so a bounds check has to compare without adding.
    // The other values in the loops are the nearest ones outside: -1, row 3 of three and series 2
    // of two.
    constexpr int kFar = std::numeric_limits<int>::max();
    for (const int row : {-1, 3, kFar}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(grid.withCategory(row, "X"), grid);
        EXPECT_EQ(grid.withValue(row, 0, 1.0), grid);
    }
    for (const int series : {-1, 2, kFar}) {
        SCOPED_TRACE(series);
        EXPECT_EQ(grid.withSeriesName(series, "X"), grid);
        EXPECT_EQ(grid.withValue(0, series, 1.0), grid);
    }
}

TEST(ChartGrid, ColoursFollowPositionsNotNames)
{
    ChartModel m = columnModel(2, 3);
    const Ref<ColorValue> red = FixedColor::make(0xFF0000);
    const Ref<ColorValue> green = FixedColor::make(0x00FF00);
    const Ref<ColorValue> blue = FixedColor::make(0x0000FF);
    m.series[0].color = red;
    m.series[1].color = green;
    m.series[2].color = blue;
    m.series[0].pointColors = ChartPointColors{blue};

    // Colours come from the base model by index, after the removal. S2 moves to index 0 and takes
    // red, S3 takes green, and blue goes unused as a series colour.
    const ChartModel after = ChartGrid::fromModel(m).removeSeriesAt(0).toModel(m);
    ASSERT_EQ(after.series.size(), 2u);
    EXPECT_EQ(after.series[0].name, QStringLiteral("S2"));
    EXPECT_EQ(after.series[0].color, red);
    EXPECT_EQ(after.series[1].color, green);
    // Point colours are cut or padded to the rows.
    ASSERT_TRUE(after.series[0].pointColors);
    EXPECT_EQ(after.series[0].pointColors->size(), 2u);
    EXPECT_EQ((*after.series[0].pointColors)[0], blue);
    EXPECT_EQ((*after.series[0].pointColors)[1], nullptr);
    EXPECT_FALSE(after.series[1].pointColors);
}

TEST(ChartGrid, ScatterChartsShareTheFirstSeriesXValues)
{
    ChartModel m;
    m.type = ChartType::scatter;
    m.series = {series("A", {1.0, 2.0}), series("B", {3.0, 4.0, 5.0})};
    m.series[0].xValues = ChartValues{0.5, 1.5};
    m.series[1].xValues = ChartValues{9.0, 8.0, 7.0};
    const ChartGrid grid = ChartGrid::fromModel(m);
    // The x column comes from the first series; a row past its x values is empty.
    EXPECT_EQ(grid.categories, (std::vector<QString>{"0.5", "1.5", ""}));
    // The edit touches a y value only. On the way back the x column's text is read as numbers
    // again, the empty cell turns into a gap, and B's own 9, 8, 7 give way to the shared list.
    const ChartModel back = grid.withValue(0, 0, 6.0).toModel(m);
    EXPECT_TRUE(back.categories.empty());
    for (const ChartSeries& s : back.series)
        EXPECT_EQ(s.xValues, (ChartValues{0.5, 1.5, std::nullopt}));
}

TEST(ChartGrid, TheConversionChecksTheSizeLimitsFirst)
{
    struct Case {
        int64_t series;
        int64_t rows;
        std::optional<QString> key;
    };
    // The point limit is on series times rows: 50 x 200 is exactly 10000 and passes, 2 x 5001 is
    // 10002 and fails. With no series the product is 0, so the category limit has to catch the
    // 10001 rows.
    const Case cases[] = {
        {50, 200, std::nullopt},
        {51, 1, QStringLiteral("chartSeries")},
        {1, 10000, std::nullopt},
        {1, 10001, QStringLiteral("chartPoints")},
        {0, 10001, QStringLiteral("chartCategories")},
        {2, 5001, QStringLiteral("chartPoints")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(limitKeyOf([&c] { checkChartSize(c.series, c.rows); }), c.key) << c.series << " x " << c.rows;

    // Growing to 51 series is allowed while editing; the refusal comes from toModel.
    const ChartGrid grid = ChartGrid::fromModel(columnModel(1, 50)).insertSeries(50, "S51");
    EXPECT_EQ(limitKeyOf([&grid] { (void)grid.toModel(ChartModel{}); }), QStringLiteral("chartSeries"));
}

TEST(ChartGrid, NamesColumnsLikeASpreadsheet)
{
    // Counting starts at 1 and has no zero digit: 26 is Z, 27 is 1 * 26 + 1 and so AA, and 702 is
    // 26 * 26 + 26 and so ZZ, after which a third letter begins.
    const std::pair<int, const char*> cases[] = {{1, "A"}, {2, "B"}, {26, "Z"}, {27, "AA"}, {52, "AZ"},
                                                 {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
    for (const auto& [index, name] : cases)
        EXPECT_EQ(ChartGrid::columnName(index), QString::fromLatin1(name)) << index;
}

TEST(ChartPaste, ReadsSpreadsheetCells)
{
    const QString q = QStringLiteral("\"");
    struct Case {
        QString text;
        Block block;
    };
    // A quote mark opens a quoted cell only at the cell's start, so a"b keeps its mark, and text
    // after the closing mark joins the cell. Blank lines at the end vanish, but a last line
    // holding a tab counts as two empty cells. Commas and semicolons do not split.
    const Case cases[] = {
        {"a\tb\r\n1\t2\r\n", {{"a", "b"}, {"1", "2"}}},
        // A quoted cell keeps tabs, line breaks and one mark of a doubled mark.
        {q + "x\ty\nz" + q + q + "w" + q + "\tnext", {{"x\ty\nz\"w", "next"}}},
        {q + "ab" + q + "c", {{"abc"}}},
        {"a" + q + "b", {{"a\"b"}}},
        {"a\tb\t", {{"a", "b", ""}}},
        {"a\n\n\r\n", {{"a"}}},
        {"a\n\t", {{"a"}, {"", ""}}},
        {"a\rb\r\nc", {{"a"}, {"b"}, {"c"}}},
        {"1,5;2\t3", {{"1,5;2", "3"}}},
        {"\r\n\n", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartPaste::parse(c.text), c.block) << c.text.toStdString();
}

TEST(ChartPaste, StopsAtTheCellCap)
{
    QString text;
    // With a hundred cells to a row, the cap falls exactly at the end of row 200, and the number
    // 20000 would open row 201.
    for (int i = 0; i < 20001; ++i)
        text += (i % 100 == 99) ? QStringLiteral("%1\n").arg(i) : QStringLiteral("%1\t").arg(i);
    const Block block = ChartPaste::parse(text);
    size_t cells = 0;
    for (const auto& row : block)
        cells += row.size();
    EXPECT_EQ(cells, 20000u);
    EXPECT_EQ(block.back().back(), QStringLiteral("19999"));

    // The cap can fall in the middle of a row: the row keeps the cells it has.
    QString oneRow;
    for (int i = 0; i < 20005; ++i)
        oneRow += QStringLiteral("v\t");
    const Block wide = ChartPaste::parse(oneRow);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].size(), 20000u);
}

TEST(ChartPaste, ABlockAtTheCornerNamesSeriesAndCategories)
{
    const ChartModel m = columnModel(2, 2);
    // Row 0 and column 0 of the paste address the names, and the values start at (1, 1). So "b"
    // renames the first series, "1" the first category, 2 lands in value (0, 0), and the corner
    // "a" becomes neither name nor value.
    const ChartGrid grid = ChartGrid::fromModel(m).paste(0, 0, ChartPaste::parse("a\tb\r\n1\t2\r\n"), namedCategory,
                                                        namedSeries, {});
    EXPECT_EQ(grid.seriesNames, (std::vector<QString>{"b", "S2"}));
    EXPECT_EQ(grid.categories, (std::vector<QString>{"1", "C2"}));
    EXPECT_EQ(grid.valueAt(0, 0), 2.0);
    EXPECT_EQ(grid.valueAt(1, 0), 1.0); // untouched
}

TEST(ChartPaste, ABlockGrowsTheGridWithNamedRowsAndSeries)
{
    const ChartGrid grid = ChartGrid::fromModel(columnModel(4, 3));
    const Block block{{"1", "2", "3"}, {"4", "x", "6"}, {"7", "8", "9"}};
    // Paste position (2, 2) is value (1, 1). Three columns reach series index 3, one more than the
    // grid has, while three rows end at row 3, which exists.
    const ChartGrid pasted = grid.paste(2, 2, block, namedCategory, namedSeries, {});
    EXPECT_EQ(pasted.categories.size(), 4u);
    EXPECT_EQ(pasted.seriesNames, (std::vector<QString>{"S1", "S2", "S3", "Series 4"}));
    EXPECT_EQ(pasted.valueAt(1, 1), 1.0);
    EXPECT_EQ(pasted.valueAt(1, 3), 3.0);
    // The cell held 22 before, so unreadable text clears a value instead of leaving the old one.
    EXPECT_EQ(pasted.valueAt(2, 2), std::nullopt); // "x" is no number
    EXPECT_EQ(pasted.valueAt(3, 3), 9.0);
    EXPECT_EQ(pasted.valueAt(0, 3), std::nullopt);

    // Rows 4 to 6 of the paste are value rows 3 to 5: C4 keeps its name, and the two new rows are
    // named from counts 4 and 5.
    const ChartGrid taller = grid.paste(4, 1, {{"1"}, {"2"}, {"3"}}, namedCategory, namedSeries, {});
    EXPECT_EQ(taller.categories, (std::vector<QString>{"C1", "C2", "C3", "C4", "Category 5", "Category 6"}));
    EXPECT_EQ(taller.valueAt(5, 0), 3.0);
}

TEST(ChartPaste, ABlockBeyondTheLimitsAddsNothing)
{
    const ChartGrid grid = ChartGrid::fromModel(columnModel(2, 2));
    const Block wide{std::vector<QString>(51, "1")};
    EXPECT_EQ(limitKeyOf([&] { (void)grid.paste(1, 1, wide, namedCategory, namedSeries, {}); }),
              QStringLiteral("chartSeries"));
    // The refusal comes from paste itself, unlike insertSeries. 10001 rows times the two series
    // already there is over the 10000 points.
    const Block tall(10001, std::vector<QString>{"1"});
    EXPECT_EQ(limitKeyOf([&] { (void)grid.paste(1, 1, tall, namedCategory, namedSeries, {}); }),
              QStringLiteral("chartPoints"));
}

} // namespace chart_grid_test
