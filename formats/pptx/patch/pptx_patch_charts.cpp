// Charts saved in place: a changed chart edits its own part, so that what the
// chart model does not hold (fonts, effects, manual layout, number formats,
// other programs' extensions) survives; new elements come from the chart
// writer's builders, put at their schema places. The embedded workbook is
// replaced, kept or added as the data demands. A part without the shape the
// edit needs raises a state error, which the object patch turns into a refusal.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/package/package.h"
#include "formats/pptx/pptx_chart.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_chart_writer.h"
#include "formats/pptx/write/pptx_generator.h"
#include "formats/pptx/write/pptx_relations.h"
#include "model/base/text_form.h"
#include "model/chart/chart_model.h"
#include "model/chart/chart_number_format.h"
#include "model/objects/chart_object.h"
#include "model/style/color.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pellavo::formats {

using model::ChartModel;
using model::ChartType;

namespace {

// Applies the difference between two chart models to the chart's part and workbook. patchChart
// calls ChartHost, which finds the part through the frame's relationship, lets ChartPartPatch edit
// its root and then updates the workbook if the data changed. ChartPartPatch treats title and
// legend first; with an unchanged type it edits the group and the axes in place, otherwise it
// builds the plot anew. addChartParts instead creates workbook, chart part and relationships from
// a model. addEntry and replaceEntry write to the open package edit and note each name in the
// report.
const QString kChartWorkbookStem = QStringLiteral("ppt/embeddings/Microsoft_Excel_Worksheet");
const QString kChartPartStem = QStringLiteral("ppt/charts/chart");

std::vector<XName> chartNames(std::initializer_list<QStringView> localNames)
{
    std::vector<XName> out;
    out.reserve(localNames.size());
    for (QStringView name : localNames)
        out.push_back(XName{PptxNamespaces::c, name.toString()});
    return out;
}

// This function and those down to scalingOrder each hold one child sequence, built on the first
// call. The chart schema fixes these sequences, so an element that the code below inserts by order
// has to be named in the matching list.
XOrder chartSpaceOrder()
{
    static const std::vector<XName> order = chartNames(
        {u"date1904", u"lang", u"roundedCorners", u"AlternateContent", u"style", u"clrMapOvr", u"pivotSource",
         u"protection", u"chart", u"spPr", u"txPr", u"externalData", u"printSettings", u"userShapes", u"extLst"});
    return order;
}

XOrder chartOrder()
{
    static const std::vector<XName> order =
        chartNames({u"title", u"autoTitleDeleted", u"pivotFmts", u"view3D", u"floor", u"sideWall", u"backWall",
                    u"plotArea", u"legend", u"plotVisOnly", u"dispBlanksAs", u"showDLblsOverMax", u"extLst"});
    return order;
}

// The groups stand before the axes, so what regroup inserts belongs between c:layout and c:spPr.
XOrder plotAreaOrder()
{
    static const std::vector<XName> order = chartNames(
        {u"layout", u"areaChart", u"area3DChart", u"lineChart", u"line3DChart", u"stockChart", u"radarChart",
         u"scatterChart", u"pieChart", u"pie3DChart", u"doughnutChart", u"barChart", u"bar3DChart", u"ofPieChart",
         u"surfaceChart", u"surface3DChart", u"bubbleChart", u"valAx", u"catAx", u"dateAx", u"serAx", u"dTable",
         u"spPr", u"extLst"});
    return order;
}

XOrder legendOrder()
{
    static const std::vector<XName> order =
        chartNames({u"legendPos", u"legendEntry", u"layout", u"overlay", u"spPr", u"txPr", u"extLst"});
    return order;
}

// Merges the series sequences of several chart kinds. c:cat and c:val belong to bar, line, area
// and pie series, c:xVal and c:yVal to scatter and bubble ones, so their order relative to each
// other does not matter within one series.
XOrder seriesOrder()
{
    static const std::vector<XName> order = chartNames(
        {u"idx", u"order", u"tx", u"spPr", u"invertIfNegative", u"pictureOptions", u"marker", u"explosion", u"dPt",
         u"dLbls", u"trendline", u"errBars", u"cat", u"val", u"xVal", u"yVal", u"shape", u"smooth", u"bubbleSize",
         u"bubble3D", u"extLst"});
    return order;
}

// Merges the group kinds in the same way: c:barDir and c:scatterStyle, for example, do not meet in
// one group.
XOrder groupOrder()
{
    static const std::vector<XName> order = chartNames(
        {u"barDir", u"grouping", u"scatterStyle", u"varyColors", u"ser", u"dLbls", u"gapWidth", u"overlap",
         u"serLines", u"dropLines", u"hiLowLines", u"upDownBars", u"marker", u"smooth", u"firstSliceAng",
         u"holeSize", u"axId", u"extLst"});
    return order;
}

XOrder axisOrder()
{
    static const std::vector<XName> order = chartNames(
        {u"axId", u"scaling", u"delete", u"axPos", u"majorGridlines", u"minorGridlines", u"title", u"numFmt",
         u"majorTickMark", u"minorTickMark", u"tickLblPos", u"spPr", u"txPr", u"crossAx", u"crosses", u"crossesAt",
         u"crossBetween", u"auto", u"lblAlgn", u"lblOffset", u"majorUnit", u"minorUnit", u"noMultiLvlLbl",
         u"extLst"});
    return order;
}

XOrder scalingOrder()
{
    static const std::vector<XName> order = chartNames({u"logBase", u"orientation", u"max", u"min", u"extLst"});
    return order;
}

// Kinds such as bar3DChart and bubbleChart give false, so groupElement finds no group in a chart
// made of them and throws.
bool isChartGroupOfModel(QStringView name)
{
    return name == u"barChart" || name == u"lineChart" || name == u"pieChart" || name == u"doughnutChart"
        || name == u"areaChart" || name == u"scatterChart";
}

bool isChartAxis(QStringView name)
{
    return name == u"valAx" || name == u"catAx" || name == u"dateAx" || name == u"serAx";
}

bool isOwnLegendExtension(const XElement& element)
{
    return element.localName() == u"ext" && element.attr(u"uri") == PptxCharts::kLegendExtensionUri;
}

// A null parent gives null, so lookups can be nested, as retitle does with c:tx and c:rich, and
// tested once at the end.
XElement* chartChild(const XElement* parent, QStringView localName)
{
    return parent ? parent->element(PptxNamespaces::c, localName) : nullptr;
}

// Returns a separate vector, which lets callers remove the children while they walk it.
std::vector<XElement*> chartChildren(const XElement* parent, QStringView localName)
{
    return parent ? parent->elements(PptxNamespaces::c, localName).toVector() : std::vector<XElement*>{};
}

// The integer val of a chart child; a missing or unreadable one counts as 0.
int64_t chartIntVal(const XElement* parent, QStringView localName)
{
    const XElement* child = chartChild(parent, localName);
    const std::optional<QString> text = child ? child->attr(u"val") : std::nullopt;
    if (!text)
        return 0;
    const QByteArray bytes = text->trimmed().toLatin1();
    int64_t value = 0;
    // The whole trimmed text has to be a number: " 3 " gives 3, while "3x", "+3", an empty text or
    // a number beyond 64 bits gives 0.
    const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    return error == std::errc() && end == bytes.constData() + bytes.size() ? value : 0;
}

void removeChild(XElement& parent, XElement* child)
{
    if (child)
        (void)parent.remove(*child);
}

void removeChartChildren(XElement& parent, QStringView localName)
{
    for (XElement* child : chartChildren(&parent, localName))
        (void)parent.remove(*child);
}

// Blanks alone count as no text, so a title of three spaces is handled like a removed one.
std::optional<QString> trimmedText(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

bool groupsSeriesType(ChartType type)
{
    return type == ChartType::column || type == ChartType::bar || type == ChartType::line || type == ChartType::area;
}

bool isRoundType(ChartType type)
{
    return type == ChartType::pie || type == ChartType::doughnut;
}

// Pie, doughnut and scatter groups have no grouping, so their model value is read as clustered and
// a difference in it causes no edit.
model::ChartGrouping effectiveGrouping(const ChartModel& model)
{
    return groupsSeriesType(model.type) ? model.grouping : model::ChartGrouping::clustered;
}

// A missing list differs from a present one, even from an empty one. Within the lists, two unset
// entries are equal, and an unset entry differs from a colour.
bool samePointColors(const std::optional<model::ChartPointColors>& a, const std::optional<model::ChartPointColors>& b)
{
    if (!a || !b)
        return !a && !b;
    if (a->size() != b->size())
        return false;
    for (size_t i = 0; i < a->size(); ++i) {
        const auto& x = (*a)[i];
        const auto& y = (*b)[i];
        if (!x || !y) {
            if (x || y)
                return false;
        } else if (!(*x == *y)) {
            return false;
        }
    }
    return true;
}

// Compares by value, not by reference; two nulls are equal, and null differs from a colour.
bool sameColor(const model::Ref<model::ColorValue>& a, const model::Ref<model::ColorValue>& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

// The edits of one chart part, bound to its root: new elements take the
// prefixes the part declares.
class ChartPartPatch {
public:
    explicit ChartPartPatch(XElement& root) : m_root(root), m_build(root) {}

    [[nodiscard]] PptxChartBuild& build() { return m_build; }

    // Title and legend lie outside the plot area and are edited whatever the type. A new type goes
    // to regroup, and so does a change from column to bar, although both are stored as c:barChart.
    void apply(const ChartModel& before, const ChartModel& after)
    {
        title(before, after);
        legend(before, after);
        if (before.type == after.type) {
            group(before, after);
            axes(before, after);
        } else {
            regroup(after);
        }
    }

private:
    XElement& chart()
    {
        XElement* found = chartChild(&m_root, u"chart");
        // The exception's text becomes the reason of the refusal in patchChart.
        if (!found)
            throw XmlStateError("chart");
        return *found;
    }

    XElement& plotArea()
    {
        XElement* found = chartChild(&chart(), u"plotArea");
        if (!found)
            throw XmlStateError("plotArea");
        return *found;
    }

    // The one chart group the model can describe; a combination chart has more.
    XElement& groupElement()
    {
        XElement* found = nullptr;
        for (const XNodePtr& node : plotArea().childNodes()) {
            XElement* child = node->tryAs<XElement>();
            if (!child || child->namespaceUri() != PptxNamespaces::c || !isChartGroupOfModel(child->localName()))
                continue;
            // A bar group with a line group beside it ends here, because the model's flat series
            // list does not say which group a series belongs to.
            if (found)
                throw XmlStateError("Too many elements");
            found = child;
        }
        if (!found)
            throw XmlStateError("No element");
        return *found;
    }

    // Without a value the child is removed. A present child gets the new val and keeps its place
    // and other attributes; a missing one is built and put in by the given order.
    void setVal(XElement& parent, QStringView localName, const std::optional<QString>& value, XOrder order)
    {
        XElement* present = chartChild(&parent, localName);
        if (!value) {
            removeChild(parent, present);
            return;
        }
        if (present)
            present->putAttr(u"val", *value);
        else
            parent.insertOrdered(m_build.val(localName, *value), order);
    }

    // Writes the text into the first a:r of the first paragraph, so its font and size stay, and
    // removes the other paragraphs, runs, fields and breaks. With the runs "Sales " and "2023" and
    // the new text "Costs", the first becomes "Costs" and the second goes. Returns false with
    // nothing changed if there is no rich text, as in a title taken from a cell; the caller then
    // builds a new title.
    bool retitle(XElement& titleElement, const QString& text)
    {
        XElement* rich = chartChild(chartChild(&titleElement, u"tx"), u"rich");
        if (!rich)
            return false;
        const std::vector<XElement*> paragraphs = rich->elements(PptxNamespaces::a, u"p").toVector();
        if (paragraphs.empty())
            return false;
        for (size_t i = 1; i < paragraphs.size(); ++i)
            (void)rich->remove(*paragraphs[i]);
        XElement& p = *paragraphs.front();
        XElement* run = nullptr;
        for (XNodePtr node : p.children()) {
            XElement* child = node->tryAs<XElement>();
            if (!child || child->namespaceUri() != PptxNamespaces::a)
                continue;
            const QStringView name = child->localName();
            // Other children, such as a:pPr and a:endParaRPr, are passed over and keep the
            // paragraph's formatting.
            if (name != u"r" && name != u"fld" && name != u"br")
                continue;
            if (!run && name == u"r")
                run = child;
            else
                (void)p.remove(*child);
        }
        if (!run) {
            XElementPtr made = m_build.a(u"r", {}, {m_build.a(u"t")});
            run = made.get();
            // a:endParaRPr has to be the last child of its paragraph, so a new run goes in front
            // of it, or at the end if there is none.
            XElement* end = p.element(PptxNamespaces::a, u"endParaRPr");
            const std::optional<size_t> at = end ? p.indexOf(*end) : std::nullopt;
            p.insert(at.value_or(p.childCount()), std::move(made));
        }
        XElement* t = run->element(PptxNamespaces::a, u"t");
        if (!t) {
            XElementPtr made = m_build.a(u"t");
            t = made.get();
            run->append(std::move(made));
        }
        if (t->text() != text)
            t->setText(text);
        return true;
    }

    void title(const ChartModel& before, const ChartModel& after)
    {
        if (before.title == after.title)
            return;
        XElement& c = chart();
        const QString text = trimmedText(after.title).value_or(QString());
        XElement* present = chartChild(&c, u"title");
        // Added first if missing, so the lookup that follows finds an element for both branches to
        // write to.
        if (!chartChild(&c, u"autoTitleDeleted"))
            c.insertOrdered(m_build.val(u"autoTitleDeleted", QStringLiteral("0")), chartOrder());
        XElement* deleted = chartChild(&c, u"autoTitleDeleted");
        if (text.isEmpty()) {
            removeChild(c, present);
            // Removing c:title is not enough: a chart with one series may show that series' name
            // as an automatic title unless this flag is 1.
            deleted->putAttr(u"val", QStringLiteral("1"));
            return;
        }
        deleted->putAttr(u"val", QStringLiteral("0"));
        if (present && retitle(*present, text))
            return;
        // A title that retitle could not edit goes before the new one is inserted, since c:chart
        // takes a single c:title.
        removeChild(c, present);
        c.insertOrdered(m_build.title(text, 1800), chartOrder());
    }

    // A hidden legend has no c:legend to hold its position, so the position is put into an
    // extension of c:chart. Showing the legend again drops that extension and writes the position
    // to c:legendPos.
    void legend(const ChartModel& before, const ChartModel& after)
    {
        if (before.legendVisible == after.legendVisible && before.legendPosition == after.legendPosition)
            return;
        XElement& c = chart();
        XElement* present = chartChild(&c, u"legend");
        // The own extension is dropped in either case: a visible legend does not need it, and a
        // hidden one gets a new one below, which would otherwise stand beside the old.
        if (XElement* extLst = chartChild(&c, u"extLst")) {
            for (XNodePtr node : extLst->children()) {
                XElement* child = node->tryAs<XElement>();
                if (child && isOwnLegendExtension(*child))
                    (void)extLst->remove(*child);
            }
            if (!extLst->firstElement())
                (void)c.remove(*extLst);
        }
        if (!after.legendVisible) {
            removeChild(c, present);
            // Looked up again, because the list may have been removed above when the own extension
            // was its last element.
            XElement* extLst = chartChild(&c, u"extLst");
            if (!extLst) {
                XElementPtr made = m_build.c(u"extLst");
                extLst = made.get();
                c.insertOrdered(std::move(made), chartOrder());
            }
            extLst->append(m_build.legendExtension(after.legendPosition));
            return;
        }
        if (!present) {
            c.insertOrdered(m_build.legend(after.legendPosition), chartOrder());
            return;
        }
        // The builder's legend carries the position letter the reader expects.
        const XElementPtr built = m_build.legend(after.legendPosition);
        setVal(*present, u"legendPos", chartChild(built.get(), u"legendPos")->attr(u"val"), legendOrder());
        // A manual layout fixes the legend's place and would override the new position.
        removeChild(*present, chartChild(present, u"layout"));
    }

    // Drops the group and the axes and inserts what the builder makes from the new model. The plot
    // area's other children, such as c:layout and c:spPr, stay. Formatting of series and axes that
    // the model does not hold is lost here, unlike in group and axes.
    void regroup(const ChartModel& after)
    {
        XElement& area = plotArea();
        for (XNodePtr node : area.children()) {
            XElement* child = node->tryAs<XElement>();
            if (!child || child->namespaceUri() != PptxNamespaces::c)
                continue;
            const QStringView name = child->localName();
            // A chart read as a model holds its one group and no other kind beside it.
            if (isChartGroupOfModel(name) || isChartAxis(name))
                (void)area.remove(*child);
        }
        for (XElementPtr& element : m_build.plot(after))
            area.insertOrdered(std::move(element), plotAreaOrder());
    }

    // Edits the single group in place. Series are paired by position: the k-th series of the model
    // with the k-th c:ser by c:order. If the middle one of three series is deleted, the second
    // element takes over the third's data and the third element is removed.
    void group(const ChartModel& before, const ChartModel& after)
    {
        XElement& g = groupElement();
        const ChartType type = after.type;
        if (effectiveGrouping(before) != effectiveGrouping(after)) {
            if (groupsSeriesType(type))
                setVal(g, u"grouping", chartGroupingName(after.grouping, type), groupOrder());
            if (type == ChartType::column || type == ChartType::bar) {
                if (after.grouping == model::ChartGrouping::clustered) {
                    XElement* overlap = chartChild(&g, u"overlap");
                    // Stacked bars need an overlap of 100 to stand on one another. Going back to
                    // clustered removes just that value, so an overlap of -20, say, stays.
                    if (overlap && overlap->attr(u"val") == u"100")
                        (void)g.remove(*overlap);
                } else {
                    setVal(g, u"overlap", QStringLiteral("100"), groupOrder());
                }
            }
        }

        const int count = chartPointCount(after);
        const bool dataChanged = !PptxPatcher::sameChartData(before, after);
        std::vector<XElement*> existing = chartChildren(&g, u"ser");
        // The place in the XML need not match c:order. Elements with the orders 2, 0, 1 are taken
        // as second, third, first. The stable sort keeps equal or missing orders in document
        // sequence.
        std::stable_sort(existing.begin(), existing.end(), [](const XElement* x, const XElement* y) {
            return chartIntVal(x, u"order") < chartIntVal(y, u"order");
        });
        // New series are numbered above the highest idx in use: with 0 and 3 present, the next are
        // 4 and 5. Counting the elements would start at 2 and reach the used 3 with the second
        // addition.
        int64_t nextIdx = 0;
        for (const XElement* ser : existing)
            nextIdx = std::max(nextIdx, chartIntVal(ser, u"idx") + 1);

        for (size_t k = 0; k < after.series.size(); ++k) {
            const model::ChartSeries& s = after.series[k];
            const model::ChartSeries* o = k < before.series.size() ? &before.series[k] : nullptr;
            if (k >= existing.size()) {
                XElementPtr made = m_build.series(after, int(k), count);
                XElement* added = made.get();
                const std::vector<XElement*> present = chartChildren(&g, u"ser");
                if (present.empty()) {
                    g.insertOrdered(std::move(made), groupOrder());
                } else {
                    // Goes directly behind the last c:ser. The children are read again for each
                    // added series, so a second one lands behind the first.
                    g.insert(*g.indexOf(*present.back()) + 1, std::move(made));
                }
                // Overrides the idx the builder gave, since the series' position may already be
                // the idx of another element.
                setVal(*added, u"idx", model::intText(nextIdx++), seriesOrder());
                continue;
            }
            XElement& e = *existing[k];
            // Written for each kept series, even when its data is unchanged, so the orders run
            // from 0 without gaps.
            setVal(e, u"order", model::intText(int64_t(k)), seriesOrder());
            if (dataChanged)
                seriesData(e, after, int(k), count);
            // There is no old series when the part holds more c:ser elements than the old model;
            // the colour is then written without a comparison.
            if (!o || !sameColor(o->color, s.color))
                recolor(e, type, *chartSeriesColor(s, int64_t(k)));
            // In pie and doughnut charts the colours belong to the points, so the c:dPt elements
            // are rebuilt together when the number of values or a point colour changes. Other
            // types keep theirs, apart from those seriesData trims.
            if (isRoundType(type)
                && (!o || o->values.size() != s.values.size() || !samePointColors(o->pointColors, s.pointColors))) {
                removeChartChildren(e, u"dPt");
                for (XElementPtr& point : m_build.dataPoints(after, s))
                    e.insertOrdered(std::move(point), seriesOrder());
            }
        }
        // Elements beyond the model's last series have no partner and go.
        for (size_t k = after.series.size(); k < existing.size(); ++k)
            (void)g.remove(*existing[k]);

        // This early return is harmless while the labels are the last step; a step added behind it
        // would be skipped whenever the labels are unchanged.
        if (before.dataLabels == after.dataLabels)
            return;
        removeChartChildren(g, u"dLbls");
        g.insertOrdered(m_build.dataLabels(after.dataLabels, type), groupOrder());
        // Labels on a series take precedence over those of the group, so they go, or the new
        // setting would not show there. Added series are cleared as well, as they are already in
        // the group.
        for (XElement* ser : chartChildren(&g, u"ser"))
            removeChartChildren(*ser, u"dLbls");
    }

    // The data references of one series, as the writer makes them.
    void seriesData(XElement& e, const ChartModel& after, int k, int count)
    {
        const XElementPtr fresh = m_build.series(after, k, count);
        const auto replaceWithFresh = [&](QStringView name) {
            // The old child goes first, whether or not the new series has one: if the builder
            // leaves out c:tx, for example, the series ends up without it. The new child belongs
            // to the temporary series and is detached before it moves.
            removeChartChildren(e, name);
            if (XElement* made = chartChild(fresh.get(), name)) {
                XNodePtr detached = fresh->remove(*made);
                e.insertOrdered(staticNodeCast<XElement>(std::move(detached)), seriesOrder());
            }
        };
        replaceWithFresh(u"tx");
        if (after.type == ChartType::scatter) {
            replaceWithFresh(u"xVal");
            replaceWithFresh(u"yVal");
        } else {
            replaceWithFresh(u"cat");
            replaceWithFresh(u"val");
        }
        const int64_t values = int64_t(after.series[size_t(k)].values.size());
        // Point formats beyond the data have nothing to apply to: going from five values to three
        // removes those with idx 3 and 4.
        for (XElement* point : chartChildren(&e, u"dPt"))
            if (chartIntVal(point, u"idx") >= values)
                (void)e.remove(*point);
    }

    // The builder returns a c:spPr and, for some types, a c:marker behind it. A line series takes
    // the colour on its a:ln, a scatter series on its marker, and the others as the fill of
    // c:spPr. A c:spPr that a scatter series already has is left as it is.
    void recolor(XElement& e, ChartType type, const model::ColorValue& color)
    {
        std::vector<XElementPtr> shape = m_build.seriesShape(type, color);
        XElement* spPr = chartChild(&e, u"spPr");
        if (spPr) {
            if (type == ChartType::line) {
                XElement* ln = spPr->element(PptxNamespaces::a, u"ln");
                if (!ln) {
                    XElementPtr made = m_build.a(u"ln");
                    ln = made.get();
                    spPr->append(std::move(made));
                }
                // Just the fill of the line is exchanged, so width and dash stay. The fill is the
                // first child of a:ln in the schema, hence the insertion at 0.
                ln->removeWhere([](const XElement& child) {
                    const QStringView name = child.localName();
                    return child.namespaceUri() == PptxNamespaces::a
                        && (name == u"noFill" || name == u"solidFill" || name == u"gradFill" || name == u"pattFill");
                });
                ln->insert(0, m_build.a(u"solidFill", {}, {m_build.color(color)}));
            } else if (type != ChartType::scatter) {
                spPr->removeWhere([](const XElement& child) {
                    const QStringView name = child.localName();
                    return child.namespaceUri() == PptxNamespaces::a
                        && (name == u"noFill" || name == u"solidFill" || name == u"gradFill" || name == u"pattFill"
                            || name == u"blipFill" || name == u"grpFill");
                });
                size_t at = 0;
                for (const XNodePtr& node : spPr->childNodes()) {
                    const XElement* child = node->tryAs<XElement>();
                    if (child && child->namespaceUri() == PptxNamespaces::a
                        && (child->localName() == u"xfrm" || child->localName() == u"custGeom"
                            || child->localName() == u"prstGeom"))
                        ++at;
                }
                // The geometry children lead c:spPr; count element places, not nodes.
                size_t index = 0;
                // With the nodes blank text, a:xfrm, blank text, a:prstGeom, a:ln, two geometry
                // elements are counted and the walk stops at index 4, right behind a:prstGeom.
                // Using the count 2 as the index would put the fill before a:prstGeom.
                for (size_t seen = 0; index < spPr->childCount() && seen < at; ++index)
                    if (spPr->childNodes()[index]->tryAs<XElement>())
                        ++seen;
                spPr->insert(index, m_build.a(u"solidFill", {}, {m_build.color(color)}));
            }
        } else if (!shape.empty()) {
            e.insertOrdered(std::move(shape.front()), seriesOrder());
        }
        if (shape.size() < 2)
            return;
        if (type == ChartType::scatter) {
            removeChartChildren(e, u"marker");
            e.insertOrdered(std::move(shape[1]), seriesOrder());
        } else if (type == ChartType::line && !chartChild(&e, u"marker")) {
            // A line series that has a marker keeps it unchanged; the builder's marker is for
            // series without one.
            e.insertOrdered(std::move(shape[1]), seriesOrder());
        }
    }

    // Finds the two axes and passes each to axis with the number format it should carry. Pie and
    // doughnut charts have no axes, and an axis missing from the part is skipped without an error.
    void axes(const ChartModel& before, const ChartModel& after)
    {
        const ChartType type = after.type;
        if (isRoundType(type))
            return;
        XElement& area = plotArea();
        XElement* x = nullptr;
        XElement* y = nullptr;
        // Both axes of a scatter chart are c:valAx, so c:axPos tells them apart: b or t is the
        // horizontal one, and anything else, a missing position included, the vertical one. The
        // first match of each sort is taken.
        if (type == ChartType::scatter) {
            for (XElement* axis : chartChildren(&area, u"valAx")) {
                const std::optional<QString> position = cVal(axis, u"axPos");
                const bool horizontal = position && (*position == u"b" || *position == u"t");
                if (horizontal && !x)
                    x = axis;
                else if (!horizontal && !y)
                    y = axis;
            }
        } else {
            x = chartChild(&area, u"catAx");
            if (!x)
                x = chartChild(&area, u"dateAx");
            y = chartChild(&area, u"valAx");
        }
        // A new grouping forces the value axis format to be rewritten even if the axis itself is
        // unchanged, because percent stacking brings its own format, 0%, and leaving it has to
        // drop that again.
        const bool groupingChanged = effectiveGrouping(before) != effectiveGrouping(after);
        // Categories written anew are text: a code the axis took from their
        // numbers (the dates of a date axis) goes onto the axis itself.
        const bool categoriesRewritten = type != ChartType::scatter && after.categoryAxis.numberFormat
            && !PptxPatcher::sameChartData(before, after);
        if (x)
            axis(*x, before.categoryAxis, after.categoryAxis,
                 type == ChartType::scatter || categoriesRewritten ? after.categoryAxis.numberFormat : std::nullopt,
                 categoriesRewritten, std::nullopt);
        if (y) {
            std::optional<QString> linked;
            if (groupsSeriesType(type) && after.grouping == model::ChartGrouping::percentStacked)
                linked = QStringLiteral("0%");
            axis(*y, before.valueAxis, after.valueAxis, after.valueAxis.numberFormat, groupingChanged, linked);
        }
    }

    // Writes the differences between the two axis states. With rewriteFormat set, equal states
    // still go through, but then just c:numFmt is written. Fonts, lines and tick marks are not
    // touched.
    void axis(XElement& el, const model::ChartAxis& old, const model::ChartAxis& now,
              const std::optional<QString>& format, bool rewriteFormat, const std::optional<QString>& linked)
    {
        if (old == now && !rewriteFormat)
            return;
        if (old.visible != now.visible)
            setVal(el, u"delete", now.visible ? QStringLiteral("0") : QStringLiteral("1"), axisOrder());
        if (old.minimum != now.minimum || old.maximum != now.maximum) {
            XElement* scaling = chartChild(&el, u"scaling");
            if (!scaling) {
                // A new c:scaling starts with an orientation, and the bounds are then placed
                // around it by scalingOrder.
                XElementPtr made = m_build.c(u"scaling", {}, {m_build.val(u"orientation", QStringLiteral("minMax"))});
                scaling = made.get();
                el.insertOrdered(std::move(made), axisOrder());
            }
            // A bound without number text would leave an empty val: it goes.
            const auto bound = [](const std::optional<double>& value) -> std::optional<QString> {
                if (!value || !std::isfinite(*value))
                    return std::nullopt;
                return model::ChartNumbers::plain(*value, QStringLiteral("."));
            };
            // An unset bound gives nullopt, so setVal removes the element and the axis goes back
            // to automatic scaling at that end.
            setVal(*scaling, u"max", bound(now.maximum), scalingOrder());
            setVal(*scaling, u"min", bound(now.minimum), scalingOrder());
        }
        if (old.gridLines != now.gridLines) {
            XElement* present = chartChild(&el, u"majorGridlines");
            // Grid lines that are already there stay with their formatting, although the model
            // says they are newly switched on.
            if (now.gridLines && !present)
                el.insertOrdered(m_build.gridlines(), axisOrder());
            else if (!now.gridLines)
                removeChild(el, present);
        }
        if (old.title != now.title) {
            const std::optional<QString> text = trimmedText(now.title);
            XElement* present = chartChild(&el, u"title");
            if (text) {
                if (!present || !retitle(*present, *text)) {
                    removeChild(el, present);
                    // The last argument tells the builder whether the axis stands at the left or
                    // right side. An axis without c:axPos is treated as a bottom axis.
                    const QString position = cVal(&el, u"axPos").value_or(QStringLiteral("b"));
                    el.insertOrdered(m_build.title(*text, 1330, position == u"l" || position == u"r"), axisOrder());
                }
            } else {
                removeChild(el, present);
            }
        }
        if (old.numberFormat == now.numberFormat && !rewriteFormat)
            return;
        // Replaced whole instead of having its code edited, so that the builder decides between
        // the explicit and the linked format.
        removeChartChildren(el, u"numFmt");
        el.insertOrdered(m_build.numFmt(format, linked), axisOrder());
    }

    XElement& m_root;
    PptxChartBuild m_build;
};

// The patcher's parts, names and relationships as chart code needs them.
class ChartHost {
public:
    explicit ChartHost(PptxPatcher& patcher) : m_patcher(patcher) {}

    // Edits the chart part first and then, if the data changed, its workbook. The chart's XML
    // caches the values, while a program opens the workbook to edit them, so both have to hold the
    // same data.
    void patch(const ChartModel& before, const ChartModel& after, const XElement& frame, const QString& slidePart)
    {
        if (before == after)
            return;
        const std::optional<QString> target = m_patcher.relationshipTarget(slidePart, chartRelIdOf(frame));
        if (!target || !m_patcher.package().contains(*target))
            throw XmlStateError("chartPart");
        const QString chartPart = *target;
        XElement* root = m_patcher.openPart(chartPart).root();
        if (!root)
            throw XmlStateError("chartPart");
        ChartPartPatch edit(*root);
        edit.apply(before, after);
        // A change of title, colour or axis ends here and leaves the workbook with whatever else
        // it contains.
        if (PptxPatcher::sameChartData(before, after))
            return;

        QByteArray workbook = PptxCharts::workbook(after);
        XElement* external = chartChild(root, u"externalData");
        const std::optional<QString> oldId =
            external ? external->relationshipAttr(u"id") : std::nullopt;
        const std::optional<QString> current = oldId ? m_patcher.relationshipTarget(chartPart, oldId) : std::nullopt;
        // An embedded .xlsx is overwritten under its own name, so c:externalData and its
        // relationship stay valid. Without one, or with a target that is no .xlsx or not in the
        // package, a new workbook is added below.
        if (current && current->toLower().endsWith(QStringLiteral(".xlsx")) && m_patcher.package().contains(*current)) {
            m_patcher.replaceEntry(*current, std::move(workbook));
            return;
        }
        const QString name = m_patcher.freshName(kChartWorkbookStem, QStringLiteral(".xlsx"));
        m_patcher.addEntry(name, std::move(workbook));
        const QString id = m_patcher.relsOf(chartPart).ensure(PptxRelationshipTypes::package,
                                                               PptxRelations::relativePartPath(chartPart, name));
        if (external) {
            // The old relationship is recorded as kept before the c:externalData that refers to it
            // goes. The new element then takes its place with the new id.
            if (oldId)
                m_patcher.keepRelationship(chartPart, *oldId);
            (void)root->remove(*external);
        }
        root->insertOrdered(edit.build().externalData(id), chartSpaceOrder());
    }

    // Builds from the inside out: the chart XML contains the id of the workbook relationship, so
    // workbook and relationship come first. Returns the id by which the source part refers to the
    // new chart.
    QString create(const QString& sourcePart, const ChartModel& model)
    {
        const QString chartPart = m_patcher.freshName(kChartPartStem, QStringLiteral(".xml"));
        const QString workbook = m_patcher.freshName(kChartWorkbookStem, QStringLiteral(".xlsx"));
        m_patcher.addEntry(workbook, PptxCharts::workbook(model));
        const QString workbookId = m_patcher.relsOf(chartPart).ensure(
            PptxRelationshipTypes::package, PptxRelations::relativePartPath(chartPart, workbook));
        m_patcher.addXmlPart(chartPart, PptxCharts::chartSpace(model, workbookId), PptxContentTypes::chart);
        return m_patcher.relsOf(sourcePart).ensure(PptxRelationshipTypes::chart,
                                                  PptxRelations::relativePartPath(sourcePart, chartPart));
    }

private:
    PptxPatcher& m_patcher;
};

} // namespace

QString chartGroupingName(model::ChartGrouping grouping, ChartType type)
{
    switch (grouping) {
    case model::ChartGrouping::percentStacked:
        return QStringLiteral("percentStacked");
    case model::ChartGrouping::stacked:
        return QStringLiteral("stacked");
    case model::ChartGrouping::clustered:
        break;
    }
    // The schema's grouping for line and area charts has no "clustered"; their plain form is
    // called "standard". Columns and bars use "clustered".
    return type == ChartType::column || type == ChartType::bar ? QStringLiteral("clustered")
                                                               : QStringLiteral("standard");
}

// Tells whether the workbook can stay as it is. Titles, colours and axes are not compared. A type
// change matters just to or from scatter, which uses x values instead of categories: column to
// line can be the same data, column to scatter is not.
bool PptxPatcher::sameChartData(const ChartModel& a, const ChartModel& b)
{
    if (a.type != b.type && (a.type == ChartType::scatter || b.type == ChartType::scatter))
        return false;
    if (a.series.size() != b.series.size() || a.categories != b.categories)
        return false;
    for (size_t i = 0; i < a.series.size(); ++i) {
        const model::ChartSeries& x = a.series[i];
        const model::ChartSeries& y = b.series[i];
        if (x.name != y.name || x.values != y.values || x.xValues.has_value() != y.xValues.has_value())
            return false;
        if (x.xValues && *x.xValues != *y.xValues)
            return false;
    }
    return true;
}

// Both objects must have a model. A state error raised while the part is edited turns into a
// refusal for this object, with the error's text, such as "plotArea", as its reason.
void PptxPatcher::patchChart(const model::ChartObject& before, const model::ChartObject& after, XElement& frame,
                             const QString& slidePart)
{
    try {
        ChartHost(*this).patch(*before.model(), *after.model(), frame, slidePart);
    } catch (const XmlStateError& error) {
        refuse(after.id(), QString::fromUtf8(error.what()));
    }
}

// Returns the relationship id that the new graphic frame in the source part has to carry.
QString PptxPatcher::addChartParts(const QString& sourcePart, const model::ChartObject& chart)
{
    return ChartHost(*this).create(sourcePart, *chart.model());
}

// Works just while a package edit is open and throws otherwise. A workbook needs a content type in
// the package, so the default for xlsx is set before the entry is added.
void PptxPatcher::addEntry(const QString& name, QByteArray bytes)
{
    if (!m_edit)
        throw std::logic_error("PptxPatcher: acrescentar entradas só dentro de patch()");
    if (name.toLower().endsWith(QStringLiteral(".xlsx")))
        ensureDefault(QStringLiteral("xlsx"), PptxContentTypes::workbook);
    m_edit->add(name, std::move(bytes));
    m_report.added.insert(name);
}

// Needs an open edit as well. The name stays the same, so no content type or relationship has to
// change.
void PptxPatcher::replaceEntry(const QString& name, QByteArray bytes)
{
    if (!m_edit)
        throw std::logic_error("PptxPatcher: substituir entradas só dentro de patch()");
    m_edit->replace(name, std::move(bytes));
    m_report.replaced.insert(name);
}

void PptxPatcher::keepRelationship(const QString& partName, const QString& relationshipId)
{
    m_keptRelationships.emplace(partName, relationshipId);
}

} // namespace pellavo::formats
