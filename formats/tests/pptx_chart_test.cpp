// Chart parts read into the chart model.
#include "formats/convert/conversion.h"
#include "formats/inventory/compat_inventory.h"
#include "formats/package/package.h"
#include "formats/pptx/pptx_chart.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/tests/corpus_files.h"
#include "formats/tests/package_builder.h"
#include "formats/tests/xml_test_support.h"
#include "model/chart/chart_number_format.h"
#include "model/plot/chart_layout.h"
#include "model/resolve/chart_resolution.h"
#include "model/style/color.h"
#include <gtest/gtest.h>

namespace pellavo::formats {
namespace {

using model::ChartType;

// Wraps a plot area's XML in a chart part whose root readChart and undrawnDetails can take.
// chartExtra lands inside c:chart ahead of c:plotArea, the place of a title or of
// c:autoTitleDeleted. Tests that need text elsewhere cut into the result with replace() at
// "<c:chart>", "</c:plotArea>" or "</c:chart>". QString::replace changes every match, so these
// tags have to keep occurring once; with its closing bracket "<c:chart>" does not match the start
// of "<c:chartSpace".
QString chartSpace(const QString& plotArea, const QString& chartExtra = {})
{
    // The prefixes c, a and r are declared on the root, so fragments put inside may use them
    // undeclared. A fragment with a further prefix, such as the mc:AlternateContent of the style
    // tests, has to bring its own declaration.
    return QStringLiteral("<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
                          "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                          "<c:chart>")
        + chartExtra + QStringLiteral("<c:plotArea>") + plotArea + QStringLiteral("</c:plotArea></c:chart></c:chartSpace>");
}

// Builds a number list such as c:val, c:xVal or c:yVal with its cached points, indexed from 0
// without gaps. {"1", "2"} gives a c:ptCount of 2 and the points 0 and 1. A negative count stands
// for the number of values given. The values go in as text, so a test decides how a number is
// spelt.
QString numbers(const QString& element, std::initializer_list<const char*> values, int count = -1)
{
    QString points;
    int i = 0;
    for (const char* v : values)
        points += QStringLiteral("<c:pt idx=\"%1\"><c:v>%2</c:v></c:pt>").arg(i++).arg(QLatin1String(v));
    // One arg() call fills both places of %1, the opening and the closing tag. The points go in
    // last: arg() looks for the lowest placeholder left, so a percent sign with a digit in text
    // inserted earlier would be taken for one.
    return QStringLiteral("<c:%1><c:numRef><c:numCache><c:ptCount val=\"%2\"/>%3</c:numCache></c:numRef></c:%1>")
        .arg(element)
        .arg(count < 0 ? i : count)
        .arg(points);
}

QString strings(const QString& element, std::initializer_list<const char*> values)
{
    QString points;
    int i = 0;
    for (const char* v : values)
        points += QStringLiteral("<c:pt idx=\"%1\"><c:v>%2</c:v></c:pt>").arg(i++).arg(QLatin1String(v));
    return QStringLiteral("<c:%1><c:strRef><c:strCache><c:ptCount val=\"%2\"/>%3</c:strCache></c:strRef></c:%1>")
        .arg(element)
        .arg(i)
        .arg(points);
}

// One number fills both c:idx and c:order, and the reader sorts the series by it, so the order of
// calls in a test is the order in the file and the argument is the order expected in the model.
// body is inserted last and is therefore not searched for placeholders.
QString series(int order, const QString& body)
{
    return QStringLiteral("<c:ser><c:idx val=\"%1\"/><c:order val=\"%1\"/>%2</c:ser>").arg(order).arg(body);
}

// The parsed part is kept in a local because the root points into it and has to stay valid while
// readChart runs; the model itself comes back by value. An empty result means that the model does
// not take this chart. The text must parse to a root, which is dereferenced at once.
std::optional<model::ChartModel> read(const QString& text)
{
    const XmlPart part = testing::parseText(text);
    return PptxCharts::readChart(*part.root());
}

// One category axis and one value axis, the pair that goes with the bar and line plots here. Pies
// are built without axes, and scatter plots bring two value axes of their own.
const QString kAxes = QStringLiteral("<c:catAx><c:axId val=\"1\"/></c:catAx><c:valAx><c:axId val=\"2\"/></c:valAx>");

TEST(PptxCharts, RecognisesOnePlotKindAndRefusesTheRest)
{
    // An empty type says that the reader must refuse the plot, giving no model at all rather than
    // one of a similar kind.
    struct Case {
        QString plots;
        std::optional<ChartType> type;
    };
    const QString ser = series(0, numbers(QStringLiteral("val"), {"1"}));
    // The three bar charts pin down the direction: "bar" gives horizontal bars, "col" columns, and
    // a missing c:barDir counts as columns. The combination chart is refused although a bar chart
    // and a line chart are both readable alone, and the last line chart fails on its axes, not on
    // its kind.
    const std::vector<Case> cases{
        {QStringLiteral("<c:barChart><c:barDir val=\"bar\"/>") + ser + QStringLiteral("</c:barChart>") + kAxes,
         ChartType::bar},
        {QStringLiteral("<c:barChart><c:barDir val=\"col\"/>") + ser + QStringLiteral("</c:barChart>") + kAxes,
         ChartType::column},
        {QStringLiteral("<c:barChart>") + ser + QStringLiteral("</c:barChart>") + kAxes, ChartType::column},
        {QStringLiteral("<c:pieChart>") + ser + QStringLiteral("</c:pieChart>"), ChartType::pie},
        // A combination chart, and the kinds the model has no place for.
        {QStringLiteral("<c:barChart>") + ser + QStringLiteral("</c:barChart><c:lineChart>") + ser
             + QStringLiteral("</c:lineChart>") + kAxes,
         std::nullopt},
        {QStringLiteral("<c:bar3DChart>") + ser + QStringLiteral("</c:bar3DChart>") + kAxes, std::nullopt},
        // Two value axes on a line chart.
        {QStringLiteral("<c:lineChart>") + ser + QStringLiteral("</c:lineChart><c:valAx/><c:valAx/>"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plots.toStdString());
        const auto chart = read(chartSpace(c.plots));
        // Comparing presence first makes both dereferences below valid: once the two sides agree
        // and the chart is there, the expected type is there too. As an ASSERT it ends the test at
        // the first disagreement, and the trace above tells which plot it was.
        ASSERT_EQ(chart.has_value(), c.type.has_value());
        if (chart) {
            EXPECT_EQ(chart->type, *c.type);
        }
    }
}

// What a chart shows that its model leaves out is named, so that a copy in another
// format reports it; slices keep their colours in the model and name nothing.
TEST(PptxCharts, UndrawnDetailsNameOwnPointColoursSmoothLinesAndMarkers)
{
    // Two points, with indices 0 and 1. The count matters for the point colours below: colouring
    // index 1 alone leaves the series mixed, while colouring both gives it one common fill.
    const QString values = numbers(QStringLiteral("val"), {"1", "2"});
    const QString whitePoint = QStringLiteral(
        "<c:dPt><c:idx val=\"1\"/><c:spPr><a:solidFill><a:srgbClr val=\"FFFFFF\"/></a:solidFill></c:spPr></c:dPt>");
    // A point with properties but no fill. It checks that the mere presence of c:dPt or c:spPr
    // does not count as a colour of its own.
    const QString outlineOnly = QStringLiteral("<c:dPt><c:idx val=\"1\"/><c:spPr><a:ln w=\"0\"/></c:spPr></c:dPt>");
    const QString circle = QStringLiteral("<c:marker><c:symbol val=\"circle\"/></c:marker>");
    const QString none = QStringLiteral("<c:marker><c:symbol val=\"none\"/></c:marker>");
    const QString smooth = QStringLiteral("<c:smooth val=\"1\"/>");
    const QString straight = QStringLiteral("<c:smooth val=\"0\"/>");
    struct Case {
        QString plot;
        std::vector<QString> details;
    };
    // Puts body inside the series, ahead of its values, so that what it holds belongs to the
    // series or to its points and not to the plot.
    const auto bar = [&](const QString& body) {
        return QStringLiteral("<c:barChart>") + series(0, body + values) + QStringLiteral("</c:barChart>") + kAxes;
    };
    // The two parameters reach different levels: body goes into the series, plotMarker after it as
    // a child of the line chart. That lets a case set the plot's marker flag and the series' own
    // marker against each other.
    const auto line = [&](const QString& plotMarker, const QString& body) {
        return QStringLiteral("<c:lineChart>") + series(0, body + values) + plotMarker + QStringLiteral("</c:lineChart>")
            + kAxes;
    };
    // c:marker has two forms. On the plot it is a flag with a val attribute; inside a series it
    // holds a c:symbol, as in circle and none above.
    const QString marks = QStringLiteral("<c:marker val=\"1\"/>");
    const QString bothWhite = QStringLiteral(
        "<c:dPt><c:idx val=\"0\"/><c:spPr><a:solidFill><a:srgbClr val=\"FFFFFF\"/></a:solidFill></c:spPr></c:dPt>")
        + whitePoint;
    // Details are compared as a list, so their order counts: smooth lines come before markers. In
    // the case with marks, none and an empty c:smooth, the plot's flag would mark the series, but
    // its own symbol "none" wins, and c:smooth without a val counts as on, which leaves
    // chartSmoothLines alone. The scatter chart declares no symbol and still names markers, its
    // style being "lineMarker".
    const std::vector<Case> cases{
        {bar(whitePoint), {CompatFeatures::chartPointColors}},
        // Bars that all share one fill are drawn in it: the series takes that colour.
        {bar(bothWhite), {}},
        {bar(outlineOnly), {}},
        {bar({}), {}},
        {QStringLiteral("<c:pieChart>") + series(0, whitePoint + values) + QStringLiteral("</c:pieChart>"), {}},
        {line({}, smooth + circle), {CompatFeatures::chartSmoothLines, CompatFeatures::chartMarkers}},
        {line({}, straight + none), {}},
        // The plot's flag marks every series that says nothing of its own.
        {line(marks, {}), {CompatFeatures::chartMarkers}},
        {line(marks, none + QStringLiteral("<c:smooth/>")), {CompatFeatures::chartSmoothLines}},
        {line({}, whitePoint), {CompatFeatures::chartPointColors}},
        {QStringLiteral("<c:scatterChart><c:scatterStyle val=\"lineMarker\"/>")
             + series(0, numbers(QStringLiteral("xVal"), {"1", "2"}) + numbers(QStringLiteral("yVal"), {"3", "4"}))
             + QStringLiteral("</c:scatterChart><c:valAx/><c:valAx/>"),
         {CompatFeatures::chartMarkers}},
        // A chart the model does not read names nothing: it is kept whole.
        {QStringLiteral("<c:bar3DChart>") + series(0, whitePoint + values) + QStringLiteral("</c:bar3DChart>") + kAxes,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot.toStdString());
        // undrawnDetails works on the part's XML and not on the model, since it has to name what
        // the model has no field for. The part stays in a local so that its root is valid during
        // the call.
        const XmlPart part = testing::parseText(chartSpace(c.plot));
        EXPECT_EQ(PptxCharts::undrawnDetails(*part.root()), c.details);
    }
    // Shows where the colour went when nothing was named above. Two white points out of two become
    // the colour of the series, and pointColors stays unset, so the model holds the whole look of
    // the bars.
    const auto shared = read(chartSpace(bar(bothWhite)));
    ASSERT_TRUE(shared);
    EXPECT_TRUE(model::colorEquals(shared->series.at(0).color, model::FixedColor::make(0xFFFFFF)));
    EXPECT_FALSE(shared->series.at(0).pointColors);
    // The counterpart with one white point out of two: the series must not take over a colour that
    // only part of its bars have. Here the difference is a loss, and it is named as
    // chartPointColors.
    const auto mixed = read(chartSpace(bar(whitePoint)));
    ASSERT_TRUE(mixed);
    EXPECT_FALSE(model::colorEquals(mixed->series.at(0).color, model::FixedColor::make(0xFFFFFF)))
        << "one white bar of two leaves the series its own colour";
}

// What a chart shows beyond its model, by the chart's style, its axes, labels that
// differ between series and its layout; each named once, and nothing for the plain case.
TEST(PptxCharts, ShadingAxisOptionsLabelsAndLayoutAreNamed)
{
    // A plain fill on the series itself. Together with style 18 it shows that the style matters
    // just where a series leaves its look to it.
    const QString fill = QStringLiteral("<c:spPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></c:spPr>");
    const QString values = numbers(QStringLiteral("val"), {"1", "2"});
    // The parameter named series hides the helper function series() inside this lambda, so callers
    // build the series first and pass in the finished text. Without an axes argument the plot gets
    // the plain pair of kAxes.
    const auto bars = [&](const QString& series, const QString& axes = kAxes) {
        return QStringLiteral("<c:barChart>") + series + QStringLiteral("</c:barChart>") + axes;
    };
    // Places before directly under c:chartSpace, ahead of c:chart, where the chart's style
    // belongs. chartExtra of chartSpace() could not do this, because it goes inside c:chart.
    const auto whole = [](const QString& before, const QString& plot) {
        return chartSpace(plot).replace(QStringLiteral("<c:chart>"), before + QStringLiteral("<c:chart>"));
    };
    const auto pie = [](const QString& series) {
        return chartSpace(QStringLiteral("<c:pieChart><c:varyColors val=\"1\"/>") + series + QStringLiteral("</c:pieChart>"));
    };
    const QString style18 = QStringLiteral("<c:style val=\"18\"/>");
    // The style wrapped in a compatibility choice, with a value in both the choice and the
    // fallback. The expected detail is the same as for the bare c:style, so a style must not go
    // unnoticed for being nested.
    const QString style18Choice = QStringLiteral(
        "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
        "<mc:Choice Requires=\"c14\"><c14:style xmlns:c14=\"http://schemas.microsoft.com/office/drawing/2007/8/2/chart\" "
        "val=\"118\"/></mc:Choice><mc:Fallback><c:style val=\"18\"/></mc:Fallback></mc:AlternateContent>");
    // Labels that belong to a series. Whether they are a loss depends on the other series: one
    // labelled out of two is named, two labelled alike are not, since the model's one set of
    // labels can then hold them.
    const QString percent = QStringLiteral("<c:dLbls><c:showPercent val=\"1\"/></c:dLbls>");
    // Builds the axis pair with extra content for either axis after its id. An empty argument
    // leaves that axis plain, so a case changes one axis at a time.
    const auto axes = [](const QString& category, const QString& value) {
        return QStringLiteral("<c:catAx><c:axId val=\"1\"/>") + category + QStringLiteral("</c:catAx><c:valAx><c:axId val=\"2\"/>")
            + value + QStringLiteral("</c:valAx>");
    };
    struct Case {
        const char* what;
        QString chart;
        std::vector<QString> details;
    };
    // Several cases come in pairs that mark the border between the default and a loss. Style 2
    // names nothing, style 18 does; a gap width of 150 with overlap 0 is plain, while an overlap
    // of -20 or a gap width of 40 is layout; an explosion of 0 is plain, 25 on a series or 10 on
    // one slice is not. The patterned bar yields two details, first as a point with its own fill,
    // then as shading.
    const std::vector<Case> cases{
        {"plain", whole({}, bars(series(0, values))), {}},
        {"default style", whole(QStringLiteral("<c:style val=\"2\"/>"), bars(series(0, values))), {}},
        {"styled series", whole(style18, bars(series(0, values))), {CompatFeatures::chartShading}},
        {"style behind a choice", whole(style18Choice, bars(series(0, values))), {CompatFeatures::chartShading}},
        {"every series filled", whole(style18, bars(series(0, fill + values))), {}},
        {"gradient series",
         whole({}, bars(series(0, QStringLiteral("<c:spPr><a:gradFill><a:gsLst/></a:gradFill></c:spPr>") + values))),
         {CompatFeatures::chartShading}},
        {"patterned bar",
         whole({}, bars(series(0, QStringLiteral("<c:dPt><c:idx val=\"1\"/><c:spPr><a:pattFill prst=\"dkHorz\"/></c:spPr></c:dPt>")
                                      + values))),
         {CompatFeatures::chartPointColors, CompatFeatures::chartShading}},
        {"reversed axis",
         whole({}, bars(series(0, values), axes(QStringLiteral("<c:scaling><c:orientation val=\"maxMin\"/></c:scaling>"), {}))),
         {CompatFeatures::chartAxisOptions}},
        {"logarithmic axis",
         whole({}, bars(series(0, values), axes({}, QStringLiteral("<c:scaling><c:logBase val=\"10\"/></c:scaling>")))),
         {CompatFeatures::chartAxisOptions}},
        {"minor gridlines", whole({}, bars(series(0, values), axes({}, QStringLiteral("<c:minorGridlines/>")))),
         {CompatFeatures::chartAxisOptions}},
        {"one series labelled of two", whole({}, bars(series(0, percent + values) + series(1, values))),
         {CompatFeatures::chartSeriesLabels}},
        {"every series labelled alike", whole({}, bars(series(0, percent + values) + series(1, percent + values))), {}},
        {"default bar spacing",
         whole({}, bars(series(0, values) + QStringLiteral("<c:gapWidth val=\"150\"/><c:overlap val=\"0\"/>"))), {}},
        {"bars overlapped", whole({}, bars(series(0, values) + QStringLiteral("<c:overlap val=\"-20\"/>"))),
         {CompatFeatures::chartLayout}},
        {"narrow gaps", whole({}, bars(series(0, values) + QStringLiteral("<c:gapWidth val=\"40\"/>"))),
         {CompatFeatures::chartLayout}},
        {"legend over the plot",
         chartSpace(bars(series(0, values))).replace(QStringLiteral("</c:plotArea>"),
                                                     QStringLiteral("</c:plotArea><c:legend><c:overlay val=\"1\"/></c:legend>")),
         {CompatFeatures::chartLayout}},
        {"plot placed by hand",
         chartSpace(QStringLiteral("<c:layout><c:manualLayout><c:x val=\"0.1\"/></c:manualLayout></c:layout>")
                    + bars(series(0, values))),
         {CompatFeatures::chartLayout}},
        {"slices pulled out", pie(series(0, QStringLiteral("<c:explosion val=\"25\"/>") + values)),
         {CompatFeatures::chartLayout}},
        {"one slice pulled out",
         pie(series(0, QStringLiteral("<c:dPt><c:idx val=\"1\"/><c:explosion val=\"10\"/></c:dPt>") + values)),
         {CompatFeatures::chartLayout}},
        {"slices closed up", pie(series(0, QStringLiteral("<c:explosion val=\"0\"/>") + values)), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const XmlPart part = testing::parseText(c.chart);
        // Compares the entire list, so a detail named twice or one that does not belong to the
        // case fails as surely as a missing one.
        EXPECT_EQ(PptxCharts::undrawnDetails(*part.root()), c.details);
    }
}

TEST(PptxCharts, SeriesSortByOrderAndMissingCategoriesAreNumbered)
{
    // The series stand in the file in the order 2, 0, 1 and differ in length, which makes each one
    // recognisable after sorting. Category names are given by the series with order 1 alone,
    // neither the first in the file nor the first by order.
    const QString plot = QStringLiteral("<c:lineChart><c:grouping val=\"stacked\"/>")
        + series(2, numbers(QStringLiteral("val"), {"5", "6", "7", "8"}))
        + series(0, numbers(QStringLiteral("val"), {"1", "2"}))
        + series(1, strings(QStringLiteral("cat"), {"A", "B"}) + numbers(QStringLiteral("val"), {"3"}))
        + QStringLiteral("</c:lineChart>") + kAxes;
    const auto chart = read(chartSpace(plot));
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->series.size(), 3U);
    // After sorting, slot 0 holds the series with the values 1 and 2, and slot 2 the one with four
    // values, which came first in the file.
    EXPECT_EQ(chart->series[0].values, (model::ChartValues{1.0, 2.0}));
    EXPECT_EQ(chart->series[2].values.size(), 4U);
    // Four points need four categories but only "A" and "B" are given, so the remaining ones get
    // their position counted from 1: the third becomes "3" and the fourth "4".
    EXPECT_EQ(chart->categories, (std::vector<QString>{"A", "B", "3", "4"}));
    EXPECT_EQ(chart->grouping, model::ChartGrouping::stacked);
}

TEST(PptxCharts, PointSlotsFollowTheDeclaredCountAndIndices)
{
    // Written out by hand because numbers() makes gapless indices, and this test is about indices
    // that are not.
    const XmlPart part = testing::parseText(QStringLiteral(
        "<c:val xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:numRef><c:numCache>"
        "<c:ptCount val=\"5\"/><c:pt idx=\"0\"><c:v>1.5</c:v></c:pt><c:pt idx=\"3\"><c:v> 2e1 </c:v></c:pt>"
        "<c:pt idx=\"10001\"><c:v>9</c:v></c:pt><c:pt idx=\"x\"><c:v>9</c:v></c:pt></c:numCache></c:numRef></c:val>"));
    // The declared count of 5 fixes the number of slots, and a point fills the slot of its index.
    // Index 0 gives 1.5 and index 3 gives 20, read from " 2e1 " in spite of the spaces and the
    // exponent. Slots 1, 2 and 4 stay empty. The indices 10001 and "x" name no slot, so their
    // points are dropped and the list does not grow.
    EXPECT_EQ(PptxCharts::numbers(part.root()),
              (model::ChartValues{1.5, std::nullopt, std::nullopt, 20.0, std::nullopt}));
}

TEST(PptxCharts, DefaultColoursStayAutomatic)
{
    // Both series use this same theme colour. It is the default for the first series and not for
    // the second, so equal XML has to lead to two different results.
    const QString accent1 = QStringLiteral("<c:spPr><a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill></c:spPr>");
    const QString plot = QStringLiteral("<c:barChart>") + series(0, accent1 + numbers(QStringLiteral("val"), {"1"}))
        + series(1, accent1 + numbers(QStringLiteral("val"), {"2"})) + QStringLiteral("</c:barChart>") + kAxes;
    const auto chart = read(chartSpace(plot));
    ASSERT_TRUE(chart);
    // Null stands for the automatic colour. The first series already has the colour it would get
    // by default, so storing it as a choice of its own would be wrong.
    EXPECT_EQ(chart->series[0].color, nullptr);
    ASSERT_NE(chart->series[1].color, nullptr);
    // For the second series the same colour is a real choice, because its default is another one,
    // and it has to be kept. The colours are compared through the pointers, by value, which the
    // check for null just before makes possible.
    EXPECT_EQ(*chart->series[1].color, *model::ChartResolution::defaultColor(0));
}

TEST(PptxCharts, TitleLegendAndLabels)
{
    // Two paragraphs, which the model joins with one space into the single line "Sales 2024".
    const QString title = QStringLiteral("<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>Sales</a:t></a:r></a:p>"
                                         "<a:p><a:r><a:t>2024</a:t></a:r></a:p></c:rich></c:tx></c:title>");
    // Carries a legend position while the chart has no c:legend. The model is expected to report a
    // hidden legend that still knows its place: legendVisible false, legendPosition top.
    const QString legendExt = QStringLiteral("<c:extLst><c:ext uri=\"{5E1D4C5A-0F15-4A7B-9C3E-4B7E20000018}\">"
                                             "<x:legend xmlns:x=\"urn:quorvane:names:pellavo:1.0\" pos=\"t\"/>"
                                             "</c:ext></c:extLst>");
    // These labels belong to the whole plot, not to a series. c:showPercent has no val and counts
    // as on; the category flag is absent and stays off; the position "bestFit" is read as
    // automatic.
    const QString plot = QStringLiteral("<c:pieChart><c:dLbls><c:dLblPos val=\"bestFit\"/><c:showVal val=\"1\"/>"
                                        "<c:showPercent/></c:dLbls>")
        + series(0, numbers(QStringLiteral("val"), {"1"})) + QStringLiteral("</c:pieChart>");
    const auto chart = read(chartSpace(plot, title) .replace(QStringLiteral("</c:chart>"), legendExt + QStringLiteral("</c:chart>")));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->title, std::optional<QString>(QStringLiteral("Sales 2024")));
    EXPECT_FALSE(chart->legendVisible);
    EXPECT_EQ(chart->legendPosition, model::LegendPosition::top);
    EXPECT_TRUE(chart->dataLabels.showValue);
    EXPECT_TRUE(chart->dataLabels.showPercent);
    EXPECT_FALSE(chart->dataLabels.showCategory);
    EXPECT_EQ(chart->dataLabels.position, model::DataLabelPosition::automatic);

    // The flag that the title was deleted stands over a title that is still written in the part,
    // even one with text.
    const auto untitled = read(chartSpace(plot, QStringLiteral("<c:autoTitleDeleted val=\"1\"/>") + title));
    ASSERT_TRUE(untitled);
    EXPECT_EQ(untitled->title, std::nullopt);

    // A title without text shows the name of the one series; of several, no name stands for the chart.
    const QString named = series(0, QStringLiteral("<c:tx><c:v>Revenue</c:v></c:tx>") + numbers(QStringLiteral("val"), {"1"}));
    // A title element without c:tx: a title is asked for, but its text is left to be derived from
    // the series.
    const QString bare = QStringLiteral("<c:title><c:overlay val=\"0\"/></c:title>");
    const auto pie = [](const QString& body) { return QStringLiteral("<c:pieChart>") + body + QStringLiteral("</c:pieChart>"); };
    // With one series its name serves as the title, here "Revenue". The next case adds
    // c:autoTitleDeleted to the same chart and the derived title goes away, just as the written
    // one did.
    const auto automatic = read(chartSpace(pie(named), bare));
    ASSERT_TRUE(automatic);
    EXPECT_EQ(automatic->title, std::optional<QString>(QStringLiteral("Revenue")));
    const auto deleted = read(chartSpace(pie(named), QStringLiteral("<c:autoTitleDeleted val=\"1\"/>") + bare));
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->title, std::nullopt);
    // The named series is the same as before, but a second one joins it. The title must then stay
    // empty instead of taking the first name found.
    const auto several = read(chartSpace(QStringLiteral("<c:barChart>") + named + series(1, numbers(QStringLiteral("val"), {"2"}))
                                             + QStringLiteral("</c:barChart>") + kAxes,
                                         bare));
    ASSERT_TRUE(several);
    EXPECT_EQ(several->title, std::nullopt);
}

// A series' own labels stand over the group's: a doughnut whose one series shows
// percentages over a group that shows nothing has percentages.
TEST(PptxCharts, SeriesLabelsStandOverTheGroupsWhenEverySeriesHasTheSame)
{
    // The group switches values and percentages off explicitly. A flag expected as true in the
    // cases can therefore only come from the labels of the series.
    const QString off = QStringLiteral("<c:dLbls><c:showVal val=\"0\"/><c:showPercent val=\"0\"/></c:dLbls>");
    const QString percent = QStringLiteral("<c:dLbls><c:showVal val=\"0\"/><c:showPercent val=\"1\"/></c:dLbls>");
    const QString value = QStringLiteral("<c:dLbls><c:showVal val=\"1\"/></c:dLbls>");
    // Empty labels build a series that says nothing of its own, which is not the same as a series
    // that switches its labels off.
    const auto ser = [](int order, const QString& labels) {
        return series(order, labels + numbers(QStringLiteral("val"), {"1", "2"}));
    };
    struct Case {
        const char* what;
        QString series;
        bool percent;
        bool value;
    };
    // The series' labels count when every series has them and they agree. With percent on the
    // first and value on the second neither wins, and with one series bare the percentages of the
    // other are not spread to it; both fall back to the group, where the two flags are off.
    const std::vector<Case> cases{
        {"one series of its own", ser(0, percent), true, false},
        {"every series alike", ser(0, percent) + ser(1, percent), true, false},
        {"series that differ: the group's", ser(0, percent) + ser(1, value), false, false},
        {"one series without: the group's", ser(0, percent) + ser(1, {}), false, false},
        {"none of their own: the group's", ser(0, {}), false, false},
    };
    for (const Case& c : cases) {
        // The group's labels stand after the series in the plot, so the reader has to tell them
        // from those nested inside the series.
        const auto chart = read(chartSpace(QStringLiteral("<c:barChart>") + c.series + off + QStringLiteral("</c:barChart>") + kAxes));
        ASSERT_TRUE(chart) << c.what;
        EXPECT_EQ(chart->dataLabels.showPercent, c.percent) << c.what;
        EXPECT_EQ(chart->dataLabels.showValue, c.value) << c.what;
    }
}

TEST(PptxCharts, AxesReadTheirScaleAndFormat)
{
    struct Case {
        QString axis;
        model::ChartAxis expected;
    };
    // Fields not set here keep the defaults of ChartAxis, and the comparison covers them as well.
    // In particular no maximum is set, because the "INF" of the first case is not to be taken as
    // one.
    model::ChartAxis kept;
    kept.numberFormat = QStringLiteral("0.0%");
    kept.minimum = 1.5;
    kept.gridLines = true;
    model::ChartAxis hidden;
    hidden.visible = false;
    // A format counts when it is the axis's own: "0.0%" with sourceLinked 0 is kept, "0.0" with
    // sourceLinked 1 is not. "General" counts as no format, so the deleted axis equals hidden
    // without a format code. An axis with c:delete 0 is hidden all the same when its label
    // position is "none".
    const std::vector<Case> cases{
        {QStringLiteral("<c:valAx><c:scaling><c:min val=\"1.5\"/><c:max val=\"INF\"/></c:scaling><c:majorGridlines/>"
                        "<c:numFmt formatCode=\"0.0%\" sourceLinked=\"0\"/></c:valAx>"),
         kept},
        {QStringLiteral("<c:valAx><c:delete val=\"1\"/><c:numFmt formatCode=\"General\" sourceLinked=\"0\"/></c:valAx>"),
         hidden},
        {QStringLiteral("<c:valAx><c:numFmt formatCode=\"0.0\" sourceLinked=\"1\"/></c:valAx>"), model::ChartAxis()},
        // Labels placed nowhere are not drawn; placed beside the axis they are.
        {QStringLiteral("<c:valAx><c:delete val=\"0\"/><c:tickLblPos val=\"none\"/></c:valAx>"), hidden},
        {QStringLiteral("<c:valAx><c:tickLblPos val=\"nextTo\"/></c:valAx>"), model::ChartAxis()},
    };
    // Taken by copy because replace() below changes the text of the axis in place.
    for (Case c : cases) {
        // Here the axis is itself the root and has no c:chartSpace above it, so the namespace
        // declaration is put into its opening tag.
        const XmlPart part = testing::parseText(
            c.axis.replace(QStringLiteral("<c:valAx>"),
                           QStringLiteral("<c:valAx xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">")));
        EXPECT_EQ(PptxCharts::readAxis(part.root()), c.expected) << c.axis.toStdString();
    }
}

TEST(PptxCharts, LimitsAndTextRule)
{
    // 51 series are more than the model takes, and the chart is refused as a whole rather than cut
    // down to the first ones.
    QString many;
    for (int i = 0; i < 51; ++i)
        many += series(i, numbers(QStringLiteral("val"), {"1"}));
    EXPECT_FALSE(read(chartSpace(QStringLiteral("<c:pieChart>") + many + QStringLiteral("</c:pieChart>"))));

    const QString longName = QString(300, QLatin1Char('n'));
    // Text that is too long is cut, from 300 characters to 255, and not refused. The next check
    // shows a line feed and a tab each turning into one space.
    EXPECT_EQ(chartPlainText(longName).size(), 255);
    EXPECT_EQ(chartPlainText(QStringLiteral("a\nb\tc")), QStringLiteral("a b c"));

    // Categories in several levels have no counterpart in the model's flat list, so the reader
    // gives no chart instead of dropping a level.
    const QString multiLevel = QStringLiteral("<c:barChart><c:ser><c:cat><c:multiLvlStrRef/></c:cat></c:ser></c:barChart>") + kAxes;
    EXPECT_FALSE(read(chartSpace(multiLevel)));
}

TEST(PptxCharts, ScatterTakesTheHorizontalAxisAsX)
{
    // Both axes are c:valAx, so the element's name does not tell them apart. The vertical one, at
    // "l", comes first and has the gridlines; the horizontal one, at "b", comes second without. A
    // reader going by document order would mix them up.
    const QString plot = QStringLiteral("<c:scatterChart>")
        + series(0, numbers(QStringLiteral("xVal"), {"1", "2"}) + numbers(QStringLiteral("yVal"), {"3", "4"}))
        + QStringLiteral("</c:scatterChart><c:valAx><c:axPos val=\"l\"/><c:majorGridlines/></c:valAx>"
                         "<c:valAx><c:axPos val=\"b\"/></c:valAx>");
    const auto chart = read(chartSpace(plot));
    ASSERT_TRUE(chart);
    // Scatter plots keep their X values with the series and leave the list of categories empty.
    EXPECT_TRUE(chart->categories.empty());
    EXPECT_EQ(chart->series[0].xValues, (std::optional<model::ChartValues>(model::ChartValues{1.0, 2.0})));
    // The model's category axis takes the part of the X axis: it has to be the one at the bottom,
    // without gridlines, while the value axis is the one at the left.
    EXPECT_FALSE(chart->categoryAxis.gridLines);
    EXPECT_TRUE(chart->valueAxis.gridLines);
}

TEST(PptxCharts, DatedCategoriesKeepTheirNumbersAndTheSourcesDateCode)
{
    // Builds a line chart over two dated categories. Despite its name formatCode is a whole
    // c:numFmt element for the date axis, or null for none; cacheCode is the bare format code
    // stored with the source's numbers. chartSpaceHead goes in ahead of c:chart, which is the
    // place of c:date1904.
    const auto dated = [](const char* formatCode, const char* cacheCode, const QString& chartSpaceHead = {}) {
        const QString cat = QStringLiteral("<c:cat><c:numRef><c:f>Sheet1!$A$2:$A$3</c:f><c:numCache><c:formatCode>%1"
                                           "</c:formatCode><c:ptCount val=\"2\"/><c:pt idx=\"0\"><c:v>37261.0</c:v>"
                                           "</c:pt><c:pt idx=\"1\"><c:v>37262.5</c:v></c:pt></c:numCache></c:numRef>"
                                           "</c:cat>")
                                .arg(QLatin1String(cacheCode));
        // A null pointer becomes an empty string, so the axis is written without any c:numFmt, a
        // case that differs from one with a linked format.
        const QString axis = formatCode ? QString::fromUtf8(formatCode) : QString();
        QString text = chartSpace(QStringLiteral("<c:lineChart>") + series(0, cat + numbers(QStringLiteral("val"), {"1", "2"}))
                                  + QStringLiteral("</c:lineChart><c:dateAx><c:axId val=\"1\"/>") + axis
                                  + QStringLiteral("</c:dateAx><c:valAx><c:axId val=\"2\"/></c:valAx>"));
        text.replace(QStringLiteral("<c:chart>"), chartSpaceHead + QStringLiteral("<c:chart>"));
        return read(text);
    };
    const auto linked = dated("<c:numFmt formatCode=\"m/d/yy\" sourceLinked=\"1\"/>", "m/d/yy");
    ASSERT_TRUE(linked);
    // Numbers of the cache as numbers, without the file's ".0".
    EXPECT_EQ(linked->categories, (std::vector<QString>{"37261", "37262.5"}));
    EXPECT_EQ(linked->categoryAxis.numberFormat, QStringLiteral("m/d/yy"));
    EXPECT_FALSE(linked->date1904);
    // Linked too without a c:numFmt of the axis; the axis's own code wins.
    EXPECT_EQ(dated(nullptr, "d-mmm")->categoryAxis.numberFormat, QStringLiteral("d-mmm"));
    // The two codes differ on purpose: "yyyy" of the axis, marked as not linked, has to win over
    // "m/d/yy" of the source.
    EXPECT_EQ(dated("<c:numFmt formatCode=\"yyyy\" sourceLinked=\"0\"/>", "m/d/yy")->categoryAxis.numberFormat,
              QStringLiteral("yyyy"));
    // Only a date code of the source is taken over.
    EXPECT_EQ(dated(nullptr, "0.0")->categoryAxis.numberFormat, std::nullopt);
    // "General" is no date code and leaves the format unset, like "0.0" above. Otherwise a plain
    // number format of the source would pass for a choice made for the axis.
    EXPECT_EQ(dated(nullptr, "General")->categoryAxis.numberFormat, std::nullopt);
    // The chart's date system.
    EXPECT_TRUE(dated(nullptr, "m/d/yy", QStringLiteral("<c:date1904 val=\"1\"/>"))->date1904);
    // The flag is read by its value, so an element that is present with 0 means the same as none.
    EXPECT_FALSE(dated(nullptr, "m/d/yy", QStringLiteral("<c:date1904 val=\"0\"/>"))->date1904);
    // Text categories stay as written.
    const auto text = read(chartSpace(QStringLiteral("<c:barChart>")
                                      + series(0, strings(QStringLiteral("cat"), {"1.0", "2"})
                                                      + numbers(QStringLiteral("val"), {"1", "2"}))
                                      + QStringLiteral("</c:barChart>") + kAxes));
    ASSERT_TRUE(text);
    // "1.0" would have become "1" if the reader had treated it as a number, as it does with the
    // cached 37261.0 above.
    EXPECT_EQ(text->categories, (std::vector<QString>{"1.0", "2"}));
}

// The corpus deck of chart kinds draws dates on its date axes.
TEST(PptxCharts, CorpusDateAxesDrawDates)
{
    QString path;
    for (const QString& file : testing::pptxCorpusFiles())
        if (file.endsWith(QLatin1String("cht-chart-type.pptx")))
            path = file;
    // The corpus is optional. Without the deck the test is skipped and not passed, so the report
    // shows that nothing was checked.
    if (path.isEmpty())
        GTEST_SKIP() << "no cht-chart-type.pptx in the PPTX corpus";
    Package package = openPackageFile(path);
    // The 2-D charts of the deck with a date axis, and the label of their first category
    // (serial days 37261 and 25204). The first three place their date labels nowhere
    // (tickLblPos "none"): they draw none, as the file asks.
    const std::pair<int, const char*> dated[] = {{1, nullptr}, {2, nullptr}, {3, nullptr}, {31, "1/1/69"}};
    for (const auto& [number, first] : dated) {
        const auto chart = PptxCharts::readPart(package, QStringLiteral("ppt/charts/chart%1.xml").arg(number));
        ASSERT_TRUE(chart) << number;
        EXPECT_EQ(chart->categoryAxis.numberFormat, QStringLiteral("m/d/yy")) << number;
        // Goes on from the model to the laid-out scene, at 600 by 400, because the label text is
        // made there: the model still holds the serial number and its format code, and the
        // formatted date exists only after layout.
        const model::ChartScene scene =
            model::ChartLayout::layout(model::ResolvedChart::standalone(model::makeRef<model::ChartModel>(*chart)), 600, 400);
        QStringList texts;
        for (const model::ChartText& t : scene.texts())
            texts << t.text;
        // A missing first label in the table stands for an axis without drawn labels, which the
        // reader gives as not visible.
        EXPECT_EQ(chart->categoryAxis.visible, first != nullptr) << number;
        if (first) {
            EXPECT_TRUE(texts.contains(QString::fromUtf8(first))) << number << ": " << texts.join(u'|').toStdString();
        }
        for (const QString& t : texts)
            EXPECT_LT(t.toDouble(), 20000) << number << ": no serial day is drawn, " << t.toStdString();
    }
    package.close();
}

// Opening the corpus deck of chart settings notes what its charts show beyond the model,
// and a copy in ODP names it on the slides that show it.
TEST(PptxCharts, CorpusChartLossesReachTheConversionReport)
{
    QString path;
    for (const QString& file : testing::pptxCorpusFiles())
        if (file.endsWith(QLatin1String("cht-axis-props.pptx")))
            path = file;
    if (path.isEmpty())
        GTEST_SKIP() << "no cht-axis-props.pptx in the PPTX corpus";
    Package package = openPackageFile(path);
    const PptxDocument document = PptxReader::read(package);
    // The report is built from the inventory gathered while reading, with the source and the
    // target format named as "pptx" and "odp". The test thus covers the way from the chart's
    // details through the document to the report's text.
    const ConversionReport report = ConversionReport::build(QStringLiteral("pptx"), document.anchors->inventory, {},
                                                            document.presentation, QStringLiteral("odp"));
    // Has to stop the test when it fails, since front() on an empty list is undefined.
    ASSERT_FALSE(report.groups().empty());
    // Slide 1 holds a chart in the style the deck's charts share, with its category axis reversed.
    EXPECT_EQ(report.groups().front().toString(), QStringLiteral("slide 1: chartShading 1, chartAxisOptions 1"));
    package.close();
}

// Reading a chart part once for its model and its undrawn details gives what
// the two reads of the part give apart, for every chart of the corpus decks.
TEST(PptxCharts, ChartReadWithDetailsMatchesSeparateReads)
{
    // The two counts keep the loop from passing on nothing: charts counts those that were
    // compared, withDetails those among them with at least one undrawn detail.
    int charts = 0;
    int withDetails = 0;
    for (const QString& file : testing::pptxCorpusFiles()) {
        if (!file.contains(QLatin1String("cht-")))
            continue;
        Package package = openPackageFile(file);
        for (const ZipEntry& entry : package.index().entries()) {
            // Selects the chart parts by name. Relationship parts are left out twice over, by
            // their folder and by their ending.
            if (!entry.name.startsWith(QLatin1String("ppt/charts/chart")) || !entry.name.endsWith(QLatin1String(".xml")))
                continue;
            // This local hides the helper read() for the rest of the loop body. The result holds
            // the model and its details from one pass; the calls that follow get the same two from
            // a part read separately.
            const auto read = PptxCharts::readPartWithDetails(package, entry.name);
            const XmlPart part = package.readXml(entry.name);
            ASSERT_TRUE(part.root()) << entry.name.toStdString();
            const auto model = PptxCharts::readChart(*part.root());
            // Both ways must agree on whether the chart can be read. After that the check of read
            // alone is enough to dereference model as well.
            ASSERT_EQ(read.has_value(), model.has_value()) << file.toStdString() << " " << entry.name.toStdString();
            if (!read)
                continue;
            ++charts;
            EXPECT_TRUE(read->model == *model) << file.toStdString() << " " << entry.name.toStdString();
            EXPECT_EQ(read->undrawn, PptxCharts::undrawnDetails(*part.root()))
                << file.toStdString() << " " << entry.name.toStdString();
            withDetails += read->undrawn.empty() ? 0 : 1;
        }
        package.close();
    }
    if (charts == 0)
        GTEST_SKIP() << "no chart decks in the PPTX corpus";
    // Two empty lists are equal too, so without this the comparison of details could hold without
    // a single detail having been read.
    EXPECT_GT(withDetails, 0) << "some corpus chart shows what its model leaves out";
}

TEST(PptxCharts, ReadPartGivesNothingForMissingOrBrokenParts)
{
    testing::FileSpecs files = testing::pictureDeck();
    // Well formed up to the point where it breaks off: neither the inner element nor the root is
    // closed. The part exists in the package and fails in parsing.
    files.push_back({QStringLiteral("ppt/charts/chart1.xml"), QByteArray("<c:chartSpace xmlns:c=\"x\"><unclosed>")});
    Package package = testing::openPackage(files);
    // A broken part and an absent one give the same empty result, so a caller of readPart has one
    // case to handle and no exception. The second name is not among the files added here.
    EXPECT_FALSE(PptxCharts::readPart(package, QStringLiteral("ppt/charts/chart1.xml")));
    EXPECT_FALSE(PptxCharts::readPart(package, QStringLiteral("ppt/charts/chart2.xml")));
}

} // namespace
} // namespace pellavo::formats
