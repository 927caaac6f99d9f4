// Chart objects of ODP packages read into the chart model.
#include "formats/codec/chart_text_size.h"
#include "formats/convert/conversion.h"
#include "formats/inventory/compat_inventory.h"
#include "formats/odp/odp_charts.h"
#include "formats/odp/odf_chart_object.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/pptx/pptx_chart.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/tests/corpus_files.h"
#include "formats/tests/package_builder.h"
#include "formats/tests/xml_test_support.h"
#include "model/style/color.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace pellavo::formats {
namespace {

using model::ChartType;
using model::LegendPosition;

// The value stands in the markup twice, as the office:value attribute and as the cell's text. It
// is not checked, so cases can pass texts such as "abc" or " 1e3 " to see how the reader parses
// them.
QString numberCell(const QString& value, const QString& type = QStringLiteral("float"))
{
    return QStringLiteral("<table:table-cell office:value-type=\"%1\" office:value=\"%2\"><text:p>%2</text:p>"
                          "</table:table-cell>")
        .arg(type, value);
}

// The text is not escaped, so it must already be valid XML content. An empty text gives a cell
// with an empty paragraph, which still takes up its column.
QString textCell(const QString& text)
{
    return QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>%1</text:p></table:table-cell>")
        .arg(text);
}

// The attributes follow the tag name directly, so a caller's text must begin with a space, as in "
// table:number-rows-repeated=\"0\"".
QString rowOf(const QStringList& cells, const QString& attributes = {})
{
    return QStringLiteral("<table:table-row%1>%2</table:table-row>").arg(attributes, cells.join(QString()));
}

// The default name is the one the reader looks for first; a test passes another name to check how
// a table is chosen among several.
QString tableOf(const QString& rows, const QString& name = QStringLiteral("local-table"))
{
    return QStringLiteral("<table:table table:name=\"%1\">%2</table:table>").arg(name, rows);
}

// Names in row 1, categories in column A, two series in columns B and C.
QString standardTable()
{
    // The header row counts as row 1 although it sits in its own group. Row i + 1 then holds Qi, i
    // and i * 10, so B2:B5 is 1, 2, 3, 4, C2:C5 is 10, 20, 30, 40, and A4 is Q3. Many expected
    // values below rest on these numbers.
    QString rows = QStringLiteral("<table:table-header-rows>")
        + rowOf({textCell({}), textCell(QStringLiteral("S1")), textCell(QStringLiteral("S2"))})
        + QStringLiteral("</table:table-header-rows><table:table-rows>");
    for (int i = 1; i <= 4; ++i)
        rows += rowOf({textCell(QStringLiteral("Q%1").arg(i)), numberCell(QString::number(i)),
            numberCell(QString::number(i * 10))});
    return tableOf(rows + QStringLiteral("</table:table-rows>"));
}

// Tests fill this with designated initializers, so they must name the members in the order
// declared here, and whatever they leave out keeps its default. A chart without a table of its own
// gets standardTable().
struct Chart {
    QString chartClass = QStringLiteral("chart:bar");
    QString plotArea = {}; // axes and series
    QString table = standardTable();
    QString styles = {}; // style:style elements of the automatic styles
    QString chartAttributes = {}; // more attributes of chart:chart
    QString chartChildren = {}; // title, legend
};

// The plot area always carries the style name "pa", so a test styles it just by adding a style of
// that name to the styles. All six parts go in through a single arg call, so a percent marker
// inside one part is not filled by another. chartAttributes must begin with a space.
QString documentOf(const Chart& chart)
{
    return QStringLiteral(
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "xmlns:chart=\"urn:oasis:names:tc:opendocument:xmlns:chart:1.0\" "
        "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
        "xmlns:loext=\"urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0\" "
        "xmlns:pellavo=\"urn:quorvane:names:pellavo:1.0\">"
        "<office:automatic-styles>%1</office:automatic-styles><office:body><office:chart>"
        "<chart:chart chart:class=\"%2\"%3>%4<chart:plot-area chart:style-name=\"pa\">%5</chart:plot-area>%6"
        "</chart:chart></office:chart></office:body></office:document-content>")
        .arg(chart.styles, chart.chartClass, chart.chartAttributes, chart.chartChildren, chart.plotArea, chart.table);
}

// Reads the content document alone, without a package around it. What the object keeps in its
// styles.xml, such as gradients, is out of reach here; tests that need it go through chartPackage
// and readEmbeddedOdfChart.
std::optional<model::ChartModel> read(const Chart& chart)
{
    const XmlPart part = testing::parseText(documentOf(chart));
    return OdpCharts::read(*part.root());
}

// Further attributes follow the address directly and must begin with a space. The children are
// what a series can hold: domains, data points or error indicators.
QString seriesOf(const QString& values, const QString& more = {}, const QString& children = {})
{
    return QStringLiteral("<chart:series chart:values-cell-range-address=\"%1\"%2>%3</chart:series>")
        .arg(values, more, children);
}

// Both property elements are written even when they are empty. Here the template already has the
// space before the properties, so unlike in seriesOf or rowOf the arguments need none.
QString chartStyle(const QString& name, const QString& chartProperties, const QString& graphicProperties = {})
{
    return QStringLiteral("<style:style style:name=\"%1\" style:family=\"chart\"><style:chart-properties %2/>"
                          "<style:graphic-properties %3/></style:style>")
        .arg(name, chartProperties, graphicProperties);
}

// The categories take A2:A5 and so leave out the header row. The Y axis names no style, so a bar
// chart on these axes has to get its spacing from another style if a test wants no layout detail
// reported.
const QString kAxes
    = QStringLiteral("<chart:axis chart:dimension=\"x\" chart:name=\"primary-x\">"
                     "<chart:categories table:cell-range-address=\"local-table.A2:local-table.A5\"/></chart:axis>"
                     "<chart:axis chart:dimension=\"y\" chart:name=\"primary-y\"/>");
// The bar spacing the model lays out, which a file must give (its program's default is other).
const QString kModelGap = QStringLiteral("chart:gap-width=\"150\"");
// The values begin in row 2 because B1 holds the name: with the standard table this is series S1
// with 1, 2, 3, 4.
const QString kSeriesB = seriesOf(
    QStringLiteral("local-table.B2:local-table.B5"), QStringLiteral(" chart:label-cell-address=\"local-table.B1\""));
const QString kSeriesC = seriesOf(
    QStringLiteral("local-table.C2:local-table.C5"), QStringLiteral(" chart:label-cell-address=\"local-table.C1\""));

// Elements are optionals so that std::nullopt can mark a point without a value at its own place in
// the list.
model::ChartValues valuesOf(std::initializer_list<std::optional<double>> values)
{
    return model::ChartValues(values);
}

// Numbers are written as 0xRRGGBB, so the file's #ff0000 is rgb(0xff0000).
model::Ref<model::ColorValue> rgb(int32_t value)
{
    return model::FixedColor::make(value);
}

// The whole model is compared, so every field that expected leaves alone must keep its default
// too. A legend, label or axis setting that the reader made up would fail here, not just a wrong
// value.
TEST(OdpCharts, ReadsAColumnChartFromItsLocalTable)
{
    const auto chart = read({.plotArea = kAxes + kSeriesB + kSeriesC});
    ASSERT_TRUE(chart);

    model::ChartModel expected;
    expected.type = ChartType::column;
    expected.categories = {QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3"), QStringLiteral("Q4")};
    model::ChartSeries first;
    first.name = QStringLiteral("S1");
    first.values = valuesOf({1, 2, 3, 4});
    model::ChartSeries second;
    second.name = QStringLiteral("S2");
    second.values = valuesOf({10, 20, 30, 40});
    expected.series = {first, second};
    EXPECT_EQ(*chart, expected) << chart->toString().toStdString();
    EXPECT_FALSE(chart->series[0].xValues);
    EXPECT_FALSE(chart->series[0].pointColors);
}

// The chart's class picks the type, and chart:vertical turns a column chart into a bar chart. Line
// charts ignore that property, while pies, rings and scatter charts with it are refused.
TEST(OdpCharts, TakesTheTypeFromTheClassAndRefusesWhatTheModelCannotShow)
{
    struct Case {
        QString chartClass;
        QString plotProperties;
        QString seriesClass;
        std::optional<ChartType> type;
    };
    // Only the text "true" makes a chart vertical: "yes" still gives a column chart. The class is
    // also known without its chart: prefix. A series class that names another kind refuses the
    // chart, except that circle series are accepted in a ring; ring series in a circle are not.
    const std::vector<Case> cases{
        {QStringLiteral("chart:bar"), {}, {}, ChartType::column},
        {QStringLiteral("chart:bar"), QStringLiteral("chart:vertical=\"true\""), {}, ChartType::bar},
        {QStringLiteral("chart:bar"), QStringLiteral("chart:vertical=\"yes\""), {}, ChartType::column},
        {QStringLiteral("bar"), {}, QStringLiteral("chart:bar"), ChartType::column},
        {QStringLiteral("chart:line"), QStringLiteral("chart:vertical=\"true\""), {}, ChartType::line},
        {QStringLiteral("chart:area"), {}, QStringLiteral("chart:area"), ChartType::area},
        {QStringLiteral("chart:circle"), {}, {}, ChartType::pie},
        {QStringLiteral("chart:ring"), {}, QStringLiteral("chart:circle"), ChartType::doughnut},
        {QStringLiteral("chart:scatter"), {}, {}, ChartType::scatter},
        {QStringLiteral("chart:circle"), QStringLiteral("chart:vertical=\"true\""), {}, std::nullopt},
        {QStringLiteral("chart:ring"), QStringLiteral("chart:vertical=\"true\""), {}, std::nullopt},
        {QStringLiteral("chart:scatter"), QStringLiteral("chart:vertical=\"true\""), {}, std::nullopt},
        {QStringLiteral("chart:bar"), {}, QStringLiteral("chart:line"), std::nullopt},
        {QStringLiteral("chart:circle"), {}, QStringLiteral("chart:ring"), std::nullopt},
        {QStringLiteral("chart:bar"), QStringLiteral("chart:three-dimensional=\"true\""), {}, std::nullopt},
        {QStringLiteral("chart:radar"), {}, {}, std::nullopt},
        {{}, {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // An empty series class leaves the attribute out altogether, so those cases test a series
        // without a class and not one whose class is empty.
        const QString seriesClass
            = c.seriesClass.isEmpty() ? QString() : QStringLiteral(" chart:class=\"%1\"").arg(c.seriesClass);
        const auto chart = read({.chartClass = c.chartClass,
            .plotArea = kAxes + seriesOf(QStringLiteral("B2:B5"), seriesClass),
            .styles = chartStyle(QStringLiteral("pa"), c.plotProperties)});
        // This also guards the next step: once both optionals agree, a chart that was read means
        // that c.type holds a value and may be dereferenced.
        ASSERT_EQ(chart.has_value(), c.type.has_value())
            << c.chartClass.toStdString() << " " << c.plotProperties.toStdString();
        if (chart) {
            EXPECT_EQ(chart->type, *c.type) << c.chartClass.toStdString();
        }
    }
}

TEST(OdpCharts, RefusesAChartWithoutItsStructure)
{
    const QString content
        = QStringLiteral("<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                         "xmlns:chart=\"urn:oasis:names:tc:opendocument:xmlns:chart:1.0\"><office:body><office:chart>%1"
                         "</office:chart></office:body></office:document-content>");
    // The three documents have no chart element, a chart without a plot area, and a plot area that
    // stands outside a chart. Each lacks one link of the path from the body to the plot area.
    for (const QString& inner :
        {QString(), QStringLiteral("<chart:chart chart:class=\"chart:bar\"/>"), QStringLiteral("<chart:plot-area/>")}) {
        const XmlPart part = testing::parseText(content.arg(inner));
        EXPECT_FALSE(OdpCharts::read(*part.root())) << inner.toStdString();
    }
    // A plot area without series is a chart with nothing in it.
    const auto empty = read({});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->series.empty());
    // Without given categories the reader counts up to the longest series, and with no series
    // there is nothing to count.
    EXPECT_TRUE(empty->categories.empty());
}

// An address may carry dollar signs, small letters, outer spaces and its corners in either order.
// Whatever cannot be read as one row or one column of cells refuses the whole chart, instead of
// giving a series without values.
TEST(OdpCharts, ReadsTheFormsOfAValuesRange)
{
    struct Case {
        QString address;
        std::optional<model::ChartValues> values; // none: the chart is refused
    };
    // "B2:D2" runs along row 2: B is 1, C is 10, and D lies past the table and so has no value.
    // From a list of ranges only the first is used, so "B2:B3 C2:C5" gives 1, 2. The table name is
    // not matched: "Sheet" names no table here and still yields values. "B2:C5" spans rows and
    // columns and is refused. A row number may have seven digits, as in ZZZ9999999, but not eight.
    const std::vector<Case> cases{
        {QStringLiteral("local-table.B2:local-table.B5"), valuesOf({1, 2, 3, 4})},
        {QStringLiteral("$local-table.$B$2:.$B$5"), valuesOf({1, 2, 3, 4})},
        {QStringLiteral("B2:B5"), valuesOf({1, 2, 3, 4})},
        {QStringLiteral("  b5:$B2  "), valuesOf({1, 2, 3, 4})},
        {QStringLiteral("B2"), valuesOf({1})},
        {QStringLiteral("B2:B3 C2:C5"), valuesOf({1, 2})},
        {QStringLiteral("Sheet.B2:X:B3"), valuesOf({1, 2})},
        {QStringLiteral("B2:D2"), valuesOf({1, 10, std::nullopt})},
        {QStringLiteral("ZZZ9999999"), valuesOf({std::nullopt})},
        {QStringLiteral("B2:C5"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("B2:"), std::nullopt},
        {QStringLiteral("B"), std::nullopt},
        {QStringLiteral("B12345678"), std::nullopt},
        {QStringLiteral("B2x"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto chart = read({.plotArea = seriesOf(c.address)});
        // A refused chart has no series, so the values are looked at only after both sides agree
        // that there is a chart.
        ASSERT_EQ(chart.has_value(), c.values.has_value()) << c.address.toStdString();
        if (chart) {
            EXPECT_EQ(chart->series[0].values, *c.values) << c.address.toStdString();
        }
    }
    // No values range at all refuses as well.
    EXPECT_FALSE(read({.plotArea = QStringLiteral("<chart:series/>")}));
}

// Rows 4 and 5 exist, rows 6 and 7 do not. Both lists still get four entries, with no value or an
// empty text in the last two, so a value and its category keep the same index.
TEST(OdpCharts, ARangePastTheTableGivesMissingPointsAndEmptyCategories)
{
    // This axis has no chart:name; the x dimension alone is enough for its categories to be used.
    const QString axes = QStringLiteral("<chart:axis chart:dimension=\"x\">"
                                        "<chart:categories table:cell-range-address=\"A4:A7\"/></chart:axis>");
    const auto chart = read({.plotArea = axes + seriesOf(QStringLiteral("B4:B7"))});
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->series[0].values, valuesOf({3, 4, std::nullopt, std::nullopt}));
    EXPECT_EQ(
        chart->categories, (std::vector<QString>{QStringLiteral("Q3"), QStringLiteral("Q4"), QString(), QString()}));
}

TEST(OdpCharts, CategoriesFallBackToTheValueAndToCounting)
{
    // Numbers without text become their plain decimal text.
    const QString table = tableOf(rowOf({QStringLiteral("<table:table-cell office:value-type=\"float\" "
                                                        "office:value=\"2.50\"/>"),
        numberCell(QStringLiteral("1"))}));
    const QString axes = QStringLiteral("<chart:axis chart:dimension=\"x\">"
                                        "<chart:categories table:cell-range-address=\"A1\"/></chart:axis>");
    const auto numbered = read({.plotArea = axes + seriesOf(QStringLiteral("B1")), .table = table});
    ASSERT_TRUE(numbered);
    // The cell has no paragraph, so the text is made from the number and not copied from the
    // attribute: "2.50" becomes "2.5".
    EXPECT_EQ(numbered->categories, std::vector<QString>{QStringLiteral("2.5")});

    // The two series have four and six values, and the counting follows the longer one, which
    // gives "1" to "6". B1 is a text and B6 lies past the table, yet both count as points.
    const QString longer = seriesOf(QStringLiteral("B1:B6"));
    const auto counted = read({.plotArea = seriesOf(QStringLiteral("B2:B5")) + longer});
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->categories,
        (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
            QStringLiteral("5"), QStringLiteral("6")}));

    // A scatter chart places its points by X values, so it gets no counted categories even though
    // its series has six points.
    const auto scatter = read({.chartClass = QStringLiteral("chart:scatter"), .plotArea = longer});
    ASSERT_TRUE(scatter);
    EXPECT_TRUE(scatter->categories.empty());
}

TEST(OdpCharts, BoundsRepeatedRowsAndCells)
{
    // Rows repeated millions of times: one row element adds at most 10,002
    // copies, and the table stops at 10,003 rows.
    const QString repeated = QStringLiteral(" table:number-rows-repeated=\"5000000\"");
    // Both row elements ask for five million rows. Without a bound the first alone would fill
    // memory, and with a bound per element only, the second could still double the table.
    const QString manyRows = tableOf(
        rowOf({numberCell(QStringLiteral("1"))}, repeated) + rowOf({numberCell(QStringLiteral("7"))}, repeated));
    // The first element fills rows 1 to 10,002 with 1, which leaves just row 10,003 for the 7 of
    // the second. Row 10,004 is past the end of the table, so the range reads 1, 7 and no value.
    const auto rows = read({.plotArea = seriesOf(QStringLiteral("A10002:A10004")), .table = manyRows});
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->series[0].values, valuesOf({1, 7, std::nullopt}));

    // A cell element gives at most 52 cells; a repeat of 0 gives none.
    const QString wide = tableOf(rowOf({QStringLiteral("<table:table-cell table:number-columns-repeated=\"0\" "
                                                       "office:value-type=\"float\" office:value=\"3\"/>"),
        QStringLiteral("<table:table-cell table:number-columns-repeated=\"1000\" "
                       "office:value-type=\"float\" office:value=\"5\"/>"),
        numberCell(QStringLiteral("9"))}));
    // The cell repeated 0 times takes no column, or A1 would be 3. The next one fills A to AZ, 52
    // columns, though it asks for 1000. The 9 therefore lands in BA, and BB has no value.
    const auto cells = read({.plotArea = seriesOf(QStringLiteral("A1:BB1")), .table = wide});
    ASSERT_TRUE(cells);
    model::ChartValues expected(52, 5.0);
    expected.push_back(9.0);
    expected.push_back(std::nullopt);
    EXPECT_EQ(cells->series[0].values, expected);
}

TEST(OdpCharts, BuildsTheTableFromRowGroupsAndTheLastLocalTable)
{
    // Rows count in document order however deep their groups are nested. The 1 is row 1, the row
    // repeated 0 times is dropped, and a repeat count that is no number means once, so 3 is row 2.
    // The column element adds no row, and the covered cell with 0.25 is row 3. A4 then has no
    // value.
    const QString rows = QStringLiteral("<table:table-row-group>") + rowOf({numberCell(QStringLiteral("1"))})
        + QStringLiteral("<table:table-rows>")
        + rowOf({numberCell(QStringLiteral("2"))}, QStringLiteral(" table:number-rows-repeated=\"0\""))
        + rowOf({numberCell(QStringLiteral("3"))}, QStringLiteral(" table:number-rows-repeated=\"x\""))
        + QStringLiteral("</table:table-rows></table:table-row-group><table:table-column/>")
        + rowOf({QStringLiteral("<table:covered-table-cell office:value-type=\"percentage\" office:value=\"0.25\"/>")});
    // The table to be read stands between two others whose cells hold 100 and 200, so taking the
    // table by position, from either end, would show in the first value.
    const QString tables = tableOf(rowOf({numberCell(QStringLiteral("100"))}), QStringLiteral("first")) + tableOf(rows)
        + tableOf(rowOf({numberCell(QStringLiteral("200"))}), QStringLiteral("other"));
    const auto chart = read({.plotArea = seriesOf(QStringLiteral("A1:A4")), .table = tables});
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->series[0].values, valuesOf({1, 3, 0.25, std::nullopt}));

    // Without a table named local-table the first table serves.
    const QString unnamed = tableOf(rowOf({numberCell(QStringLiteral("100"))}), QStringLiteral("first"))
        + tableOf(rowOf({numberCell(QStringLiteral("200"))}), QStringLiteral("other"));
    const auto first = read({.plotArea = seriesOf(QStringLiteral("A1")), .table = unnamed});
    ASSERT_TRUE(first);
    // With no table of the expected name, position decides: 100 comes from the first table and 200
    // would come from the last.
    EXPECT_EQ(first->series[0].values, valuesOf({100}));
}

// The declared type decides before the number does: currency counts, while a string cell gives no
// value although its office:value is "4". Of the float cells, "abc" and "inf" give none, and " 1e3
// " is trimmed and read as 1000.
TEST(OdpCharts, ReadsCellValuesOnlyOfNumberTypes)
{
    const QString table = tableOf(rowOf({numberCell(QStringLiteral("1.5"), QStringLiteral("currency")),
        numberCell(QStringLiteral("4"), QStringLiteral("string")), numberCell(QStringLiteral("abc")),
        numberCell(QStringLiteral("inf")), numberCell(QStringLiteral(" 1e3 "))}));
    const auto chart = read({.plotArea = seriesOf(QStringLiteral("A1:E1")), .table = table});
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->series[0].values, valuesOf({1.5, std::nullopt, std::nullopt, std::nullopt, 1000}));
}

// Visibility depends only on whether the chart has a legend element. Where it has one, the element
// also decides the position, and a value that is not one of the four sides, such as "top-end", or
// none at all, falls back to the right.
TEST(OdpCharts, ShowsTheLegendWhereTheChartSays)
{
    struct Case {
        QString chartAttributes;
        QString legend;
        bool visible;
        LegendPosition position;
    };
    // The own attribute keeps the position of a legend that is not shown. It counts only when
    // there is no legend element: with one whose position is "end" the result is right, not top,
    // and an unknown word such as "middle" gives right as well.
    const QString own = QStringLiteral(" pellavo:legend-position=\"top\"");
    const std::vector<Case> cases{
        {own, {}, false, LegendPosition::top},
        {QStringLiteral(" pellavo:legend-position=\"left\""), {}, false, LegendPosition::left},
        {QStringLiteral(" pellavo:legend-position=\"middle\""), {}, false, LegendPosition::right},
        {{}, {}, false, LegendPosition::right},
        {own, QStringLiteral("<chart:legend chart:legend-position=\"end\"/>"), true, LegendPosition::right},
        {{}, QStringLiteral("<chart:legend chart:legend-position=\"start\"/>"), true, LegendPosition::left},
        {{}, QStringLiteral("<chart:legend chart:legend-position=\"top\"/>"), true, LegendPosition::top},
        {{}, QStringLiteral("<chart:legend chart:legend-position=\"bottom\"/>"), true, LegendPosition::bottom},
        {{}, QStringLiteral("<chart:legend chart:legend-position=\"top-end\"/>"), true, LegendPosition::right},
        {own, QStringLiteral("<chart:legend/>"), true, LegendPosition::right},
    };
    for (const Case& c : cases) {
        const auto chart
            = read({.plotArea = kSeriesB, .chartAttributes = c.chartAttributes, .chartChildren = c.legend});
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->legendVisible, c.visible) << c.legend.toStdString();
        EXPECT_EQ(chart->legendPosition, c.position) << c.chartAttributes.toStdString() << c.legend.toStdString();
    }
}

// Three results must be kept apart: no value means that the text is no colour, a value holding a
// null reference means automatic, and otherwise the value holds a theme colour. Callers fall back
// to the file's style only for the first.
TEST(OdpCharts, ReadsOwnColourTexts)
{
    using model::ColorAdjustment;
    using model::ColorAdjustmentKind;
    using model::ThemeColorRole;
    // The optional is spelled out in the return type so that the result fits Case::color, where an
    // empty optional and a null colour mean different things.
    const auto theme = [](ThemeColorRole role, std::vector<ColorAdjustment> adjustments = {}) {
        return std::optional<model::Ref<model::ColorValue>>(model::ThemeColor::make(role, std::move(adjustments)));
    };
    struct Case {
        QString text;
        std::optional<model::Ref<model::ColorValue>> color; // none: not a colour text
    };
    // Words may be parted by several spaces or tabs, and adjustments keep their order. One bad
    // adjustment spoils the whole text: a fraction, a missing number, an unknown kind or a number
    // past 32 bits. After "auto" the rest is not looked at, so "auto lumMod:x" is still automatic.
    // Role names are case-sensitive, and plain hex colours do not belong to this form.
    const std::vector<Case> cases{
        {QStringLiteral("accent2 lumMod:75000"),
            theme(ThemeColorRole::accent2, {ColorAdjustment(ColorAdjustmentKind::lumMod, 75000)})},
        {QStringLiteral("  followedHyperlink\tlumMod:50000  alphaOff:-20000 "),
            theme(ThemeColorRole::followedHyperlink,
                {ColorAdjustment(ColorAdjustmentKind::lumMod, 50000),
                    ColorAdjustment(ColorAdjustmentKind::alphaOff, -20000)})},
        {QStringLiteral("background2"), theme(ThemeColorRole::background2)},
        {QStringLiteral("auto"), model::Ref<model::ColorValue>()},
        {QStringLiteral("auto lumMod:x"), model::Ref<model::ColorValue>()},
        {QStringLiteral("accent2 lumMod:7.5"), std::nullopt},
        {QStringLiteral("accent2 lumMod"), std::nullopt},
        {QStringLiteral("accent2 unknown:5"), std::nullopt},
        {QStringLiteral("accent2 glow:5"), std::nullopt},
        {QStringLiteral("accent2 lumMod:99999999999"), std::nullopt},
        {QStringLiteral("Accent2"), std::nullopt},
        {QStringLiteral("#FF0000"), std::nullopt},
        {QStringLiteral("ff0000"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto color = OdpCharts::colorText(c.text);
        // An expected colour is dereferenced below, which is allowed only once both optionals
        // agree. For "auto" the comparison is then between two null references.
        ASSERT_EQ(color.has_value(), c.color.has_value()) << c.text.toStdString();
        if (color) {
            EXPECT_TRUE(model::colorEquals(*color, *c.color)) << c.text.toStdString();
        }
    }
}

// A valid own colour beats the style, and "auto" is valid: it gives no colour and does not fall
// through to the red fill. An own text that cannot be parsed, such as "accent2 lumMod:7.5", counts
// as absent, so the style's colour is used.
TEST(OdpCharts, SeriesColourComesFromTheOwnAttributeBeforeTheStyle)
{
    const QString red = QStringLiteral("draw:fill-color=\"#ff0000\" svg:stroke-color=\"#0000ff\"");
    struct Case {
        QString chartClass;
        QString own;
        QString graphic;
        model::Ref<model::ColorValue> color;
    };
    const auto accent = model::ThemeColor::make(
        model::ThemeColorRole::accent2, {model::ColorAdjustment(model::ColorAdjustmentKind::lumMod, 75000)});
    // From a style, bars take the fill first and lines the stroke first, and each turns to the
    // other when its first choice is absent. Being absent differs from being unreadable: a fill of
    // "red" ends the search with no colour although a green stroke is there. A hex colour is also
    // read without its number sign.
    const std::vector<Case> cases{
        {QStringLiteral("chart:bar"), QStringLiteral("accent2 lumMod:75000"), red, accent},
        {QStringLiteral("chart:bar"), QStringLiteral("accent2 lumMod:7.5"), red, rgb(0xff0000)},
        {QStringLiteral("chart:bar"), QStringLiteral("auto"), red, nullptr},
        {QStringLiteral("chart:bar"), {}, red, rgb(0xff0000)},
        {QStringLiteral("chart:line"), {}, red, rgb(0x0000ff)},
        {QStringLiteral("chart:line"), {}, QStringLiteral("draw:fill-color=\"00ff00\""), rgb(0x00ff00)},
        {QStringLiteral("chart:bar"), {}, QStringLiteral("svg:stroke-color=\"#00ff00\""), rgb(0x00ff00)},
        {QStringLiteral("chart:bar"), {}, QStringLiteral("draw:fill-color=\"red\" svg:stroke-color=\"#00ff00\""),
            nullptr},
        {QStringLiteral("chart:bar"), {}, {}, nullptr},
    };
    for (const Case& c : cases) {
        const QString own = c.own.isEmpty() ? QString() : QStringLiteral(" pellavo:color=\"%1\"").arg(c.own);
        const auto chart = read({.chartClass = c.chartClass,
            .plotArea = seriesOf(QStringLiteral("B2:B5"), QStringLiteral(" chart:style-name=\"s1\"") + own),
            .styles = chartStyle(QStringLiteral("s1"), {}, c.graphic)});
        ASSERT_TRUE(chart);
        EXPECT_TRUE(model::colorEquals(chart->series[0].color, c.color))
            << c.chartClass.toStdString() << " " << c.own.toStdString() << " " << c.graphic.toStdString();
    }
}

// Pies and rings keep one colour per slice. The list is as long as the series has values, three
// for B2:B4, whatever number of points the file declares.
TEST(OdpCharts, PieDataPointsGivePointColoursUpToTheValueCount)
{
    const QString styles = chartStyle(QStringLiteral("red"), {}, QStringLiteral("draw:fill-color=\"#ff0000\""));
    const auto red = rgb(0xff0000);
    const auto accent = model::ThemeColor::make(model::ThemeColorRole::accent1);
    struct Case {
        QString chartClass;
        QString seriesAttributes;
        QString points;
        std::optional<model::ChartPointColors> colors;
    };
    // Five repeats against three values: the surplus must be cut off, leaving three reds.
    const QString repeatedRed = QStringLiteral("<chart:data-point chart:style-name=\"red\" chart:repeated=\"5\"/>");
    // In the fifth case the point repeated 0 times adds nothing, the bare point gives a null
    // colour, the next gives accent1, and the list is padded with null to three entries. In the
    // sixth, "auto" blocks the red style for two slices, while "#00ff00" is no own colour text, so
    // the third slice takes red from its style. When none of the points has a colour there is no
    // list at all.
    const std::vector<Case> cases{
        {QStringLiteral("chart:circle"), {}, repeatedRed, model::ChartPointColors{red, red, red}},
        {QStringLiteral("chart:ring"), {}, repeatedRed, model::ChartPointColors{red, red, red}},
        {QStringLiteral("chart:circle"), QStringLiteral(" pellavo:point-colors=\"auto\""), repeatedRed, std::nullopt},
        {QStringLiteral("chart:bar"), {}, repeatedRed, std::nullopt},
        {QStringLiteral("chart:circle"), {},
            QStringLiteral("<chart:data-point chart:repeated=\"0\" chart:style-name=\"red\"/><chart:data-point/>"
                           "<chart:data-point chart:style-name=\"red\" pellavo:color=\"accent1\"/>"),
            model::ChartPointColors{nullptr, accent, nullptr}},
        {QStringLiteral("chart:circle"), {},
            QStringLiteral("<chart:data-point chart:style-name=\"red\" pellavo:color=\"auto\" chart:repeated=\"2\"/>"
                           "<chart:data-point chart:style-name=\"red\" pellavo:color=\"#00ff00\"/>"),
            model::ChartPointColors{nullptr, nullptr, red}},
        {QStringLiteral("chart:circle"), {}, QStringLiteral("<chart:data-point chart:repeated=\"9\"/>"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto chart = read({.chartClass = c.chartClass,
            .plotArea = seriesOf(QStringLiteral("B2:B4"), c.seriesAttributes, c.points),
            .styles = styles});
        ASSERT_TRUE(chart);
        const auto& colors = chart->series[0].pointColors;
        ASSERT_EQ(colors.has_value(), c.colors.has_value()) << c.chartClass.toStdString() << c.points.toStdString();
        if (!colors)
            continue;
        // Both lists are indexed together below, so a difference in length has to end the test
        // first.
        ASSERT_EQ(colors->size(), c.colors->size());
        for (size_t i = 0; i < colors->size(); ++i)
            EXPECT_TRUE(model::colorEquals((*colors)[i], (*c.colors)[i])) << c.points.toStdString() << " " << i;
    }
}

// What a chart shows that its model leaves out is named for the reports: colours of
// single bars or points (not slices), smoothed lines and point symbols of line charts.
TEST(OdpCharts, UndrawnDetailsNameOwnPointColoursInterpolationAndSymbols)
{
    // "dots" has the same fill as "blue" and differs by its symbols, while "bare" switches symbols
    // off. "blue" carries the model's bar spacing because the detail lists are compared whole: a
    // bar chart that gives no gap would add a layout entry to each expected list.
    const QString styles = chartStyle(QStringLiteral("red"), {}, QStringLiteral("draw:fill-color=\"#ff0000\""))
        + chartStyle(QStringLiteral("blue"), kModelGap, QStringLiteral("draw:fill-color=\"#0000ff\""))
        + chartStyle(QStringLiteral("dots"), QStringLiteral("chart:symbol-type=\"automatic\""),
                     QStringLiteral("draw:fill-color=\"#0000ff\""))
        + chartStyle(QStringLiteral("bare"), QStringLiteral("chart:symbol-type=\"none\""));
    // Interpolation is a property of the plot area, so these styles bear the name "pa" that
    // documentOf writes there.
    const QString smooth = chartStyle(QStringLiteral("pa"), QStringLiteral("chart:interpolation=\"cubic-spline\""));
    const QString straight = chartStyle(QStringLiteral("pa"), QStringLiteral("chart:interpolation=\"none\""));
    const auto styled = [](const char* style, const QString& points = {}) {
        return seriesOf(QStringLiteral("B2:B4"), QStringLiteral(" chart:style-name=\"%1\"").arg(QLatin1String(style)),
                        points);
    };
    // One red point and one bare point for three values, so the bars do not share a fill and the
    // red stands out from the blue series.
    const QString redPoint = QStringLiteral("<chart:data-point chart:style-name=\"red\"/><chart:data-point/>");
    const QString bluePoints = QStringLiteral("<chart:data-point chart:style-name=\"blue\" chart:repeated=\"3\"/>");
    struct Case {
        const char* chartClass;
        QString plotArea;
        QString plotStyle;
        std::vector<QString> details;
    };
    // The same three red points are nothing to report on bars, which take red as the series
    // colour, but are reported on a line, which keeps the colour of its series. On a pie, colours
    // per slice are part of the model. "blue" sets no symbol type, and that alone does not count
    // as having symbols.
    const std::vector<Case> cases{
        {"chart:bar", styled("blue", redPoint), {}, {CompatFeatures::chartPointColors}},
        // Points styled as their series are no colour of their own, and bars that all
        // share one fill give the series that colour.
        {"chart:bar", styled("blue", bluePoints), {}, {}},
        {"chart:bar", styled("blue", QStringLiteral("<chart:data-point chart:style-name=\"red\" chart:repeated=\"3\"/>")), {}, {}},
        {"chart:line", styled("blue", QStringLiteral("<chart:data-point chart:style-name=\"red\" chart:repeated=\"3\"/>")), {},
         {CompatFeatures::chartPointColors}},
        {"chart:circle", styled("blue", redPoint), {}, {}},
        {"chart:line", styled("dots"), smooth, {CompatFeatures::chartSmoothLines, CompatFeatures::chartMarkers}},
        {"chart:line", styled("bare"), straight, {}},
        {"chart:line", styled("blue"), {}, {}},
        // Interpolation on a bar chart draws nothing different.
        {"chart:bar", styled("blue"), smooth, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chartClass + c.plotArea.toStdString() + c.plotStyle.toStdString());
        const Chart chart{.chartClass = QLatin1String(c.chartClass), .plotArea = c.plotArea, .styles = styles + c.plotStyle};
        // Each case has to be a chart the reader accepts, since the details describe what is lost
        // from a model that was read.
        ASSERT_TRUE(read(chart));
        const XmlPart part = testing::parseText(documentOf(chart));
        // Vectors are compared, so the order counts as well: smooth lines come before markers.
        EXPECT_EQ(OdpCharts::undrawnDetails(*part.root()), c.details);
    }
}

TEST(OdpCharts, BarPointsThatShareOneFillGiveTheSeriesItsColour)
{
    // The maker draws each bar in its point's fill, whatever the series says.
    const QString styles = chartStyle(QStringLiteral("blue"), {}, QStringLiteral("draw:fill-color=\"#0000ff\""))
        + chartStyle(QStringLiteral("white"), {}, QStringLiteral("draw:fill-color=\"#ffffff\""))
        + chartStyle(QStringLiteral("red"), {}, QStringLiteral("draw:fill-color=\"#ff0000\""));
    // Four repeats cover B2:B5 exactly, so no bar is left to the series.
    const QString allWhite = QStringLiteral("<chart:data-point chart:style-name=\"white\" chart:repeated=\"4\"/>");
    struct Case {
        QString chartClass;
        QString seriesAttributes;
        QString points;
        model::Ref<model::ColorValue> color;
    };
    // The points must cover all four bars with one fill. It does not matter how they are split: 2
    // + 1 + 1 white points give white just as one point repeated four times does. Three white and
    // one red, three white and one bare, or four points without a style leave the series its blue.
    // The first case shows that the series needs no style of its own.
    const std::vector<Case> cases{
        {QStringLiteral("chart:bar"), {}, allWhite, rgb(0xffffff)},
        {QStringLiteral("chart:bar"), QStringLiteral(" chart:style-name=\"blue\""), allWhite, rgb(0xffffff)},
        {QStringLiteral("chart:bar"), QStringLiteral(" chart:style-name=\"blue\""),
            QStringLiteral("<chart:data-point chart:style-name=\"white\" chart:repeated=\"2\"/>"
                           "<chart:data-point chart:style-name=\"white\"/><chart:data-point chart:style-name=\"white\"/>"),
            rgb(0xffffff)},
        // Bars of different fills, or points that leave some bars to the series: the series' own.
        {QStringLiteral("chart:bar"), QStringLiteral(" chart:style-name=\"blue\""),
            QStringLiteral("<chart:data-point chart:style-name=\"white\" chart:repeated=\"3\"/>"
                           "<chart:data-point chart:style-name=\"red\"/>"),
            rgb(0x0000ff)},
        {QStringLiteral("chart:bar"), QStringLiteral(" chart:style-name=\"blue\""),
            QStringLiteral("<chart:data-point chart:style-name=\"white\" chart:repeated=\"3\"/><chart:data-point/>"),
            rgb(0x0000ff)},
        {QStringLiteral("chart:bar"), QStringLiteral(" chart:style-name=\"blue\""),
            QStringLiteral("<chart:data-point chart:repeated=\"4\"/>"), rgb(0x0000ff)},
        // Our own colour of the series wins; lines keep the series' stroke.
        {QStringLiteral("chart:bar"), QStringLiteral(" chart:style-name=\"blue\" pellavo:color=\"accent1\""), allWhite,
            model::ThemeColor::make(model::ThemeColorRole::accent1)},
        {QStringLiteral("chart:line"), QStringLiteral(" chart:style-name=\"blue\""), allWhite, rgb(0x0000ff)},
    };
    for (const Case& c : cases) {
        const auto chart = read({.chartClass = c.chartClass,
            .plotArea = seriesOf(QStringLiteral("B2:B5"), c.seriesAttributes, c.points),
            .styles = styles});
        ASSERT_TRUE(chart);
        EXPECT_TRUE(model::colorEquals(chart->series[0].color, c.color))
            << c.chartClass.toStdString() << c.seriesAttributes.toStdString() << c.points.toStdString();
        // Bars never get a colour list, whether their points agree or not; the shared fill goes
        // into the series colour instead.
        EXPECT_FALSE(chart->series[0].pointColors);
    }
}

TEST(OdpCharts, ScatterSeriesReadTheirXValuesFromTheDomain)
{
    // Row 1 holds the X values and row 2 the Y values. "1,5" is a text cell, and as an X value it
    // is read with a decimal comma as 1.5, whereas "n/a" gives none. Column D does not exist, so
    // the fourth X value is empty too.
    const QString table = tableOf(
        rowOf({numberCell(QStringLiteral("2")), textCell(QStringLiteral("1,5")), textCell(QStringLiteral("n/a"))})
        + rowOf({numberCell(QStringLiteral("5")), numberCell(QStringLiteral("6")), numberCell(QStringLiteral("7"))}));
    const QString domain = QStringLiteral("<chart:domain table:cell-range-address=\"A1:D1\"/>");
    // The second series has no domain and must stay without X values; it does not take over those
    // of the first.
    const auto scatter = read({.chartClass = QStringLiteral("chart:scatter"),
        .plotArea = seriesOf(QStringLiteral("A2:D2"), {}, domain) + seriesOf(QStringLiteral("A2:D2")),
        .table = table});
    ASSERT_TRUE(scatter);
    EXPECT_EQ(scatter->series[0].xValues, valuesOf({2, 1.5, std::nullopt, std::nullopt}));
    EXPECT_FALSE(scatter->series[1].xValues);

    // The same domain on a line chart is ignored, and the chart is still read.
    const auto line = read({.chartClass = QStringLiteral("chart:line"),
        .plotArea = seriesOf(QStringLiteral("A2:D2"), {}, domain),
        .table = table});
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->series[0].xValues);
}

// These charts would look different if drawn without the feature, so the reader refuses them whole
// and returns no model that has lost it.
TEST(OdpCharts, RefusesSecondaryAxesAndErrorIndicators)
{
    EXPECT_FALSE(read({.plotArea
        = kAxes + seriesOf(QStringLiteral("B2:B5"), QStringLiteral(" chart:attached-axis=\"secondary-y\""))}));
    EXPECT_FALSE(read({.plotArea = kAxes
            + seriesOf(QStringLiteral("B2:B5"), {},
                QStringLiteral("<chart:error-indicator chart:dimension=\"y\" "
                               "chart:error-upper-range=\"C2:C5\"/>"))}));
    // The error range sits on a child of a data point here, so a look at the series' direct
    // children alone would not find it.
    EXPECT_FALSE(read({.plotArea = kAxes
            + seriesOf(QStringLiteral("B2:B5"), {},
                QStringLiteral("<chart:data-point><chart:x "
                               "chart:error-lower-range=\"C2\"/></chart:data-point>"))}));
    // The attribute itself is no reason to refuse; only a secondary axis is.
    EXPECT_TRUE(read(
        {.plotArea = kAxes + seriesOf(QStringLiteral("B2:B5"), QStringLiteral(" chart:attached-axis=\"primary-y\""))}));
}

TEST(OdpCharts, ReadsAxesFromThePrimaryAxisElements)
{
    // The secondary Y axis comes first and is hidden, so taking the first Y axis would give an
    // invisible value axis without a minimum. The X axis has no name and is still the category
    // axis. Its minor grid does not count as gridlines, while the grid without a class on the Y
    // axis does. A title made of a space is no title.
    const QString plotArea = QStringLiteral(
        "<chart:axis chart:dimension=\"y\" chart:name=\"secondary-y\" chart:style-name=\"hidden\"/>"
        "<chart:axis chart:dimension=\"x\" chart:style-name=\"hidden\"><chart:title><text:p>Quarter</text:p>"
        "</chart:title><chart:grid chart:class=\"minor\"/></chart:axis>"
        "<chart:axis chart:dimension=\"y\" chart:name=\"primary-y\" chart:style-name=\"scale\">"
        "<chart:title><text:p> </text:p></chart:title><chart:grid/></chart:axis>");
    const QString styles = chartStyle(QStringLiteral("hidden"), QStringLiteral("chart:display-label=\"false\""))
        + chartStyle(QStringLiteral("scale"), QStringLiteral("chart:minimum=\"-5\" chart:maximum=\"50\""))
        // A later style of one name replaces the earlier; a maximum past double range is none.
        + chartStyle(QStringLiteral("scale"), QStringLiteral("chart:minimum=\"-2.5\" chart:maximum=\"1e400\""));
    const auto chart = read({.plotArea = plotArea + kSeriesB, .styles = styles});
    ASSERT_TRUE(chart);

    // Title and visibility are the only settings that differ from the defaults: the minor grid
    // must leave gridLines untouched.
    model::ChartAxis category;
    category.title = QStringLiteral("Quarter");
    category.visible = false;
    EXPECT_EQ(chart->categoryAxis, category) << chart->categoryAxis.toString().toStdString();
    // The minimum is -2.5 and not -5, and there is no maximum, neither the 50 of the earlier style
    // nor anything made from 1e400.
    model::ChartAxis value;
    value.minimum = -2.5;
    value.gridLines = true;
    EXPECT_EQ(chart->valueAxis, value) << chart->valueAxis.toString().toStdString();
    // Categories come only from the X axis, which has none here.
    EXPECT_EQ(chart->categories,
        (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
}

TEST(OdpCharts, CutsTitlesAndNamesTo255Characters)
{
    // 255 is the limit itself and must pass uncut; 300 is past it. The title comes from paragraphs
    // and the series name from a cell, so both ways are checked.
    for (int length : {255, 300}) {
        const QString text(length, u'x');
        const QString title = QStringLiteral("<chart:title><text:p>%1</text:p></chart:title>").arg(text);
        const QString table = tableOf(rowOf({textCell(text), numberCell(QStringLiteral("1"))}));
        const auto chart
            = read({.plotArea = seriesOf(QStringLiteral("B1"), QStringLiteral(" chart:label-cell-address=\"A1\"")),
                .table = table,
                .chartChildren = title});
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->title, QString(255, u'x')) << length;
        EXPECT_EQ(chart->series[0].name, QString(255, u'x')) << length;
    }
    // Paragraphs are joined with a space, cleaned and trimmed; an empty title is none.
    const QString paragraphs = QStringLiteral("<chart:title><text:p> Sales<text:span>\uFFFC 2024</text:span></text:p>"
                                              "<text:p>by region </text:p></chart:title>");
    // The placeholder character U+FFFC is dropped, the text of the span is joined to its
    // paragraph, and the outer spaces go, which leaves "Sales 2024 by region".
    const auto joined = read({.plotArea = kSeriesB, .chartChildren = paragraphs});
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->title, QStringLiteral("Sales 2024 by region"));
    const auto untitled
        = read({.plotArea = kSeriesB, .chartChildren = QStringLiteral("<chart:title><text:p/></chart:title>")});
    ASSERT_TRUE(untitled);
    EXPECT_FALSE(untitled->title);
    // The cut never splits a surrogate pair.
    const QString emoji = QString(254, u'x') + QString::fromUtf16(u"\U0001F600") + QStringLiteral("tail");
    // The emoji takes two UTF-16 units, numbers 255 and 256. A cut at 255 would keep just its
    // first half, so the whole character goes and 254 units remain.
    const auto paired = read({.plotArea = kSeriesB,
        .chartChildren = QStringLiteral("<chart:title><text:p>%1</text:p></chart:title>").arg(emoji)});
    ASSERT_TRUE(paired);
    EXPECT_EQ(paired->title, QString(254, u'x'));
}

// Labels belong to the chart in the model, while the file sets them per series; grouping is read
// from the plot area's style.
TEST(OdpCharts, ReadsDataLabelsAndGroupingFromStyles)
{
    struct Case {
        QString seriesProperties;
        model::ChartDataLabels labels;
    };
    using model::DataLabelPosition;
    // The three flags stand for value, percentage and label text, in that order. The position is
    // kept even when no label is shown. "outside", "top" and "right" all become outsideEnd,
    // "inside" becomes insideEnd, and a position without a counterpart, such as "near-origin",
    // becomes automatic.
    const std::vector<Case> cases{
        {{}, {}},
        {QStringLiteral("chart:data-label-number=\"value\""), {true, false, false, DataLabelPosition::automatic}},
        {QStringLiteral("chart:data-label-number=\"percentage\" chart:label-position=\"center\""),
            {false, true, false, DataLabelPosition::center}},
        {QStringLiteral("chart:data-label-number=\"value-and-percentage\" chart:data-label-text=\"true\" "
                        "chart:label-position=\"inside\""),
            {true, true, true, DataLabelPosition::insideEnd}},
        {QStringLiteral("chart:label-position=\"outside\""), {false, false, false, DataLabelPosition::outsideEnd}},
        {QStringLiteral("chart:label-position=\"top\""), {false, false, false, DataLabelPosition::outsideEnd}},
        {QStringLiteral("chart:label-position=\"right\""), {false, false, false, DataLabelPosition::outsideEnd}},
        {QStringLiteral("chart:label-position=\"near-origin\""), {false, false, false, DataLabelPosition::automatic}},
    };
    for (const Case& c : cases) {
        // Only the first series counts.
        const auto chart
            = read({.plotArea = seriesOf(QStringLiteral("B2:B5"), QStringLiteral(" chart:style-name=\"s\""))
                    + seriesOf(QStringLiteral("C2:C5"), QStringLiteral(" chart:style-name=\"t\"")),
                .styles = chartStyle(QStringLiteral("s"), c.seriesProperties)
                    + chartStyle(QStringLiteral("t"), QStringLiteral("chart:data-label-number=\"value\""))});
        // The second series asks for value labels in every case, so if it counted, the first case
        // would not come out with all flags false.
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->dataLabels, c.labels) << c.seriesProperties.toStdString();
    }

    struct Grouping {
        QString properties;
        model::ChartGrouping grouping;
    };
    // Percentage refines stacking, so both properties together give percentStacked. The word has
    // to be written "true" in small letters; "TRUE" leaves the chart clustered.
    for (const Grouping& g : std::vector<Grouping>{
             {{}, model::ChartGrouping::clustered},
             {QStringLiteral("chart:stacked=\"true\""), model::ChartGrouping::stacked},
             {QStringLiteral("chart:stacked=\"true\" chart:percentage=\"true\""), model::ChartGrouping::percentStacked},
             {QStringLiteral("chart:percentage=\"TRUE\""), model::ChartGrouping::clustered},
         }) {
        const auto chart = read({.plotArea = kSeriesB, .styles = chartStyle(QStringLiteral("pa"), g.properties)});
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->grouping, g.grouping) << g.properties.toStdString();
    }
}

// Past a limit the whole chart is refused; the reader does not cut it down to a size that fits.
TEST(OdpCharts, AModelBeyondTheLimitsIsNotRead)
{
    QString fifty;
    for (int i = 0; i < 50; ++i)
        fifty += kSeriesB;
    // Fifty series are still allowed, and one more makes the same chart unreadable.
    const auto atLimit = read({.plotArea = fifty});
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->series.size(), 50u);
    EXPECT_FALSE(read({.plotArea = fifty + kSeriesB}));

    // A range yields at most 10,001 cells: one too many for the model.
    EXPECT_FALSE(read({.plotArea = seriesOf(QStringLiteral("B1:B50000"))}));
    // Exactly 10,000 values pass, although the table has only five rows: points past the table
    // count towards the limit like the others.
    const auto full = read({.plotArea = seriesOf(QStringLiteral("B1:B10000"))});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->series[0].values.size(), 10000u);
}

// Row numbers start at 1, so row 0 would lie before the table. Such an address throws, whereas a
// malformed one such as "B2x" quietly gives no chart. It does so in each of the three places that
// take an address: values, series name and categories.
TEST(OdpCharts, AnAddressBeforeTheFirstRowFailsTheRead)
{
    for (const QString& plotArea : {seriesOf(QStringLiteral("B0:B3")),
             seriesOf(QStringLiteral("B2:B5"), QStringLiteral(" chart:label-cell-address=\"A0\"")),
             QStringLiteral("<chart:axis chart:dimension=\"x\"><chart:categories table:cell-range-address=\"A0:A3\"/>"
                            "</chart:axis>")
                 + kSeriesB}) {
        // Parsing stays outside the macro, so an exception from it cannot be taken for the
        // expected one.
        const XmlPart part = testing::parseText(documentOf({.plotArea = plotArea}));
        EXPECT_THROW((void)OdpCharts::read(*part.root()), OdpChartIndexError) << plotArea.toStdString();
    }
}

// Both functions read the links of the frame alone, with no package at hand, so a path they return
// says nothing about whether that entry exists.
TEST(OdpChartHost, FindsTheObjectDirectoryAndTheReplacementPicture)
{
    struct Case {
        QString frameChildren;
        std::optional<QString> objectPath;
        std::optional<QString> replacement;
    };
    // A leading "./" is dropped from both links, but a trailing slash only from the object's:
    // "Pictures/a.png/" keeps its slash. The first draw:object decides, so Object 3 is ignored.
    // Links with a scheme, absolute links and a bare "./" give no path. Object and picture are
    // judged apart: the fifth case refuses one and accepts the other.
    const std::vector<Case> cases{
        {QStringLiteral(
             "<draw:object xlink:href=\"./Object 1/\"/><draw:image xlink:href=\"./ObjectReplacements/Object 1\"/>"),
            QStringLiteral("Object 1"), QStringLiteral("ObjectReplacements/Object 1")},
        {QStringLiteral("<draw:object xlink:href=\"Object 2\"/><draw:object xlink:href=\"Object 3\"/>"),
            QStringLiteral("Object 2"), std::nullopt},
        {QStringLiteral("<draw:object xlink:href=\"./\"/><draw:image xlink:href=\"/abs.png\"/>"), std::nullopt,
            std::nullopt},
        {QStringLiteral("<draw:object xlink:href=\"http://example.org/x\"/>"
                        "<draw:image xlink:href=\"file://pic.png\"/>"),
            std::nullopt, std::nullopt},
        {QStringLiteral("<draw:object xlink:href=\"/Object 1\"/><draw:image xlink:href=\"Pictures/a.png/\"/>"),
            std::nullopt, QStringLiteral("Pictures/a.png/")},
        {QStringLiteral("<draw:object/><draw:image/>"), std::nullopt, std::nullopt},
        {QString(), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const XmlPart part = testing::parseText(
            QStringLiteral("<draw:frame xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                           "xmlns:xlink=\"http://www.w3.org/1999/xlink\">%1</draw:frame>")
                .arg(c.frameChildren));
        EXPECT_EQ(OdpChartHost::objectPathOf(*part.root()), c.objectPath) << c.frameChildren.toStdString();
        EXPECT_EQ(OdpChartHost::replacementOf(*part.root()), c.replacement) << c.frameChildren.toStdString();
    }
}

// Whatever goes wrong with an embedded chart ends in an empty result, so one damaged object does
// not stop the reading of a deck. That includes the row 0 address, which throws when
// OdpCharts::read is called directly.
TEST(ReadEmbeddedOdfChart, ReadsTheObjectsContentOrGivesNothing)
{
    testing::FileSpecs files = testing::odpDeck();
    // Object 1 is the one readable chart. The others fail at different stages: an address before
    // the first row, broken XML, an empty part, and a chart type without a counterpart in the
    // model. Object 6, asked for below, is not in the package at all.
    files.push_back({QStringLiteral("Object 1/content.xml"), documentOf({.plotArea = kAxes + kSeriesB}).toUtf8()});
    files.push_back(
        {QStringLiteral("Object 2/content.xml"), documentOf({.plotArea = seriesOf(QStringLiteral("A0"))}).toUtf8()});
    files.push_back({QStringLiteral("Object 3/content.xml"), QByteArray("<office:document-content><broken")});
    files.push_back({QStringLiteral("Object 4/content.xml"), QByteArray()});
    files.push_back({QStringLiteral("Object 5/content.xml"),
        documentOf({.chartClass = QStringLiteral("chart:radar"), .plotArea = kSeriesB}).toUtf8()});
    Package package = testing::openPackage(files);

    const auto chart = readEmbeddedOdfChart(package, QStringLiteral("Object 1"));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->series.size(), 1u);
    EXPECT_EQ(chart->categories.size(), 4u);
    for (const char* path : {"Object 2", "Object 3", "Object 4", "Object 5", "Object 6"})
        EXPECT_FALSE(readEmbeddedOdfChart(package, QString::fromLatin1(path))) << path;
}

// A chart object's styles.xml defining the gradients "blues" (#2e5f99 to
// #3c7ac7), "dimRed" (#ff0000 at half intensity to #ff0000) and "noEnd".
QByteArray gradientStyles()
{
    // "dimRed" gives no end intensity, which has to count as full for the middle colour expected
    // later, and "noEnd" lacks its end colour, so no middle can be worked out for it.
    return QByteArray(
        "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"><office:styles>"
        "<draw:gradient draw:name=\"blues\" draw:style=\"linear\" draw:start-color=\"#2e5f99\" "
        "draw:end-color=\"#3c7ac7\" draw:start-intensity=\"100%\" draw:end-intensity=\"100%\"/>"
        "<draw:gradient draw:name=\"dimRed\" draw:style=\"axial\" draw:start-color=\"#ff0000\" "
        "draw:end-color=\"#ff0000\" draw:start-intensity=\"50%\"/>"
        "<draw:gradient draw:name=\"noEnd\" draw:start-color=\"#123456\"/>"
        "</office:styles></office:document-styles>");
}

// Puts the chart into a deck as Object 1 together with its styles.xml. Gradients are defined in
// that second part, so the tests on fills need a package and cannot use the plain read helper.
Package chartPackage(const Chart& chart)
{
    testing::FileSpecs files = testing::odpDeck();
    files.push_back({QStringLiteral("Object 1/content.xml"), documentOf(chart).toUtf8()});
    files.push_back({QStringLiteral("Object 1/styles.xml"), gradientStyles()});
    return testing::openPackage(files);
}

TEST(OdpCharts, GradientFillsGiveTheirMiddleColourAndAreNamedAsShading)
{
    // Green is always given as the plain fill next to the gradient, so a green result shows that
    // the gradient was not used.
    const auto gradient = [](const char* name) {
        return QStringLiteral("draw:fill=\"gradient\" draw:fill-gradient-name=\"%1\" draw:fill-color=\"#00ff00\"")
            .arg(QLatin1String(name));
    };
    struct Case {
        const char* chartClass;
        QString graphic; // the series style's graphic properties
        int32_t color;
        bool shaded;
    };
    // The colour is the mean of both ends. For "blues", red is (0x2e + 0x3c) / 2 = 0x35, green
    // (0x5f + 0x7a) / 2 = 108.5, rounded to 0x6d, and blue (0x99 + 0xc7) / 2 = 0xb0. For "dimRed"
    // the start is halved to 127.5, and its mean with 255 is about 191, or 0xbf. Shading is
    // reported by the kind of fill, so it is named even where the gradient cannot be resolved and
    // green is shown.
    const std::vector<Case> cases{
        {"chart:bar", gradient("blues"), 0x356db0, true},
        {"chart:area", gradient("dimRed"), 0xbf0000, true},
        {"chart:circle", gradient("blues"), 0x356db0, true},
        // A gradient the object does not define, or one missing a colour, leaves the plain fill.
        {"chart:bar", gradient("elsewhere"), 0x00ff00, true},
        {"chart:bar", gradient("noEnd"), 0x00ff00, true},
        {"chart:bar", QStringLiteral("draw:fill=\"hatch\" draw:fill-color=\"#00ff00\""), 0x00ff00, true},
        {"chart:bar", QStringLiteral("draw:fill=\"solid\" draw:fill-color=\"#00ff00\""), 0x00ff00, false},
        // A line shows its stroke; its fill is no shading anyone sees.
        {"chart:line", gradient("blues") + QStringLiteral(" svg:stroke-color=\"#0000ff\""), 0x0000ff, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chartClass + (u' ' + c.graphic).toStdString());
        const Chart chart{.chartClass = QLatin1String(c.chartClass),
                          .plotArea = kAxes + seriesOf(QStringLiteral("local-table.B2:local-table.B5"),
                                                       QStringLiteral(" chart:style-name=\"s\"")),
                          .styles = chartStyle(QStringLiteral("s"), {}, c.graphic)};
        Package package = chartPackage(chart);
        const auto read = readEmbeddedOdfChart(package, QStringLiteral("Object 1"));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->series.size(), 1u);
        EXPECT_TRUE(model::colorEquals(read->series[0].color, rgb(c.color)));
        const std::vector<QString> details = undrawnOdfChartDetails(package, QStringLiteral("Object 1"));
        // Only the shading entry is counted, because other details may be listed as well: these
        // styles give no bar gap, for one. The count also shows that it is not named twice.
        EXPECT_EQ(std::count(details.begin(), details.end(), CompatFeatures::chartShading), c.shaded ? 1 : 0);
    }
}

// A data point's style takes the fill kind and gradient of its series where it
// sets none of its own, as the other program draws it: a point that only names
// its own gradient shows that gradient, not the fill colour it also carries.
TEST(OdpCharts, DataPointsTakeTheFillOfTheirSeriesWhereTheySetNone)
{
    // "ownGradient" and "colourOnly" do not set the kind of fill and so take "gradient" from the
    // series. The first has a gradient name of its own and shows dimRed; the second takes the name
    // too and shows blues, so #004586 appears in neither. "solid" sets its own kind and shows its
    // green.
    const QString styles = chartStyle(QStringLiteral("s"), {},
                                      QStringLiteral("draw:fill=\"gradient\" draw:fill-gradient-name=\"blues\""))
        + chartStyle(QStringLiteral("ownGradient"), {},
                     QStringLiteral("draw:fill-color=\"#004586\" draw:fill-gradient-name=\"dimRed\""))
        + chartStyle(QStringLiteral("colourOnly"), {}, QStringLiteral("draw:fill-color=\"#004586\""))
        + chartStyle(QStringLiteral("solid"), {}, QStringLiteral("draw:fill=\"solid\" draw:fill-color=\"#00ff00\""));
    const QString points = QStringLiteral(
        "<chart:data-point chart:style-name=\"ownGradient\"/><chart:data-point chart:style-name=\"colourOnly\"/>"
        "<chart:data-point chart:style-name=\"solid\"/>");
    struct Case {
        const char* chartClass;
        std::vector<int32_t> colors; // per point; one for a series colour
    };
    // Over three values the pie gets 0xbf0000, 0x356db0 and 0x00ff00, one for each slice. The bars
    // do not share a fill, so the series keeps the middle colour of its own gradient.
    for (const Case& c : {Case{"chart:circle", {0xbf0000, 0x356db0, 0x00ff00}},
                          // Bars whose points differ keep the series' own colour.
                          Case{"chart:bar", {0x356db0}}}) {
        SCOPED_TRACE(c.chartClass);
        Package package = chartPackage({.chartClass = QLatin1String(c.chartClass),
                                        .plotArea = kAxes + seriesOf(QStringLiteral("local-table.B2:local-table.B4"),
                                                                     QStringLiteral(" chart:style-name=\"s\""), points),
                                        .styles = styles});
        const auto read = readEmbeddedOdfChart(package, QStringLiteral("Object 1"));
        ASSERT_TRUE(read);
        const model::ChartSeries& series = read->series.at(0);
        // A single expected colour marks the case where the series colour is meant and not a list
        // of point colours.
        if (c.colors.size() == 1) {
            EXPECT_TRUE(model::colorEquals(series.color, rgb(c.colors[0])));
            continue;
        }
        ASSERT_TRUE(series.pointColors);
        ASSERT_EQ(series.pointColors->size(), c.colors.size());
        for (size_t i = 0; i < c.colors.size(); ++i)
            EXPECT_TRUE(model::colorEquals((*series.pointColors)[i], rgb(c.colors[i]))) << i;
    }
}

// Outlined bars and bars left unfilled are drawn filled and without an edge
// by the model, so they are named with the shading; edges in the fill's own
// colour, the edges the model gives slices and the outlines of areas are not.
TEST(OdpCharts, OutlinedAndUnfilledBarsAreNamedAsShading)
{
    struct Case {
        const char* chartClass;
        const char* graphic;
        bool named;
    };
    // An outline counts when the stroke is solid or has a colour; a width alone does not, as the
    // fifth case shows. So in the third case it is the absent fill that gets named. A stroke of
    // "none" cancels the stroke colour beside it. The colours are compared by value, so #FF6600
    // and #ff6600 are the same edge. Areas, pies and lines are not named for any of this.
    const Case cases[] = {
        {"chart:bar", "svg:stroke-width=\"0.071cm\" svg:stroke-color=\"#0000ff\" draw:fill-color=\"#ff6600\"", true},
        {"chart:bar", "draw:stroke=\"solid\" draw:fill-color=\"#ff6600\"", true},
        {"chart:bar", "svg:stroke-width=\"0.035cm\" draw:fill=\"none\"", true},
        {"chart:bar", "draw:stroke=\"none\" svg:stroke-color=\"#0000ff\" draw:fill-color=\"#ff6600\"", false},
        {"chart:bar", "svg:stroke-width=\"0.035cm\" draw:fill-color=\"#ff6600\"", false},
        // An edge in the fill's own colour shows as no edge.
        {"chart:bar", "svg:stroke-color=\"#FF6600\" draw:fill-color=\"#ff6600\"", false},
        {"chart:area", "svg:stroke-color=\"#0000ff\" draw:fill-color=\"#ff6600\"", false},
        {"chart:circle", "draw:stroke=\"solid\" svg:stroke-color=\"#ffffff\" draw:fill-color=\"#ff6600\"", false},
        {"chart:line", "draw:fill=\"none\" svg:stroke-color=\"#0000ff\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chartClass) + " " + c.graphic);
        Package package = chartPackage({.chartClass = QLatin1String(c.chartClass),
                                        .plotArea = kAxes + seriesOf(QStringLiteral("local-table.B2:local-table.B5"),
                                                                     QStringLiteral(" chart:style-name=\"s\"")),
                                        .styles = chartStyle(QStringLiteral("s"), {}, QLatin1String(c.graphic))});
        ASSERT_TRUE(readEmbeddedOdfChart(package, QStringLiteral("Object 1")));
        const std::vector<QString> details = undrawnOdfChartDetails(package, QStringLiteral("Object 1"));
        // The bars here also lack a gap and may be reported for their layout, so the test counts
        // just the one feature it is about.
        EXPECT_EQ(std::count(details.begin(), details.end(), CompatFeatures::chartShading), c.named ? 1 : 0);
    }
}

// Categories of several levels (a cell's list of its levels, the other
// program's form) read as their one-line text and are named; so are pie
// slices pulled out of the pie, which the model draws closed up.
TEST(OdpCharts, CategoryLevelsAndPulledOutSlicesAreNamed)
{
    // Builds a category cell in two forms at once: the paragraph with the whole line, and a list
    // with one item per level. The reader takes the first and uses the second only to notice that
    // there are levels.
    const auto leveled = [](const QString& line, const QStringList& levels) {
        QString items;
        for (const QString& level : levels)
            items += QStringLiteral("<text:list-item><text:p>%1</text:p></text:list-item>").arg(level);
        return QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>%1</text:p><text:list>%2"
                              "</text:list></table:table-cell>")
            .arg(line, items);
    };
    // Row 1 is the header, and category i goes into row i + 2 with the value i + 1, so the
    // categories start at A2 as kAxes expects.
    const auto tableWith = [](const QStringList& categories) {
        QString rows = rowOf({textCell({}), textCell(QStringLiteral("S1"))});
        for (int i = 0; i < categories.size(); ++i)
            rows += rowOf({categories[i], numberCell(QString::number(i + 1))});
        return tableOf(rows);
    };
    // The second category leaves its two outer levels empty, since they repeat those of the first.
    // It still has three list items, and its line still reads "US CA LA".
    const QString threeLevels = tableWith({leveled(QStringLiteral("US CA SF"), {"US", "CA", "SF"}),
                                           leveled(QStringLiteral("US CA LA"), {"", "", "LA"})});
    // A list with a single item is one level and no loss, so the presence of a list is not enough
    // to be named.
    const QString oneLevel = tableWith({leveled(QStringLiteral("SF"), {"SF"}), textCell(QStringLiteral("LA"))});
    // Only the second slice has an offset, through its own style, so the details have to look at
    // the points as well as at the series.
    const QString pointOffset = QStringLiteral("<chart:data-point/><chart:data-point chart:style-name=\"out\"/>");
    struct Case {
        const char* label;
        const char* chartClass;
        QString table;
        QString seriesProperties;
        QString points;
        std::vector<QString> details;
    };
    const std::vector<Case> cases{
        {"levels", "chart:bar", threeLevels, {}, {}, {CompatFeatures::chartCategoryLevels}},
        {"one level", "chart:bar", oneLevel, {}, {}, {}},
        {"series pulled out", "chart:circle", standardTable(), QStringLiteral("chart:pie-offset=\"25\""), {},
         {CompatFeatures::chartLayout}},
        {"one slice pulled out", "chart:circle", standardTable(), {}, pointOffset, {CompatFeatures::chartLayout}},
        {"closed up", "chart:circle", standardTable(), QStringLiteral("chart:pie-offset=\"0\""), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The whole list of details is compared here, so the series style carries the model's bar
        // gap to keep a layout entry out of the bar cases. The values span just B2:B3, as the
        // small tables have two data rows.
        const Chart chart{.chartClass = QLatin1String(c.chartClass),
                          .plotArea = kAxes + seriesOf(QStringLiteral("local-table.B2:local-table.B3"),
                                                       QStringLiteral(" chart:style-name=\"s\""), c.points),
                          .table = c.table,
                          .styles = chartStyle(QStringLiteral("s"), kModelGap + u' ' + c.seriesProperties)
                              + chartStyle(QStringLiteral("out"), QStringLiteral("chart:pie-offset=\"10\""))};
        Package package = chartPackage(chart);
        const auto read = readEmbeddedOdfChart(package, QStringLiteral("Object 1"));
        ASSERT_TRUE(read);
        EXPECT_EQ(undrawnOdfChartDetails(package, QStringLiteral("Object 1")), c.details);
        if (c.table == threeLevels) {
            // At least two, because kAxes reaches down to A5: rows past the small table may add
            // empty categories after the two that are checked.
            ASSERT_GE(read->categories.size(), 2u);
            EXPECT_EQ(read->categories[0], QStringLiteral("US CA SF"));
            EXPECT_EQ(read->categories[1], QStringLiteral("US CA LA"));
        }
    }
}

// Axis options the model does not hold (a reversed or logarithmic axis, minor
// gridlines) are named; the plain axes and major gridlines it draws are not.
TEST(OdpCharts, AxisOptionsTheModelCannotHoldAreNamed)
{
    // The style of the Y axis is passed as a whole attribute with its leading space, so that one
    // case can leave it out completely.
    const auto axes = [](const QString& yStyle, const QString& yChildren) {
        return QStringLiteral("<chart:axis chart:dimension=\"x\" chart:name=\"primary-x\">"
                              "<chart:categories table:cell-range-address=\"local-table.A2:local-table.A5\"/>"
                              "</chart:axis><chart:axis chart:dimension=\"y\" chart:name=\"primary-y\"%1>%2"
                              "</chart:axis>")
            .arg(yStyle, yChildren);
    };
    const QString styled = QStringLiteral(" chart:style-name=\"y\"");
    const QString major = QStringLiteral("<chart:grid chart:class=\"major\"/>");
    struct Case {
        QString axisProperties;
        QString yStyle;
        QString children;
        bool named;
        // Only the pie case sets this; the default spares the others from repeating the class.
        QString chartClass = QStringLiteral("chart:bar");
    };
    const QString minor = QStringLiteral("<chart:grid chart:class=\"minor\"/>");
    // An option counts when it is "true", not when it is merely present. Major gridlines alone are
    // fine, and adding minor ones gets the chart named even without any axis property. The pie has
    // both a reversed axis and minor gridlines and is still not named.
    const std::vector<Case> cases{
        {QStringLiteral("chart:reverse-direction=\"true\""), styled, major, true},
        {QStringLiteral("chart:logarithmic=\"true\""), styled, major, true},
        {QStringLiteral("chart:reverse-direction=\"false\" chart:logarithmic=\"false\""), styled, major, false},
        {{}, styled, major + minor, true},
        {{}, {}, major, false},
        // A pie shows neither its value axis nor gridlines.
        {QStringLiteral("chart:reverse-direction=\"true\""), styled, major + minor, false,
         QStringLiteral("chart:circle")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.chartClass + c.axisProperties + c.children).toStdString());
        const Chart chart{.chartClass = c.chartClass,
                          .plotArea = axes(c.yStyle, c.children) + kSeriesB,
                          .styles = chartStyle(QStringLiteral("y"), c.axisProperties)};
        Package package = chartPackage(chart);
        ASSERT_TRUE(readEmbeddedOdfChart(package, QStringLiteral("Object 1")));
        const std::vector<QString> details = undrawnOdfChartDetails(package, QStringLiteral("Object 1"));
        EXPECT_EQ(std::count(details.begin(), details.end(), CompatFeatures::chartAxisOptions), c.named ? 1 : 0);
    }
}

// Bars spaced otherwise than the model lays every bar chart out (gap 150,
// clustered bars side by side), a gap left to the file's program included,
// are named; other kinds carry no such spacing.
TEST(OdpCharts, BarSpacingTheModelDoesNotKeepIsNamedAsLayout)
{
    // The spacing is set in the style "y" of the value axis, so unlike kAxes this axis has to name
    // a style.
    const QString axes = QStringLiteral(
        "<chart:axis chart:dimension=\"x\" chart:name=\"primary-x\">"
        "<chart:categories table:cell-range-address=\"local-table.A2:local-table.A5\"/></chart:axis>"
        "<chart:axis chart:dimension=\"y\" chart:name=\"primary-y\" chart:style-name=\"y\"/>");
    struct Case {
        const char* chartClass;
        QString axisProperties;
        bool named;
    };
    // Only a gap of 150 with an overlap of 0, or none given, matches the model. The fourth case
    // has the right gap and is named for its overlap, the fifth has the right overlap and is named
    // for its gap.
    const std::vector<Case> cases{
        {"chart:bar", QStringLiteral("chart:gap-width=\"150\""), false},
        {"chart:bar", QStringLiteral("chart:gap-width=\"150\" chart:overlap=\"0\""), false},
        {"chart:bar", QStringLiteral("chart:gap-width=\"300\" chart:overlap=\"42\""), true},
        {"chart:bar", QStringLiteral("chart:gap-width=\"150\" chart:overlap=\"-42\""), true},
        // No gap given: the file's program draws its default of 100.
        {"chart:bar", QStringLiteral("chart:overlap=\"0\""), true},
        {"chart:line", QStringLiteral("chart:overlap=\"0\""), false},
        {"chart:line", QStringLiteral("chart:gap-width=\"300\""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chartClass + (u' ' + c.axisProperties).toStdString());
        const Chart chart{.chartClass = QLatin1String(c.chartClass),
                          .plotArea = axes + kSeriesB,
                          .styles = chartStyle(QStringLiteral("y"), c.axisProperties)};
        Package package = chartPackage(chart);
        ASSERT_TRUE(readEmbeddedOdfChart(package, QStringLiteral("Object 1")));
        const std::vector<QString> details = undrawnOdfChartDetails(package, QStringLiteral("Object 1"));
        // One entry is expected even for a gap of 300 with an overlap of 42, where both values
        // differ from the model's.
        EXPECT_EQ(std::count(details.begin(), details.end(), CompatFeatures::chartLayout), c.named ? 1 : 0);
    }
}

// Gridlines drawn faint or dashed are named: the model draws them solid in the
// text tone, bolder than the file shows them. Pies draw no gridlines.
TEST(OdpCharts, FaintOrDashedGridlinesAreNamed)
{
    // The look of the lines comes from the style of the grid element, a different one from the
    // axis style "y" that holds the bar spacing.
    const QString axes = QStringLiteral(
        "<chart:axis chart:dimension=\"x\" chart:name=\"primary-x\">"
        "<chart:categories table:cell-range-address=\"local-table.A2:local-table.A5\"/></chart:axis>"
        "<chart:axis chart:dimension=\"y\" chart:name=\"primary-y\" chart:style-name=\"y\">"
        "<chart:grid chart:style-name=\"grid\" chart:class=\"major\"/></chart:axis>");
    struct Case {
        const char* chartClass;
        QString lineProperties;
        bool named;
    };
    // An opacity below full or a dashed stroke gets the gridlines named. Their colour does not:
    // #b3b3b3 at 100% is left alone. The pie has the same 30% as the first case and is not named,
    // because it draws no gridlines.
    const std::vector<Case> cases{
        {"chart:bar", QStringLiteral("svg:stroke-color=\"#ffffff\" svg:stroke-opacity=\"30%\""), true},
        {"chart:line", QStringLiteral("draw:stroke=\"dash\" svg:stroke-color=\"#b3b3b3\""), true},
        {"chart:bar", QStringLiteral("svg:stroke-color=\"#b3b3b3\" svg:stroke-opacity=\"100%\""), false},
        {"chart:bar", QStringLiteral("draw:stroke=\"solid\""), false},
        {"chart:circle", QStringLiteral("svg:stroke-opacity=\"30%\""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chartClass + (u' ' + c.lineProperties).toStdString());
        // The axis style brings the model's bar gap, on which the zero count of layout entries
        // below depends.
        const Chart chart{.chartClass = QLatin1String(c.chartClass),
                          .plotArea = axes + kSeriesB,
                          .styles = chartStyle(QStringLiteral("y"), kModelGap)
                              + chartStyle(QStringLiteral("grid"), {}, c.lineProperties)};
        Package package = chartPackage(chart);
        ASSERT_TRUE(readEmbeddedOdfChart(package, QStringLiteral("Object 1")));
        const std::vector<QString> details = undrawnOdfChartDetails(package, QStringLiteral("Object 1"));
        EXPECT_EQ(std::count(details.begin(), details.end(), CompatFeatures::chartLines), c.named ? 1 : 0);
        // Faint gridlines are a matter of lines alone and must not turn up as a layout change as
        // well.
        EXPECT_EQ(std::count(details.begin(), details.end(), CompatFeatures::chartLayout), 0);
    }
}

// A title or legend the file places by hand, or a legend laid over the plot,
// is named as layout: the model places both beside the plot itself.
TEST(OdpCharts, TitlesAndLegendsPlacedByHandAreNamedAsLayout)
{
    struct Case {
        QString children; // of chart:chart
        bool named;
    };
    // The automatic position is given up through chart:auto-position="false" in the style of the
    // title or the legend, each of which is enough by itself. An overlaid legend is marked on the
    // element. Both settings count by value: "false" for the overlay and "true" for the position
    // change nothing.
    const std::vector<Case> cases{
        {QStringLiteral("<chart:legend chart:legend-position=\"bottom\" loext:overlay=\"true\"/>"), true},
        {QStringLiteral("<chart:legend chart:legend-position=\"bottom\" loext:overlay=\"false\"/>"), false},
        {QStringLiteral("<chart:legend chart:legend-position=\"end\" chart:style-name=\"manual\"/>"), true},
        {QStringLiteral("<chart:title chart:style-name=\"manual\"><text:p>T</text:p></chart:title>"), true},
        {QStringLiteral("<chart:title chart:style-name=\"automatic\"><text:p>T</text:p></chart:title>"
                        "<chart:legend chart:style-name=\"automatic\"/>"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children.toStdString());
        // The axes from kAxes have no style, so the bar gap goes into the plot area's style "pa";
        // without it every bar chart here would count as layout and the false cases would fail.
        const Chart chart{.plotArea = kAxes + kSeriesB,
                          .styles = chartStyle(QStringLiteral("manual"), QStringLiteral("chart:auto-position=\"false\""))
                              + chartStyle(QStringLiteral("automatic"), QStringLiteral("chart:auto-position=\"true\""))
                              + chartStyle(QStringLiteral("pa"), kModelGap),
                          .chartChildren = c.children};
        Package package = chartPackage(chart);
        ASSERT_TRUE(readEmbeddedOdfChart(package, QStringLiteral("Object 1")));
        const std::vector<QString> details = undrawnOdfChartDetails(package, QStringLiteral("Object 1"));
        EXPECT_EQ(std::count(details.begin(), details.end(), CompatFeatures::chartLayout), c.named ? 1 : 0);
    }
}

// Categories that are serial days under the axis's own date style read as
// dates; the model's category axis takes the code another program shows them
// with, and a PPTX copy keeps them as days on a date axis of that code.
TEST(OdpCharts, SerialDaysUnderTheAxissDateStyleReadAsDates)
{
    // Each part of a date style gives a piece of the format code: a plain month or day is one
    // letter, a long day "dd", a textual month "mmm", a plain year "yy" and a long one "yyyy". N30
    // thus becomes m/d/yy and N31 dd mmm yyyy. N40 holds only hours and minutes, and N0 is no date
    // style.
    const QString dateStyles = QStringLiteral(
        "<number:date-style style:name=\"N30\"><number:month/><number:text>/</number:text><number:day/>"
        "<number:text>/</number:text><number:year/></number:date-style>"
        "<number:date-style style:name=\"N31\"><number:day number:style=\"long\"/><number:text> </number:text>"
        "<number:month number:textual=\"true\"/><number:text> </number:text><number:year number:style=\"long\"/>"
        "</number:date-style>"
        "<number:date-style style:name=\"N40\"><number:hours/><number:text>:</number:text><number:minutes/>"
        "</number:date-style><number:number-style style:name=\"N0\"><number:number/></number:number-style>");
    QString rows = QStringLiteral("<table:table-header-rows>") + rowOf({textCell({}), textCell(QStringLiteral("S1"))})
        + QStringLiteral("</table:table-header-rows><table:table-rows>");
    // With day zero at 1899-12-30, as is usual in spreadsheets, these are 1, 2 and 12 January
    // 1969. The uneven steps are what a date axis shows and a plain category axis would not.
    for (const char* day : {"25204", "25205", "25215"})
        rows += rowOf({numberCell(QLatin1String(day)), numberCell(QStringLiteral("2"))});
    const QString table = tableOf(rows + QStringLiteral("</table:table-rows>"));
    // The X axis has to name a style here, since its date format hangs on that style, and the
    // categories stop at A4 because there are three days.
    const auto axes = [](const char* xStyle) {
        return QStringLiteral("<chart:axis chart:dimension=\"x\" chart:name=\"primary-x\" chart:style-name=\"%1\">"
                              "<chart:categories table:cell-range-address=\"local-table.A2:local-table.A4\"/>"
                              "</chart:axis><chart:axis chart:dimension=\"y\" chart:name=\"primary-y\"/>")
            .arg(QLatin1String(xStyle));
    };
    // chartStyle has no place for the data style's name, which is an attribute of the style
    // element itself, so these axis styles are built separately.
    const auto axisStyle = [](const char* name, const char* dataStyle, const char* link) {
        return QStringLiteral("<style:style style:name=\"%1\" style:family=\"chart\" style:data-style-name=\"%2\">"
                              "<style:chart-properties chart:link-data-style-to-source=\"%3\"/></style:style>")
            .arg(QLatin1String(name), QLatin1String(dataStyle), QLatin1String(link));
    };
    struct Case {
        const char* dataStyle;
        const char* link;
        std::optional<QString> code;
    };
    // The code is set only if the axis uses a format of its own and the style it names exists and
    // holds a date. N30 appears twice to show that the link to the source alone switches it off.
    const std::vector<Case> cases{
        {"N30", "false", QStringLiteral("m/d/yy")},
        {"N31", "false", QStringLiteral("dd mmm yyyy")},
        {"N30", "true", std::nullopt},  // the axis shows the cells' own format
        {"N40", "false", std::nullopt}, // a time, no date code
        {"N0", "false", std::nullopt},  // a number style
        {"N99", "false", std::nullopt}, // a style the file does not hold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dataStyle) + " linked " + c.link);
        const Chart chart{.chartClass = QStringLiteral("chart:line"),
                          .plotArea = axes("x") + seriesOf(QStringLiteral("local-table.B2:local-table.B4")),
                          .table = table,
                          .styles = dateStyles + axisStyle("x", c.dataStyle, c.link)};
        const auto model = read(chart);
        ASSERT_TRUE(model);
        // The categories stay the same day numbers in every case; whether they are dates is told
        // by the number format alone, so nothing is lost when no code is found.
        EXPECT_EQ(model->categories, (std::vector<QString>{"25204", "25205", "25215"}));
        EXPECT_EQ(model->categoryAxis.numberFormat, c.code);

        // The PPTX copy shows the dates on a date axis of that code and reads
        // back as the same days under the same code.
        const XmlPart part = testing::parseText(PptxCharts::chartSpace(*model, QStringLiteral("rId1"))->toXmlString());
        const XElement* plotArea = part.root()->element(PptxNamespaces::c, u"chart")->element(PptxNamespaces::c, u"plotArea");
        const XElement* dateAxis = plotArea->element(PptxNamespaces::c, u"dateAx");
        // A date axis is expected exactly when there is a code. Without one, the copy must not
        // turn plain numbers into dates.
        EXPECT_EQ(dateAxis != nullptr, c.code.has_value());
        if (dateAxis) {
            EXPECT_EQ(dateAxis->element(PptxNamespaces::c, u"numFmt")->attr(u"formatCode"), c.code);
        }
        const auto back = PptxCharts::readChart(*part.root());
        ASSERT_TRUE(back);
        // The days return as the same numbers and not as formatted dates, which would tie the
        // categories to one format.
        EXPECT_EQ(back->categories, model->categories);
        EXPECT_EQ(back->categoryAxis.numberFormat, c.code);
    }
}

// The chart's own text style: the first of chart, legend, axes and title that sets a size.
TEST(OdpCharts, TextSizeColourAndFaceComeFromTheFirstStyleThatSetsASize)
{
    // "t18" sets size, colour and a list of fonts, "plain" only a colour. The red of "plain" is
    // there to be noticed if the reader mixes settings from two styles.
    const QString text18 = QStringLiteral(
        "<style:style style:name=\"t18\" style:family=\"chart\"><style:text-properties fo:font-size=\"18pt\" "
        "fo:color=\"#102030\" fo:font-family=\"'Gill Serif', serif\"/></style:style>"
        "<style:style style:name=\"plain\" style:family=\"chart\"><style:text-properties fo:color=\"#ff0000\"/>"
        "</style:style>");
    const QString axes = QStringLiteral("<chart:axis chart:dimension=\"x\" chart:name=\"primary-x\" "
                                        "chart:style-name=\"t18\"/><chart:axis chart:dimension=\"y\" "
                                        "chart:name=\"primary-y\"/>");
    // Size, colour and face are expected together or not at all, since all three come from the one
    // style that was chosen.
    struct Case {
        QString chartAttributes;
        QString plotArea;
        std::optional<int> size;
        std::optional<int32_t> color;
        QString face;
    };
    // Sizes are in hundredths of a point, so 18pt is 1800. From the font list only the first name
    // is kept, without its quotes: "'Gill Serif', serif" gives Gill Serif. In the second case the
    // chart's own style has no size, so it is skipped whole and its red is not used; size and
    // colour come from the X axis.
    const std::vector<Case> cases{
        {QStringLiteral(" chart:style-name=\"t18\""), kAxes + kSeriesB, 1800, 0x102030, QStringLiteral("Gill Serif")},
        // A style without a size is passed over for the axis' that has one.
        {QStringLiteral(" chart:style-name=\"plain\""), axes + kSeriesB, 1800, 0x102030, QStringLiteral("Gill Serif")},
        {{}, kAxes + kSeriesB, std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chartAttributes.toStdString());
        const auto chart = read({.plotArea = c.plotArea, .styles = text18, .chartAttributes = c.chartAttributes});
        ASSERT_TRUE(chart);
        EXPECT_EQ(ChartTextSize::of(*chart), c.size);
        EXPECT_EQ(ChartTextSize::colorOf(*chart), c.color);
        EXPECT_EQ(ChartTextSize::faceOf(*chart), c.face);
    }
}

// An ODP chart saved as PPTX: its part read back shows the text at the file's
// size, colour and face, and the series in its gradient's colour.
TEST(OdpCharts, PptxCopyKeepsTheTextLookAndTheGradientsColour)
{
    // "ch" carries the text look for the chart element, and "s" gives the series a gradient with
    // no plain colour beside it, so the expected colour can come only from the gradient.
    const QString styles = QStringLiteral(
        "<style:style style:name=\"ch\" style:family=\"chart\"><style:text-properties fo:font-size=\"18pt\" "
        "fo:color=\"#000000\" fo:font-family=\"Calibri\"/></style:style>")
        + chartStyle(QStringLiteral("s"), {},
                     QStringLiteral("draw:fill=\"gradient\" draw:fill-gradient-name=\"blues\""));
    // The gradient is defined in the object's styles.xml, hence the package. The title and the
    // legend are there so that the copy has text in each place checked below.
    Package package = chartPackage(
        {.plotArea = kAxes
                + seriesOf(QStringLiteral("local-table.B2:local-table.B5"), QStringLiteral(" chart:style-name=\"s\"")),
         .styles = styles,
         .chartAttributes = QStringLiteral(" chart:style-name=\"ch\""),
         .chartChildren = QStringLiteral("<chart:title><text:p>Sales</text:p></chart:title><chart:legend/>")});
    const auto chart = readEmbeddedOdfChart(package, QStringLiteral("Object 1"));
    ASSERT_TRUE(chart);

    const XmlPart part = testing::parseText(PptxCharts::chartSpace(*chart, QStringLiteral("rId1"))->toXmlString());
    ASSERT_TRUE(part.root());
    // 18pt in the ODP file is 1800 in the PPTX part, which counts in hundredths of a point.
    EXPECT_EQ(PptxCharts::chartTextSize(*part.root()), 1800);
    const auto back = PptxCharts::readChart(*part.root());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->series.size(), 1u);
    // The series comes back in the one middle colour worked out from "blues", which is what the
    // model held.
    EXPECT_TRUE(model::colorEquals(back->series[0].color, rgb(0x356db0)));

    // Every text default of the part: the chart's, the legend's, both axes' and the title's.
    QStringList looks;
    // Each text default becomes one line of size, colour and face. "-" stands for an absent size
    // or face and "theme" for a colour not given as plain RGB, so a default that lost its look
    // shows up in the comparison.
    for (const XElement* e : part.root()->descendants()) {
        if (e->localName() != u"defRPr")
            continue;
        const XElement* fill = e->element(PptxNamespaces::a, u"solidFill");
        const XElement* rgbColor = fill ? fill->element(PptxNamespaces::a, u"srgbClr") : nullptr;
        const XElement* latin = e->element(PptxNamespaces::a, u"latin");
        looks << e->attr(u"sz").value_or(QStringLiteral("-")) + u' '
                + (rgbColor ? rgbColor->attr(u"val").value_or(QString()) : QStringLiteral("theme")) + u' '
                + (latin ? latin->attr(u"typeface").value_or(QString()) : QStringLiteral("-"));
    }
    // Sorting makes the check independent of the order in which the part lists its elements.
    looks.sort();
    // Four entries have the chart's 1800, and the fifth, the title, has 2160, which is 1.2 times
    // that size. Colour and face are the same in all five.
    EXPECT_EQ(looks.join(u'|'), QStringLiteral("1800 000000 Calibri|1800 000000 Calibri|1800 000000 Calibri|"
                                               "1800 000000 Calibri|2160 000000 Calibri"));
}

// The corpus deck whose chart fills its series with gradients: its PPTX copy's
// report names the shading on the slide that shows it.
TEST(OdpCharts, CorpusGradientSeriesReachTheConversionReport)
{
    // The corpus holds whole decks from disk; the file is found by the end of its name, wherever
    // the corpus lies.
    QString path;
    for (const QString& file : testing::odpCorpusFiles())
        if (file.endsWith(QLatin1String("cht-legend.odp")))
            path = file;
    // The corpus may not be there, and a skipped test then says so, where a failure would point to
    // the reader.
    if (path.isEmpty())
        GTEST_SKIP() << "no cht-legend.odp in the ODP corpus";
    Package package = openPackageFile(path);
    const OdpDocument document = OdpReader::read(package);
    // The report is built from the inventory taken while reading and from the model, with pptx as
    // the target, so this checks the whole way from the file to the text a user gets.
    const ConversionReport report = ConversionReport::build(QStringLiteral("odp"), document.anchors->inventory, {},
                                                            document.presentation, QStringLiteral("pptx"));
    // The next check takes the first group, and front() on an empty list is undefined, so an empty
    // report has to end the test here.
    ASSERT_FALSE(report.groups().empty());
    // Slide 1 holds a column chart whose three series fill with gradients.
    EXPECT_EQ(report.groups().front().toString(), QStringLiteral("slide 1: chartShading 1"));
    package.close();
}

} // namespace
} // namespace pellavo::formats
