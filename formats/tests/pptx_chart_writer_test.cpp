// Chart parts written from the chart model: their markup, and how they read
// back through the chart reader.
#include "formats/pptx/pptx_chart.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_chart_writer.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"
#include "formats/xml/xml_write.h"

#include "model/chart/chart_model.h"
#include "model/style/color.h"

#include "xml_test_support.h"

#include <QStringList>

#include <limits>
#include <optional>
#include <vector>

namespace pptx_chart_writer_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::ChartAxis;
using pellavo::model::ChartDataLabels;
using pellavo::model::ChartGrouping;
using pellavo::model::ChartModel;
using pellavo::model::ChartPointColors;
using pellavo::model::ChartSeries;
using pellavo::model::ChartType;
using pellavo::model::ChartValues;
using pellavo::model::ColorAdjustmentKind;
using pellavo::model::DataLabelPosition;
using pellavo::model::FixedColor;
using pellavo::model::LegendPosition;
using pellavo::model::ThemeColor;
using pellavo::model::ThemeColorRole;

namespace {

// Stands for a value with no number text. NaN compares unequal to itself, so the tests below look
// for the missing point or bound it leaves behind instead of comparing it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a series with just a name and values. A std::nullopt entry in values is a gap. Colour,
// point colours and X values stay unset, so tests that use the result as it is exercise the
// writer's automatic choices.
ChartSeries series(const QString& name, ChartValues values)
{
    ChartSeries s;
    s.name = name;
    s.values = std::move(values);
    return s;
}

// Builds a model from its data alone and leaves title, legend, axes and data labels at the model's
// defaults; a test sets what it checks afterwards. The lists are taken by value and moved in, so a
// caller's own copy stays intact.
ChartModel chart(ChartType type, std::vector<QString> categories, std::vector<ChartSeries> list,
                 ChartGrouping grouping = ChartGrouping::clustered)
{
    ChartModel m;
    m.type = type;
    m.grouping = grouping;
    m.categories = std::move(categories);
    m.series = std::move(list);
    return m;
}

// The written part as text, and read back as a tree.
struct Written {
    // The exact markup, for checks on prefixes, attribute order and escaping that a parsed tree no
    // longer shows.
    QString text;
    // Owns the tree that the pointers returned by child, find, group and axisAt point into. A
    // Written must outlive them: a temporary one, as in group(write(model)), is good only until
    // the end of that full expression.
    XmlPart part;
};

// Runs the writer, turns its tree into text and parses that text again. The tests therefore look
// at what a reader of the part would get, with namespaces resolved and escapes undone, and not at
// the writer's own element objects. The relationship id matters just to the test that passes one.
Written write(const ChartModel& model, const QString& relId = QStringLiteral("rId1"))
{
    const XElementPtr root = PptxCharts::chartSpace(model, relId);
    const QString text = root->toXmlString();
    return {text, parseText(text)};
}

// Steps to a direct child and passes null through, so calls can be nested along a path and a
// missing step shows up as null at the end. The namespace defaults to the chart one; a DrawingML
// child such as ln or solidFill needs PptxNamespaces::a, or it is not found.
const XElement* child(const XElement* element, QStringView localName, QStringView ns = PptxNamespaces::c)
{
    return element ? element->element(ns, localName) : nullptr;
}

// The first element of that chart-namespace local name below element.
const XElement* find(const XElement* element, QStringView localName)
{
    if (!element)
        return nullptr;
    // Compares the local name and ignores the namespace, so DrawingML elements such as defRPr,
    // bodyPr and t are found the same way as chart ones. Where the same name occurs at several
    // depths, start from a narrower element or use child.
    for (const XElement* e : element->descendants())
        if (e->localName() == localName)
            return e;
    return nullptr;
}

// Collects matches in the order descendants() gives them, which the tests rely on when they index
// the result as series 0, 1, 2 and so on. A null element gives an empty list.
std::vector<const XElement*> findAll(const XElement* element, QStringView localName)
{
    std::vector<const XElement*> out;
    if (element)
        for (const XElement* e : element->descendants())
            if (e->localName() == localName)
                out.push_back(e);
    return out;
}

// The children as "name" or "name=val", space separated.
QString shape(const XElement* element)
{
    // A compact picture of one level, used to pin both which children exist and their order, since
    // the chart schema defines its elements as sequences. For example, a scaling element with
    // orientation minMax and a minimum of 5 gives "orientation=minMax min=5".
    QStringList parts;
    if (!element)
        return QStringLiteral("(none)");
    for (const auto& node : element->childNodes()) {
        // Text nodes are passed over, so the result speaks of elements alone.
        const XElement* e = node->tryAs<XElement>();
        if (!e)
            continue;
        QString part = e->localName().toString();
        // Attributes other than val are left out: a line with a width still shows as plain "ln".
        // Tests that care about such an attribute read it separately or compare the markup.
        if (const auto value = e->attr(u"val"))
            part += u'=' + *value;
        parts << part;
    }
    return parts.join(u' ');
}

// Tells a missing element, "(none)", from one that is present but empty, which gives an empty
// string.
QString text(const XElement* element)
{
    return element ? element->text() : QStringLiteral("(none)");
}

const XElement* plotArea(const Written& w)
{
    return child(child(w.part.root(), u"chart"), u"plotArea");
}

// Finds the chart-type element, such as barChart, among the direct children of the plot area.
// Matching by the ending "Chart" passes over layout, spPr and the axes, whose names end in "Ax".
// The plot area itself must exist, as it is dereferenced.
const XElement* group(const Written& w)
{
    const XElement* area = plotArea(w);
    for (const auto& node : area->childNodes())
        if (const XElement* e = node->tryAs<XElement>(); e && e->localName().endsWith(u"Chart"))
            return e;
    return nullptr;
}

// The point texts of a cache: "0:a 1:b".
QString points(const XElement* cache)
{
    QStringList out;
    // The index comes from the idx attribute and not from the position in the list, so gaps show
    // as jumps: "0:1.5 4:-0.25" means points 1 to 3 have no pt. An empty text leaves nothing after
    // the colon, and a cache without points gives an empty string.
    for (const XElement* pt : findAll(cache, u"pt"))
        out << pt->attr(u"idx").value_or(QString()) + u':' + text(child(pt, u"v"));
    return out.join(u' ');
}

TEST(PptxChartWriter, ChartSpaceDeclaresItsNamespacesAndOrdersItsChildren)
{
    ChartModel model = chart(ChartType::column, {QStringLiteral("a")}, {series(QStringLiteral("S"), {1.0})});
    // The outer spaces are there to show that the written title is trimmed; the text read back
    // below is "Sales".
    model.title = QStringLiteral("  Sales  ");
    model.legendVisible = true;
    const Written w = write(model, QStringLiteral("rId7"));
    // The literal ends with the closing bracket of the start tag, so it also proves that the root
    // declares these three namespaces and nothing more.
    EXPECT_TRUE(w.text.startsWith(
        QStringLiteral("<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
                       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">")))
        << w.text.left(300).toStdString();
    const XElement* root = w.part.root();
    // The order is as important as the set: the schema defines chartSpace and chart as sequences,
    // so moving a child would make the part invalid.
    EXPECT_EQ(shape(root), QStringLiteral("date1904=0 roundedCorners=0 chart spPr txPr externalData"));
    EXPECT_EQ(shape(child(root, u"chart")),
              QStringLiteral("title autoTitleDeleted=0 plotArea legend plotVisOnly=1 dispBlanksAs=gap"));
    EXPECT_EQ(shape(plotArea(w)), QStringLiteral("layout barChart catAx valAx spPr"));
    EXPECT_EQ(text(find(child(child(root, u"chart"), u"title"), u"t")), QStringLiteral("Sales"));
    // The link to the embedded workbook is a relationship id in the r namespace, so it is read
    // with relationshipAttr and not as a plain attribute. It has to be the id handed to the
    // writer.
    const XElement* external = child(root, u"externalData");
    EXPECT_EQ(external->relationshipAttr(u"id"), QStringLiteral("rId7"));
    EXPECT_EQ(shape(external), QStringLiteral("autoUpdate=0"));
    EXPECT_EQ(shape(child(root, u"spPr")), QStringLiteral("noFill ln"));
    EXPECT_EQ(shape(child(child(root, u"spPr"), u"ln", PptxNamespaces::a)), QStringLiteral("noFill"));
    // DrawingML text sizes are in hundredths of a point, so 1200 is 12 points.
    EXPECT_EQ(find(child(root, u"txPr"), u"defRPr")->attr(u"sz"), QStringLiteral("1200"));
}

TEST(PptxChartWriter, BlankTitleAndHiddenLegend)
{
    ChartModel model = chart(ChartType::pie, {QStringLiteral("a")}, {series(QStringLiteral("S"), {1.0})});
    // A title of nothing but white space counts as no title: no title element is written and
    // autoTitleDeleted becomes 1, which keeps an application from making up a title from the
    // series name.
    model.title = QStringLiteral(" \t ");
    model.legendVisible = false;
    model.legendPosition = LegendPosition::bottom;
    const Written w = write(model);
    const XElement* c = child(w.part.root(), u"chart");
    // A hidden legend has no c:legend element, so its position would be lost. It is kept in an
    // extension instead, and extLst has to be the last child of chart.
    EXPECT_EQ(shape(c), QStringLiteral("autoTitleDeleted=1 plotArea plotVisOnly=1 dispBlanksAs=gap extLst"));
    const XElement* ext = child(child(c, u"extLst"), u"ext");
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->attr(u"uri"), PptxCharts::kLegendExtensionUri);
    const XElement* legend = ext->element(PptxNamespaces::pellavo, u"legend");
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->attr(u"pos"), QStringLiteral("b"));
    // The extension's namespace is declared on the legend element itself, since the root declares
    // just c, a and r.
    EXPECT_TRUE(w.text.contains(QStringLiteral(
        "<pellavo:legend xmlns:pellavo=\"urn:quorvane:names:pellavo:1.0\" pos=\"b\"/>")));
}

// One row of the table below: the expected element name, and its children in the notation of
// shape().
struct GroupCase {
    const char* label;
    ChartType type;
    ChartGrouping grouping;
    const char* group;
    const char* children;
};

TEST(PptxChartWriter, GroupElementPerKind)
{
    // What varies by kind: overlap=100 comes with stacked and percent-stacked bars, so that the
    // segments share one column. Line and area have no "clustered" value and write "standard" in
    // its place. Pie and doughnut have no grouping and no axis ids, so the stacked doughnut gives
    // the same markup as an unstacked one would.
    const GroupCase cases[] = {
        {"clustered column", ChartType::column, ChartGrouping::clustered, "barChart",
         "barDir=col grouping=clustered varyColors=0 ser ser dLbls gapWidth=150 axId=500000001 axId=500000002"},
        {"stacked bar", ChartType::bar, ChartGrouping::stacked, "barChart",
         "barDir=bar grouping=stacked varyColors=0 ser ser dLbls gapWidth=150 overlap=100 axId=500000001 "
         "axId=500000002"},
        {"percent column", ChartType::column, ChartGrouping::percentStacked, "barChart",
         "barDir=col grouping=percentStacked varyColors=0 ser ser dLbls gapWidth=150 overlap=100 axId=500000001 "
         "axId=500000002"},
        {"line", ChartType::line, ChartGrouping::clustered, "lineChart",
         "grouping=standard varyColors=0 ser ser dLbls marker=1 axId=500000001 axId=500000002"},
        {"stacked area", ChartType::area, ChartGrouping::stacked, "areaChart",
         "grouping=stacked varyColors=0 ser ser dLbls axId=500000001 axId=500000002"},
        {"area", ChartType::area, ChartGrouping::clustered, "areaChart",
         "grouping=standard varyColors=0 ser ser dLbls axId=500000001 axId=500000002"},
        {"pie", ChartType::pie, ChartGrouping::clustered, "pieChart", "varyColors=1 ser ser dLbls firstSliceAng=0"},
        {"doughnut", ChartType::doughnut, ChartGrouping::stacked, "doughnutChart",
         "varyColors=1 ser ser dLbls firstSliceAng=0 holeSize=50"},
        {"scatter", ChartType::scatter, ChartGrouping::clustered, "scatterChart",
         "scatterStyle=lineMarker varyColors=0 ser ser dLbls axId=500000001 axId=500000002"},
    };
    for (const GroupCase& tc : cases) {
        SCOPED_TRACE(tc.label);
        const ChartModel model = chart(tc.type, {QStringLiteral("a"), QStringLiteral("b")},
                                       {series(QStringLiteral("S1"), {1.0, 2.0}),
                                        series(QStringLiteral("S2"), {3.0, 4.0})},
                                       tc.grouping);
        const Written w = write(model);
        const XElement* g = group(w);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->localName(), QString::fromLatin1(tc.group));
        EXPECT_EQ(shape(g), QString::fromLatin1(tc.children));
        // Round charts have no axes, so the plot area must lack valAx exactly when the type is pie
        // or doughnut. The comparison checks both directions at once.
        const bool round = tc.type == ChartType::pie || tc.type == ChartType::doughnut;
        EXPECT_EQ(child(plotArea(w), u"valAx") == nullptr, round);
        // Ties the public name lookup to the element really written, so the two cannot drift
        // apart.
        EXPECT_EQ(chartGroupName(tc.type), QString::fromLatin1(tc.group));
    }
}

TEST(PptxChartWriter, EmptySeriesListGivesGroupWithoutSeries)
{
    // With no series the group element stays complete: its settings, dLbls and both axis ids are
    // still written, and just the ser elements are missing.
    const Written w = write(chart(ChartType::line, {}, {}));
    EXPECT_EQ(shape(group(w)),
              QStringLiteral("grouping=standard varyColors=0 dLbls marker=1 axId=500000001 axId=500000002"));
}

// The expected children of one ser element, and a piece of markup that must occur in the part. For
// line and scatter that piece runs on into the marker, which also pins that marker directly
// follows spPr.
struct ShapeCase {
    ChartType type;
    const char* series;
    const char* spPr;
};

TEST(PptxChartWriter, SeriesChildrenAndShapePerKind)
{
    // Where the series colour goes depends on the kind: the fill for columns, areas and slices,
    // the stroke for lines, and the markers for scatter, whose connecting line has no fill. Widths
    // are in EMU, 12700 to the point, so 28575 is 2.25 points, 19050 is 1.5 and 9525 is 0.75. The
    // two dPt of the pie come from its two values.
    const ShapeCase cases[] = {
        {ChartType::column, "idx=0 order=0 tx spPr invertIfNegative=0 cat val",
         "<c:spPr><a:solidFill><a:srgbClr val=\"12AB34\"/></a:solidFill><a:ln><a:noFill/></a:ln></c:spPr>"},
        {ChartType::area, "idx=0 order=0 tx spPr cat val",
         "<c:spPr><a:solidFill><a:srgbClr val=\"12AB34\"/></a:solidFill><a:ln><a:noFill/></a:ln></c:spPr>"},
        {ChartType::line, "idx=0 order=0 tx spPr marker cat val smooth=0",
         "<c:spPr><a:ln w=\"28575\" cap=\"rnd\"><a:solidFill><a:srgbClr val=\"12AB34\"/></a:solidFill><a:round/>"
         "</a:ln></c:spPr><c:marker><c:symbol val=\"none\"/></c:marker>"},
        {ChartType::pie, "idx=0 order=0 tx spPr dPt dPt cat val",
         "<c:spPr><a:solidFill><a:srgbClr val=\"12AB34\"/></a:solidFill><a:ln w=\"19050\"><a:solidFill>"
         "<a:schemeClr val=\"bg1\"/></a:solidFill></a:ln></c:spPr>"},
        {ChartType::scatter, "idx=0 order=0 tx spPr marker xVal yVal smooth=0",
         "<c:spPr><a:ln w=\"19050\" cap=\"rnd\"><a:noFill/><a:round/></a:ln></c:spPr><c:marker>"
         "<c:symbol val=\"circle\"/><c:size val=\"5\"/><c:spPr><a:solidFill><a:srgbClr val=\"12AB34\"/></a:solidFill>"
         "<a:ln w=\"9525\"><a:solidFill><a:srgbClr val=\"12AB34\"/></a:solidFill></a:ln></c:spPr></c:marker>"},
    };
    for (const ShapeCase& tc : cases) {
        SCOPED_TRACE(pellavo::model::chartTypeName(tc.type).toStdString());
        ChartSeries s = series(QStringLiteral("S"), {1.0, 2.0});
        s.color = FixedColor::make(0x12AB34);
        const Written w = write(chart(tc.type, {QStringLiteral("a"), QStringLiteral("b")}, {s}));
        const XElement* ser = child(group(w), u"ser");
        EXPECT_EQ(shape(ser), QString::fromLatin1(tc.series));
        // The fragments carry no xmlns attributes because the root declares the prefixes, so they
        // can be searched for as plain text.
        EXPECT_TRUE(w.text.contains(QString::fromLatin1(tc.spPr)));
    }
}

TEST(PptxChartWriter, SeriesNameAndReferences)
{
    // Five values against three categories: the longest list sets the point count, so the
    // categories have to be padded. The name holds characters that XML must escape.
    ChartModel model = chart(ChartType::column, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")},
                             {series(QStringLiteral("A & <B>"), {1.0, 2.0, 3.0, 4.0, 5.0})});
    // Adds 26 series of one value each, 27 in all, which takes the sheet columns past Z.
    for (int i = 1; i < 27; ++i)
        model.series.push_back(series(QStringLiteral("S%1").arg(i), {1.0}));
    const Written w = write(model);
    const auto sers = findAll(group(w), u"ser");
    ASSERT_EQ(sers.size(), 27u);

    // The name is a reference to row 1 of the series' column plus a cache of that one cell. Column
    // A belongs to the categories, so series 0 starts at B.
    const XElement* tx = child(sers[0], u"tx");
    EXPECT_EQ(text(find(tx, u"f")), QStringLiteral("Sheet1!$B$1"));
    EXPECT_EQ(shape(find(tx, u"strCache")), QStringLiteral("ptCount=1 pt"));
    EXPECT_EQ(text(find(tx, u"v")), QStringLiteral("A & <B>"));
    // Parsing has already undone the escapes in the check above, so the escaped form is looked for
    // in the raw text.
    const QString escaped = escapeXmlText(QStringLiteral("A & <B>"));
    EXPECT_TRUE(w.text.contains(QStringLiteral("<c:v>") + escaped + QStringLiteral("</c:v>")));

    // Every cache and range covers the point count: 5, not the 3 categories.
    const XElement* cat = child(sers[0], u"cat");
    // Data starts in row 2, under the names, so five points end in row 1 + 5 = 6.
    EXPECT_EQ(text(find(cat, u"f")), QStringLiteral("Sheet1!$A$2:$A$6"));
    EXPECT_EQ(cVal(find(cat, u"strCache"), u"ptCount"), QStringLiteral("5"));
    // Missing categories are written as points with empty text, unlike missing values, which get
    // no pt at all.
    EXPECT_EQ(points(find(cat, u"strCache")), QStringLiteral("0:x 1:y 2:z 3: 4:"));
    const XElement* val = child(sers[0], u"val");
    EXPECT_EQ(text(find(val, u"f")), QStringLiteral("Sheet1!$B$2:$B$6"));
    EXPECT_EQ(text(find(val, u"formatCode")), QStringLiteral("General"));
    EXPECT_EQ(points(find(val, u"numCache")), QStringLiteral("0:1 1:2 2:3 3:4 4:5"));

    // A shorter series still counts all five points.
    const XElement* second = find(child(sers[1], u"val"), u"numCache");
    // Had the count been the series' own length of 1, its cache would disagree with the range
    // C2:C6 it stands for.
    EXPECT_EQ(cVal(second, u"ptCount"), QStringLiteral("5"));
    EXPECT_EQ(points(second), QStringLiteral("0:1"));
    EXPECT_EQ(text(find(child(sers[1], u"val"), u"f")), QStringLiteral("Sheet1!$C$2:$C$6"));

    // The 27th series sits in column AB.
    EXPECT_EQ(cVal(sers[26], u"idx"), QStringLiteral("26"));
    EXPECT_EQ(cVal(sers[26], u"order"), QStringLiteral("26"));
    // Columns run on like a spreadsheet's: index 24 is Z, 25 is AA and 26 is AB.
    EXPECT_EQ(text(find(child(sers[26], u"tx"), u"f")), QStringLiteral("Sheet1!$AB$1"));
    EXPECT_EQ(text(find(child(sers[26], u"val"), u"f")), QStringLiteral("Sheet1!$AB$2:$AB$6"));
}

TEST(PptxChartWriter, MissingAndNonFiniteValuesAreGapsThatCount)
{
    // NaN, an absent value and an infinity are three ways to have no usable number, and they must
    // end up alike: no pt element. The finite -0.25 after them keeps idx 4, and ptCount stays 5,
    // so no later point moves to another category.
    const double inf = std::numeric_limits<double>::infinity();
    const Written w = write(chart(ChartType::line, {},
                                  {series(QStringLiteral("S"), {1.5, kNaN, std::nullopt, -inf, -0.25})}));
    const XElement* cache = find(child(find(group(w), u"ser"), u"val"), u"numCache");
    EXPECT_EQ(cVal(cache, u"ptCount"), QStringLiteral("5"));
    EXPECT_EQ(points(cache), QStringLiteral("0:1.5 4:-0.25"));
    // No categories: five empty category texts.
    EXPECT_EQ(points(find(child(find(group(w), u"ser"), u"cat"), u"strCache")), QStringLiteral("0: 1: 2: 3: 4:"));
}

TEST(PptxChartWriter, NothingToShowEndsRangesAtRowOne)
{
    // With no categories and no values the point count is 0, and the last row, 1 + 0, falls above
    // the first row, 2. The references keep that form, and the caches are still written with
    // ptCount=0, so the structure of ser does not change for an empty chart.
    const Written w = write(chart(ChartType::column, {}, {series(QStringLiteral("S"), {})}));
    const XElement* ser = find(group(w), u"ser");
    EXPECT_EQ(text(find(child(ser, u"cat"), u"f")), QStringLiteral("Sheet1!$A$2:$A$1"));
    EXPECT_EQ(text(find(child(ser, u"val"), u"f")), QStringLiteral("Sheet1!$B$2:$B$1"));
    EXPECT_EQ(shape(find(child(ser, u"cat"), u"strCache")), QStringLiteral("ptCount=0"));
    EXPECT_EQ(shape(find(child(ser, u"val"), u"numCache")), QStringLiteral("formatCode ptCount=0"));
}

TEST(PptxChartWriter, ScatterXValuesDefaultToPositionsAndShareTheCategoryRange)
{
    ChartSeries own = series(QStringLiteral("A"), {10.0, 20.0, 30.0});
    // Shorter than the three values on purpose, to cover three cases in one list: a given number,
    // a gap, and an index past the end.
    own.xValues = ChartValues{0.5, std::nullopt};
    const Written w = write(chart(ChartType::scatter, {}, {series(QStringLiteral("B"), {1.0, 2.0, 3.0}), own}));
    const auto sers = findAll(group(w), u"ser");
    ASSERT_EQ(sers.size(), 2u);
    // Both series refer to column A, although their X values differ. The sheet has one column for
    // them, so the difference between the series lives in their caches.
    for (const XElement* ser : sers)
        EXPECT_EQ(text(find(child(ser, u"xVal"), u"f")), QStringLiteral("Sheet1!$A$2:$A$4"));
    // Without X values a point takes its position counted from 1, so index 0 gives 1.
    EXPECT_EQ(points(find(child(sers[0], u"xVal"), u"numCache")), QStringLiteral("0:1 1:2 2:3"));
    // Given X values are used where the list has an entry, a missing one stays a gap.
    EXPECT_EQ(points(find(child(sers[1], u"xVal"), u"numCache")), QStringLiteral("0:0.5 2:3"));
    EXPECT_EQ(text(find(child(sers[1], u"yVal"), u"f")), QStringLiteral("Sheet1!$C$2:$C$4"));
    // Y values are independent of the X gap: the point at index 1 has no X but keeps its 20.
    EXPECT_EQ(points(find(child(sers[1], u"yVal"), u"numCache")), QStringLiteral("0:10 1:20 2:30"));
}

TEST(PptxChartWriter, AutomaticPaletteRoundsThroughShades)
{
    using K = ColorAdjustmentKind;
    // The index splits into an accent, index % 6, and a shade, index / 6. For 13 that is accent 1,
    // counted from 0, so accent2, in round 2, so lumMod 80000 with lumOff 20000. Six shades of six
    // accents make 36 colours, after which index 36 starts over. A negative index is taken as the
    // first colour. Colours are compared by value, hence the dereference.
    EXPECT_EQ(*chartAutoColor(0), ThemeColor(ThemeColorRole::accent1));
    EXPECT_EQ(*chartAutoColor(-3), ThemeColor(ThemeColorRole::accent1));
    EXPECT_EQ(*chartAutoColor(5), ThemeColor(ThemeColorRole::accent6));
    EXPECT_EQ(*chartAutoColor(6), ThemeColor(ThemeColorRole::accent1, {{K::lumMod, 60000}}));
    EXPECT_EQ(*chartAutoColor(13), ThemeColor(ThemeColorRole::accent2, {{K::lumMod, 80000}, {K::lumOff, 20000}}));
    EXPECT_EQ(*chartAutoColor(20), ThemeColor(ThemeColorRole::accent3, {{K::lumMod, 80000}}));
    EXPECT_EQ(*chartAutoColor(27), ThemeColor(ThemeColorRole::accent4, {{K::lumMod, 60000}, {K::lumOff, 40000}}));
    EXPECT_EQ(*chartAutoColor(34), ThemeColor(ThemeColorRole::accent5, {{K::lumMod, 50000}}));
    EXPECT_EQ(*chartAutoColor(36), ThemeColor(ThemeColorRole::accent1));

    // A series' own colour wins whatever its index; without one the palette colour of that index
    // is used.
    ChartSeries own = series(QStringLiteral("own"), {});
    own.color = FixedColor::make(0x010203);
    EXPECT_EQ(*chartSeriesColor(own, 4), FixedColor(0x010203));
    EXPECT_EQ(*chartSeriesColor(series(QStringLiteral("auto"), {}), 6), *chartAutoColor(6));

    ChartModel model = chart(ChartType::column, {QStringLiteral("a")}, {});
    // Seven series are the fewest that reach the second round of the palette, where index 6 is
    // accent1 again with a luminance change.
    for (int i = 0; i < 7; ++i)
        model.series.push_back(series(QStringLiteral("S"), {1.0}));
    const Written w = write(model);
    const auto sers = findAll(group(w), u"ser");
    ASSERT_EQ(sers.size(), 7u);
    EXPECT_EQ(shape(find(sers[0], u"solidFill")), QStringLiteral("schemeClr=accent1"));
    EXPECT_EQ(shape(find(sers[6], u"schemeClr")), QStringLiteral("lumMod=60000"));
    // shape() lists the children of schemeClr and not its own val, so the accent is checked here.
    EXPECT_EQ(find(sers[6], u"schemeClr")->attr(u"val"), QStringLiteral("accent1"));
}

TEST(PptxChartWriter, PieDataPointsFollowTheSeriesOwnValues)
{
    ChartSeries first = series(QStringLiteral("A"), {1.0, 2.0, 3.0});
    // The list is shorter than the values: entry 0 is null, entry 1 is red and entry 2 does not
    // exist. A null and a missing entry both fall back to the palette colour of the point's index,
    // so point 0 gets accent1 and point 2 gets accent3.
    first.pointColors = ChartPointColors{nullptr, FixedColor::make(0xFF0000)};
    ChartModel model = chart(ChartType::doughnut, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                   QStringLiteral("d")},
                             {first});
    const Written w = write(model);
    const auto points = findAll(group(w), u"dPt");
    // One dPt for each of the series' three values, although the fourth category raises the part's
    // point count to 4. This local list hides the points() helper for the rest of the test.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(shape(points[1]), QStringLiteral("idx=1 bubble3D=0 spPr"));
    // Goes down by direct children because the stroke inside spPr can hold a solidFill of its own,
    // which a search by name alone could mix up with the slice's fill.
    EXPECT_EQ(child(child(child(points[0], u"spPr"), u"solidFill", PptxNamespaces::a), u"schemeClr",
                    PptxNamespaces::a)
                  ->attr(u"val"),
              QStringLiteral("accent1"));
    EXPECT_EQ(child(child(child(points[1], u"spPr"), u"solidFill", PptxNamespaces::a), u"srgbClr", PptxNamespaces::a)
                  ->attr(u"val"),
              QStringLiteral("FF0000"));
    EXPECT_EQ(child(child(child(points[2], u"spPr"), u"solidFill", PptxNamespaces::a), u"schemeClr",
                    PptxNamespaces::a)
                  ->attr(u"val"),
              QStringLiteral("accent3"));
    EXPECT_EQ(find(child(points[2], u"spPr"), u"ln")->attr(u"w"), QStringLiteral("19050"));
    // The point count of the part is still 4.
    EXPECT_EQ(cVal(find(child(find(group(w), u"ser"), u"val"), u"numCache"), u"ptCount"), QStringLiteral("4"));

    // Point colours are ignored outside round charts, so the same model written as columns has no
    // dPt.
    model.type = ChartType::column;
    EXPECT_TRUE(findAll(group(write(model)), u"dPt").empty());
}

TEST(PptxChartWriter, HelpersOfTheSheetLayout)
{
    // Pins the layout rules by themselves. Series indexes count from 0 and start at column B;
    // ranges take a point count and run from row 2 to row 1 + count, so a count of 0 gives the
    // backward range Z2:Z1.
    EXPECT_EQ(sheetNameCell(0), QStringLiteral("Sheet1!$B$1"));
    EXPECT_EQ(sheetNameCell(26), QStringLiteral("Sheet1!$AB$1"));
    EXPECT_EQ(sheetValueRange(0, 3), QStringLiteral("Sheet1!$B$2:$B$4"));
    EXPECT_EQ(sheetValueRange(24, 0), QStringLiteral("Sheet1!$Z$2:$Z$1"));
    EXPECT_EQ(sheetCategoryRange(3), QStringLiteral("Sheet1!$A$2:$A$4"));
    // Brings a list to exactly the given length: inner gaps stay in place, missing entries are
    // added as gaps, and entries past the length are cut off.
    EXPECT_EQ(padValues({1.0, std::nullopt, 3.0}, 5),
              (ChartValues{1.0, std::nullopt, 3.0, std::nullopt, std::nullopt}));
    EXPECT_EQ(padValues({1.0, 2.0}, 1), (ChartValues{1.0}));
    EXPECT_TRUE(padValues({1.0}, 0).empty());
}

// An axis with a title and grid lines, the rest at the model's defaults. std::nullopt means no
// title element at all.
ChartAxis axisWith(std::optional<QString> title, bool gridLines = false)
{
    ChartAxis axis;
    axis.title = std::move(title);
    axis.gridLines = gridLines;
    return axis;
}

const XElement* axisAt(const Written& w, QStringView localName, int index = 0)
{
    int seen = 0;
    // The counter goes up just for elements whose name matches, because && stops before seen++
    // otherwise. With index 1 this reaches the second valAx of a scatter chart; too high an index
    // gives null.
    for (const auto& node : plotArea(w)->childNodes())
        if (const XElement* e = node->tryAs<XElement>(); e && e->localName() == localName && seen++ == index)
            return e;
    return nullptr;
}

TEST(PptxChartWriter, AxesOfAColumnChart)
{
    ChartModel model = chart(ChartType::column, {QStringLiteral("a")}, {series(QStringLiteral("S"), {1.0})});
    model.categoryAxis = axisWith(QStringLiteral("Month"));
    model.categoryAxis.numberFormat = QStringLiteral("0.00"); // category axes stay linked
    model.categoryAxis.maximum = kNaN; // no number text: no bound
    model.valueAxis = axisWith(std::nullopt, true);
    model.valueAxis.minimum = 5.0;
    // A hidden axis is still written in full, marked delete=1, so its settings and the cross
    // references between the axes survive.
    model.valueAxis.visible = false;
    const Written w = write(model);
    const XElement* cat = axisAt(w, u"catAx");
    const XElement* val = axisAt(w, u"valAx");
    // The two axes refer to each other: crossAx of one is the axId of the other. The part after
    // crosses differs by kind, with label settings on the category axis and crossBetween on the
    // value axis.
    EXPECT_EQ(shape(cat), QStringLiteral("axId=500000001 scaling delete=0 axPos=b title numFmt majorTickMark=none "
                                         "minorTickMark=none tickLblPos=nextTo spPr txPr crossAx=500000002 "
                                         "crosses=autoZero auto=1 lblAlgn=ctr lblOffset=100 noMultiLvlLbl=0"));
    EXPECT_EQ(shape(val), QStringLiteral("axId=500000002 scaling delete=1 axPos=l majorGridlines numFmt "
                                         "majorTickMark=none minorTickMark=none tickLblPos=nextTo spPr txPr "
                                         "crossAx=500000001 crosses=autoZero crossBetween=between"));
    EXPECT_EQ(shape(child(val, u"scaling")), QStringLiteral("orientation=minMax min=5"));
    // The NaN maximum set above leaves no max element; only the orientation remains.
    EXPECT_EQ(shape(child(cat, u"scaling")), QStringLiteral("orientation=minMax"));
    EXPECT_EQ(child(cat, u"numFmt")->attr(u"formatCode"), QStringLiteral("General"));
    EXPECT_EQ(child(cat, u"numFmt")->attr(u"sourceLinked"), QStringLiteral("1"));
    EXPECT_EQ(find(child(cat, u"txPr"), u"defRPr")->attr(u"sz"), QStringLiteral("1200"));

    // Both line tones are the text colour, lightened by different amounts: 25 and 75 percent for
    // the category axis line, 15 and 85 for the grid lines. The placeholders are filled in by
    // arg().
    const QString tone =
        QStringLiteral("<a:schemeClr val=\"tx1\"><a:lumMod val=\"%1\"/><a:lumOff val=\"%2\"/></a:schemeClr>");
    EXPECT_EQ(child(cat, u"spPr")->toXmlString(),
              QStringLiteral("<c:spPr><a:noFill/><a:ln w=\"9525\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill>")
                  + tone.arg(25000).arg(75000) + QStringLiteral("</a:solidFill><a:round/></a:ln></c:spPr>"));
    // The value axis line is turned off by noFill inside ln, while its width and join are still
    // written.
    EXPECT_EQ(child(val, u"spPr")->toXmlString(),
              QStringLiteral("<c:spPr><a:noFill/><a:ln w=\"9525\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:noFill/>"
                             "<a:round/></a:ln></c:spPr>"));
    EXPECT_EQ(child(val, u"majorGridlines")->toXmlString(),
              QStringLiteral("<c:majorGridlines><c:spPr><a:ln w=\"9525\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\">"
                             "<a:solidFill>")
                  + tone.arg(15000).arg(85000)
                  + QStringLiteral("</a:solidFill><a:round/></a:ln></c:spPr></c:majorGridlines>"));
}

TEST(PptxChartWriter, BarChartsSwapAxisPositionsAndTitleDirections)
{
    // The same model is written first as bars and then as columns, so any difference in the axes
    // comes from the chart type alone.
    ChartModel model = chart(ChartType::bar, {QStringLiteral("a")}, {series(QStringLiteral("S"), {1.0})});
    model.categoryAxis = axisWith(QStringLiteral("Kind"));
    model.valueAxis = axisWith(QStringLiteral("Amount"));
    const Written bar = write(model);
    // Horizontal bars put the categories on the left and the values at the bottom, the reverse of
    // columns.
    EXPECT_EQ(cVal(axisAt(bar, u"catAx"), u"axPos"), QStringLiteral("l"));
    EXPECT_EQ(cVal(axisAt(bar, u"valAx"), u"axPos"), QStringLiteral("b"));
    const XElement* vertical = find(child(axisAt(bar, u"catAx"), u"title"), u"bodyPr");
    // Whichever axis stands on the left gets the turned title. Angles are in 60000ths of a degree,
    // so -5400000 is a quarter turn, -90 degrees. The bottom axis keeps an empty bodyPr.
    EXPECT_EQ(vertical->toXmlString(), QStringLiteral("<a:bodyPr rot=\"-5400000\" vert=\"horz\"/>"));
    EXPECT_EQ(find(child(axisAt(bar, u"valAx"), u"title"), u"bodyPr")->toXmlString(), QStringLiteral("<a:bodyPr/>"));
    EXPECT_EQ(find(child(axisAt(bar, u"valAx"), u"title"), u"defRPr")->attr(u"sz"), QStringLiteral("1330"));

    model.type = ChartType::column;
    const Written column = write(model);
    EXPECT_EQ(cVal(axisAt(column, u"catAx"), u"axPos"), QStringLiteral("b"));
    EXPECT_EQ(find(child(axisAt(column, u"valAx"), u"title"), u"bodyPr")->toXmlString(),
              QStringLiteral("<a:bodyPr rot=\"-5400000\" vert=\"horz\"/>"));
}

TEST(PptxChartWriter, ScatterChartsHaveTwoValueAxes)
{
    ChartSeries s = series(QStringLiteral("S"), {1.0});
    ChartModel model = chart(ChartType::scatter, {}, {s});
    // For scatter, categoryAxis describes the X axis. That one is a value axis, so the code is
    // used and unlinked from the source, unlike on a category axis of text, which stays General
    // and linked.
    model.categoryAxis.numberFormat = QStringLiteral("0.0");
    const Written w = write(model);
    EXPECT_EQ(child(plotArea(w), u"catAx"), nullptr);
    // X is written before Y, and both are valAx, so they can be told apart by order, id and
    // position but not by name.
    const XElement* x = axisAt(w, u"valAx", 0);
    const XElement* y = axisAt(w, u"valAx", 1);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(shape(x), QStringLiteral("axId=500000001 scaling delete=0 axPos=b numFmt majorTickMark=none "
                                       "minorTickMark=none tickLblPos=nextTo spPr txPr crossAx=500000002 "
                                       "crosses=autoZero crossBetween=midCat"));
    EXPECT_EQ(cVal(y, u"axPos"), QStringLiteral("l"));
    EXPECT_EQ(cVal(y, u"crossBetween"), QStringLiteral("midCat"));
    EXPECT_EQ(child(x, u"numFmt")->attr(u"formatCode"), QStringLiteral("0.0"));
    EXPECT_EQ(child(x, u"numFmt")->attr(u"sourceLinked"), QStringLiteral("0"));
    for (const XElement* axis : {x, y})
        EXPECT_EQ(shape(child(child(axis, u"spPr"), u"ln", PptxNamespaces::a)), QStringLiteral("noFill round"));

    model.type = ChartType::area;
    // Area charts share midCat with scatter, so the shape begins right on the axis instead of half
    // a category in. The columns above use "between", which leaves room for the bar's width.
    EXPECT_EQ(cVal(axisAt(write(model), u"valAx"), u"crossBetween"), QStringLiteral("midCat"));
}

// Serial days under a date code go on a date axis that carries the code
// itself: other readers draw a category axis only linked to the cache's code as
// plain numbers. Anything short of that stays a linked category axis of text.
TEST(PptxChartWriter, SerialDaysGoOnADateAxisWithTheirCode)
{
    struct Case {
        const char* label;
        ChartType type;
        std::vector<QString> categories;
        std::optional<QString> code;
        const char* axis; // the first axis's element
        const char* format; // its numFmt formatCode and sourceLinked
        const char* cache; // the category cache's element and its formatCode
    };
    // A date axis needs both a date code and categories that are numbers. An empty category is a
    // gap and does not prevent it, nor does a fraction such as 25215.5. One text such as Q1 sends
    // the whole axis back to text, as do a plain number code and no code.
    const Case cases[] = {
        {"days under a date code", ChartType::line, {QStringLiteral("25204"), QString(), QStringLiteral("25215.5")},
         QStringLiteral("m/d/yy"), "dateAx", "m/d/yy 0", "numCache m/d/yy"},
        {"bars keep their own position", ChartType::bar, {QStringLiteral("37261")}, QStringLiteral("d mmm yyyy"),
         "dateAx", "d mmm yyyy 0", "numCache d mmm yyyy"},
        {"a category that is no number", ChartType::line, {QStringLiteral("25204"), QStringLiteral("Q1")},
         QStringLiteral("m/d/yy"), "catAx", "General 1", "strCache (none)"},
        {"a number code", ChartType::column, {QStringLiteral("1"), QStringLiteral("2")}, QStringLiteral("0.00"),
         "catAx", "General 1", "strCache (none)"},
        {"no code", ChartType::area, {QStringLiteral("25204")}, std::nullopt, "catAx", "General 1",
         "strCache (none)"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.label);
        // Three values in every case, so a shorter category list is padded. The bar case has one
        // day and two empty entries, and still gets a date axis.
        ChartModel model = chart(tc.type, tc.categories, {series(QStringLiteral("S"), {1.0, 2.0, 3.0})});
        model.categoryAxis.numberFormat = tc.code;
        const Written w = write(model);
        const XElement* first = axisAt(w, QString::fromLatin1(tc.axis));
        ASSERT_NE(first, nullptr) << w.text.toStdString();
        // A date axis takes over the id and the position of the category axis it replaces, so the
        // group's axis ids and the value axis's crossAx keep working.
        EXPECT_EQ(cVal(first, u"axId"), QStringLiteral("500000001"));
        EXPECT_EQ(cVal(first, u"axPos"), QString::fromLatin1(tc.type == ChartType::bar ? "l" : "b"));
        const XElement* format = child(first, u"numFmt");
        EXPECT_EQ(format->attr(u"formatCode").value_or(QString()) + u' ' + format->attr(u"sourceLinked").value_or(QString()),
                  QString::fromLatin1(tc.format));
        const XElement* cat = child(find(group(w), u"ser"), u"cat");
        // Serial days are cached as numbers together with their code, categories of text as
        // strings. A string cache has no formatCode, which text() reports as "(none)".
        const XElement* cache = find(cat, u"numCache") ? find(cat, u"numCache") : find(cat, u"strCache");
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->localName().toString() + u' ' + text(child(cache, u"formatCode")), QString::fromLatin1(tc.cache));
        // Makes sure the two kinds of axis exclude each other. The QByteArray compares the
        // characters; comparing two char pointers with == would compare addresses.
        EXPECT_EQ(child(plotArea(w), u"catAx") != nullptr, QByteArray(tc.axis) == "catAx");
    }

    // A date axis's children in their order: no label alignment nor multi-level
    // labels, which it does not have.
    ChartModel dated = chart(ChartType::line, {QStringLiteral("25204")}, {series(QStringLiteral("S"), {1.0})});
    dated.categoryAxis.numberFormat = QStringLiteral("m/d/yy");
    EXPECT_EQ(shape(axisAt(write(dated), u"dateAx")),
              QStringLiteral("axId=500000001 scaling delete=0 axPos=b numFmt majorTickMark=none minorTickMark=none "
                             "tickLblPos=nextTo spPr txPr crossAx=500000002 crosses=autoZero auto=1 lblOffset=100"));
    const std::vector<QString> days = {QStringLiteral("1"), QString(), QStringLiteral("2.5")};
    // The texts become numbers and the empty one a gap. The outer optional answers whether the
    // categories are days at all.
    EXPECT_EQ(categoryDays(dated, days), (ChartValues{1.0, std::nullopt, 2.5}));
    dated.type = ChartType::scatter;
    // Scatter charts have no category axis, so the same days under the same code give no list.
    EXPECT_EQ(categoryDays(dated, days), std::nullopt);
}

TEST(PptxChartWriter, ValueAxisFormatFollowsPercentStacking)
{
    struct Case {
        ChartType type;
        ChartGrouping grouping;
        std::optional<QString> format;
        const char* code;
        const char* linked;
    };
    // Percent stacking changes the default code to 0% and leaves it linked; a code set on the
    // model replaces it and is unlinked. Plain stacking keeps General, and scatter ignores the
    // grouping, since its points do not stack.
    const Case cases[] = {
        {ChartType::column, ChartGrouping::percentStacked, std::nullopt, "0%", "1"},
        {ChartType::column, ChartGrouping::percentStacked, QStringLiteral("0.0"), "0.0", "0"},
        {ChartType::area, ChartGrouping::percentStacked, std::nullopt, "0%", "1"},
        {ChartType::line, ChartGrouping::stacked, std::nullopt, "General", "1"},
        {ChartType::scatter, ChartGrouping::percentStacked, std::nullopt, "General", "1"},
    };
    for (const Case& tc : cases) {
        ChartModel model = chart(tc.type, {}, {series(QStringLiteral("S"), {1.0})}, tc.grouping);
        model.valueAxis.numberFormat = tc.format;
        const Written w = write(model);
        // In a scatter chart the first valAx is the X axis, so the value axis is the second one.
        const XElement* format = child(axisAt(w, u"valAx", tc.type == ChartType::scatter ? 1 : 0), u"numFmt");
        SCOPED_TRACE(format->toXmlString().toStdString());
        EXPECT_EQ(format->attr(u"formatCode"), QString::fromLatin1(tc.code));
        EXPECT_EQ(format->attr(u"sourceLinked"), QString::fromLatin1(tc.linked));
    }
}

TEST(PptxChartWriter, DataLabelsPerKind)
{
    struct Case {
        ChartType type;
        ChartDataLabels labels;
        const char* children;
    };
    const ChartDataLabels none;
    ChartDataLabels outside;
    outside.showValue = true;
    outside.position = DataLabelPosition::outsideEnd;
    ChartDataLabels percent;
    percent.showPercent = true;
    percent.showCategory = true;
    percent.position = DataLabelPosition::center;
    // The same position is written differently by kind: outsideEnd is outEnd for columns and t for
    // lines, and areas and doughnuts get no dLblPos. With nothing to show, the flags are all
    // written as 0, and there is no text formatting or position. Leader lines come with a pie's
    // visible labels.
    const Case cases[] = {
        {ChartType::column, none,
         "showLegendKey=0 showVal=0 showCatName=0 showSerName=0 showPercent=0 showBubbleSize=0"},
        {ChartType::column, outside,
         "txPr dLblPos=outEnd showLegendKey=0 showVal=1 showCatName=0 showSerName=0 showPercent=0 showBubbleSize=0"},
        {ChartType::line, outside,
         "txPr dLblPos=t showLegendKey=0 showVal=1 showCatName=0 showSerName=0 showPercent=0 showBubbleSize=0"},
        {ChartType::area, outside,
         "txPr showLegendKey=0 showVal=1 showCatName=0 showSerName=0 showPercent=0 showBubbleSize=0"},
        {ChartType::pie, percent,
         "txPr dLblPos=ctr showLegendKey=0 showVal=0 showCatName=1 showSerName=0 showPercent=1 showBubbleSize=0 "
         "showLeaderLines=1"},
        {ChartType::doughnut, percent,
         "txPr showLegendKey=0 showVal=0 showCatName=1 showSerName=0 showPercent=1 showBubbleSize=0"},
        {ChartType::pie, none,
         "showLegendKey=0 showVal=0 showCatName=0 showSerName=0 showPercent=0 showBubbleSize=0"},
    };
    for (const Case& tc : cases) {
        ChartModel model = chart(tc.type, {QStringLiteral("a")}, {series(QStringLiteral("S"), {1.0})});
        model.dataLabels = tc.labels;
        const Written w = write(model);
        const XElement* labels = child(group(w), u"dLbls");
        SCOPED_TRACE(labels->toXmlString().toStdString());
        EXPECT_EQ(shape(labels), QString::fromLatin1(tc.children));
        // Text properties exist just when some label is shown, so the size is checked only then.
        if (const XElement* txPr = child(labels, u"txPr")) {
            EXPECT_EQ(find(txPr, u"defRPr")->attr(u"sz"), QStringLiteral("1100"));
        }
    }
}

TEST(PptxChartWriter, TitleLegendAndTextPropertiesMarkup)
{
    ChartModel model = chart(ChartType::line, {QStringLiteral("a")}, {series(QStringLiteral("S"), {1.0})});
    // The outer spaces are trimmed, but the inner line break stays as a character inside a single
    // run.
    model.title = QStringLiteral(" Two\nlines ");
    model.legendVisible = true;
    model.legendPosition = LegendPosition::top;
    const Written w = write(model);
    const XElement* c = child(w.part.root(), u"chart");
    const QString fill = QStringLiteral("<a:solidFill><a:schemeClr val=\"tx1\"><a:lumMod val=\"65000\"/>"
                                        "<a:lumOff val=\"35000\"/></a:schemeClr></a:solidFill>");
    // Size, weight and fill appear twice: once as the paragraph's default and once on the run,
    // which holds the text that is really drawn.
    EXPECT_EQ(child(c, u"title")->toXmlString(),
              QStringLiteral("<c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:pPr>"
                             "<a:defRPr sz=\"1800\" b=\"0\">")
                  + fill + QStringLiteral("</a:defRPr></a:pPr><a:r><a:rPr lang=\"pt-BR\" sz=\"1800\" b=\"0\">") + fill
                  + QStringLiteral("</a:rPr><a:t>Two\nlines</a:t></a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/>"
                                   "</c:title>"));
    EXPECT_EQ(shape(child(c, u"legend")), QStringLiteral("legendPos=t overlay=0 txPr"));
    // A visible legend states its position in legendPos, so the extension that keeps a hidden
    // legend's position is not written.
    EXPECT_EQ(child(c, u"extLst"), nullptr);
    // The legend has no text of its own here. The paragraph exists to carry defRPr and ends in
    // endParaRPr, without a run.
    EXPECT_EQ(child(child(c, u"legend"), u"txPr")->toXmlString(),
              QStringLiteral("<c:txPr><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz=\"1200\">") + fill
                  + QStringLiteral("</a:defRPr></a:pPr><a:endParaRPr lang=\"pt-BR\"/></a:p></c:txPr>"));
}

// Models whose every list has the point count, as a chart the editor made.
struct RoundTripCase {
    const char* label;
    ChartModel model;
};

// Each list already has the full point count because the writer pads shorter ones. Those would
// read back longer than they were, and the comparison with the original model would fail.
std::vector<RoundTripCase> roundTripCases()
{
    std::vector<RoundTripCase> cases;
    const std::vector<QString> months = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar")};
    // Returns a fresh pair at each call. North has its own colour and a gap in the middle; South
    // has no colour, so the palette colour written for it must read back as unset. The values
    // cover a negative, a fraction and a large number.
    const auto two = [] {
        ChartSeries red = series(QStringLiteral("North"), {1.0, std::nullopt, 3.25});
        red.color = FixedColor::make(0xC00000);
        return std::vector<ChartSeries>{red, series(QStringLiteral("South"), {-2.0, 0.5, 1e6})};
    };

    ChartModel column = chart(ChartType::column, months, two());
    column.title = QStringLiteral("Sales");
    column.legendVisible = true;
    column.legendPosition = LegendPosition::bottom;
    column.categoryAxis = axisWith(QStringLiteral("Month"));
    column.valueAxis = axisWith(QStringLiteral("Units"), true);
    column.valueAxis.minimum = -5.0;
    column.valueAxis.maximum = 2000000.0;
    column.valueAxis.numberFormat = QStringLiteral("#,##0");
    column.dataLabels.showValue = true;
    column.dataLabels.position = DataLabelPosition::insideEnd;
    cases.push_back({"clustered column", column});

    ChartModel stacked = chart(ChartType::column, months, two(), ChartGrouping::stacked);
    stacked.legendPosition = LegendPosition::left;
    // Written as delete=1 on an axis that is otherwise complete, so the other settings have to
    // come back too.
    stacked.categoryAxis.visible = false;
    cases.push_back({"stacked column", stacked});

    ChartModel bar = chart(ChartType::bar, months, two());
    bar.categoryAxis = axisWith(QStringLiteral("Kind"), true);
    bar.valueAxis = axisWith(QStringLiteral("Amount"));
    bar.legendVisible = true;
    cases.push_back({"clustered bar", bar});

    ChartModel percent = chart(ChartType::bar, months, two(), ChartGrouping::percentStacked);
    percent.dataLabels.showPercent = true;
    percent.dataLabels.position = DataLabelPosition::center;
    percent.legendPosition = LegendPosition::top;
    cases.push_back({"percent-stacked bar", percent});

    ChartModel line = chart(ChartType::line, months, two());
    line.title = QStringLiteral("Trend");
    line.valueAxis.gridLines = true;
    line.dataLabels.showValue = true;
    line.dataLabels.showCategory = true;
    line.dataLabels.position = DataLabelPosition::outsideEnd;
    cases.push_back({"line", line});

    ChartModel area = chart(ChartType::area, months, two(), ChartGrouping::stacked);
    area.valueAxis.numberFormat = QStringLiteral("0.0%");
    area.legendVisible = true;
    area.legendPosition = LegendPosition::right;
    cases.push_back({"stacked area", area});

    // Serial days under the category axis's date code, a gap among them.
    ChartModel dated = chart(ChartType::line, {QStringLiteral("25204"), QString(), QStringLiteral("25233")}, two());
    dated.categoryAxis = axisWith(QStringLiteral("Day"), true);
    dated.categoryAxis.numberFormat = QStringLiteral("m/d/yy");
    cases.push_back({"dated line", dated});

    for (ChartType round : {ChartType::pie, ChartType::doughnut}) {
        ChartSeries slices = series(QStringLiteral("Share"), {5.0, 3.0, 2.0});
        // The part holds a colour for all three points, as null entries are written in their
        // palette colour. Reading has to turn those two back into null and keep just the green
        // one.
        slices.pointColors = ChartPointColors{nullptr, FixedColor::make(0x00B050), nullptr};
        ChartModel pie = chart(round, months, {slices});
        // What the reader gives a round chart, which has no axes of its own.
        pie.valueAxis.gridLines = true;
        pie.legendVisible = true;
        pie.legendPosition = LegendPosition::right;
        pie.dataLabels.showPercent = true;
        // A doughnut's labels are written without a position, so one set here could not come back.
        if (round == ChartType::pie)
            pie.dataLabels.position = DataLabelPosition::outsideEnd;
        pie.title = QStringLiteral("Share");
        cases.push_back({round == ChartType::pie ? "pie" : "doughnut", pie});
    }

    ChartSeries points = series(QStringLiteral("Points"), {2.0, 4.0, 8.0});
    points.xValues = ChartValues{0.5, 1.5, 2.5};
    ChartSeries more = series(QStringLiteral("More"), {1.0, std::nullopt, 3.0});
    // These are the same numbers the writer would fill in for missing X values. Given in the
    // model, they must return as a list of values.
    more.xValues = ChartValues{1.0, 2.0, 3.0};
    more.color = FixedColor::make(0x7030A0);
    ChartModel scatter = chart(ChartType::scatter, {}, {points, more});
    scatter.categoryAxis = axisWith(QStringLiteral("X"), true);
    scatter.categoryAxis.numberFormat = QStringLiteral("0.0");
    scatter.categoryAxis.minimum = 0.0;
    scatter.valueAxis = axisWith(QStringLiteral("Y"));
    scatter.valueAxis.maximum = 10.0;
    scatter.dataLabels.showValue = true;
    scatter.dataLabels.position = DataLabelPosition::center;
    cases.push_back({"scatter", scatter});
    return cases;
}

TEST(PptxChartWriter, WrittenChartsReadBackIntoEqualModels)
{
    for (const RoundTripCase& tc : roundTripCases()) {
        SCOPED_TRACE(tc.label);
        const Written w = write(tc.model);
        // Reads the chart from the parsed text, so the model passes through writing, serializing,
        // parsing and reading.
        const auto read = PptxCharts::readChart(*w.part.root());
        ASSERT_TRUE(read.has_value()) << w.text.toStdString();
        EXPECT_EQ(*read, tc.model) << read->toString().toStdString() << "\n" << w.text.toStdString();
        // The parts are compared again after the whole, so that a failure shows which one differs.
        EXPECT_EQ(read->categoryAxis, tc.model.categoryAxis);
        EXPECT_EQ(read->valueAxis, tc.model.valueAxis);
        EXPECT_EQ(read->dataLabels, tc.model.dataLabels);
        EXPECT_EQ(read->series, tc.model.series);
        // Read back and written again, the axes and categories are the same
        // markup (text sizes may differ: the read keeps the part's own).
        const Written again = write(*read);
        // Gathers the number formats of the axes and the category markup. That is where a date
        // axis could turn into a text axis on the second pass. Scatter has no cat elements and
        // round charts have no axes, so these contribute less or nothing.
        const auto data = [](const Written& part) {
            QString out;
            for (const auto& node : plotArea(part)->childNodes())
                if (const XElement* e = node->tryAs<XElement>(); e && e->localName().endsWith(u"Ax"))
                    out += e->localName().toString() + u' ' + child(e, u"numFmt")->toXmlString() + u'\n';
            for (const XElement* cat : findAll(group(part), u"cat"))
                out += cat->toXmlString() + u'\n';
            return out;
        };
        EXPECT_EQ(data(again), data(w));
    }
}

TEST(PptxChartWriter, BuilderOnAKeptPartUsesItsPrefixes)
{
    // A part that binds the chart namespace to another prefix and lacks the
    // DrawingML one: new elements follow the part, and the missing namespace
    // is declared once on its root.
    const XmlPart part = parseText(QStringLiteral(
        "<cs:chartSpace xmlns:cs=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/>"));
    // The builder works on the root of an existing part: it takes the prefixes from there and adds
    // what is missing there.
    PptxChartBuild build(*part.root());
    const XElementPtr labels = build.legend(LegendPosition::left);
    EXPECT_EQ(labels->name(), QStringLiteral("cs:legend"));
    // Children follow the part's prefix as well as the new element itself. A fixed "c:" here would
    // be unbound in this part.
    EXPECT_EQ(child(labels.get(), u"legendPos")->name(), QStringLiteral("cs:legendPos"));
    EXPECT_TRUE(labels->toXmlString().contains(QStringLiteral("<a:bodyPr/>")));
    // The declaration lands on the root and not on the legend, so later elements can share it.
    EXPECT_EQ(part.root()->prefixOf(PptxNamespaces::a), QStringLiteral("a"));
}

} // namespace

} // namespace pptx_chart_writer_test
