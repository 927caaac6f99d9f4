/*
 * Checks the chart model's equality, hash, copyWith edits, text form and size limits, then the
 * default model that CoreCharts builds from plain data. Many tests start from sampleModel() and
 * change a fresh copy of it, while the limit tests use withSeries() to get a chosen number of
 * series and points. limitBroken() turns the exception of checkLimits into its key, so that a
 * table of cases can compare it as text. The tests share no changing state, so they can run in any
 * order.
 */
#include "model/chart/chart_model.h"
#include "model/entity/model_limits.h"

#include <gtest/gtest.h>

#include <functional>

namespace chart_model_test {

using namespace pellavo::model;

namespace {

// One fragment is enough for isEmpty() to be false, which the copyWith test relies on.
Extras someExtras()
{
    return Extras(SourceFormat::pptx, {ExtraItem{"c:chart", "c:extLst", "<c:extLst/>"}});
}

// With 0 points the series has an empty value list, which the limit tests use to count series or
// categories alone.
ChartSeries series(const char* name, size_t points)
{
    // The parentheses ask for `points` copies of 1.0; braces would make a list of two elements
    // instead.
    return ChartSeries{QString::fromUtf8(name), ChartValues(points, 1.0), std::nullopt, nullptr, std::nullopt, {}};
}

// Series B is one value short of the three categories and its second value is a gap, so the sample
// covers uneven and missing data. The values are positional and must follow the order of the
// fields. The last field, date1904, is left at its default.
ChartModel sampleModel()
{
    return ChartModel{
        ChartType::bar,
        ChartGrouping::stacked,
        {"Jan", "Fev", "Mar"},
        {series("A", 3), ChartSeries{"B", {2.0, std::nullopt}, std::nullopt, FixedColor::make(0x70ad47), std::nullopt, {}}},
        QString("Vendas"),
        true,
        LegendPosition::bottom,
        ChartAxis{"Meses", std::nullopt, std::nullopt, false, std::nullopt, true},
        ChartAxis{std::nullopt, 0.0, 10.0, true, "0.0", true},
        ChartDataLabels{true, false, false, DataLabelPosition::outsideEnd},
        Extras(),
    };
}

// The key of the limit broken, or an empty text when the model passes.
QString limitBroken(const ChartModel& model)
{
    // Only the limit exception is turned into a key; another exception would escape and fail the
    // calling test.
    try {
        ChartModel::checkLimits(model);
        return {};
    } catch (const ModelLimitException& e) {
        return e.key();
    }
}

// The categories stay empty, so the total is simply count x points: 50 series of 201 give 10050.
ChartModel withSeries(size_t count, size_t points)
{
    ChartModel m;
    for (size_t i = 0; i < count; ++i)
        m.series.push_back(series("s", points));
    return m;
}

} // namespace

// Extras are set both on the model and on one series, since each level could spoil the comparison
// by itself.
TEST(ChartModel, ExtrasTakeNoPartInEqualityOrHash)
{
    const ChartModel a = sampleModel();
    ChartModel b = sampleModel();
    b.extras = someExtras();
    b.series[0].extras = someExtras();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
}

TEST(ChartModel, EveryOtherFieldTakesPartInEqualityAndHash)
{
    const ChartModel base = sampleModel();
    // Each change is small on purpose: one letter's case, one step of a colour, one value turned
    // into a gap, or the same series in another order.
    const std::function<void(ChartModel&)> changes[] = {
        [](ChartModel& m) { m.type = ChartType::column; },
        [](ChartModel& m) { m.grouping = ChartGrouping::percentStacked; },
        [](ChartModel& m) { m.categories = {"Jan", "Fev"}; },
        [](ChartModel& m) { m.categories[2] = "mar"; },
        [](ChartModel& m) { m.series.pop_back(); },
        [](ChartModel& m) { std::swap(m.series[0], m.series[1]); },
        [](ChartModel& m) { m.series[1].color = FixedColor::make(0x70ad48); },
        [](ChartModel& m) { m.series[0].values[2] = std::nullopt; },
        [](ChartModel& m) { m.title = std::nullopt; },
        [](ChartModel& m) { m.title = QString(""); },
        [](ChartModel& m) { m.legendVisible = false; },
        [](ChartModel& m) { m.legendPosition = LegendPosition::top; },
        [](ChartModel& m) { m.categoryAxis.gridLines = true; },
        [](ChartModel& m) { m.valueAxis.maximum = 11.0; },
        [](ChartModel& m) { m.dataLabels.position = DataLabelPosition::center; },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        // A fresh sample for each change keeps one change from hiding the next; the printed index
        // tells which one failed.
        ChartModel other = sampleModel();
        changes[i](other);
        EXPECT_NE(other, base) << i;
        // This asks more than a hash must give, as unequal models may collide. A new hash formula
        // could fail here by a chance collision.
        EXPECT_NE(other.hash(), base.hash()) << i;
    }
}

TEST(ChartModel, AxesAreNotInterchangeable)
{
    ChartModel a = sampleModel();
    ChartModel b = sampleModel();
    // The same two axes remain, only in each other's place, so a hash that ignored the order of
    // its parts would fail.
    std::swap(b.categoryAxis, b.valueAxis);
    EXPECT_NE(a, b);
    EXPECT_NE(a.hash(), b.hash());
}

TEST(ChartModel, CopyWithWithoutChangesIsEqualButDropsExtras)
{
    ChartModel read = sampleModel();
    read.extras = someExtras();
    const ChartModel copy = read.copyWith({});
    EXPECT_EQ(copy, read);
    // Equality ignores extras, so the comparison above can't show that they were dropped; it has
    // to be checked directly.
    EXPECT_TRUE(copy.extras.isEmpty());
    EXPECT_FALSE(read.extras.isEmpty());
}

TEST(ChartModel, CopyWithReplacesOnlyTheGivenFields)
{
    const ChartModel base = sampleModel();
    // The named fields must come in the order of their declaration, and those left out keep the
    // base's value.
    const ChartModel copy = base.copyWith({
        .type = ChartType::line,
        .legendPosition = LegendPosition::left,
        .valueAxis = ChartAxis(),
    });
    ChartModel expected = base;
    expected.type = ChartType::line;
    expected.legendPosition = LegendPosition::left;
    expected.valueAxis = ChartAxis();
    EXPECT_EQ(copy, expected);

    // All eleven changes are given at once, so a field that copyWith forgot to apply shows up in
    // the comparison below.
    const ChartModel all = base.copyWith({
        .type = ChartType::pie,
        .grouping = ChartGrouping::clustered,
        .categories = std::vector<QString>{"x"},
        .series = std::vector<ChartSeries>{series("only", 1)},
        .title = QString("Novo"),
        .legendVisible = false,
        .legendPosition = LegendPosition::top,
        .categoryAxis = ChartAxis().copyWith({.visible = false}),
        .valueAxis = ChartAxis().copyWith({.gridLines = true}),
        .dataLabels = ChartDataLabels().copyWith({.showPercent = true}),
        .date1904 = true,
    });
    EXPECT_EQ(all, (ChartModel{ChartType::pie, ChartGrouping::clustered, {"x"}, {series("only", 1)}, QString("Novo"),
                               false, LegendPosition::top, ChartAxis{std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, false},
                               ChartAxis{std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, true},
                               ChartDataLabels{false, true, false, DataLabelPosition::automatic}, Extras(), true}));
    EXPECT_NE(all, all.copyWith({.date1904 = false}));
}

TEST(ChartModel, CopyWithCanClearTheTitle)
{
    const ChartModel base = sampleModel();
    ASSERT_TRUE(base.title.has_value());
    // An optional that is given but empty clears the title, so copyWith has to tell it from a
    // field left out.
    EXPECT_EQ(base.copyWith({.title = std::optional<QString>()}).title, std::nullopt);
    // An absent change keeps the title.
    EXPECT_EQ(base.copyWith({.legendVisible = false}).title, base.title);
}

TEST(ChartModel, TextFormNamesTypeAndSeriesCount)
{
    EXPECT_EQ(sampleModel().toString(), QStringLiteral("ChartModel(bar, 2 séries)"));
    // The model starts as ChartModel(), which shows that column is the default type. The noun
    // stays plural even for one series.
    EXPECT_EQ(withSeries(1, 1).toString(), QStringLiteral("ChartModel(column, 1 séries)"));
    EXPECT_EQ(ChartModel().copyWith({.type = ChartType::doughnut}).toString(),
              QStringLiteral("ChartModel(doughnut, 0 séries)"));
}

TEST(ChartModel, EmptyModelPassesTheLimits)
{
    EXPECT_TRUE(limitBroken(ChartModel()).isEmpty());
    EXPECT_TRUE(ChartModel::isValid(ChartModel()));
}

TEST(ChartModel, LimitsAtTheirMaximaPass)
{
    // Both the series count and the total, 50 x 200, sit exactly on their maxima, so a limit that
    // refused equality would fail here.
    EXPECT_TRUE(ChartModel::isValid(withSeries(50, 200)));  // 10000 points in all
    EXPECT_TRUE(ChartModel::isValid(withSeries(1, 10000))); // 10000 categories
    // Without series the point total is 0, which leaves the category limit as the one being
    // tested.
    ChartModel categoriesOnly;
    categoriesOnly.categories.assign(10000, "c");
    EXPECT_TRUE(ChartModel::isValid(categoriesOnly));
}

// The series count is checked first, then the points, then the categories. 51 series of 1000
// points break two limits, but the series key is the one reported.
TEST(ChartModel, LimitsAreCheckedInOrder)
{
    struct Row {
        const char* what;
        ChartModel model;
        const char* key;
    };
    ChartModel manyCategories;
    manyCategories.categories.assign(10001, "c");
    // Categories count as a list length too: one series without values gives 1 x 10001 points, so
    // the point limit breaks first. Without a series the product is 0 and the category limit is
    // reached.
    ChartModel manyCategoriesOneSeries = manyCategories;
    manyCategoriesOneSeries.series.push_back(series("s", 0));

    const Row rows[] = {
        {"51 series", withSeries(51, 0), "chartSeries"},
        {"51 series also over points", withSeries(51, 1000), "chartSeries"},
        {"50 x 201 points", withSeries(50, 201), "chartPoints"},
        {"2 series of 10001 points", withSeries(2, 10001), "chartPoints"},
        {"1 series of 10001 points", withSeries(1, 10001), "chartPoints"},
        {"categories with no series", manyCategories, "chartCategories"},
        {"categories with one empty series", manyCategoriesOneSeries, "chartPoints"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(limitBroken(r.model), QString::fromLatin1(r.key)) << r.what;
        EXPECT_FALSE(ChartModel::isValid(r.model)) << r.what;
    }
}

TEST(ChartModel, LimitExceptionCarriesValueAndMaximum)
{
    try {
        ChartModel::checkLimits(withSeries(50, 201));
        // FAIL() records the failure and leaves the test, so a missing exception can't pass
        // unnoticed.
        FAIL() << "expected a limit";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), QStringLiteral("chartPoints"));
        // The value carried is the computed total, 10050, not the length of one series.
        EXPECT_EQ(e.value(), 50 * 201);
        EXPECT_EQ(e.max(), 10000);
    }
    try {
        ChartModel::checkLimits(withSeries(51, 0));
        FAIL() << "expected a limit";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.value(), 51);
        EXPECT_EQ(e.max(), 50);
    }
}

TEST(ChartModel, LongestListOfAnySeriesCountsAsPoints)
{
    // xValues longer than values: the longer length counts.
    ChartModel m = withSeries(2, 10);
    m.series[1].xValues = ChartValues(5001, 1.0);
    EXPECT_EQ(limitBroken(m), QStringLiteral("chartPoints")); // 2 x 5001
    m.series[1].xValues = ChartValues(5000, 1.0);
    EXPECT_TRUE(ChartModel::isValid(m));
    // The longest series sets the points of all: 3 series, one of 3334 values.
    ChartModel uneven = withSeries(3, 1);
    // The total is 3 x 3334 = 10002, although only 3336 values are really stored.
    uneven.series[2].values.assign(3334, 1.0);
    EXPECT_EQ(limitBroken(uneven), QStringLiteral("chartPoints"));
}

namespace {

ChartData newChartData()
{
    return ChartData{{QStringLiteral("A"), QStringLiteral("B")},
                     {series("S1", 2), series("S2", 2)}};
}

} // namespace

TEST(CoreCharts, ANewChartShowsItsDataWithALegendAndASliceChartOnlyTheFirstSeries)
{
    const ChartModel columns = CoreCharts::defaultModel(ChartType::column, newChartData());
    EXPECT_EQ(columns.type, ChartType::column);
    EXPECT_EQ(columns.series.size(), 2u);
    EXPECT_EQ(columns.categories.size(), 2u);
    EXPECT_TRUE(columns.legendVisible);
    EXPECT_FALSE(columns.title);

    for (const ChartType slices : {ChartType::pie, ChartType::doughnut}) {
        const ChartModel model = CoreCharts::defaultModel(slices, newChartData());
        // Stops the test before front() would be called on an empty list.
        ASSERT_EQ(model.series.size(), 1u);
        EXPECT_EQ(model.series.front().name, QStringLiteral("S1"));
    }
}

TEST(CoreCharts, DataBeyondTheLimitsIsRefused)
{
    ChartData wide;
    for (int i = 0; i < 51; ++i)
        wide.series.push_back(series("S", 1));
    // The line type isn't cut to one series as the slice types are, so all 51 count against the
    // maximum of 50. The cast discards a result that is not needed.
    EXPECT_THROW((void)CoreCharts::defaultModel(ChartType::line, wide), ModelLimitException);
}


} // namespace chart_model_test
