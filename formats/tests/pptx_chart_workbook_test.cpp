// The sheet layout written charts share with their embedded workbooks.
#include "formats/pptx/pptx_chart.h"

#include "model/chart/chart_model.h"
#include "model/chart/chart_series.h"

#include "xml_test_support.h"

#include <optional>
#include <utility>
#include <vector>

namespace pptx_chart_workbook_test {

using namespace pellavo::formats;
using pellavo::model::ChartModel;
using pellavo::model::ChartSeries;
using pellavo::model::ChartType;
using pellavo::model::ChartValues;

namespace {

ChartSeries series(const QString& name, ChartValues values, std::optional<ChartValues> xValues = std::nullopt)
{
    ChartSeries s;
    s.name = name;
    s.values = std::move(values);
    s.xValues = std::move(xValues);
    return s;
}

ChartModel chart(ChartType type, std::vector<QString> categories, std::vector<ChartSeries> list)
{
    ChartModel m;
    m.type = type;
    m.categories = std::move(categories);
    m.series = std::move(list);
    return m;
}

} // namespace

TEST(PptxChartSheet, ColumnLettersAreBijectiveBase26)
{
    const std::vector<std::pair<int, const char*>> cases{
        {1, "A"},   {2, "B"},     {26, "Z"},     {27, "AA"},    {28, "AB"},  {52, "AZ"},
        {53, "BA"}, {702, "ZZ"},  {703, "AAA"},  {16384, "XFD"}, {0, ""},    {-5, ""},
    };
    for (const auto& [column, letters] : cases)
        EXPECT_EQ(sheetColumn(column), QString::fromLatin1(letters)) << column;
}

TEST(PptxChartSheet, PointCountIsTheLongestOfCategoriesAndValues)
{
    EXPECT_EQ(chartPointCount(ChartModel{}), 0);
    EXPECT_EQ(chartPointCount(chart(ChartType::column, {"a", "b", "c"}, {})), 3);
    EXPECT_EQ(chartPointCount(chart(ChartType::column, {"a", "b", "c"},
                                    {series("s", {1, 2}), series("t", {1, 2, 3, 4, 5}), series("u", {})})),
              5);
    // X values are laid out along the values, never past them.
    EXPECT_EQ(chartPointCount(chart(ChartType::scatter, {}, {series("s", {1, 2}, ChartValues{1, 2, 3, 4})})), 2);
}

} // namespace pptx_chart_workbook_test
