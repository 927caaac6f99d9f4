/*
 * Turns the XML of a chart part into a ChartModel and names the details that the model cannot
 * hold. readChart does the main work: it picks the one plot, checks the axes, then reads series,
 * categories, title, legend, labels and axes, and gives none for a chart it cannot represent.
 * Cached points reach the model by one path: cacheOf finds the cache, pointTexts lays it out by
 * index, and numbers or categories convert the slots. undrawnDetails walks the same tree a second
 * time and needs a chart that readChart accepted. The helpers share no state, and the XElement
 * pointers they pass around are valid only while the parsed part lives.
 */
#include "formats/pptx/pptx_chart.h"
#include "formats/codec/chart_text_size.h"
#include "formats/inventory/compat_inventory.h"
#include "formats/package/package.h"
#include "formats/pptx/pptx_color.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/package/part_read_ahead.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"
#include "model/chart/chart_number_format.h"
#include "model/resolve/chart_resolution.h"
#include "model/text/text_ops.h"
#include <algorithm>
#include <array>
#include <cmath>

namespace pellavo::formats {

using model::ChartType;

namespace {

// Counted in QString units (UTF-16), and applied in chartPlainText after clean-up, so series
// names, titles and category texts share one limit.
constexpr qsizetype kMaxChartText = 255;

// A kind with no type still counts as a plot. A barChart next to a bubbleChart therefore makes two
// plots and the chart is not read, instead of being read as bars with the bubbles lost.
struct PlotKind {
    QStringView name;
    std::optional<ChartType> type; // none: recognised but never read
};

// barChart starts as column here; readChart changes it to bar when barDir says so. The array size
// must match the entries: too large a size would compile and leave entries with empty names.
constexpr std::array<PlotKind, 16> kPlotKinds{{
    {u"barChart", ChartType::column},
    {u"lineChart", ChartType::line},
    {u"areaChart", ChartType::area},
    {u"pieChart", ChartType::pie},
    {u"doughnutChart", ChartType::doughnut},
    {u"scatterChart", ChartType::scatter},
    {u"bar3DChart", std::nullopt},
    {u"line3DChart", std::nullopt},
    {u"pie3DChart", std::nullopt},
    {u"area3DChart", std::nullopt},
    {u"radarChart", std::nullopt},
    {u"stockChart", std::nullopt},
    {u"bubbleChart", std::nullopt},
    {u"surfaceChart", std::nullopt},
    {u"surface3DChart", std::nullopt},
    {u"ofPieChart", std::nullopt},
}};

// The result points into the static table, so it stays valid without an owner and can be kept past
// the loop that found it.
const PlotKind* plotKindOf(const XElement& element)
{
    // The namespace is checked first, so an element of another namespace with the same local name
    // is not taken for a plot.
    if (element.namespaceUri() != PptxNamespaces::c)
        return nullptr;
    for (const PlotKind& kind : kPlotKinds)
        if (element.localName() == kind.name)
            return &kind;
    return nullptr;
}

// Gathers the children in a vector so that callers can count, sort and index them. The pointers
// still belong to the tree; a null element gives an empty list.
std::vector<const XElement*> cChildren(const XElement* element, QStringView localName)
{
    std::vector<const XElement*> found;
    if (element)
        for (const XElement* child : element->elements(PptxNamespaces::c, localName))
            found.push_back(child);
    return found;
}

// Whole numbers only: " 12 " gives 12, while "2.5", an empty text or a value beyond 64 bits gives
// none, so callers choose their own default with value_or.
std::optional<int64_t> integerOf(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<int64_t>(value) : std::nullopt;
}

// A colour equal to the index's default stays automatic, so it follows the theme.
model::Ref<model::ColorValue> unlessDefault(model::Ref<model::ColorValue> color, int64_t index)
{
    // The colours are compared by value. The index is the series position for a series colour and
    // the point index for a point colour, and a null colour stays null.
    if (color && *color == *model::ChartResolution::defaultColor(index))
        return nullptr;
    return color;
}

// Only a solid fill yields a colour. A gradient, pattern or missing fill gives null, which the
// model takes as automatic; undrawnDetails reports the gradient and pattern cases separately.
model::Ref<model::ColorValue> solidFillColor(const XElement* spPr)
{
    const XElement* fill = aChild(spPr, u"solidFill");
    return fill ? colorOf(fill) : nullptr;
}

std::optional<double> realOf(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // Infinite and not-a-number values are turned away here, so an axis bound or a data point is
    // either a finite number or unset.
    const auto value = readDecimalReal(QStringView(*text).trimmed());
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// "r", a missing value and a value not listed, such as "tr", end up as right.
model::LegendPosition legendPositionOf(const std::optional<QString>& text)
{
    if (text == u"l")
        return model::LegendPosition::left;
    if (text == u"t")
        return model::LegendPosition::top;
    if (text == u"b")
        return model::LegendPosition::bottom;
    return model::LegendPosition::right;
}

// "t" (above the point) has no value of its own in the model and is read as outsideEnd. Positions
// not listed, such as "bestFit", become automatic.
model::DataLabelPosition labelPositionOf(const std::optional<QString>& text)
{
    if (text == u"ctr")
        return model::DataLabelPosition::center;
    if (text == u"inEnd")
        return model::DataLabelPosition::insideEnd;
    if (text == u"outEnd" || text == u"t")
        return model::DataLabelPosition::outsideEnd;
    return model::DataLabelPosition::automatic;
}

// Both column and bar are listed because readChart calls this after barDir has been applied.
bool hasCategoryAxes(ChartType type)
{
    return type == ChartType::column || type == ChartType::bar || type == ChartType::line
        || type == ChartType::area;
}

} // namespace

// The first chart element found decides: if it has no relationship id the result is none, and
// later ones are not tried.
std::optional<QString> chartRelIdOf(const XElement& frame)
{
    for (const XElement* e : frame.descendants())
        if (e->isNamed(PptxNamespaces::c, u"chart"))
            return e->relationshipAttr(u"id");
    return std::nullopt;
}

QString chartPlainText(const QString& text)
{
    QString cleaned = model::TextOps::clean(text);
    // Line breaks and tabs, including the Unicode line and paragraph separators, are replaced one
    // for one, so the text stays on one line and its length does not change before the cut below.
    for (QChar& c : cleaned) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    if (cleaned.size() > kMaxChartText)
        cleaned.truncate(kMaxChartText);
    return cleaned;
}

// A null element gives null, which lets lookups be nested, as in cChild(cChild(chart, u"extLst"),
// u"ext"), without a test at each level.
const XElement* cChild(const XElement* element, QStringView localName)
{
    return element ? element->element(PptxNamespaces::c, localName) : nullptr;
}

// None covers both a missing child and a child without "val". Where the difference matters, as for
// a switch that is on by its mere presence, use flag instead.
std::optional<QString> cVal(const XElement* element, QStringView localName)
{
    const XElement* child = cChild(element, localName);
    return child ? child->attr(u"val") : std::nullopt;
}

std::optional<model::ChartModel> PptxCharts::readPart(Package& package, const QString& partPath)
{
    try {
        if (!package.contains(partPath) || !package.isXmlEntry(partPath))
            return std::nullopt;
        // The part owns the tree and must outlive the readChart call, which works on pointers into
        // it.
        const XmlPart part = package.readXml(partPath);
        return part.root() ? readChart(*part.root()) : std::nullopt;
    } catch (const std::exception&) {
        // A chart that cannot be read is kept as it stands in the file.
        return std::nullopt;
    }
}

std::optional<PptxChartPart> PptxCharts::readPartWithDetails(Package& package, const QString& partPath,
                                                             PartReadAhead* ahead)
{
    // Declared outside the first try block because undrawnDetails below walks the same tree again;
    // a part local to that block would leave its root dangling.
    std::optional<XmlPart> part;
    std::optional<model::ChartModel> model;
    try {
        if (!package.contains(partPath) || !package.isXmlEntry(partPath))
            return std::nullopt;
        // Without a read-ahead the part is parsed straight from the package. Both ways can throw,
        // which the handler turns into none.
        part.emplace(ahead ? ahead->readXml(partPath) : package.readXml(partPath));
        if (!part->root())
            return std::nullopt;
        model = readChart(*part->root());
    } catch (const std::exception&) {
        // A chart that cannot be read is kept as it stands in the file.
        return std::nullopt;
    }
    if (!model)
        return std::nullopt;
    // From here on only read.model is usable, since the local model has been moved from; that is
    // why undrawnDetails is given read.model.
    PptxChartPart read{std::move(*model), {}};
    try {
        // An exception here leaves undrawn empty but keeps the chart, so trouble with the details
        // does not cost the caller a model that did read.
        read.undrawn = undrawnDetails(*part->root(), read.model);
    } catch (const std::exception&) {
        // Nothing more to say of a chart whose details do not read.
    }
    return read;
}

// For callers that hold only the tree: the chart is read once just to learn its type, and a chart
// that does not read gives an empty list.
std::vector<QString> PptxCharts::undrawnDetails(const XElement& root)
{
    const std::optional<model::ChartModel> model = readChart(root);
    return model ? undrawnDetails(root, *model) : std::vector<QString>{};
}

// Precondition: chart was read from this same root. readChart has then proved that a plotArea with
// exactly one known plot exists, and the code below uses both without testing for null.
std::vector<QString> PptxCharts::undrawnDetails(const XElement& root, const model::ChartModel& chart)
{
    const XElement* plot = nullptr;
    for (const auto& node : cChild(cChild(&root, u"chart"), u"plotArea")->childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        if (child && plotKindOf(*child))
            plot = child;
    }
    // The model holds colours per point for round charts, so those are left out of the point
    // colour check below.
    const bool round = chart.type == ChartType::pie || chart.type == ChartType::doughnut;
    const bool lines = chart.type == ChartType::line || chart.type == ChartType::scatter;
    const auto hasFill = [](const XElement* spPr) {
        for (const QStringView fill : {u"solidFill", u"gradFill", u"pattFill", u"blipFill"})
            if (aChild(spPr, fill))
                return true;
        return false;
    };
    // A line chart marks its points unless it says otherwise; a scatter chart by its style.
    bool plotMarks = false;
    if (chart.type == ChartType::line)
        plotMarks = flag(plot, u"marker");
    else if (chart.type == ChartType::scatter) {
        // A scatter chart that states no style counts as "marker", so its points are taken as
        // marked.
        const auto style = cVal(plot, u"scatterStyle").value_or(QStringLiteral("marker"));
        plotMarks = style != u"line" && style != u"smooth" && style != u"none";
    }
    bool colors = false;
    bool smooth = false;
    bool markers = false;
    const bool bars = chart.type == ChartType::column || chart.type == ChartType::bar;
    for (const XElement* ser : cChildren(plot, u"ser")) {
        // Bars that share one fill gave the series that colour when read.
        if (!round && !(bars && sharedPointColor(*ser, numbers(cChild(ser, u"val")).size())))
            for (const XElement* point : cChildren(ser, u"dPt"))
                colors = colors || hasFill(cChild(point, u"spPr"));
        if (!lines)
            continue;
        smooth = smooth || flag(ser, u"smooth");
        const XElement* marker = cChild(ser, u"marker");
        const auto symbol = cVal(marker, u"symbol");
        // A symbol stated by the series wins over the plot: "none" means no marks, any other
        // symbol means marks. Only a series without a symbol follows plotMarks.
        markers = markers || (symbol ? *symbol != u"none" : plotMarks);
    }
    // Series that take their fills from a chart style other than the plain one
    // show that style's shading and outlines, and fills of gradients, patterns or
    // pictures show more than one colour; the model fills every series flat.
    const auto series = cChildren(plot, u"ser");
    const auto shaded = [](const XElement* spPr) {
        return aChild(spPr, u"gradFill") || aChild(spPr, u"pattFill") || aChild(spPr, u"blipFill");
    };
    // A missing style number counts as 2, the plain one. With another style, one series without a
    // fill of its own is enough, because that series takes its look from the style.
    bool styled = chartStyle(root).value_or(2) != 2
        && std::any_of(series.begin(), series.end(), [&](const XElement* ser) { return !hasFill(cChild(ser, u"spPr")); });
    for (const XElement* ser : series) {
        styled = styled || shaded(cChild(ser, u"spPr"));
        for (const XElement* point : cChildren(ser, u"dPt"))
            styled = styled || shaded(cChild(point, u"spPr"));
    }
    bool axisOptions = false;
    // Covers a reversed direction, a logarithmic scale and minor grid lines. Date axes are
    // included because readChart accepts one as the category axis.
    for (const QStringView name : {u"catAx", u"valAx", u"dateAx"})
        for (const XElement* axis : cChildren(cChild(cChild(&root, u"chart"), u"plotArea"), name)) {
            const XElement* scaling = cChild(axis, u"scaling");
            axisOptions = axisOptions || cVal(scaling, u"orientation") == u"maxMin" || cChild(scaling, u"logBase")
                || cChild(axis, u"minorGridlines");
        }
    // Labels that only some series show, or that series show differently, are
    // more than the one set of labels the model holds.
    bool seriesLabelsDiffer = false;
    // A common set of labels is already in the model. Otherwise one series that shows a value,
    // percentage, category or series name is enough to report; deleted sets and sets with
    // everything off do not count.
    if (!seriesLabels(series))
        for (const XElement* ser : series) {
            const XElement* own = cChild(ser, u"dLbls");
            if (own && !flag(own, u"delete")
                && (flag(own, u"showVal") || flag(own, u"showPercent") || flag(own, u"showCatName")
                    || flag(own, u"showSerName")))
                seriesLabelsDiffer = true;
        }
    // Placement the file sets by hand or by bar spacing; the model lays every chart out itself.
    const XElement* chartElement = cChild(&root, u"chart");
    bool placed = false;
    for (const XElement* part : {cChild(chartElement, u"title"), cChild(chartElement, u"legend"),
                                 cChild(chartElement, u"plotArea")})
        placed = placed || cChild(cChild(part, u"layout"), u"manualLayout") || flag(part, u"overlay");
    // Only values that differ from the normal spacing count: a gap of 150, and an overlap of 0 for
    // clustered or 100 for stacked bars. Stacked bars with overlap 100 are not reported, clustered
    // ones with overlap 100 are, and a missing value is not.
    if (bars) {
        const bool clustered = cVal(plot, u"grouping").value_or(QStringLiteral("clustered")) == u"clustered";
        const auto gap = integerOf(cVal(plot, u"gapWidth"));
        const auto overlap = integerOf(cVal(plot, u"overlap"));
        placed = placed || (gap && *gap != 150) || (overlap && *overlap != (clustered ? 0 : 100));
    }
    // Slices pulled out of the pie; the model draws them closed up.
    if (round)
        for (const XElement* ser : series) {
            placed = placed || integerOf(cVal(ser, u"explosion")).value_or(0) > 0;
            for (const XElement* point : cChildren(ser, u"dPt"))
                placed = placed || integerOf(cVal(point, u"explosion")).value_or(0) > 0;
        }
    // The order of this table is the order of the result, so the same chart gives the same list
    // each time.
    const std::pair<bool, const QString*> found[] = {
        {colors, &CompatFeatures::chartPointColors},     {smooth, &CompatFeatures::chartSmoothLines},
        {markers, &CompatFeatures::chartMarkers},        {styled, &CompatFeatures::chartShading},
        {axisOptions, &CompatFeatures::chartAxisOptions}, {seriesLabelsDiffer, &CompatFeatures::chartSeriesLabels},
        {placed, &CompatFeatures::chartLayout},
    };
    std::vector<QString> out;
    for (const auto& [on, feature] : found)
        if (on)
            out.push_back(*feature);
    return out;
}

// The chart's own style element wins; the fallback branch is looked at only when that is missing
// or not a whole number.
std::optional<int64_t> PptxCharts::chartStyle(const XElement& root)
{
    if (const auto own = integerOf(cVal(&root, u"style")))
        return own;
    // Writers put the style behind a markup-compatibility choice; its fallback is the plain number.
    for (const XElement* choice : root.elements(PptxNamespaces::mc, u"AlternateContent"))
        if (const auto fallback = integerOf(cVal(choice->element(PptxNamespaces::mc, u"Fallback"), u"style")))
            return fallback;
    return std::nullopt;
}

// None means that the chart cannot be represented. That happens with no plotArea, no plot or
// several, a kind without a type, too many axes, multi-level categories, or a result that isValid
// turns down.
std::optional<model::ChartModel> PptxCharts::readChart(const XElement& root)
{
    const XElement* chart = cChild(&root, u"chart");
    const XElement* plotArea = cChild(chart, u"plotArea");
    if (!plotArea)
        return std::nullopt;

    const XElement* plot = nullptr;
    const PlotKind* plotKind = nullptr;
    int plots = 0;
    for (const auto& node : plotArea->childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        const PlotKind* kind = child ? plotKindOf(*child) : nullptr;
        if (!kind)
            continue;
        ++plots;
        plot = child;
        plotKind = kind;
    }
    // The order of the test matters: with no plot found plotKind is null, and the count check
    // stops before it is dereferenced.
    if (plots != 1 || !plotKind->type)
        return std::nullopt;

    ChartType type = *plotKind->type;
    if (type == ChartType::column && cVal(plot, u"barDir") == u"bar")
        type = ChartType::bar;
    const bool scatter = type == ChartType::scatter;
    const bool round = type == ChartType::pie || type == ChartType::doughnut;

    const auto valueAxes = cChildren(plotArea, u"valAx");
    const auto categoryAxes = cChildren(plotArea, u"catAx");
    const auto dateAxes = cChildren(plotArea, u"dateAx");
    const size_t otherAxes = categoryAxes.size() + dateAxes.size() + cChildren(plotArea, u"serAx").size();
    // A scatter chart may have two value axes and no other kind. The rest may have one value axis
    // and one category, date or series axis, so a chart with a secondary value axis is not read.
    if (scatter ? (valueAxes.size() > 2 || otherAxes > 0) : (valueAxes.size() > 1 || otherAxes > 1))
        return std::nullopt;

    model::ChartModel result;
    result.type = type;
    const auto grouping = cVal(plot, u"grouping");
    if (grouping == u"stacked")
        result.grouping = model::ChartGrouping::stacked;
    else if (grouping == u"percentStacked")
        result.grouping = model::ChartGrouping::percentStacked;

    auto series = cChildren(plot, u"ser");
    // Series follow their "order" value, not their place in the file; a missing one counts as 0
    // and equal ones keep file order. The position after sorting is also the index used for the
    // default colour below.
    std::stable_sort(series.begin(), series.end(), [](const XElement* a, const XElement* b) {
        return integerOf(cVal(a, u"order")).value_or(0) < integerOf(cVal(b, u"order")).value_or(0);
    });

    std::optional<std::vector<QString>> categoryTexts;
    const XElement* categorySource = nullptr;
    size_t pointCount = 0;
    for (size_t i = 0; i < series.size(); ++i) {
        const XElement* ser = series[i];
        const XElement* cat = cChild(ser, u"cat");
        // Categories on several levels do not fit the model's single list of texts, so the whole
        // chart is given up.
        if (cChild(cat, u"multiLvlStrRef"))
            return std::nullopt;
        model::ChartSeries item;
        item.values = numbers(cChild(ser, scatter ? u"yVal" : u"val"));
        if (scatter)
            item.xValues = numbers(cChild(ser, u"xVal"));
        else if (!categoryTexts && cat) {
            // The first series that has a "cat" element gives the categories for the whole chart,
            // even if that element holds no points. Its source is kept because linkedDateCode must
            // look at the same data.
            categoryTexts = categories(cat);
            categorySource = cat;
        }
        // The index is the position after sorting, so a series that has its default colour stays
        // automatic and one that differs keeps its own.
        item.color = unlessDefault(seriesColor(*ser, type), static_cast<int64_t>(i));
        item.name = chartPlainText(seriesText(cChild(ser, u"tx")));
        if (round)
            item.pointColors = pointColors(*ser, item.values.size());
        else if (type == ChartType::column || type == ChartType::bar)
            // The model holds no colour per bar: bars that all share one fill give the series it.
            if (const auto shared = sharedPointColor(*ser, item.values.size()))
                item.color = shared;
        pointCount = std::max(pointCount, item.values.size());
        result.series.push_back(std::move(item));
    }
    if (!scatter) {
        const std::vector<QString> taken = categoryTexts.value_or(std::vector<QString>{});
        pointCount = std::max(pointCount, taken.size());
        // The list is as long as the longest series or the category texts, and gaps are filled
        // with 1-based numbers: two texts "A" and "B" with four values give "A", "B", "3", "4".
        for (size_t j = 0; j < pointCount; ++j)
            result.categories.push_back(j < taken.size() ? taken[j] : QString::number(j + 1));
    }

    const XElement* categoryAxis = nullptr;
    const XElement* valueAxis = nullptr;
    if (scatter) {
        // In a scatter chart both axes are value axes, so the position tells them apart: bottom or
        // top is the horizontal one, anything else, even a missing position, the vertical one. The
        // first of each wins.
        for (const XElement* axis : valueAxes) {
            const auto position = cVal(axis, u"axPos");
            const bool horizontal = position == u"b" || position == u"t";
            if (horizontal && !categoryAxis)
                categoryAxis = axis;
            else if (!horizontal && !valueAxis)
                valueAxis = axis;
        }
    } else {
        // The axis check above let through at most one of these, so front() drops nothing. With
        // neither present the axis is null and readAxis gives a default one.
        categoryAxis = !categoryAxes.empty() ? categoryAxes.front() : (!dateAxes.empty() ? dateAxes.front() : nullptr);
        valueAxis = !valueAxes.empty() ? valueAxes.front() : nullptr;
    }

    if (const XElement* title = cChild(chart, u"title"); title && !flag(chart, u"autoTitleDeleted")) {
        // The fallback to the series name depends on "tx" being absent. A title whose "tx" is
        // present but empty leaves the chart untitled, as does one without "tx" over several
        // series.
        QString text = richText(cChild(title, u"tx"));
        // A title without text of its own shows the name of the chart's one series.
        if (!cChild(title, u"tx") && result.series.size() == 1)
            text = result.series.front().name;
        if (!text.isEmpty())
            result.title = chartPlainText(text);
    }

    const XElement* legend = cChild(chart, u"legend");
    result.legendVisible = legend != nullptr;
    const auto legendPosition = legend ? cVal(legend, u"legendPos") : std::nullopt;
    // The position is set even for a hidden legend: first legendPos, then the extension, then
    // right.
    result.legendPosition = legendPositionOf(legendPosition ? legendPosition : legendPositionExt(chart));

    // Labels that the series share come before those of the plot. When the series differ the
    // plot's own set is used, and undrawnDetails reports the difference.
    const XElement* labels = seriesLabels(series);
    if (!labels)
        labels = cChild(plot, u"dLbls");
    if (labels && !flag(labels, u"delete")) {
        result.dataLabels.showValue = flag(labels, u"showVal");
        result.dataLabels.showPercent = flag(labels, u"showPercent");
        result.dataLabels.showCategory = flag(labels, u"showCatName");
        result.dataLabels.position = labelPositionOf(cVal(labels, u"dLblPos"));
    }

    // Must come after the grouping was read: pie, doughnut and scatter charts are set back to
    // clustered whatever the file states.
    if (!hasCategoryAxes(type))
        result.grouping = model::ChartGrouping::clustered;
    if (round) {
        // Round charts draw no axes; these are what the editor shows if the
        // kind is changed.
        result.categoryAxis = model::ChartAxis();
        result.valueAxis = model::ChartAxis();
        result.valueAxis.gridLines = true;
    } else {
        result.categoryAxis = readAxis(categoryAxis);
        result.valueAxis = readAxis(valueAxis);
        // Only an axis without a format of its own takes the date code, so a format stated on the
        // axis is not overwritten.
        if (!scatter && !result.categoryAxis.numberFormat)
            result.categoryAxis.numberFormat = linkedDateCode(categoryAxis, categorySource);
    }
    result.date1904 = flag(&root, u"date1904");
    // The model lays chart text out at its own sizes; a copy in another format
    // takes the size this chart's text shows at.
    result.extras = ChartTextSize::extras(model::SourceFormat::pptx, chartTextSize(root));
    // The check runs last because it judges the finished model, after series, axes and grouping
    // have their final values.
    if (!model::ChartModel::isValid(result))
        return std::nullopt;
    return result;
}

// In hundredths of a point, as "sz" is written. The first paragraph with a positive size decides,
// held between 1 and 4000 points; without one the result is 1000, which is 10 points.
int PptxCharts::chartTextSize(const XElement& root)
{
    const XElement* txPr = cChild(&root, u"txPr");
    for (const XElement* paragraph : aChildren(txPr, u"p"))
        if (const XElement* defaults = aChild(aChild(paragraph, u"pPr"), u"defRPr"))
            if (const auto size = integerOf(defaults->attr(u"sz")); size && *size > 0)
                return int(std::clamp<int64_t>(*size, 100, 400000));
    return 1000;
}

const XElement* PptxCharts::seriesLabels(const std::vector<const XElement*>& series)
{
    // The five switches are the whole comparison. They go through flag, so a missing switch equals
    // one written as "0", and "1" equals "true".
    const auto shown = [](const XElement* labels) {
        return std::array<bool, 5>{flag(labels, u"delete"), flag(labels, u"showVal"), flag(labels, u"showPercent"),
                                   flag(labels, u"showCatName"), flag(labels, u"showSerName")};
    };
    const XElement* first = nullptr;
    for (const XElement* ser : series) {
        const XElement* own = cChild(ser, u"dLbls");
        // One series without labels of its own means there is no common set. An empty list of
        // series also ends in null.
        if (!own)
            return nullptr;
        if (!first)
            first = own;
        else if (shown(own) != shown(first))
            return nullptr;
    }
    return first;
}

std::optional<QString> PptxCharts::linkedDateCode(const XElement* axis, const XElement* cat)
{
    if (!axis)
        return std::nullopt;
    // An axis format that is not linked to the source is the axis's own and rules out the source's
    // code. An axis with no numFmt at all goes on to the source.
    if (const XElement* format = cChild(axis, u"numFmt"); format && format->attr(u"sourceLinked") != u"1")
        return std::nullopt;
    const XElement* cache = cacheOf(cat);
    // Only cached numbers from a reference qualify; text categories and literal numbers give none.
    if (!cache || cache->localName() != u"numCache")
        return std::nullopt;
    const XElement* formatCode = cChild(cache, u"formatCode");
    const QString code = formatCode ? formatCode->text() : QString();
    if (!model::ChartNumberFormat::isDateCode(code))
        return std::nullopt;
    return code;
}

// A null axis gives the default ChartAxis, so readChart can pass on whatever it found.
model::ChartAxis PptxCharts::readAxis(const XElement* axis)
{
    model::ChartAxis result;
    if (!axis)
        return result;
    const QString title = richText(cChild(cChild(axis, u"title"), u"tx"));
    if (!title.isEmpty())
        result.title = chartPlainText(title);
    const XElement* scaling = cChild(axis, u"scaling");
    result.minimum = realOf(cVal(scaling, u"min"));
    result.maximum = realOf(cVal(scaling, u"max"));
    result.gridLines = cChild(axis, u"majorGridlines") != nullptr;
    if (const XElement* format = cChild(axis, u"numFmt")) {
        const QString code = format->attr(u"formatCode").value_or(QString());
        // "General" in any letter case says nothing beyond the default, and a linked format
        // belongs to the data, so both leave numberFormat unset.
        if (!code.isEmpty() && code.compare(u"general", Qt::CaseInsensitive) != 0
            && format->attr(u"sourceLinked") != u"1")
            result.numberFormat = code;
    }
    // An axis whose labels the file places nowhere shows none, as a deleted one.
    result.visible = !flag(axis, u"delete") && cVal(axis, u"tickLblPos") != u"none";
    return result;
}

std::optional<QString> PptxCharts::legendPositionExt(const XElement* chart)
{
    for (const XElement* ext : cChildren(cChild(chart, u"extLst"), u"ext")) {
        // Other extensions may stand in the same list, so the uri picks the right one. Inside it
        // only the local name is compared, and the position is in "pos", not in "val".
        if (ext->attr(u"uri") != PptxCharts::kLegendExtensionUri)
            continue;
        for (const auto& node : ext->childNodes()) {
            const XElement* child = node->tryAs<XElement>();
            if (child && child->localName() == u"legend")
                return child->attr(u"pos");
        }
    }
    return std::nullopt;
}

QString PptxCharts::richText(const XElement* tx)
{
    if (!tx)
        return {};
    const XElement* rich = cChild(tx, u"rich");
    // A title taken from a cell has no rich text; its cached text is read the same way as a series
    // name.
    if (!rich)
        return seriesText(tx);
    QStringList paragraphs;
    for (const XElement* p : rich->elements(PptxNamespaces::a, u"p")) {
        QString text;
        for (const auto& node : p->childNodes()) {
            const XElement* run = node->tryAs<XElement>();
            if (!run || run->namespaceUri() != PptxNamespaces::a
                || (run->localName() != u"r" && run->localName() != u"fld"))
                continue;
            for (const XElement* t : run->elements(PptxNamespaces::a, u"t"))
                text += t->text();
        }
        paragraphs.append(text);
    }
    // Paragraphs become one line: "Sales" and "North" give "Sales North". The trim also turns a
    // text of empty paragraphs into an empty one, which callers treat as no title.
    return paragraphs.join(QLatin1Char(' ')).trimmed();
}

QString PptxCharts::seriesText(const XElement* tx)
{
    if (!tx)
        return {};
    // A literal text comes first, then the cached text of the referenced cell; with neither the
    // name is empty.
    if (const XElement* v = cChild(tx, u"v"))
        return v->text();
    if (const XElement* pt = cChild(cChild(cChild(tx, u"strRef"), u"strCache"), u"pt"))
        if (const XElement* v = cChild(pt, u"v"))
            return v->text();
    return {};
}

// Three cases: a missing element is false, an element without "val" is true, and otherwise only
// "1" and "true" are true.
bool PptxCharts::flag(const XElement* element, QStringView localName)
{
    const XElement* child = cChild(element, localName);
    if (!child)
        return false;
    const QString value = child->attr(u"val").value_or(QStringLiteral("true"));
    return value == u"1" || value == u"true";
}

model::Ref<model::ColorValue> PptxCharts::seriesColor(const XElement& ser, ChartType type)
{
    const XElement* spPr = cChild(&ser, u"spPr");
    // A line series is drawn by its outline, so its colour is in "ln"; the fill directly under
    // spPr is not looked at.
    if (type == ChartType::line)
        return solidFillColor(aChild(spPr, u"ln"));
    if (type == ChartType::scatter) {
        // The marker fill comes first, and the connecting line gives the colour only when the
        // marker has no solid fill.
        if (auto marker = solidFillColor(cChild(cChild(&ser, u"marker"), u"spPr")))
            return marker;
        return solidFillColor(aChild(spPr, u"ln"));
    }
    return solidFillColor(spPr);
}

// The first slot must hold a colour and the others must equal it. Points in their default colour
// were made null by pointColors, so a first point in its default colour already means no shared
// fill.
model::Ref<model::ColorValue> PptxCharts::sharedPointColor(const XElement& ser, size_t count)
{
    const std::optional<model::ChartPointColors> colors = pointColors(ser, count);
    if (!colors || colors->empty() || !colors->front())
        return nullptr;
    for (const auto& color : *colors)
        if (!model::colorEquals(color, colors->front()))
            return nullptr;
    return colors->front();
}

std::optional<model::ChartPointColors> PptxCharts::pointColors(const XElement& ser, size_t count)
{
    model::ChartPointColors colors(count);
    bool any = false;
    for (const XElement* point : cChildren(&ser, u"dPt")) {
        const auto index = integerOf(cVal(point, u"idx"));
        // The index comes from the file and is used to address the vector, so it is checked
        // against count first. The test for negatives must precede the unsigned cast, which would
        // turn -1 into a huge number.
        if (!index || *index < 0 || static_cast<uint64_t>(*index) >= count)
            continue;
        auto color = unlessDefault(solidFillColor(cChild(point, u"spPr")), *index);
        any = any || color != nullptr;
        // If an index appears twice, the later point replaces the earlier one.
        colors[static_cast<size_t>(*index)] = std::move(color);
    }
    // When no point departs from its default the result is none, not a list of nulls, so the
    // colours stay automatic.
    if (!any)
        return std::nullopt;
    return colors;
}

std::optional<std::vector<QString>> PptxCharts::categories(const XElement* cat)
{
    if (!cat)
        return std::nullopt;
    const XElement* cache = cacheOf(cat);
    // Numbers are written as numbers ("37261", not the file's "37261.0"), so
    // they show as a spreadsheet shows them.
    const bool numeric = cache && (cache->localName() == u"numCache" || cache->localName() == u"numLit");
    std::vector<QString> texts;
    for (const auto& text : pointTexts(cache)) {
        // A text in a number cache that does not parse as a number is kept as plain text, and a
        // missing point becomes an empty text so that later categories keep their place.
        const std::optional<double> number = numeric ? realOf(text) : std::nullopt;
        texts.push_back(number ? model::ChartNumbers::plain(*number) : chartPlainText(text.value_or(QString())));
    }
    return texts;
}

// Points that are missing or do not parse stay in the list as none; leaving them out would shift
// later values against their categories.
model::ChartValues PptxCharts::numbers(const XElement* source)
{
    model::ChartValues values;
    for (const auto& text : pointTexts(cacheOf(source)))
        values.push_back(text ? realOf(text) : std::nullopt);
    return values;
}

std::vector<std::optional<QString>> PptxCharts::pointTexts(const XElement* cache)
{
    if (!cache)
        return {};
    const int64_t declared = integerOf(cVal(cache, u"ptCount")).value_or(0);
    // The declared count comes from the file, so it is clamped before memory is reserved: a
    // negative count gives no slots and a huge one at most kMaxPointSlots.
    std::vector<std::optional<QString>> texts(
        static_cast<size_t>(std::clamp<int64_t>(declared, 0, kMaxPointSlots)));
    for (const XElement* point : cChildren(cache, u"pt")) {
        const auto index = integerOf(point->attr(u"idx"));
        if (!index || *index < 0 || *index >= kMaxPointSlots)
            continue;
        const auto slot = static_cast<size_t>(*index);
        // Points beyond the declared count widen the list: ptCount 3 with points at 0 and 4 gives
        // five slots, with 1 to 3 empty. The index check above keeps this growth within
        // kMaxPointSlots.
        if (texts.size() <= slot)
            texts.resize(slot + 1);
        const XElement* v = cChild(point, u"v");
        texts[slot] = v ? std::optional<QString>(v->text()) : std::nullopt;
    }
    return texts;
}

const XElement* PptxCharts::cacheOf(const XElement* source)
{
    if (!source)
        return nullptr;
    // References are tried before literals and numbers before text. A reference without a cache
    // falls through to the next form, and null is returned when none is there.
    if (const XElement* cache = cChild(cChild(source, u"numRef"), u"numCache"))
        return cache;
    if (const XElement* cache = cChild(cChild(source, u"strRef"), u"strCache"))
        return cache;
    if (const XElement* literal = cChild(source, u"numLit"))
        return literal;
    return cChild(source, u"strLit");
}

} // namespace pellavo::formats
