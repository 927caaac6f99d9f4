// Starter charts and diagrams, and the chart number symbols of a locale.
#include "core/charts/core_charts.h"
#include "core/diagrams/core_diagrams.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "l10n/locale.h"
#include "model/chart/chart_model.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/chart_object.h"
#include "model/base/worker_pool.h"

#include <gtest/gtest.h>

#include <thread>

namespace core_charts_test {

using namespace pellavo;
using core::CoreChartNumbers;
using core::CoreCharts;
using core::CoreDiagrams;
using model::ChartNumberSymbols;
using model::ChartType;
using model::LegendPosition;

namespace {

// Joins a prefix and an index without translating anything: named("c", 0) gives "c0".
QString named(const char* prefix, int i)
{
    return QString::fromLatin1(prefix) + QString::number(i);
}

// The two callbacks supply category and series names by an index that starts at 0, which keeps the
// expected names independent of any language.
model::ChartModel sample(ChartType type)
{
    return CoreCharts::sampleModel(type, [](int i) { return named("c", i); }, [](int i) { return named("s", i); });
}

// The tests dereference the result without a check, so the lookup must find messages for plain
// "en".
std::unique_ptr<core::PellavoCoreLocalizations> english()
{
    return core::lookupPellavoCoreLocalizations(l10n::Locale{QStringLiteral("en"), {}, {}});
}

} // namespace

// Walks one row per chart type, then checks some of the numbers themselves. Pie is the only type
// here with a single series, and scatter the only one without categories, because its points carry
// x values instead.
TEST(CoreCharts, StarterModelsPerType)
{
    struct Row {
        ChartType type;
        size_t series;
        size_t categories;
        LegendPosition legend;
    };
    const Row rows[] = {
        {ChartType::pie, 1, 4, LegendPosition::right},     {ChartType::doughnut, 3, 4, LegendPosition::right},
        {ChartType::scatter, 3, 0, LegendPosition::bottom}, {ChartType::column, 3, 4, LegendPosition::bottom},
        {ChartType::bar, 3, 4, LegendPosition::bottom},     {ChartType::line, 3, 4, LegendPosition::bottom},
        {ChartType::area, 3, 4, LegendPosition::bottom},
    };
    for (const Row& row : rows) {
        const model::ChartModel chart = sample(row.type);
        SCOPED_TRACE(int(row.type));
        EXPECT_EQ(chart.type, row.type);
        EXPECT_EQ(chart.grouping, model::ChartGrouping::clustered);
        // The sizes are asserted, not just expected, because the loops below index by them and
        // would otherwise run on with the wrong shape.
        ASSERT_EQ(chart.series.size(), row.series);
        ASSERT_EQ(chart.categories.size(), row.categories);
        EXPECT_TRUE(chart.legendVisible);
        EXPECT_EQ(chart.legendPosition, row.legend);
        EXPECT_FALSE(chart.title);
        EXPECT_FALSE(chart.categoryAxis.gridLines);
        EXPECT_TRUE(chart.valueAxis.gridLines);
        EXPECT_TRUE(chart.categoryAxis.visible && chart.valueAxis.visible);
        EXPECT_FALSE(chart.dataLabels.showValue || chart.dataLabels.showPercent || chart.dataLabels.showCategory);
        for (size_t i = 0; i < chart.series.size(); ++i) {
            EXPECT_EQ(chart.series[i].name, named("s", int(i)));
            // Each series holds four values for every type, scatter included, although its
            // category list is empty.
            EXPECT_EQ(chart.series[i].values.size(), 4u);
            EXPECT_EQ(chart.series[i].xValues.has_value(), row.type == ChartType::scatter);
            EXPECT_FALSE(chart.series[i].color);
        }
        for (size_t i = 0; i < chart.categories.size(); ++i)
            EXPECT_EQ(chart.categories[i], named("c", int(i)));
    }
    EXPECT_EQ(sample(ChartType::pie).series[0].values, (model::ChartValues{8.2, 3.2, 1.4, 1.2}));
    const model::ChartModel column = sample(ChartType::column);
    EXPECT_EQ(column.series[1].values, (model::ChartValues{2.4, 4.4, 1.8, 2.8}));
    EXPECT_EQ(column.series[2].values, (model::ChartValues{2.0, 2.0, 3.0, 5.0}));
    // xValues is optional and is dereferenced here; the loop above has already checked that
    // scatter series have it.
    EXPECT_EQ(*sample(ChartType::scatter).series[2].xValues, (model::ChartValues{1.0, 2.0, 3.0, 4.0}));
}

TEST(CoreCharts, NamesComeFromTheCoreMessages)
{
    const auto messages = english();
    const model::ChartModel chart = CoreCharts::defaultModel(*messages, ChartType::line);
    // The model counts from 0 but the messages show numbers from 1, so index 0 reads "Category 1"
    // and the last of four reads "Category 4".
    EXPECT_EQ(chart.categories.front(), "Category 1");
    EXPECT_EQ(chart.categories.back(), "Category 4");
    EXPECT_EQ(chart.series.back().name, "Series 3");

    // makeRef copies the const chart into a new model, so the last check of this test compares
    // contents, not identity.
    const auto object = CoreCharts::chartObject(QStringLiteral("c9"), QStringLiteral("s1"),
                                                 model::EmuFrame(0, 0, 914400, 457200),
                                                 model::makeRef<model::ChartModel>(chart), QStringLiteral("Chart 1"));
    EXPECT_EQ(object->id(), "c9");
    EXPECT_EQ(object->base().parentId, "s1");
    EXPECT_EQ(object->base().name, "Chart 1");
    EXPECT_EQ(object->base().altText, "");
    EXPECT_FALSE(object->base().hidden || object->base().locked || object->base().decorative);
    EXPECT_FALSE(object->base().placeholder);
    EXPECT_EQ(*object->model(), chart);
}

TEST(CoreDiagrams, StarterItemsPerKind)
{
    const auto messages = english();
    const auto hierarchy = CoreDiagrams::defaultItems(*messages, QStringLiteral("hierarchy"));
    // A hierarchy starts as one root with two children. The numbers run on from parent to
    // children: "Item 1" above "Item 2" and "Item 3". The matrix and the cycle put their items
    // side by side at the top level.
    ASSERT_EQ(hierarchy.size(), 1u);
    EXPECT_EQ(hierarchy[0].text, "Item 1");
    ASSERT_EQ(hierarchy[0].children.size(), 2u);
    EXPECT_EQ(hierarchy[0].children[0].text, "Item 2");
    EXPECT_EQ(hierarchy[0].children[1].text, "Item 3");
    EXPECT_EQ(CoreDiagrams::defaultItems(*messages, QStringLiteral("matrix")).size(), 4u);
    const auto cycle = CoreDiagrams::defaultItems(*messages, QStringLiteral("cycle"));
    ASSERT_EQ(cycle.size(), 3u);
    EXPECT_EQ(cycle[2].text, "Item 3");
    EXPECT_TRUE(cycle[2].children.empty());
}

// Three steps are covered: "pt_BR" has symbols to find, "de_QQ" falls back to those of "de", and
// "xx_YY", whose language is unknown too, gets the plain point and comma.
TEST(CoreChartNumbers, SymbolsOfTheLocaleItsLanguageOrThePlainOnes)
{
    struct Row {
        const char* locale;
        const char* decimal;
        const char* group;
    };
    const Row rows[] = {
        {"en_US", ".", ","}, {"de", ",", "."}, {"pt_BR", ",", "."}, {"de_QQ", ",", "."}, {"xx_YY", ".", ","},
    };
    for (const Row& row : rows) {
        const QString name = QString::fromLatin1(row.locale);
        EXPECT_EQ(CoreChartNumbers::symbolsFor(name),
                  (ChartNumberSymbols{QString::fromLatin1(row.decimal), QString::fromLatin1(row.group)}))
            << row.locale;
        // known() holds even for "xx_YY": it tells that a name has been asked for and its answer
        // kept, not that the locale exists. A name nobody asked for is therefore unknown below.
        EXPECT_TRUE(CoreChartNumbers::known(name));
        EXPECT_EQ(CoreChartNumbers::symbolsFor(name), CoreChartNumbers::symbolsFor(name)) << "kept";
    }
    EXPECT_FALSE(CoreChartNumbers::known(QStringLiteral("never_asked")));

    // Workers ask while others ask too: every answer is the locale's.
    pellavo::model::WorkerPool askers(QStringLiteral("pellavo.test"));
    // Atomic because the four tasks may count at the same time.
    std::atomic<int> wrong = 0;
    for (int t = 0; t < 4; ++t) {
        askers.start([&wrong, t] {
            for (int i = 0; i < 200; ++i) {
                // Each task cycles through seven names of its own, such as "fr_T0_0" to "fr_T0_6",
                // so its 200 calls mix first lookups with repeated ones. All 28 names fall back to
                // French, whose decimal sign is a comma.
                const QString name = QStringLiteral("fr_T%1_%2").arg(t).arg(i % 7);
                if (CoreChartNumbers::symbolsFor(name).decimal != ",")
                    ++wrong;
            }
        });
    }
    // The tasks hold a reference to the counter, so they must end before it is read and before it
    // goes out of scope.
    askers.join();
    EXPECT_EQ(wrong, 0);
}

TEST(CoreCharts, GridDefaultsWriteAndReadNumbers)
{
    EXPECT_EQ(CoreCharts::plainNumber(2.5, QStringLiteral(",")), "2,5");
    // The group sign is dropped and the decimal comma read as the point: "1.234,5" becomes 1234.5.
    EXPECT_EQ(CoreCharts::parseNumber(QStringLiteral("1.234,5"), ChartNumberSymbols{",", "."}), 1234.5);
    EXPECT_FALSE(CoreCharts::parseNumber(QStringLiteral("abc"), ChartNumberSymbols{}));
}

} // namespace core_charts_test
