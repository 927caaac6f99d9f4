// Chart parts written from the chart model.
//
// Nothing of a chart part read earlier is carried over: the model alone decides
// the markup, so a written chart looks as it did on screen and reads back into
// the same model. Colours use the same automatic palette as chart resolution.
#include "formats/pptx/write/pptx_chart_writer.h"

#include "formats/codec/chart_text_size.h"
#include "formats/pptx/pptx_chart.h"
#include "formats/pptx/pptx_write_refs.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_write.h"

#include "model/base/text_form.h"
#include "model/chart/chart_axis.h"
#include "model/chart/chart_data_labels.h"
#include "model/chart/chart_model.h"
#include "model/chart/chart_number_format.h"
#include "model/resolve/chart_resolution.h"
#include "model/style/color.h"

#include <algorithm>
#include <cmath>

namespace pellavo::formats {

using model::ChartType;

namespace {

// The group element's two axId entries, the axId of the axes and their crossAx all come from this
// pair. An axis written with another id would leave the group pointing at an axis that does not
// exist.
const QString kChartAxisId1 = QStringLiteral("500000001");
const QString kChartAxisId2 = QStringLiteral("500000002");
// A plain name, so the formulas below can put it before the exclamation mark without quotes. A
// name with a space in it would need them.
const QString kChartSheet = QStringLiteral("Sheet1");

// Text inside a chart part links nowhere: it gets no relationships.
class ChartNoRefs final : public PptxWriteRefs {
public:
    std::optional<QString> slide(const QString&) override { return std::nullopt; }
    std::optional<QString> image(const QString&) override { return std::nullopt; }
    std::optional<QString> hyperlink(const QString&) override { return std::nullopt; }
    std::optional<PptxMediaIds> media(const QString&, bool) override { return std::nullopt; }
    std::optional<QString> chart(const model::ChartObject&) override { return std::nullopt; }
    std::optional<QString> poster(bool) override { return std::nullopt; }
};

QString chartInt(int64_t value)
{
    return model::intText(value);
}

QString chartFlag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Round charts have no axes, vary their colours by point and get a c:dPt per value. plot and
// dataPoints both ask here, so the two stay in step.
bool isRoundChart(ChartType type)
{
    return type == ChartType::pie || type == ChartType::doughnut;
}

bool isBarChart(ChartType type)
{
    return type == ChartType::column || type == ChartType::bar;
}

// The types whose group element takes a c:grouping. axes asks too, so that a percentStacked
// grouping left on a pie or scatter model does not give its value axis a percent format.
bool groupsSeries(ChartType type)
{
    return isBarChart(type) || type == ChartType::line || type == ChartType::area;
}

QString chartGroupingText(ChartType type, model::ChartGrouping grouping)
{
    switch (grouping) {
    case model::ChartGrouping::stacked:
        return QStringLiteral("stacked");
    case model::ChartGrouping::percentStacked:
        return QStringLiteral("percentStacked");
    // Leaves the switch because the word for side by side depends on the type: the bar group says
    // "clustered", while line and area groups have no such value and say "standard".
    case model::ChartGrouping::clustered:
        break;
    }
    return isBarChart(type) ? QStringLiteral("clustered") : QStringLiteral("standard");
}

QString legendLetter(model::LegendPosition position)
{
    switch (position) {
    case model::LegendPosition::left:
        return QStringLiteral("l");
    case model::LegendPosition::top:
        return QStringLiteral("t");
    case model::LegendPosition::bottom:
        return QStringLiteral("b");
    // Shares the return after the switch with any value outside the enum, so a letter always comes
    // back.
    case model::LegendPosition::right:
        break;
    }
    return QStringLiteral("r");
}

// The schema allows different label positions per chart type; automatic is
// never written.
std::optional<QString> labelPositionText(model::DataLabelPosition position, ChartType type)
{
    using model::DataLabelPosition;
    switch (type) {
    case ChartType::column:
    case ChartType::bar:
    case ChartType::pie:
        switch (position) {
        case DataLabelPosition::center:
            return QStringLiteral("ctr");
        case DataLabelPosition::insideEnd:
            return QStringLiteral("inEnd");
        case DataLabelPosition::outsideEnd:
            return QStringLiteral("outEnd");
        case DataLabelPosition::automatic:
            break;
        }
        return std::nullopt;
    case ChartType::line:
    case ChartType::scatter:
        if (position == DataLabelPosition::center)
            return QStringLiteral("ctr");
        // These types have no outside end, so the label goes above the point. insideEnd has no
        // counterpart here and falls through to no position, which leaves the choice to the
        // reader.
        if (position == DataLabelPosition::outsideEnd)
            return QStringLiteral("t");
        return std::nullopt;
    // Neither type accepts a c:dLblPos, so every position is dropped for them.
    case ChartType::area:
    case ChartType::doughnut:
        break;
    }
    return std::nullopt;
}

std::optional<QString> trimmedTitle(const std::optional<QString>& title)
{
    if (!title)
        return std::nullopt;
    QString text = title->trimmed();
    // A title of blanks counts as none. Callers then write no c:title at all, rather than an empty
    // one that still takes up room.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The width, and a round cap when asked, of a series' a:ln.
XElement::AttributeList chartLineAttributes(const char* width, bool roundCap = false)
{
    // The width is in EMU, 12700 to the point: "9525" is 0.75 pt, "19050" 1.5 pt and "28575" 2.25
    // pt.
    XElement::AttributeList attributes{{QStringLiteral("w"), QString::fromLatin1(width)}};
    if (roundCap)
        attributes.emplace_back(QStringLiteral("cap"), QStringLiteral("rnd"));
    return attributes;
}

XNodePtr chartTextNode(const QString& text)
{
    return makeNode<XText>(text);
}

// Moves the elements into a list of general nodes, which a vector of XElementPtr cannot be
// assigned to directly. The source is left holding moved-from pointers, so pass a list that is not
// used again.
template <class Elements>
void appendChartNodes(std::vector<XNodePtr>& out, Elements&& elements)
{
    for (auto& element : elements)
        out.push_back(std::move(element));
}

} // namespace

// --- Stateless helpers ---

QString chartGroupName(ChartType type)
{
    // Column and bar share one group element; the c:barDir that plot writes is what tells them
    // apart.
    switch (type) {
    case ChartType::column:
    case ChartType::bar:
        return QStringLiteral("barChart");
    case ChartType::line:
        return QStringLiteral("lineChart");
    case ChartType::pie:
        return QStringLiteral("pieChart");
    case ChartType::doughnut:
        return QStringLiteral("doughnutChart");
    case ChartType::area:
        return QStringLiteral("areaChart");
    case ChartType::scatter:
        return QStringLiteral("scatterChart");
    }
    return QStringLiteral("barChart");
}

model::Ref<model::ColorValue> chartSeriesColor(const model::ChartSeries& series, int64_t index)
{
    if (series.color)
        return series.color;
    return chartAutoColor(index);
}

model::Ref<model::ThemeColor> chartAutoColor(int64_t index)
{
    return model::ChartResolution::defaultColor(index);
}

model::ChartValues padValues(const model::ChartValues& values, int count)
{
    // A negative count is taken as 0, since converted straight to size_t it would become a huge
    // length. For values 4, 5, 6 a count of 2 gives 4, 5 and a count of 4 gives 4, 5, 6 and an
    // empty entry.
    model::ChartValues padded(size_t(std::max(count, 0)));
    for (size_t k = 0; k < padded.size() && k < values.size(); ++k)
        padded[k] = values[k];
    return padded;
}

QString sheetNameCell(int seriesIndex)
{
    // The offset is 2 because sheetColumn counts from 1 and column A belongs to the categories:
    // series 0 asks for column 2, which is B.
    return kChartSheet + QStringLiteral("!$") + sheetColumn(seriesIndex + 2) + QStringLiteral("$1");
}

QString sheetValueRange(int seriesIndex, int count)
{
    const QString column = sheetColumn(seriesIndex + 2);
    // Row 1 holds the name, so count points end at row count + 1. The count is widened before the
    // addition so that the largest int does not overflow.
    return kChartSheet + QStringLiteral("!$") + column + QStringLiteral("$2:$") + column + u'$'
        + chartInt(int64_t(count) + 1);
}

QString sheetCategoryRange(int count)
{
    return kChartSheet + QStringLiteral("!$A$2:$A$") + chartInt(int64_t(count) + 1);
}

std::optional<model::ChartValues> categoryDays(const model::ChartModel& model, const std::vector<QString>& texts)
{
    const std::optional<QString>& code = model.categoryAxis.numberFormat;
    // Decides for both the data and the axis: categoryRef and axes call this function, so a date
    // axis goes with numeric categories. A scatter chart is left out because its X values are
    // numbers already.
    if (model.type == ChartType::scatter || !code || !model::ChartNumberFormat::isDateCode(*code))
        return std::nullopt;
    model::ChartValues days(texts.size());
    for (size_t k = 0; k < texts.size(); ++k) {
        // An empty text stays a gap and does not spoil the rest: "45000", "", "45002" gives 45000,
        // none, 45002. Categories padded with empty texts up to the point count therefore still
        // pass as dates.
        if (texts[k].isEmpty())
            continue;
        bool ok = false;
        const double day = texts[k].toDouble(&ok); // C locale whatever the process's
        if (!ok || !std::isfinite(day))
            return std::nullopt;
        days[k] = day;
    }
    return days;
}

// --- The chart space ---

XElementPtr PptxCharts::chartSpace(const model::ChartModel& model, const QString& workbookRelId)
{
    // The namespaces are declared before the builder starts, because it names every child through
    // this root and finds the prefixes c, a and r already there.
    XElementPtr root = makeNode<XElement>(QStringLiteral("c:chartSpace"), PptxNamespaces::c,
                                          XElement::AttributeList{
                                              {QStringLiteral("xmlns:c"), PptxNamespaces::c},
                                              {QStringLiteral("xmlns:a"), PptxNamespaces::a},
                                              {QStringLiteral("xmlns:r"), PptxNamespaces::r},
                                          });
    // The builder keeps a pointer to the root, not ownership; root outlives it here. The children
    // are made unattached and appended afterwards.
    PptxChartBuild build(*root);
    for (XElementPtr& child : build.chartSpaceChildren(model, workbookRelId))
        root->append(std::move(child));
    return root;
}

PptxChartBuild::PptxChartBuild(XElement& root) : m_names(&root) {}

// Defined here and not in the header, where PptxWrite and PptxWriteRefs are only declared:
// unique_ptr needs the complete types to delete them.
PptxChartBuild::~PptxChartBuild() = default;

PptxWrite& PptxChartBuild::writer()
{
    // Made at the first colour, so a builder that writes none never creates one. The refs come
    // first because the writer is given a reference to them, and both are kept as members to live
    // as long as the builder.
    if (!m_w) {
        m_refs = std::make_unique<ChartNoRefs>();
        m_w = std::make_unique<PptxWrite>(m_names, *m_refs);
    }
    return *m_w;
}

// The three kept text settings must be in place before any text is built, since shownSize and
// textLook read them for the titles, axes, labels and legend. A builder used for single pieces
// without this call writes the default sizes and tone. The children then follow the sequence the
// schema fixes, so new ones cannot simply be added at the end.
std::vector<XElementPtr> PptxChartBuild::chartSpaceChildren(const model::ChartModel& model,
                                                            const QString& workbookRelId)
{
    // A chart read from a file keeps the size, colour and face its text showed in.
    m_fileTextSize = ChartTextSize::of(model);
    m_fileTextColor = ChartTextSize::colorOf(model);
    m_fileTextFace = ChartTextSize::faceOf(model);
    std::vector<XNodePtr> chart;
    const auto titleText = trimmedTitle(model.title);
    if (titleText)
        chart.push_back(title(*titleText, 1800));
    // Set to 1 when there is no title, because readers may otherwise make one up from the name of
    // a single series.
    chart.push_back(val(u"autoTitleDeleted", chartFlag(!titleText)));

    std::vector<XNodePtr> plotArea;
    plotArea.push_back(c(u"layout"));
    appendChartNodes(plotArea, plot(model));
    plotArea.push_back(noFillShape());
    chart.push_back(c(u"plotArea", {}, std::move(plotArea)));

    if (model.legendVisible)
        chart.push_back(legend(model.legendPosition));
    chart.push_back(val(u"plotVisOnly", QStringLiteral("1")));
    // Goes with numRef, which leaves missing values out of the cache: they show as breaks and are
    // not drawn as zeros.
    chart.push_back(val(u"dispBlanksAs", QStringLiteral("gap")));
    // With the legend hidden there is no c:legend to carry its position, so an extension keeps it
    // for when the legend is shown again. The schema wants extLst last in c:chart.
    if (!model.legendVisible)
        chart.push_back(c(u"extLst", {}, {legendExtension(model.legendPosition)}));

    std::vector<XElementPtr> children;
    children.push_back(val(u"date1904", chartFlag(model.date1904)));
    children.push_back(val(u"roundedCorners", QStringLiteral("0")));
    children.push_back(c(u"chart", {}, std::move(chart)));
    children.push_back(noFillShape());
    children.push_back(textProperties(1200));
    children.push_back(externalData(workbookRelId));
    return children;
}

// --- Element factories ---

XElementPtr PptxChartBuild::c(QStringView localName, XElement::AttributeList attributes,
                              std::vector<XNodePtr> children)
{
    return m_names.element(PptxNamespaces::c, localName, std::move(attributes), std::move(children));
}

XElementPtr PptxChartBuild::a(QStringView localName, XElement::AttributeList attributes,
                              std::vector<XNodePtr> children)
{
    return m_names.a(localName, std::move(attributes), std::move(children));
}

XElementPtr PptxChartBuild::val(QStringView localName, const QString& value)
{
    return c(localName, {{QStringLiteral("val"), value}});
}

XElementPtr PptxChartBuild::color(const model::ColorValue& color)
{
    return writer().color(color);
}

XElementPtr PptxChartBuild::toneFill(int32_t lumMod, int32_t lumOff)
{
    using K = model::ColorAdjustmentKind;
    // The amounts are in thousandths of a percent. With black text, 65000 and 35000 scale a
    // luminance of 0 to 0 and then add 35%, a dark grey; 15000 and 85000 give a light grey at 85%.
    // As a theme colour it follows the theme's text colour.
    const model::ThemeColor tone(model::ThemeColorRole::text1, {{K::lumMod, lumMod}, {K::lumOff, lumOff}});
    return a(u"solidFill", {}, {color(tone)});
}

XElementPtr PptxChartBuild::sliceEdge()
{
    // Drawn in the background colour, the edge looks like a gap of 1.5 pt between neighbouring
    // slices.
    return a(u"ln", chartLineAttributes("19050"),
             {a(u"solidFill", {}, {color(model::ThemeColor(model::ThemeColorRole::background1))})});
}

XElementPtr PptxChartBuild::cachePoint(size_t index, const QString& text)
{
    // The position is written out and not implied by order, so points left out of a cache do not
    // shift the ones after them.
    return c(u"pt", {{QStringLiteral("idx"), chartInt(int64_t(index))}}, {c(u"v", {}, {chartTextNode(text)})});
}

XElementPtr PptxChartBuild::noFillShape()
{
    // Says "none" outright for both fill and line. Without it a reader may apply its own default,
    // and what lies behind the chart would no longer show through.
    return c(u"spPr", {}, {a(u"noFill"), a(u"ln", {}, {a(u"noFill")})});
}

// --- Data ---

std::vector<XElementPtr> PptxChartBuild::plot(const model::ChartModel& model)
{
    // The children go in the order the schema gives the group: direction and grouping, colours,
    // series, labels, the settings of the type, then the axis ids. Readers may refuse a part whose
    // elements are out of sequence.
    const ChartType type = model.type;
    const bool round = isRoundChart(type);
    std::vector<XNodePtr> children;
    if (isBarChart(type))
        children.push_back(val(u"barDir", type == ChartType::bar ? QStringLiteral("bar") : QStringLiteral("col")));
    if (groupsSeries(type))
        children.push_back(val(u"grouping", chartGroupingText(type, model.grouping)));
    // This style alone would allow joining lines; seriesShape gives scatter series a line without
    // fill, so just the markers are seen.
    if (type == ChartType::scatter)
        children.push_back(val(u"scatterStyle", QStringLiteral("lineMarker")));
    children.push_back(val(u"varyColors", chartFlag(round)));
    // One count for the whole chart, so that the ranges and caches of all series cover the same
    // rows even when their lists differ in length.
    const int count = chartPointCount(model);
    for (size_t i = 0; i < model.series.size(); ++i)
        children.push_back(series(model, int(i), count));
    children.push_back(dataLabels(model.dataLabels, type));
    if (isBarChart(type)) {
        children.push_back(val(u"gapWidth", QStringLiteral("150")));
        // A full overlap puts the stacked parts of a category in one bar. Without it the parts of
        // the different series would stand shifted sideways against each other.
        if (model.grouping != model::ChartGrouping::clustered)
            children.push_back(val(u"overlap", QStringLiteral("100")));
    }
    if (type == ChartType::line)
        children.push_back(val(u"marker", QStringLiteral("1")));
    if (round)
        children.push_back(val(u"firstSliceAng", QStringLiteral("0")));
    if (type == ChartType::doughnut)
        children.push_back(val(u"holeSize", QStringLiteral("50")));
    if (!round) {
        children.push_back(val(u"axId", kChartAxisId1));
        children.push_back(val(u"axId", kChartAxisId2));
    }

    std::vector<XElementPtr> out;
    out.push_back(c(chartGroupName(type), {}, std::move(children)));
    // The axes are siblings of the group inside c:plotArea, not its children; the group refers to
    // them by the ids written above.
    if (!round)
        for (XElementPtr& element : axes(model))
            out.push_back(std::move(element));
    return out;
}

XElementPtr PptxChartBuild::series(const model::ChartModel& model, int index, int count)
{
    // at throws std::out_of_range for an index the model has no series for, so callers must pass a
    // valid one.
    const model::ChartSeries& item = model.series.at(size_t(index));
    const ChartType type = model.type;
    std::vector<XNodePtr> children;
    children.push_back(val(u"idx", chartInt(index)));
    children.push_back(val(u"order", chartInt(index)));
    children.push_back(seriesText(item.name, index));
    // The colour is a temporary that lives until the call returns, long enough because seriesShape
    // turns it into elements at once.
    appendChartNodes(children, seriesShape(type, *chartSeriesColor(item, index)));
    // Negative bars keep the series' fill instead of being shown inverted.
    if (isBarChart(type))
        children.push_back(val(u"invertIfNegative", QStringLiteral("0")));
    appendChartNodes(children, dataPoints(model, item));

    if (type == ChartType::scatter) {
        model::ChartValues x(size_t(std::max(count, 0)));
        // A point the series has an X entry for uses it, even an empty one, which stays a gap.
        // Points past the list are numbered from 1: with X values of just 0.5 and a count of 3 the
        // result is 0.5, 2, 3.
        for (size_t k = 0; k < x.size(); ++k)
            x[k] = item.xValues && k < item.xValues->size() ? (*item.xValues)[k] : std::optional<double>(double(k) + 1);
        children.push_back(c(u"xVal", {}, {numRef(sheetCategoryRange(count), x)}));
        children.push_back(c(u"yVal", {}, {numRef(sheetValueRange(index, count), padValues(item.values, count))}));
        children.push_back(val(u"smooth", QStringLiteral("0")));
    } else {
        // Brought to exactly count entries: missing categories become empty texts and extra ones
        // are dropped, so the cache matches the range in its formula.
        std::vector<QString> categories(size_t(std::max(count, 0)));
        for (size_t k = 0; k < categories.size() && k < model.categories.size(); ++k)
            categories[k] = model.categories[k];
        children.push_back(c(u"cat", {}, {categoryRef(model, count, categories)}));
        children.push_back(c(u"val", {}, {numRef(sheetValueRange(index, count), padValues(item.values, count))}));
        if (type == ChartType::line)
            children.push_back(val(u"smooth", QStringLiteral("0")));
    }
    return c(u"ser", {}, std::move(children));
}

XElementPtr PptxChartBuild::seriesText(const QString& name, int index)
{
    // The name is cached beside its formula, so that a reader can show it without opening the
    // workbook. An empty name still gets its one point, in line with the ptCount of 1.
    auto point = c(u"pt", {{QStringLiteral("idx"), QStringLiteral("0")}}, {c(u"v", {}, {chartTextNode(name)})});
    auto cache = c(u"strCache", {}, {val(u"ptCount", QStringLiteral("1")), std::move(point)});
    auto formula = c(u"f", {}, {chartTextNode(sheetNameCell(index))});
    return c(u"tx", {}, {c(u"strRef", {}, {std::move(formula), std::move(cache)})});
}

std::vector<XElementPtr> PptxChartBuild::seriesShape(ChartType type, const model::ColorValue& fill)
{
    // Makes a new element at each call, because a node belongs in one place of the tree and the
    // scatter marker needs the fill twice, for its face and for its outline.
    const auto solid = [&] { return a(u"solidFill", {}, {color(fill)}); };
    std::vector<XElementPtr> out;
    switch (type) {
    case ChartType::column:
    case ChartType::bar:
    case ChartType::area:
        out.push_back(c(u"spPr", {}, {solid(), a(u"ln", {}, {a(u"noFill")})}));
        break;
    case ChartType::line:
        // The colour goes on the line and not in a fill, since a line series has no area to fill.
        // The marker symbol "none" below keeps the points themselves from being drawn.
        out.push_back(c(u"spPr", {}, {a(u"ln", chartLineAttributes("28575", true), {solid(), a(u"round")})}));
        out.push_back(c(u"marker", {}, {val(u"symbol", QStringLiteral("none"))}));
        break;
    case ChartType::pie:
    case ChartType::doughnut:
        out.push_back(c(u"spPr", {}, {solid(), sliceEdge()}));
        break;
    case ChartType::scatter: {
        // The joining line is switched off here, so the series' colour has to go on the marker or
        // it would not show anywhere.
        out.push_back(c(u"spPr", {}, {a(u"ln", chartLineAttributes("19050", true), {a(u"noFill"), a(u"round")})}));
        auto markerShape = c(u"spPr", {}, {solid(), a(u"ln", chartLineAttributes("9525"), {solid()})});
        out.push_back(c(u"marker", {},
                        {val(u"symbol", QStringLiteral("circle")), val(u"size", QStringLiteral("5")),
                         std::move(markerShape)}));
        break;
    }
    }
    return out;
}

std::vector<XElementPtr> PptxChartBuild::dataPoints(const model::ChartModel& model, const model::ChartSeries& series)
{
    std::vector<XElementPtr> out;
    if (!isRoundChart(model.type))
        return out;
    // Runs over the series' own values and not the chart's point count, so padded points get no
    // colour. An empty value still gets its entry, which keeps the index equal to the slice's
    // position.
    for (size_t k = 0; k < series.values.size(); ++k) {
        model::Ref<model::ColorValue> own;
        if (series.pointColors && k < series.pointColors->size())
            own = (*series.pointColors)[k];
        // The automatic colour goes by the point's index, not the series'. With one own colour and
        // three values, slice 0 takes its own and slices 1 and 2 take automatic colours 1 and 2,
        // overriding the fill seriesShape gave the whole series.
        const model::Ref<model::ColorValue> fill = own ? own : chartAutoColor(int64_t(k));
        auto shape = c(u"spPr", {}, {a(u"solidFill", {}, {color(*fill)}), sliceEdge()});
        out.push_back(c(u"dPt", {},
                        {val(u"idx", chartInt(int64_t(k))), val(u"bubble3D", QStringLiteral("0")), std::move(shape)}));
    }
    return out;
}

XElementPtr PptxChartBuild::strRef(const QString& formula, const std::vector<QString>& texts)
{
    std::vector<XNodePtr> cache;
    cache.push_back(val(u"ptCount", chartInt(int64_t(texts.size()))));
    for (size_t k = 0; k < texts.size(); ++k)
        cache.push_back(cachePoint(k, texts[k]));
    return c(u"strRef", {}, {c(u"f", {}, {chartTextNode(formula)}), c(u"strCache", {}, std::move(cache))});
}

XElementPtr PptxChartBuild::categoryRef(const model::ChartModel& model, int count, const std::vector<QString>& texts)
{
    // Dates are kept as the serial days they are, under the date code the
    // category axis takes from its source: written as text they would read back
    // as plain labels and lose the axis's dates.
    if (const std::optional<model::ChartValues> days = categoryDays(model, texts))
        return numRef(sheetCategoryRange(count), *days, *model.categoryAxis.numberFormat);
    return strRef(sheetCategoryRange(count), texts);
}

XElementPtr PptxChartBuild::numRef(const QString& formula, const model::ChartValues& values, const QString& formatCode)
{
    std::vector<XNodePtr> cache;
    cache.push_back(c(u"formatCode", {}, {chartTextNode(formatCode)}));
    // Counts the gaps too: for 7, none, 9 it says 3 while the points written are idx 0 and idx 2,
    // so 9 stays in the third place.
    cache.push_back(val(u"ptCount", chartInt(int64_t(values.size()))));
    for (size_t k = 0; k < values.size(); ++k) {
        if (!values[k] || !std::isfinite(*values[k]))
            continue;
        // The decimal separator is given as a point because the XML number format allows no other,
        // whatever the user's locale shows.
        cache.push_back(cachePoint(k, model::ChartNumbers::plain(*values[k], QStringLiteral("."))));
    }
    return c(u"numRef", {}, {c(u"f", {}, {chartTextNode(formula)}), c(u"numCache", {}, std::move(cache))});
}

XElementPtr PptxChartBuild::externalData(const QString& relId)
{
    // The id attribute is named through the part's names, so it carries whatever prefix the root
    // uses for relationships.
    return c(u"externalData", {{m_names.r(u"id"), relId}}, {val(u"autoUpdate", QStringLiteral("0"))});
}

// --- Axes, labels, legend, titles ---

std::vector<XElementPtr> PptxChartBuild::axes(const model::ChartModel& model)
{
    const ChartType type = model.type;
    const bool scatter = type == ChartType::scatter;
    const bool bar = type == ChartType::bar;
    std::optional<QString> linked;
    // A percent-stacked axis shows shares of the whole. This code is a fallback: numFmt prefers
    // the axis's own format when it has one.
    if (groupsSeries(type) && model.grouping == model::ChartGrouping::percentStacked)
        linked = QStringLiteral("0%");
    // Area and scatter charts start right at the value axis; the others leave half a category free
    // on either side, so that the first and last bars are not cut.
    const QString between = type == ChartType::area || scatter ? QStringLiteral("midCat") : QStringLiteral("between");

    // Serial days on a category axis that only links to their code show as
    // numbers in other readers: a date axis with the code of its own shows the
    // dates, spaced by time as the date axis they came from.
    const bool dated = categoryDays(model, model.categories).has_value();
    std::vector<XElementPtr> out;
    // A text category axis is passed no format of its own even when the model has one, and so
    // stays linked to its source. crossBetween belongs to value axes, so it is given here for
    // scatter charts alone.
    out.push_back(axis(scatter ? u"valAx" : dated ? u"dateAx" : u"catAx", kChartAxisId1, kChartAxisId2,
                       model.categoryAxis, bar ? QStringLiteral("l") : QStringLiteral("b"),
                       scatter || dated ? model.categoryAxis.numberFormat : std::nullopt, !scatter,
                       scatter ? std::optional<QString>(QStringLiteral("midCat")) : std::nullopt));
    // The two ids are swapped against the first call, so each axis crosses the other. A horizontal
    // bar chart also swaps the sides: categories on the left, values at the bottom.
    out.push_back(axis(u"valAx", kChartAxisId2, kChartAxisId1, model.valueAxis,
                       bar ? QStringLiteral("b") : QStringLiteral("l"), model.valueAxis.numberFormat, false, between,
                       linked));
    return out;
}

XElementPtr PptxChartBuild::axis(QStringView localName, const QString& id, const QString& crossId,
                                 const model::ChartAxis& axis, const QString& position,
                                 const std::optional<QString>& format, bool category,
                                 const std::optional<QString>& crossBetween, const std::optional<QString>& linked)
{
    std::vector<XNodePtr> children;
    children.push_back(val(u"axId", id));

    std::vector<XNodePtr> scaling;
    scaling.push_back(val(u"orientation", QStringLiteral("minMax")));
    // A bound with no number text would leave an empty val the schema rejects.
    if (axis.maximum && std::isfinite(*axis.maximum))
        scaling.push_back(val(u"max", model::ChartNumbers::plain(*axis.maximum, QStringLiteral("."))));
    // Written after max because the schema orders them so. A bound that is missing is left out,
    // and the reader then chooses it from the data.
    if (axis.minimum && std::isfinite(*axis.minimum))
        scaling.push_back(val(u"min", model::ChartNumbers::plain(*axis.minimum, QStringLiteral("."))));
    children.push_back(c(u"scaling", {}, std::move(scaling)));

    // A hidden axis is still written in full and marked as deleted: the group's axId and the other
    // axis's crossAx refer to it.
    children.push_back(val(u"delete", chartFlag(!axis.visible)));
    children.push_back(val(u"axPos", position));
    if (axis.gridLines)
        children.push_back(gridlines());
    // Titles of axes at the left or right side are turned to run along the axis.
    if (const auto text = trimmedTitle(axis.title))
        children.push_back(title(*text, 1330, position == u"l" || position == u"r"));
    children.push_back(numFmt(format, linked));
    children.push_back(val(u"majorTickMark", QStringLiteral("none")));
    children.push_back(val(u"minorTickMark", QStringLiteral("none")));
    children.push_back(val(u"tickLblPos", QStringLiteral("nextTo")));

    // Only category axes show a line.
    XElementPtr lineFill = category ? toneFill(25000, 75000) : a(u"noFill");
    children.push_back(c(u"spPr", {},
                         {a(u"noFill"), a(u"ln",
                                          {{QStringLiteral("w"), QStringLiteral("9525")},
                                           {QStringLiteral("cap"), QStringLiteral("flat")},
                                           {QStringLiteral("cmpd"), QStringLiteral("sng")},
                                           {QStringLiteral("algn"), QStringLiteral("ctr")}},
                                          {std::move(lineFill), a(u"round")})}));
    children.push_back(textProperties(1200));
    children.push_back(val(u"crossAx", crossId));
    children.push_back(val(u"crosses", QStringLiteral("autoZero")));
    if (crossBetween)
        children.push_back(val(u"crossBetween", *crossBetween));
    if (category) {
        // A date axis has no label alignment nor multi-level labels.
        const bool date = localName == u"dateAx";
        children.push_back(val(u"auto", QStringLiteral("1")));
        if (!date)
            children.push_back(val(u"lblAlgn", QStringLiteral("ctr")));
        children.push_back(val(u"lblOffset", QStringLiteral("100")));
        if (!date)
            children.push_back(val(u"noMultiLvlLbl", QStringLiteral("0")));
    }
    return c(localName, {}, std::move(children));
}

XElementPtr PptxChartBuild::numFmt(const std::optional<QString>& format, const std::optional<QString>& linked)
{
    // An own format "0.00" gives that code unlinked; with none, a fallback "0%" gives "0%" still
    // marked as linked; with neither the code is General, linked.
    const QString code = format ? *format : linked ? *linked : QStringLiteral("General");
    return c(u"numFmt", {{QStringLiteral("formatCode"), code}, {QStringLiteral("sourceLinked"), chartFlag(!format)}});
}

XElementPtr PptxChartBuild::gridlines()
{
    // Thinner in tone than the category axis line: 85% against 75% luminance for black text, so
    // the grid stays behind the data.
    auto line = a(u"ln",
                  {{QStringLiteral("w"), QStringLiteral("9525")},
                   {QStringLiteral("cap"), QStringLiteral("flat")},
                   {QStringLiteral("cmpd"), QStringLiteral("sng")},
                   {QStringLiteral("algn"), QStringLiteral("ctr")}},
                  {toneFill(15000, 85000), a(u"round")});
    return c(u"majorGridlines", {}, {c(u"spPr", {}, {std::move(line)})});
}

XElementPtr PptxChartBuild::dataLabels(const model::ChartDataLabels& labels, ChartType type)
{
    // With all three off, text properties and position are left out but the flags are still
    // written as 0, so labels are turned off outright and not left to a reader's default.
    const bool shown = labels.showValue || labels.showPercent || labels.showCategory;
    std::vector<XNodePtr> children;
    if (shown) {
        children.push_back(textProperties(1100));
        if (const auto position = labelPositionText(labels.position, type))
            children.push_back(val(u"dLblPos", *position));
    }
    children.push_back(val(u"showLegendKey", QStringLiteral("0")));
    children.push_back(val(u"showVal", chartFlag(labels.showValue)));
    children.push_back(val(u"showCatName", chartFlag(labels.showCategory)));
    children.push_back(val(u"showSerName", QStringLiteral("0")));
    children.push_back(val(u"showPercent", chartFlag(labels.showPercent)));
    children.push_back(val(u"showBubbleSize", QStringLiteral("0")));
    // Leader lines join a label that was moved away to its slice, which is why they are asked for
    // in pie charts alone.
    if (shown && type == ChartType::pie)
        children.push_back(val(u"showLeaderLines", QStringLiteral("1")));
    return c(u"dLbls", {}, std::move(children));
}

XElementPtr PptxChartBuild::legend(model::LegendPosition position)
{
    return c(u"legend", {},
             {val(u"legendPos", legendLetter(position)), val(u"overlay", QStringLiteral("0")), textProperties(1200)});
}

XElementPtr PptxChartBuild::legendExtension(model::LegendPosition position)
{
    // Declared on the element itself with a fixed prefix: the part's root need
    // not know the namespace, and readers find it by its local name.
    auto own = makeNode<XElement>(QStringLiteral("pellavo:legend"), PptxNamespaces::pellavo,
                                  XElement::AttributeList{{QStringLiteral("xmlns:pellavo"), PptxNamespaces::pellavo},
                                                          {QStringLiteral("pos"), legendLetter(position)}});
    // The uri is what tells extensions apart; readers that do not know it skip the element and
    // simply show no legend.
    return c(u"ext", {{QStringLiteral("uri"), PptxCharts::kLegendExtensionUri}}, {std::move(own)});
}

// The chart's title is recognised by its default of 1800; axis titles come in at 1330 and get the
// plain size. For a kept size of 1050 the title shows at 1260. The multiplication must come first,
// as 6 / 5 alone is 1 in integers.
int PptxChartBuild::shownSize(int ownSize) const
{
    // The file's size for all text, the chart's title a fifth larger.
    if (m_fileTextSize)
        return ownSize >= 1800 ? *m_fileTextSize * 6 / 5 : *m_fileTextSize;
    return ownSize;
}

// Returns new nodes at each call, since title needs the same look in two places. The fill stands
// before the face because the schema orders run properties that way.
std::vector<XNodePtr> PptxChartBuild::textLook()
{
    std::vector<XNodePtr> children;
    if (m_fileTextColor)
        children.push_back(a(u"solidFill", {}, {color(model::FixedColor(*m_fileTextColor))}));
    else
        children.push_back(toneFill(65000, 35000));
    if (!m_fileTextFace.isEmpty())
        children.push_back(a(u"latin", {{QStringLiteral("typeface"), m_fileTextFace}}));
    return children;
}

XElementPtr PptxChartBuild::title(const QString& text, int size, bool vertical)
{
    XElement::AttributeList body;
    // The angle is in 60000ths of a degree: -5400000 is -90 degrees, so the text reads from bottom
    // to top.
    if (vertical)
        body = {{QStringLiteral("rot"), QStringLiteral("-5400000")}, {QStringLiteral("vert"), QStringLiteral("horz")}};
    const QString sz = chartInt(shownSize(size));
    // Size, weight and look are given twice, as the paragraph's default and on the run itself, so
    // that text later typed into the title matches what is there.
    auto defaults = a(u"defRPr", {{QStringLiteral("sz"), sz}, {QStringLiteral("b"), QStringLiteral("0")}}, textLook());
    auto runProps = a(u"rPr",
                      {{QStringLiteral("lang"), QStringLiteral("pt-BR")},
                       {QStringLiteral("sz"), sz},
                       {QStringLiteral("b"), QStringLiteral("0")}},
                      textLook());
    auto run = a(u"r", {}, {std::move(runProps), a(u"t", {}, {chartTextNode(text)})});
    auto paragraph = a(u"p", {}, {a(u"pPr", {}, {std::move(defaults)}), std::move(run)});
    auto rich = c(u"rich", {}, {a(u"bodyPr", std::move(body)), a(u"lstStyle"), std::move(paragraph)});
    return c(u"title", {}, {c(u"tx", {}, {std::move(rich)}), val(u"overlay", QStringLiteral("0"))});
}

XElementPtr PptxChartBuild::textProperties(int size)
{
    auto defaults = a(u"defRPr", {{QStringLiteral("sz"), chartInt(shownSize(size))}}, textLook());
    // There is no run, because these properties style text the reader generates itself, such as
    // axis labels and legend entries. The paragraph is there just to carry the defaults.
    auto paragraph = a(u"p", {},
                       {a(u"pPr", {}, {std::move(defaults)}),
                        a(u"endParaRPr", {{QStringLiteral("lang"), QStringLiteral("pt-BR")}})});
    return c(u"txPr", {}, {a(u"bodyPr"), a(u"lstStyle"), std::move(paragraph)});
}

} // namespace pellavo::formats
