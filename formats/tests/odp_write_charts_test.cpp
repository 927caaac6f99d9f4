/*
 * Checks how chart models become ODF chart objects: the markup of a fresh object, its update in
 * place, the replacement picture, and a whole deck written and read again. The helpers build small
 * models, have the writer turn them into content.xml, and look up elements and the styles they
 * name. Update tests start from bytes written earlier and pass both the previous and the next
 * model, because the writer works from their difference. Expected sizes follow from the frame
 * constants, so changing those or the shared column chart shifts results in several tests.
 */
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/odp_chart_svg.h"
#include "formats/odp/odp_chart_writer.h"
#include "formats/odp/odp_charts.h"
#include "formats/odp/odp_embedded.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/package/package.h"
#include "formats/pptx/pptx_chart.h"
#include "formats/xml/xml_part.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"

#include "model/chart/chart_model.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/geometry/path_command.h"
#include "model/geometry/path_data.h"
#include "model/objects/chart_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/plot/chart_layout.h"
#include "model/resolve/resolved_chart.h"
#include "model/style/color.h"
#include "model/style/color_map.h"
#include "model/tests/real_deck.h"
#include "model/theme/deck_theme.h"

#include "package_builder.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace odp_write_charts_test {

using namespace pellavo::formats;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// A null colour means that the chart picks the series' colour itself, which the writer records as
// "auto".
ChartSeries seriesOf(const QString& name, ChartValues values, Ref<ColorValue> color = nullptr)
{
    ChartSeries s;
    s.name = name;
    s.values = std::move(values);
    s.color = std::move(color);
    return s;
}

// The shared sample for most tests here. One third cannot be written exactly in decimals, and the
// missing South value of the second series tests gaps. Ranges, column letters and row counts
// expected below rest on its three categories and two series.
ChartModel columnChart()
{
    ChartModel m;
    m.type = ChartType::column;
    m.categories = {QStringLiteral("North"), QStringLiteral("South"), QStringLiteral("East")};
    m.series = {seriesOf(QStringLiteral("2024"), {1.0 / 3, 2, 3}),
                seriesOf(QStringLiteral("2025"), {4, std::nullopt, 6})};
    m.title = QStringLiteral("Sales");
    m.legendVisible = true;
    m.legendPosition = LegendPosition::right;
    m.valueAxis.gridLines = true;
    return m;
}

// 220 pt by 165 pt.
constexpr int64_t kWidth = 220 * 12700;
// The shorter side sets the text scale against 220 pt, so this height gives 165 / 220 = 0.75 and
// an 18 pt title becomes 13.5 pt.
constexpr int64_t kHeight = 165 * 12700;

// Writes a fresh object and parses its first file, which has to be content.xml. The test that
// checks the order of the written files guards this assumption.
XmlPart contentOf(const ChartModel& model, int64_t width = kWidth, int64_t height = kHeight)
{
    const auto files = OdpCharts::objectFiles(model, ResolvedChart::standalone(makeRef<ChartModel>(model)), width, height);
    return XmlPart::parse(QStringLiteral("content.xml"), files.at(0).second);
}

// Walks body, chart and chart without null checks, so it suits content that has this shape. The
// pointer leads into the part's own tree, and the part must outlive it.
XElement* chartOf(const XmlPart& part)
{
    return part.root()->element(kOdfOfficeNs, u"body")->element(kOdfOfficeNs, u"chart")->element(kOdfChartNs, u"chart");
}

// Lists the child elements in document order with their prefixes and skips text nodes, so
// comparing the list checks order as well as presence.
QStringList childNames(const XElement& element)
{
    QStringList names;
    for (const XNodePtr& node : element.childNodes())
        if (const XElement* child = node->tryAs<XElement>())
            names << child->name();
    return names;
}

// Searches the automatic styles of the content and gives the first match, or null when no style
// has the name.
const XElement* styleNamed(const XmlPart& part, const QString& name)
{
    for (const XElement* style : part.root()->element(kOdfOfficeNs, u"automatic-styles")->elements(kOdfStyleNs, u"style"))
        if (style->attribute(kOdfStyleNs, u"name") == name)
            return style;
    return nullptr;
}

// Follows the element's style name to the style, then to one of its property groups, then to the
// attribute. A break anywhere on that path gives nullopt, so an expected nullopt does not tell
// which link was absent.
std::optional<QString> styleProperty(const XmlPart& part, const XElement& element, QStringView properties,
                                     const QString& namespaceUri, QStringView name)
{
    const auto styleName = element.attribute(kOdfChartNs, u"style-name");
    const XElement* style = styleName ? styleNamed(part, *styleName) : nullptr;
    const XElement* props = style ? style->element(kOdfStyleNs, properties) : nullptr;
    return props ? props->attribute(namespaceUri, name) : std::nullopt;
}

// Rewrites parsed content with a previous model; gives the new bytes.
QByteArray updated(const QByteArray& content, const ChartModel& previous, const ChartModel& next, bool resized = false,
                   int64_t width = kWidth, int64_t height = kHeight)
{
    // The bytes are parsed again for each update, which keeps the caller's own parts unchanged and
    // allows a before and after comparison.
    XmlPart part = XmlPart::parse(QStringLiteral("content.xml"), content);
    OdfNames names(part.root());
    OdpChartWriter writer(*part.root(), names, ResolvedChart::standalone(makeRef<ChartModel>(next)), width, height);
    // The previous model lets the writer see what differs. It edits the parsed tree in place, so
    // the bytes have to be taken after this call.
    writer.write(&previous, next, resized);
    return part.bytes();
}

// Parses the bytes anew, so that the result rests on what was written and not on a tree left in
// memory.
std::optional<ChartModel> readBackChart(const QByteArray& content)
{
    const XmlPart part = XmlPart::parse(QStringLiteral("content.xml"), content);
    return OdpCharts::read(*part.root());
}

struct Deck {
    std::vector<EntityRef> entities;
    QStringList slides;

    // Adds the document root to a copy of the entities, so the root sees the final slide list and
    // the call can be repeated without piling up roots.
    Presentation presentation() const
    {
        std::vector<EntityRef> all = entities;
        all.push_back(makeRef<DocumentRoot>(SlideSize{9144000, 6858000}, DocumentMetadata{}, slides,
                                            QStringList{QStringLiteral("m1")}, DocumentDefaults{}, FormatDefaults::odf(),
                                            std::vector<FontDeclaration>{}, 1, std::vector<SlideGuide>{}));
        return Presentation::fromEntities(all);
    }
};

// Builds the smallest deck that can carry charts: one theme, one master, one layout and one slide.
// The entities refer to each other by id, so "t1", "m1", "l1" and "s1" must match wherever they
// appear.
Deck chartDeck(const std::vector<ChartModel>& charts)
{
    Deck d;
    d.entities.push_back(real::theme(QStringLiteral("t1")));
    d.entities.push_back(makeRef<Master>(QStringLiteral("m1"), QStringLiteral("Office"), QStringLiteral("t1"), ColorMap{},
                                         nullptr, QStringList{}, QStringList{QStringLiteral("l1")}));
    d.entities.push_back(makeRef<Layout>(QStringLiteral("l1"), QStringLiteral("m1"), QString(), LayoutRole::other,
                                         nullptr, std::nullopt, true, QStringList{}));
    QStringList children;
    for (size_t i = 0; i < charts.size(); ++i) {
        // Ids count from c1 in the order of the input, and the same id goes into the slide's child
        // list. That list later gives the order in which the charts are compared.
        const QString id = QStringLiteral("c") + QString::number(qsizetype(i + 1));
        children << id;
        // Each frame starts 1 cm further right than the one before, so a mix-up of two objects
        // shows in the frame check as well.
        d.entities.push_back(makeRef<ChartObject>(
            id, real::baseIn(QStringLiteral("s1"), EmuFrame(360000 * int64_t(i), 0, 3600000, 2700000)),
            makeRef<ChartModel>(charts[i])));
    }
    d.slides = {QStringLiteral("s1")};
    d.entities.push_back(makeRef<Slide>(QStringLiteral("s1"), QStringLiteral("l1"), QString(), false, nullptr,
                                        std::nullopt, true, children, nullptr, AnimationTimeline::empty(),
                                        std::nullopt, SlideFooter{}));
    return d;
}

// The media callback answers that no bytes are available, which suits these decks because they
// hold no media items.
CodecGenerated generateDeck(const Presentation& presentation)
{
    return OdpGenerator::generate(presentation, [](const MediaItem&) { return std::optional<QByteArray>(); });
}

// Finds an entry by its full name, or gives null. The pointer borrows from the generated result,
// which must stay alive while it is used.
const NewEntry* entryNamed(const CodecGenerated& generated, const QString& name)
{
    for (const auto& entry : generated.entries)
        if (entry.name() == name)
            return entry.asNew();
    return nullptr;
}

} // namespace

TEST(OdpChartObjects, FreshColumnChartLayout)
{
    const XmlPart part = contentOf(columnChart());
    const XElement* chart = chartOf(part);
    // The order counts here: title, legend, plot area and then the data table.
    EXPECT_EQ(childNames(*chart), (QStringList{QStringLiteral("chart:title"), QStringLiteral("chart:legend"),
                                               QStringLiteral("chart:plot-area"), QStringLiteral("table:table")}));
    EXPECT_EQ(chart->attribute(kOdfChartNs, u"class"), QStringLiteral("chart:bar"));
    // 220 pt times 2.54 / 72 is 7.761111 cm.
    EXPECT_EQ(chart->attribute(kOdfSvgNs, u"width"), QStringLiteral("7.761111cm"));
    EXPECT_EQ(chart->element(kOdfChartNs, u"legend")->attribute(kOdfChartNs, u"legend-position"), QStringLiteral("end"));
    // A visible legend tells its place by its own element, so the extra attribute must be absent.
    // It is used when the legend is hidden.
    EXPECT_FALSE(chart->attribute(kOdfOwnNs, u"legend-position"));

    const XElement* plot = chart->element(kOdfChartNs, u"plot-area");
    EXPECT_EQ(childNames(*plot),
              (QStringList{QStringLiteral("chart:axis"), QStringLiteral("chart:axis"), QStringLiteral("chart:series"),
                           QStringLiteral("chart:series"), QStringLiteral("chart:wall"), QStringLiteral("chart:floor")}));
    const auto axes = plot->elements(kOdfChartNs, u"axis").toVector();
    EXPECT_EQ(axes[0]->attribute(kOdfChartNs, u"dimension"), QStringLiteral("x"));
    // Row 1 of the table holds the series names, so three categories fill rows 2 to 4 of column A.
    EXPECT_EQ(axes[0]->element(kOdfChartNs, u"categories")->attribute(kOdfTableNs, u"cell-range-address"),
              QStringLiteral("local-table.$A$2:.$A$4"));
    EXPECT_FALSE(axes[0]->element(kOdfChartNs, u"grid"));
    EXPECT_EQ(axes[1]->attribute(kOdfChartNs, u"name"), QStringLiteral("primary-y"));
    // The sample switches grid lines on for the value axis alone, hence a grid here and none on
    // the x axis. The assertion protects the dereference that follows.
    ASSERT_TRUE(axes[1]->element(kOdfChartNs, u"grid"));
    EXPECT_EQ(axes[1]->element(kOdfChartNs, u"grid")->attribute(kOdfChartNs, u"class"), QStringLiteral("major"));

    const auto series = plot->elements(kOdfChartNs, u"series").toVector();
    // Series take the columns after the category column, B for the first and C for the second,
    // over the same rows as the categories.
    EXPECT_EQ(series[0]->attribute(kOdfChartNs, u"values-cell-range-address"), QStringLiteral("local-table.$B$2:.$B$4"));
    EXPECT_EQ(series[1]->attribute(kOdfChartNs, u"values-cell-range-address"), QStringLiteral("local-table.$C$2:.$C$4"));
    EXPECT_EQ(series[1]->attribute(kOdfChartNs, u"label-cell-address"), QStringLiteral("local-table.$C$1"));
    // The fill still needs a concrete colour for display, so this mark keeps the knowledge that
    // the model left the choice open.
    EXPECT_EQ(series[0]->attribute(kOdfOwnNs, u"color"), QStringLiteral("auto"));
    EXPECT_EQ(styleProperty(part, *series[0], u"graphic-properties", kOdfDrawNs, u"stroke"), QStringLiteral("none"));
    // A series of three values: one repeated data point.
    EXPECT_EQ(series[0]->element(kOdfChartNs, u"data-point")->attribute(kOdfChartNs, u"repeated"), QStringLiteral("3"));
    // The second series' style is its own copy of the first one's.
    const auto firstStyle = series[0]->attribute(kOdfChartNs, u"style-name");
    const auto secondStyle = series[1]->attribute(kOdfChartNs, u"style-name");
    ASSERT_TRUE(firstStyle && secondStyle);
    // Separate styles let one series be recoloured later without touching the other.
    EXPECT_NE(*firstStyle, *secondStyle);
    EXPECT_EQ(styleProperty(part, *series[1], u"chart-properties", kOdfChartNs, u"data-label-number"),
              QStringLiteral("none"));
    // 165 pt on the short side: sizes scale by 0.75.
    EXPECT_EQ(styleProperty(part, *series[1], u"text-properties", kOdfFoNs, u"font-size"), QStringLiteral("8.25pt"));

    // Every styled element names a style of its own; names count up from sch0.
    QStringList used;
    // Gathers the style names of the elements below the chart, with repeats kept, so that the size
    // of the list can be held against the size of a set.
    for (const XElement* below : chart->descendants())
        if (const auto name = below->attribute(kOdfChartNs, u"style-name"))
            used << *name;
    // The walk above starts below the chart element, so the chart's own style name is added by
    // hand.
    used << *chart->attribute(kOdfChartNs, u"style-name");
    // A set drops repeats, so equal sizes prove that no two elements share a style.
    EXPECT_EQ(used.size(), QSet<QString>(used.begin(), used.end()).size());
    EXPECT_TRUE(styleNamed(part, QStringLiteral("sch2")));

    const XElement* table = chart->element(kOdfTableNs, u"table");
    EXPECT_EQ(table->attribute(kOdfTableNs, u"name"), QStringLiteral("local-table"));
    // One repeated column declaration covers the two series columns, so the count follows the
    // number of series.
    EXPECT_EQ(table->element(kOdfTableNs, u"table-columns")
                  ->element(kOdfTableNs, u"table-column")
                  ->attribute(kOdfTableNs, u"number-columns-repeated"),
              QStringLiteral("2"));
    const auto rows = table->element(kOdfTableNs, u"table-rows")->elements(kOdfTableNs, u"table-row").toVector();
    ASSERT_EQ(rows.size(), 3u);
    // A third shows ten decimals and keeps every digit in its value.
    const XElement* third = rows[0]->elements(kOdfTableNs, u"table-cell").toVector().at(1);
    // The value attribute carries the precision and the text is for display. Reading the text
    // instead would lose digits and break the round trip.
    EXPECT_EQ(third->attribute(kOdfOfficeNs, u"value"), QStringLiteral("0.3333333333333333"));
    EXPECT_EQ(third->text(), QStringLiteral("0.3333333333"));
    // The absent second value of the second series is an empty cell.
    const auto cells = rows[1]->elements(kOdfTableNs, u"table-cell").toVector();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0]->attribute(kOdfOfficeNs, u"value-type"), QStringLiteral("string"));
    EXPECT_EQ(cells[1]->attribute(kOdfOfficeNs, u"value"), QStringLiteral("2"));
    // A gap is a cell without a value type. Writing 0 or an empty string value would turn the
    // missing point into data.
    EXPECT_FALSE(cells[2]->attribute(kOdfOfficeNs, u"value-type"));
    EXPECT_EQ(cells[2]->text(), QString());
}

TEST(OdpChartObjects, TextScaleFollowsTheFrame)
{
    struct Case {
        int64_t width;
        int64_t height;
        QString title;
        QString legend;
    };
    // The scale is the shorter side over 220 pt. A side of 220 gives full size, 18 and 12 pt, and
    // 110 gives half of it. A side of 44 would give 0.2, but the expected 8.1 and 5.4 pt are 0.45
    // of the full size, which is the lowest scale.
    const Case cases[] = {
        {220 * 12700, 300 * 12700, QStringLiteral("18pt"), QStringLiteral("12pt")},
        {400 * 12700, 44 * 12700, QStringLiteral("8.1pt"), QStringLiteral("5.4pt")},
        {110 * 12700, 400 * 12700, QStringLiteral("9pt"), QStringLiteral("6pt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const XmlPart part = contentOf(columnChart(), c.width, c.height);
        const XElement* chart = chartOf(part);
        EXPECT_EQ(styleProperty(part, *chart->element(kOdfChartNs, u"title"), u"text-properties", kOdfFoNs, u"font-size"),
                  c.title);
        // The legend is checked through the size for complex scripts, so this also shows that the
        // script variants follow the scale.
        EXPECT_EQ(styleProperty(part, *chart->element(kOdfChartNs, u"legend"), u"text-properties", kOdfStyleNs,
                                u"font-size-complex"),
                  c.legend);
    }
}

// A chart read from a PPTX file shows its text at the size the file gives (10 pt when it
// gives none), whatever its frame; the copy keeps those sizes, not the program's own.
TEST(OdpChartObjects, ChartsReadFromAFileKeepTheirTextSize)
{
    // Builds a minimal chart part around the given text properties and reads it with the PPTX
    // reader. The model therefore carries the marks of a chart that came from a file, which a
    // model built by hand in this test would not.
    const auto pptxChart = [](const QString& txPr) {
        const QString text =
            QStringLiteral("<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
                           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart>"
                           "<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>Sales</a:t></a:r></a:p></c:rich></c:tx></c:title>"
                           "<c:plotArea><c:barChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>"
                           "<c:tx><c:v>A</c:v></c:tx><c:val><c:numLit><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>1</c:v></c:pt>"
                           "</c:numLit></c:val></c:ser><c:dLbls><c:showVal val=\"1\"/></c:dLbls></c:barChart>"
                           "<c:catAx><c:axId val=\"1\"/></c:catAx><c:valAx><c:axId val=\"2\"/></c:valAx></c:plotArea>"
                           "<c:legend><c:legendPos val=\"r\"/></c:legend></c:chart>")
            + txPr + QStringLiteral("</c:chartSpace>");
        const XmlPart part = XmlPart::parse(QStringLiteral("chart1.xml"), text.toUtf8());
        return PptxCharts::readChart(*part.root());
    };
    struct Case {
        QString txPr;
        int64_t width;
        QString text;
        QString title;
    };
    // The title is 1.2 times the text size: 21.6 pt for 18 and 12 pt for the default 10. The first
    // two rows differ in width alone and must give the same sizes.
    const Case cases[] = {
        {QStringLiteral("<c:txPr><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz=\"1800\"/></a:pPr></a:p></c:txPr>"),
         kWidth, QStringLiteral("18pt"), QStringLiteral("21.6pt")},
        {QStringLiteral("<c:txPr><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz=\"1800\"/></a:pPr></a:p></c:txPr>"),
         400 * 12700, QStringLiteral("18pt"), QStringLiteral("21.6pt")},
        {QString(), kWidth, QStringLiteral("10pt"), QStringLiteral("12pt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.txPr.toStdString());
        const auto model = pptxChart(c.txPr);
        ASSERT_TRUE(model);
        // At 44 pt the program's own charts would shrink to 0.45 of their size, so unchanged sizes
        // show that no scaling took place.
        const XmlPart part = contentOf(*model, c.width, 44 * 12700);
        const XElement* chart = chartOf(part);
        // Accepts a null element and answers nullopt, so a missing title or legend fails the
        // comparison instead of crashing the test.
        const auto size = [&](const XElement* element) {
            return element ? styleProperty(part, *element, u"text-properties", kOdfFoNs, u"font-size") : std::nullopt;
        };
        EXPECT_EQ(size(chart->element(kOdfChartNs, u"title")), c.title);
        EXPECT_EQ(size(chart->element(kOdfChartNs, u"legend")), c.text);
        const XElement* plotArea = chart->element(kOdfChartNs, u"plot-area");
        for (const XElement* axis : plotArea->elements(kOdfChartNs, u"axis")) {
            EXPECT_EQ(size(axis), c.text);
            // Category names break into lines where they do not fit, as in the file's program.
            if (axis->attribute(kOdfChartNs, u"dimension") == u"x") {
                EXPECT_EQ(styleProperty(part, *axis, u"chart-properties", kOdfTextNs, u"line-break"),
                          QStringLiteral("true"));
            }
        }
        const XElement* series = plotArea->element(kOdfChartNs, u"series");
        // The series is dereferenced by nothing but the helper above, but a missing one should be
        // reported as such and not as a wrong size.
        ASSERT_NE(series, nullptr);
        EXPECT_EQ(size(series), c.text);
    }
    // The program's own chart keeps the program's sizes and labels.
    const XmlPart own = contentOf(columnChart(), kWidth, 300 * 12700);
    // The frame is 220 pt wide and 300 pt high, so the scale is 1 and the legend has its full 12
    // pt.
    EXPECT_EQ(styleProperty(own, *chartOf(own)->element(kOdfChartNs, u"legend"), u"text-properties", kOdfFoNs,
                            u"font-size"),
              QStringLiteral("12pt"));
    for (const XElement* axis : chartOf(own)->element(kOdfChartNs, u"plot-area")->elements(kOdfChartNs, u"axis")) {
        // The absence of the property is expected here, since line breaks in names are written for
        // charts that came from a file.
        EXPECT_EQ(styleProperty(own, *axis, u"chart-properties", kOdfTextNs, u"line-break"), std::nullopt);
    }
}

TEST(OdpChartObjects, KindsAndSettingsReadBackAsTheSameModel)
{
    const auto theme = [](ThemeColorRole role, std::vector<ColorAdjustment> adjust = {}) -> Ref<ColorValue> {
        return ThemeColor::make(role, std::move(adjust));
    };
    // Each block starts from a fresh model and changes settings that are stored in different ways,
    // so together they cover the chart types without testing every combination.
    std::vector<std::pair<const char*, ChartModel>> cases;
    cases.emplace_back("column", columnChart());
    {
        ChartModel m = columnChart();
        m.type = ChartType::bar;
        m.grouping = ChartGrouping::stacked;
        // A hidden legend has no element to carry its place, yet the chosen position must return
        // when the chart is read.
        m.legendVisible = false;
        m.legendPosition = LegendPosition::top;
        m.series[0].color = theme(ThemeColorRole::accent2, {ColorAdjustment(ColorAdjustmentKind::lumMod, 75000)});
        m.series[1].color = FixedColor::make(0x336699);
        m.categoryAxis.title = QStringLiteral("Region");
        m.valueAxis.title = QStringLiteral("Units");
        m.valueAxis.minimum = -2.5;
        // A bound left unset is as meaningful as a set one. The other cases leave both open and
        // must read back as automatic.
        m.valueAxis.maximum = 10;
        m.categoryAxis.visible = false;
        m.dataLabels.showValue = true;
        m.dataLabels.showCategory = true;
        m.dataLabels.position = DataLabelPosition::insideEnd;
        cases.emplace_back("bar", m);
    }
    {
        ChartModel m = columnChart();
        m.type = ChartType::line;
        m.grouping = ChartGrouping::percentStacked;
        // A missing title has to come back as missing and not as an empty text.
        m.title.reset();
        m.legendPosition = LegendPosition::bottom;
        m.dataLabels.showPercent = true;
        m.dataLabels.position = DataLabelPosition::outsideEnd;
        cases.emplace_back("line", m);
    }
    {
        ChartModel m = columnChart();
        m.type = ChartType::area;
        m.legendPosition = LegendPosition::left;
        m.categoryAxis.gridLines = true;
        m.valueAxis.gridLines = false;
        cases.emplace_back("area", m);
    }
    {
        ChartModel m;
        m.type = ChartType::pie;
        m.categories = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        ChartSeries s = seriesOf(QStringLiteral("Share"), {1, 2, 3});
        // The middle entry is null, so the second slice keeps its automatic colour. It must hold
        // its place in the list, or the red would move from the third slice to the second.
        s.pointColors = ChartPointColors{theme(ThemeColorRole::accent4), nullptr, FixedColor::make(0xff0000)};
        m.series = {s};
        m.legendVisible = true;
        m.dataLabels.showValue = true;
        m.dataLabels.showPercent = true;
        m.dataLabels.position = DataLabelPosition::center;
        cases.emplace_back("pie", m);
    }
    {
        ChartModel m;
        m.type = ChartType::doughnut;
        m.categories = {QStringLiteral("x"), QStringLiteral("y")};
        m.series = {seriesOf(QStringLiteral("One"), {5, 7}), seriesOf(QStringLiteral("Two"), {1, 1})};
        cases.emplace_back("doughnut", m);
    }
    {
        ChartModel m;
        m.type = ChartType::scatter;
        ChartSeries a = seriesOf(QStringLiteral("A"), {1, 4, 9});
        // Both series use the same x values because the table holds them once, in column A, and
        // the domain of each series points there.
        a.xValues = ChartValues{1, 2, 3};
        ChartSeries b = seriesOf(QStringLiteral("B"), {2, 3, 5});
        b.xValues = ChartValues{1, 2, 3};
        m.series = {a, b};
        m.categoryAxis.title = QStringLiteral("x");
        m.dataLabels.showValue = true;
        m.dataLabels.position = DataLabelPosition::outsideEnd;
        cases.emplace_back("scatter", m);
    }
    {
        // No category and no series: no data row, so no categories range.
        ChartModel m;
        m.title = QStringLiteral("Empty");
        cases.emplace_back("empty", m);
    }
    for (const auto& [name, model] : cases) {
        SCOPED_TRACE(name);
        const auto files =
            OdpCharts::objectFiles(model, ResolvedChart::standalone(makeRef<ChartModel>(model)), kWidth, kHeight);
        // The number and order of the files matter to callers that pick them by index, as
        // contentOf does with the first.
        ASSERT_EQ(files.size(), 3u);
        EXPECT_EQ(files[0].first, QStringLiteral("content.xml"));
        EXPECT_EQ(files[1].first, QStringLiteral("styles.xml"));
        EXPECT_EQ(files[2].first, QStringLiteral("meta.xml"));
        const std::optional<ChartModel> back = readBackChart(files[0].second);
        ASSERT_TRUE(back);
        // The whole model is compared first. The checks after it look at single parts, so that a
        // failure says more about where the difference lies.
        EXPECT_EQ(*back, model) << back->toString().toStdString();
        EXPECT_EQ(back->series.size(), model.series.size());
        // The loop stops at the shorter list. The sizes are compared above without ending the
        // test, so the lists may differ here.
        for (size_t i = 0; i < model.series.size() && i < back->series.size(); ++i) {
            EXPECT_EQ(back->series[i].values, model.series[i].values);
            EXPECT_TRUE(colorEquals(back->series[i].color, model.series[i].color));
        }
        EXPECT_EQ(back->categoryAxis, model.categoryAxis);
        EXPECT_EQ(back->valueAxis, model.valueAxis);
        // Nothing the chart shows is lost on the way: the other program draws
        // it as written (bars spaced as the model spaces them, among others).
        const XmlPart content = XmlPart::parse(QStringLiteral("content.xml"), files[0].second);
        // An empty list means that the reader finds nothing in the written markup which it would
        // have to report as not drawn.
        EXPECT_EQ(OdpCharts::undrawnDetails(*content.root()), std::vector<QString>{});
    }
}

TEST(OdpChartObjects, TypeSpecificMarkup)
{
    ChartModel doughnut;
    doughnut.type = ChartType::doughnut;
    // The model has values but no categories, so the number of points must follow from the values.
    doughnut.series = {seriesOf(QStringLiteral("One"), {5, 7, 1})};
    {
        const XmlPart part = contentOf(doughnut);
        const XElement* chart = chartOf(part);
        // The chart as a whole is a ring, while its series below is of class circle. A reader that
        // took the type from the series alone would see a pie.
        EXPECT_EQ(chart->attribute(kOdfChartNs, u"class"), QStringLiteral("chart:ring"));
        // The legend is hidden by default, so its position is stored in the extra attribute.
        EXPECT_EQ(chart->attribute(kOdfOwnNs, u"legend-position"), QStringLiteral("right"));
        const XElement* series = chart->element(kOdfChartNs, u"plot-area")->element(kOdfChartNs, u"series");
        EXPECT_EQ(series->attribute(kOdfChartNs, u"class"), QStringLiteral("chart:circle"));
        EXPECT_EQ(series->attribute(kOdfOwnNs, u"point-colors"), QStringLiteral("auto"));
        const auto points = series->elements(kOdfChartNs, u"data-point").toVector();
        ASSERT_EQ(points.size(), 3u);
        // Resolving the same model again gives the expected automatic colours, so the test does
        // not repeat the palette.
        const auto resolved = ResolvedChart::standalone(makeRef<ChartModel>(doughnut));
        QSet<QString> styles;
        for (size_t k = 0; k < points.size(); ++k) {
            styles.insert(*points[k]->attribute(kOdfChartNs, u"style-name"));
            // An automatic slice colour still goes into the fill as a concrete value, so each
            // point needs a style with its own colour.
            EXPECT_EQ(styleProperty(part, *points[k], u"graphic-properties", kOdfDrawNs, u"fill-color"),
                      OdfUnits::hexColor(uint32_t(resolved.pointColors[k]->rgb)));
        }
        // Three points with three names show that no slice shares a style with another.
        EXPECT_EQ(styles.size(), 3);
    }
    ChartModel line = columnChart();
    line.type = ChartType::line;
    {
        const XmlPart part = contentOf(line);
        const XElement* series = chartOf(part)->element(kOdfChartNs, u"plot-area")->element(kOdfChartNs, u"series");
        // A column series has no stroke, but for a line series the stroke is what is drawn, so it
        // must be solid and have a width.
        EXPECT_EQ(styleProperty(part, *series, u"graphic-properties", kOdfDrawNs, u"stroke"), QStringLiteral("solid"));
        EXPECT_EQ(styleProperty(part, *series, u"graphic-properties", kOdfSvgNs, u"stroke-width"), QStringLiteral("0.079cm"));
        EXPECT_EQ(styleProperty(part, *series, u"chart-properties", kOdfChartNs, u"symbol-type"), QStringLiteral("none"));
    }
    ChartModel scatter;
    scatter.type = ChartType::scatter;
    scatter.categories = {QStringLiteral("first"), QStringLiteral("second")};
    ChartSeries s = seriesOf(QStringLiteral("A"), {1, 2, 3});
    // Two x values stand against three y values, and the second is empty. The table therefore
    // needs three rows, and the x column must cope with both kinds of hole.
    s.xValues = ChartValues{10, std::nullopt};
    scatter.series = {s, seriesOf(QStringLiteral("B"), {})};
    {
        const XmlPart part = contentOf(scatter);
        const XElement* chart = chartOf(part);
        const XElement* plot = chart->element(kOdfChartNs, u"plot-area");
        // Scatter charts take their x values from the domain of each series, so the axis must not
        // claim the same cells as category names.
        EXPECT_FALSE(plot->element(kOdfChartNs, u"axis")->element(kOdfChartNs, u"categories"));
        const auto series = plot->elements(kOdfChartNs, u"series").toVector();
        // The second series has no values, yet its domain covers the same three rows, because the
        // range follows the table and not the single series.
        for (const XElement* item : series)
            EXPECT_EQ(item->element(kOdfChartNs, u"domain")->attribute(kOdfTableNs, u"cell-range-address"),
                      QStringLiteral("local-table.$A$2:.$A$4"));
        // A series without values has no data point.
        EXPECT_FALSE(series[1]->element(kOdfChartNs, u"data-point"));
        const auto rows = chart->element(kOdfTableNs, u"table")
                              ->element(kOdfTableNs, u"table-rows")
                              ->elements(kOdfTableNs, u"table-row")
                              .toVector();
        ASSERT_EQ(rows.size(), 3u);
        const auto first = [](const XElement* row) { return row->element(kOdfTableNs, u"table-cell"); };
        EXPECT_EQ(first(rows[0])->attribute(kOdfOfficeNs, u"value"), QStringLiteral("10"));
        // Where an x value is missing, the cell takes the category name as text: "second" in the
        // second row. The third row has neither and stays empty.
        EXPECT_EQ(first(rows[1])->attribute(kOdfOfficeNs, u"value-type"), QStringLiteral("string"));
        EXPECT_EQ(first(rows[1])->text(), QStringLiteral("second"));
        EXPECT_EQ(first(rows[2])->text(), QString());
    }
}

TEST(OdpChartObjects, UpdatesChangeOnlyWhatDiffers)
{
    const ChartModel model = columnChart();
    const QByteArray content = contentOf(model).bytes();
    // This is the base for the tests below: without a difference nothing may be rewritten, not
    // even to equivalent markup.
    EXPECT_EQ(updated(content, model, model), content) << "an equal model leaves the bytes as they were";

    // Hiding the legend, then showing it again.
    ChartModel hidden = model;
    hidden.legendVisible = false;
    // The position changes together with the visibility, so the test shows that the new place is
    // kept although no legend element exists.
    hidden.legendPosition = LegendPosition::bottom;
    const QByteArray withoutLegend = updated(content, model, hidden);
    {
        const XmlPart part = XmlPart::parse(QStringLiteral("content.xml"), withoutLegend);
        EXPECT_FALSE(chartOf(part)->element(kOdfChartNs, u"legend"));
        EXPECT_EQ(chartOf(part)->attribute(kOdfOwnNs, u"legend-position"), QStringLiteral("bottom"));
    }
    {
        // The update goes back from the file without a legend, so the previous model has to be the
        // hidden one. Passing another would describe a difference the bytes do not have.
        const XmlPart part = XmlPart::parse(QStringLiteral("content.xml"), updated(withoutLegend, hidden, model));
        // Once the legend element is back it carries the position, and the extra attribute has to
        // go, or two places would state it.
        EXPECT_FALSE(chartOf(part)->attribute(kOdfOwnNs, u"legend-position"));
        EXPECT_EQ(chartOf(part)->element(kOdfChartNs, u"legend")->attribute(kOdfChartNs, u"legend-position"),
                  QStringLiteral("end"));
    }

    // Dropping the second series: its element goes, the table is rewritten,
    // the first series and its style stay as they were.
    ChartModel one = model;
    one.series.pop_back();
    const XmlPart before = XmlPart::parse(QStringLiteral("content.xml"), content);
    const XmlPart after = XmlPart::parse(QStringLiteral("content.xml"), updated(content, model, one));
    const auto seriesBefore = chartOf(before)->element(kOdfChartNs, u"plot-area")->elements(kOdfChartNs, u"series").toVector();
    const auto seriesAfter = chartOf(after)->element(kOdfChartNs, u"plot-area")->elements(kOdfChartNs, u"series").toVector();
    ASSERT_EQ(seriesAfter.size(), 1u);
    // Comparing the serialized elements catches changes in attributes and children at once,
    // including a new style name.
    EXPECT_EQ(seriesAfter[0]->toXmlString(), seriesBefore[0]->toXmlString());
    const auto styleName = *seriesAfter[0]->attribute(kOdfChartNs, u"style-name");
    EXPECT_EQ(styleNamed(after, styleName)->toXmlString(), styleNamed(before, styleName)->toXmlString());
    // With one series a single column is declared, and the repeat count is left out instead of
    // being written as 1.
    EXPECT_FALSE(chartOf(after)
                     ->element(kOdfTableNs, u"table")
                     ->element(kOdfTableNs, u"table-columns")
                     ->element(kOdfTableNs, u"table-column")
                     ->attribute(kOdfTableNs, u"number-columns-repeated"));
    EXPECT_EQ(readBackChart(after.bytes()), one);

    // A category added, with a value in each series: the axis's range of names
    // grows with the table, so the new name reads back.
    ChartModel west = model;
    west.categories.push_back(QStringLiteral("West"));
    west.series[0].values.push_back(7);
    west.series[1].values.push_back(8);
    const std::optional<ChartModel> withWest = readBackChart(updated(content, model, west));
    ASSERT_TRUE(withWest);
    EXPECT_EQ(withWest->categories, west.categories);
    // Comparing the full model also covers the values, so the new row has to be included in the
    // ranges of both series.
    EXPECT_EQ(withWest, west);

    // A resize alone rewrites the size and leaves the text sizes as they were.
    const XmlPart resized =
        XmlPart::parse(QStringLiteral("content.xml"), updated(content, model, model, true, kWidth * 2, kHeight * 2));
    EXPECT_EQ(chartOf(resized)->attribute(kOdfSvgNs, u"width"), QStringLiteral("15.522222cm"));
    // The title keeps 13.5 pt, which is 18 times the 0.75 of the old frame. Sizes read from the
    // file are the user's once written, and resizing must not scale them again.
    EXPECT_EQ(styleProperty(resized, *chartOf(resized)->element(kOdfChartNs, u"title"), u"text-properties", kOdfFoNs,
                            u"font-size"),
              QStringLiteral("13.5pt"));
    // 330 pt times 2.54 / 72 is 11.641667 cm.
    EXPECT_EQ(chartOf(resized)->attribute(kOdfSvgNs, u"height"), QStringLiteral("11.641667cm"));
}

TEST(OdpChartObjects, SharedSeriesStyleIsCopiedBeforeItChanges)
{
    const ChartModel model = columnChart();
    XmlPart part = contentOf(model);
    // Make both series share the first one's style, as another producer may.
    const auto series = chartOf(part)->element(kOdfChartNs, u"plot-area")->elements(kOdfChartNs, u"series").toVector();
    // The name is copied out before the second series is changed to use it. Its former style stays
    // in the file without a user.
    const QString shared = *series[0]->attribute(kOdfChartNs, u"style-name");
    series[1]->setAttribute(kOdfChartNs, u"style-name", shared);
    // The bytes are taken after the change, so the update below starts from content in which two
    // series share a style.
    const QByteArray sharing = part.bytes();
    // The text is kept as a snapshot to compare with the shared style after the update.
    const QString sharedBefore = styleNamed(part, shared)->toXmlString();

    ChartModel recoloured = model;
    recoloured.series[0].color = FixedColor::make(0x00ff00);
    const XmlPart after = XmlPart::parse(QStringLiteral("content.xml"), updated(sharing, model, recoloured));
    const auto seriesAfter = chartOf(after)->element(kOdfChartNs, u"plot-area")->elements(kOdfChartNs, u"series").toVector();
    const QString own = *seriesAfter[0]->attribute(kOdfChartNs, u"style-name");
    // Editing the shared style in place would recolour the second series too, so the first must
    // receive a new one.
    EXPECT_NE(own, shared);
    EXPECT_EQ(seriesAfter[1]->attribute(kOdfChartNs, u"style-name"), shared);
    // The shared style must stay the same to the last attribute, since the second series still
    // depends on it.
    EXPECT_EQ(styleNamed(after, shared)->toXmlString(), sharedBefore);
    EXPECT_EQ(styleProperty(after, *seriesAfter[0], u"graphic-properties", kOdfDrawNs, u"fill-color"),
              QStringLiteral("#00ff00"));
    EXPECT_FALSE(seriesAfter[0]->attribute(kOdfOwnNs, u"color")) << "a fixed colour travels in the fill alone";
}

TEST(OdpChartObjects, SameDataAndColourTokens)
{
    const ChartModel model = columnChart();
    ChartModel retitled = model;
    retitled.title = QStringLiteral("Other");
    // A title is not part of the data table, so changing it need not cause the table to be
    // rewritten.
    EXPECT_TRUE(OdpChartWriter::sameData(model, retitled));
    ChartModel renamed = model;
    renamed.series[1].name = QStringLiteral("x");
    // Series names stand in the first row of the table, so a new name does change the data.
    EXPECT_FALSE(OdpChartWriter::sameData(model, renamed));
    ChartModel scatter = model;
    scatter.type = ChartType::scatter;
    // The same numbers under another type can still need another table: a scatter chart puts x
    // values where the others put category names.
    EXPECT_FALSE(OdpChartWriter::sameData(model, scatter));
    ChartModel withX = model;
    withX.series[0].xValues = ChartValues{1, 2, 3};
    EXPECT_FALSE(OdpChartWriter::sameData(model, withX));

    EXPECT_EQ(OdpChartWriter::colorToken(nullptr), QStringLiteral("auto"));
    // A fixed colour is fully described by the fill, so its token is empty and no extra attribute
    // is needed.
    EXPECT_EQ(OdpChartWriter::colorToken(FixedColor::make(0x123456)), QString());
    // The token lists the role and then the adjustments in their order. An adjustment of unknown
    // kind has no name to write and is left out.
    EXPECT_EQ(OdpChartWriter::colorToken(ThemeColor::make(
                  ThemeColorRole::accent1, {ColorAdjustment(ColorAdjustmentKind::lumMod, 60000),
                                            ColorAdjustment(ColorAdjustmentKind::unknown, 5),
                                            ColorAdjustment(ColorAdjustmentKind::lumOff, 40000)})),
              QStringLiteral("accent1 lumMod:60000 lumOff:40000"));
}

TEST(OdpChartObjects, CollectedPartsNumberObjectsWithoutReuse)
{
    // The constructor receives the folders already taken. With Object 2 in use, the first free
    // number is 1, and the next one after it has to skip to 3.
    OdpCollectedParts parts({QStringLiteral("Object 2/")});
    const QString first = parts.newObjectName();
    // The name is registered with a trailing slash, the form in which taken names are given above.
    // Without bytes the entry stands for a folder.
    parts.add(first + u'/', QStringLiteral("application/vnd.oasis.opendocument.chart"), std::nullopt);
    const QString second = parts.newObjectName();
    EXPECT_EQ(first, QStringLiteral("Object 1"));
    EXPECT_EQ(second, QStringLiteral("Object 3"));
    ASSERT_EQ(parts.entries().size(), 1u);
    EXPECT_FALSE(parts.entries()[0].bytes);
}

TEST(ChartReplacementSvg, NumbersTextsAndPaths)
{
    // Numbers are rounded to two places and lose trailing zeros. 2.675 gives 2.67 because its
    // binary value lies just below the half, while 0.125 is exact and rounds away from zero to
    // 0.13. NaN and infinities become 0, since they would make the SVG unreadable, and a small
    // negative keeps its sign as "-0".
    const std::pair<double, const char*> numbers[] = {
        {12.5, "12.5"}, {3, "3"}, {0.333, "0.33"}, {100, "100"}, {-0.004, "-0"}, {2.675, "2.67"},
        {std::nan(""), "0"}, {INFINITY, "0"}, {-INFINITY, "0"}, {0.005, "0.01"}, {0.125, "0.13"}, {-7.125, "-7.13"}};
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(svgNumber(value), QLatin1String(text)) << value;
    // Text that already looks escaped is escaped again, so that it shows as typed. The control
    // character is dropped because XML 1.0 does not allow it, while tab and line feed stay.
    EXPECT_EQ(svgText(QStringLiteral("a&lt;<b>\x07\t\n")), QStringLiteral("a&amp;lt;&lt;b&gt;\t\n"));
    EXPECT_EQ(svgAttr(QStringLiteral("Say \"hi\"")), QStringLiteral("Say &quot;hi&quot;"));
    const PathData square = PathData::rect(0, 0, 10, 10);
    // The closing Z draws the last edge, so no line back to the start is written.
    EXPECT_EQ(svgPathData(square), QStringLiteral("M0 0L10 0L10 10L0 10Z"));
    const PathData curve({MoveTo::make({1, 2}), CubicTo::make({3, 4}, {5, 6}, {7.125, 8})});
    EXPECT_EQ(svgPathData(curve), QStringLiteral("M1 2C3 4 5 6 7.13 8"));
}

TEST(ChartReplacementSvg, DocumentFollowsTheSceneAndSize)
{
    ResolvedChart resolved = ResolvedChart::standalone(makeRef<ChartModel>(columnChart()));
    // The quotes in the family name test the escaping, as an unescaped one would end the attribute
    // early.
    resolved.fontFamily = QStringLiteral("Odd \"Sans\"");
    const QString svg = QString::fromUtf8(chartReplacementSvg(resolved, 300, 200));
    EXPECT_TRUE(svg.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                              "width=\"300pt\" height=\"200pt\" viewBox=\"0 0 300 200\">")));
    EXPECT_TRUE(svg.endsWith(QStringLiteral("</svg>\n")));
    // The same layout with the same size gives the expected counts: one path for each shape and
    // one text element for each text. A size that differs from the one above could change both.
    const ChartScene scene = ChartLayout::layout(resolved, 300, 200);
    EXPECT_EQ(svg.count(QStringLiteral("<path ")), qsizetype(scene.shapes().size()));
    EXPECT_EQ(svg.count(QStringLiteral("<text ")), qsizetype(scene.texts().size()));
    EXPECT_TRUE(svg.contains(QStringLiteral("font-family=\"Odd &quot;Sans&quot;, sans-serif\"")));
    EXPECT_TRUE(svg.contains(QStringLiteral(">Sales</text>")));
    // The value axis title turns: the transform rotates about the unshifted anchor.
    ChartModel titled = columnChart();
    titled.valueAxis.title = QStringLiteral("Units");
    const ResolvedChart withTitle = ResolvedChart::standalone(makeRef<ChartModel>(titled));
    for (const ChartText& text : ChartLayout::layout(withTitle, 300, 200).texts())
        if (text.text == u"Units") {
            // Without a rotation no transform could be expected, so this guards the meaning of the
            // check that follows.
            ASSERT_NE(text.rotation, 0);
            // The order is angle, then x and y of the anchor. The numbers go through the same
            // rounding as in the writer, so the strings match exactly.
            const QString expected = QStringLiteral("transform=\"rotate(") + svgNumber(text.rotation) + u' ' +
                                     svgNumber(text.at.x) + u' ' + svgNumber(text.at.y) + QStringLiteral(")\">Units<");
            EXPECT_TRUE(QString::fromUtf8(chartReplacementSvg(withTitle, 300, 200)).contains(expected));
        }

    // Sizes that are zero, negative or not finite give an empty picture of 1 by 1 pt instead of a
    // layout with impossible numbers.
    for (const double bad : {0.0, -5.0, std::nan(""), double(INFINITY)}) {
        const QString tiny = QString::fromUtf8(chartReplacementSvg(resolved, bad, bad));
        EXPECT_EQ(tiny, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                       "width=\"1pt\" height=\"1pt\" viewBox=\"0 0 1 1\"></svg>\n"));
    }
}

TEST(OdpGenerator, ChartsBecomeEmbeddedObjectsThatReadBack)
{
    ChartModel pie;
    pie.type = ChartType::pie;
    pie.categories = {QStringLiteral("a"), QStringLiteral("b")};
    pie.series = {seriesOf(QStringLiteral("Share"), {40, 60})};
    pie.legendVisible = true;
    const std::vector<ChartModel> charts{columnChart(), pie};
    const auto generated = generateDeck(chartDeck(charts).presentation());
    // Other losses may be listed, but none of them may concern a chart.
    for (const CodecLoss& loss : generated.losses)
        EXPECT_NE(loss.kind, QStringLiteral("chart"));

    QStringList names;
    for (const auto& entry : generated.entries)
        names << entry.name();
    for (const char* object : {"Object 1", "Object 2"}) {
        const QString name = QLatin1String(object);
        for (const char* part : {"/content.xml", "/styles.xml", "/meta.xml"})
            EXPECT_TRUE(names.contains(name + QLatin1String(part))) << object << part;
        // The replacement picture has the object's name under its own folder and no file
        // extension.
        const NewEntry* picture = entryNamed(generated, QStringLiteral("ObjectReplacements/") + name);
        ASSERT_TRUE(picture);
        // The frame is 3600000 by 2700000 EMU, and divided by 12700 that is 283.46 by 212.6 pt.
        EXPECT_TRUE(picture->bytes.contains("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"283.46pt\" height=\"212.6pt\""));
        EXPECT_FALSE(names.contains(name + u'/')) << "a folder is a manifest line only";
    }
    // The manifest lists the other entries, so it has to come after them.
    EXPECT_EQ(names.last(), QStringLiteral("META-INF/manifest.xml"));
    const QString manifest = QString::fromUtf8(entryNamed(generated, QStringLiteral("META-INF/manifest.xml"))->bytes);
    EXPECT_TRUE(manifest.contains(QStringLiteral(
        " <manifest:file-entry manifest:full-path=\"Object 1/content.xml\" manifest:media-type=\"text/xml\"/>\n")));
    EXPECT_TRUE(manifest.contains(QStringLiteral(" <manifest:file-entry manifest:full-path=\"ObjectReplacements/Object 2\" "
                                                 "manifest:media-type=\"image/svg+xml\"/>\n")));
    // The folder lines close the manifest and carry the chart media type. They describe the
    // objects as a whole, while their files are listed earlier as plain XML.
    EXPECT_TRUE(manifest.endsWith(QStringLiteral(
        " <manifest:file-entry manifest:full-path=\"Object 1/\" manifest:version=\"1.3\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.chart\"/>\n"
        " <manifest:file-entry manifest:full-path=\"Object 2/\" manifest:version=\"1.3\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.chart\"/>\n</manifest:manifest>\n")));
    const QString content = QString::fromUtf8(entryNamed(generated, QStringLiteral("content.xml"))->bytes);
    // The object comes before the image in the frame, so a program that can show the chart uses it
    // and another falls back to the picture.
    EXPECT_TRUE(content.contains(QStringLiteral("<draw:object xlink:href=\"./Object 2\" xlink:type=\"simple\" "
                                                "xlink:show=\"embed\" xlink:actuate=\"onLoad\"/><draw:image "
                                                "xlink:href=\"./ObjectReplacements/Object 2\"")));

    MemoryByteSink sink;
    // Packing the entries and opening the result covers the zip step too, so the reader sees what
    // a saved file would hold.
    ZipWriter::write(generated.entries, sink);
    Package package = pellavo::formats::testing::openPackage(sink.takeBytes());
    const Presentation back = OdpReader::read(package).presentation;
    const auto objects = back.objectsOf(*back.slides().at(0));
    ASSERT_EQ(objects.size(), charts.size());
    for (size_t i = 0; i < charts.size(); ++i) {
        // The kind has to be confirmed before the static cast below, which does no check of its
        // own.
        ASSERT_EQ(objects[i]->kind(), EntityKind::chartObject);
        const auto& chart = static_cast<const ChartObject&>(*objects[i]);
        // The model itself is compared and not the pointer, since the reader has built a new one.
        EXPECT_EQ(*chart.model(), charts[i]);
        EXPECT_EQ(chart.base().frame, EmuFrame(360000 * int64_t(i), 0, 3600000, 2700000));
    }

    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // The tool is optional. The skip comes after the round trip checks, so these run on a machine
    // without it as well.
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not on PATH";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& entry : generated.entries) {
        // The replacement pictures are XML too but have no extension, so they are recognized by
        // their folder.
        if (!entry.name().endsWith(u".xml") && !entry.name().startsWith(u"ObjectReplacements/"))
            continue;
        SCOPED_TRACE(entry.name().toStdString());
        // The slashes are replaced because the temporary directory has no subfolders, and opening
        // a file in a missing folder would fail.
        QFile file(dir.filePath(QString(entry.name()).replace(u'/', u'_')));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(entry.asNew()->bytes);
        // Closing writes out buffered data. Without it the other process could read an incomplete
        // file and report a false error.
        file.close();
        QProcess lint;
        lint.start(xmllint, {QStringLiteral("--noout"), file.fileName()});
        // The wait is limited to a minute, so a hanging tool fails the test instead of blocking
        // the run.
        ASSERT_TRUE(lint.waitForFinished(60000));
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    }
}

} // namespace odp_write_charts_test
