/*
 * Writes a chart model into the ODF element tree of an embedded chart object.
 * OdpCharts::objectFiles parses a minimal content.xml and runs OdpChartWriter::write on it without
 * a previous model, so a new chart takes the same path as an edit; given a previous model, write
 * touches mainly what differs. It settles the text size first, then goes through title, legend,
 * plot area, axes, series and data table, sharing one row count between cell ranges and table.
 * styleOf gives an element a style that no other chart element uses, so a change to one does not
 * reach its neighbours.
 */
#include "formats/odp/odp_chart_writer.h"

#include "formats/codec/chart_text_size.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/odp_chart_svg.h"
#include "formats/odp/odp_charts.h"
#include "formats/xml/xml_part.h"
#include "model/chart/chart_model.h"
#include "model/base/text_form.h"
#include "model/chart/chart_number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <stdexcept>

namespace pellavo::formats {

using model::ChartType;

namespace {

// Kept as a constant because axis() needs it to step over 3D scene elements when it looks for the
// place of a new axis.
const QString kOcwDr3dNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0");

// The namespaces every part of a chart object declares, in this order.
QString ocwDeclarations()
{
    // The prefixes are used literally in the skeleton strings of objectFiles, so renaming one here
    // means changing those strings too.
    static const std::pair<const char*, const char*> table[] = {
        {"office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
        {"style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
        {"text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
        {"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
        {"draw", "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"},
        {"fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
        {"xlink", "http://www.w3.org/1999/xlink"},
        {"svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
        {"chart", "urn:oasis:names:tc:opendocument:xmlns:chart:1.0"},
        {"dr3d", "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0"},
        {"meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0"},
        {"number", "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"},
        {"loext", "urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0"},
        {"pellavo", "urn:quorvane:names:pellavo:1.0"},
    };
    QString out;
    for (const auto& [prefix, uri] : table) {
        if (!out.isEmpty())
            out += u' ';
        out += QStringLiteral("xmlns:") + QLatin1String(prefix) + QStringLiteral("=\"") + QLatin1String(uri) + u'"';
    }
    return out;
}

const QString kOcwXmlHead = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

// The prefix declared for an attribute whose namespace has none in scope.
QString ocwPrefixHint(const QString& namespaceUri)
{
    // The chart namespace is answered here and does not reach standardPrefix. An unknown namespace
    // ends as an empty hint.
    if (namespaceUri == kOdfChartNs)
        return QStringLiteral("chart");
    return OdfNames::standardPrefix(namespaceUri).value_or(QString());
}

// What a chart type becomes in ODF terms: the class of the whole chart, the class of its series,
// and the grouping that really applies to the type.
struct OcwClass {
    QString chart;
    QString series;
    model::ChartGrouping grouping;
    bool vertical;
};

// The grouping is passed on for column, bar, line and area and forced to clustered for pie,
// doughnut and scatter. A leftover stacked setting on a pie therefore neither reaches the file nor
// counts as a change when write compares two models.
OcwClass ocwClassOf(const model::ChartModel& model)
{
    switch (model.type) {
    case ChartType::column: return {QStringLiteral("chart:bar"), QStringLiteral("chart:bar"), model.grouping, false};
    case ChartType::bar: return {QStringLiteral("chart:bar"), QStringLiteral("chart:bar"), model.grouping, true};
    case ChartType::line: return {QStringLiteral("chart:line"), QStringLiteral("chart:line"), model.grouping, false};
    case ChartType::area: return {QStringLiteral("chart:area"), QStringLiteral("chart:area"), model.grouping, false};
    case ChartType::pie:
        return {QStringLiteral("chart:circle"), QStringLiteral("chart:circle"), model::ChartGrouping::clustered, false};
    case ChartType::doughnut:
        // A ring is named on the chart element alone; its series carry the circle class.
        return {QStringLiteral("chart:ring"), QStringLiteral("chart:circle"), model::ChartGrouping::clustered, false};
    case ChartType::scatter:
        return {QStringLiteral("chart:scatter"), QStringLiteral("chart:scatter"), model::ChartGrouping::clustered, false};
    }
    // Reached for a type value outside the enumeration, which is then written as columns.
    return {QStringLiteral("chart:bar"), QStringLiteral("chart:bar"), model.grouping, false};
}

bool ocwPieLike(ChartType type)
{
    return type == ChartType::pie || type == ChartType::doughnut;
}

// The longest of the categories, values and x values decides, so that no list is cut off: 3
// categories with a series of 5 values give 5 rows, and table() fills the two missing categories
// with empty text.
int ocwRowCount(const model::ChartModel& model)
{
    size_t rows = model.categories.size();
    for (const model::ChartSeries& series : model.series) {
        rows = std::max(rows, series.values.size());
        if (series.xValues)
            rows = std::max(rows, series.xValues->size());
    }
    // The cap leaves room for the header row, so the last row number, rows + 1, still fits in 32
    // bits.
    return int(std::min<size_t>(rows, size_t(INT32_MAX - 2)));
}

// Spreadsheet letters for a zero-based column: 0 is A, 25 is Z, 26 is AA.
QString ocwColumnLetters(int64_t index)
{
    QString letters;
    // The letters have no zero digit, hence the n - 1 in both steps. Index 26 starts at n = 27: 26
    // % 26 gives A and 26 / 26 leaves 1, which gives the second A and ends the loop.
    for (int64_t n = index + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + int((n - 1) % 26)));
    return letters;
}

// Data starts in row 2, below the header, so rows data rows end in row rows + 1: column 1 with 4
// rows gives local-table.$B$2:.$B$5. The table name must match the one that table() writes.
QString ocwRange(int64_t column, int rows)
{
    const QString letters = ocwColumnLetters(column);
    return QStringLiteral("local-table.$") + letters + QStringLiteral("$2:.$") + letters + u'$'
        + QString::number(int64_t(rows) + 1);
}

// Series names stand in row 1, so column 1 gives local-table.$B$1.
QString ocwHeaderCell(int64_t column)
{
    return QStringLiteral("local-table.$") + ocwColumnLetters(column) + QStringLiteral("$1");
}

// Two decimals, then trailing zeros and a trailing point cut: 8.1, 4.95, 12.
QString ocwPt(double value)
{
    return svgNumber(value);
}

// A missing colour counts as 0, which is black. Bits above the low 24 are dropped before
// formatting.
QString ocwHex(const model::Ref<model::FixedColor>& color)
{
    return OdfUnits::hexColor(color ? uint32_t(color->rgb) & 0xFFFFFF : 0);
}

// An absent title and one made of blanks both come back empty, which callers take as the sign to
// remove the title element.
QString ocwTrimmedTitle(const std::optional<QString>& title)
{
    return title ? title->trimmed() : QString();
}

// The sequence in which ODF expects the children of the chart element. insertOrdered takes its
// ranks from the positions here, so the order of the names matters.
const std::vector<QStringView>& ocwChartOrder()
{
    static const std::vector<QStringView> order{u"title", u"subtitle", u"footer", u"legend", u"plot-area"};
    return order;
}

// The same kind of ranking for the children of an axis.
const std::vector<QStringView>& ocwAxisOrder()
{
    static const std::vector<QStringView> order{u"title", u"categories", u"grid"};
    return order;
}

bool ocwValuesEqual(const std::optional<model::ChartValues>& a, const std::optional<model::ChartValues>& b)
{
    return a == b;
}

// Compares the colours with colorEquals instead of comparing the references. Two absent lists are
// equal, but an absent list differs from an empty one, as the first stands for automatic colours.
bool ocwPointColorsEqual(const std::optional<model::ChartPointColors>& a, const std::optional<model::ChartPointColors>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    if (a->size() != b->size())
        return false;
    for (size_t i = 0; i < a->size(); ++i)
        if (!model::colorEquals((*a)[i], (*b)[i]))
            return false;
    return true;
}

} // namespace

// --- Members ---

OdpChartWriter::OdpChartWriter(XElement& root, OdfNames& names, model::ResolvedChart resolved, int64_t width,
                               int64_t height)
    : m_root(root), m_names(names), m_resolved(std::move(resolved)), m_width(width), m_height(height)
{
}

// Finds the container of automatic styles once and remembers it in m_auto; the element must stay
// in the tree for as long as the writer works.
XElement& OdpChartWriter::automaticStyles()
{
    if (m_auto)
        return *m_auto;
    if (XElement* found = m_root.element(kOdfOfficeNs, u"automatic-styles"))
        return *(m_auto = found);
    XElementPtr created = make(kOdfOfficeNs, u"automatic-styles");
    m_auto = created.get();
    // ODF wants automatic styles ahead of the body, so a new container goes directly before it and
    // is appended only when there is no body.
    if (XElement* body = m_root.element(kOdfOfficeNs, u"body"))
        m_root.insert(*m_root.indexOf(*body), created);
    else
        m_root.append(created);
    return *m_auto;
}

// Looked up once and remembered. Without the full path down to the chart element there is nothing
// to write into, so the call throws instead of building a partial document.
XElement& OdpChartWriter::chart()
{
    if (m_chart)
        return *m_chart;
    XElement* body = m_root.element(kOdfOfficeNs, u"body");
    XElement* office = body ? body->element(kOdfOfficeNs, u"chart") : nullptr;
    m_chart = office ? office->element(kOdfChartNs, u"chart") : nullptr;
    if (!m_chart)
        throw std::runtime_error("chart content without office:body/office:chart/chart:chart");
    return *m_chart;
}

// Scale for default text sizes, taken from the shorter side and computed once. A shorter side of
// 1397000 gives 1397000 / 12700 / 220 = 0.5; from 2794000 up it stays at 1, and below 1257300 it
// stays at 0.45 so that text in small charts does not shrink further.
double OdpChartWriter::k()
{
    if (!m_k)
        m_k = std::clamp(double(std::min(m_width, m_height)) / 12700.0 / 220.0, 0.45, 1.0);
    return *m_k;
}

double OdpChartWriter::textSize(double ownSize)
{
    // A chart read from a file shows its text at the file's size, the title a
    // fifth larger; otherwise the sizes this program lays charts out with.
    if (m_fileTextSize)
        return ownSize >= 18 ? *m_fileTextSize * 1.2 : *m_fileTextSize;
    // With k() at 0.5, a default of 18 becomes 9. In the branch above, a file size of 10 gives 12
    // for the chart title, asked for with 18, and 10 for an axis title, asked for with 13.
    return ownSize * k();
}

XElementPtr OdpChartWriter::make(const QString& namespaceUri, QStringView localName)
{
    return m_names.element(namespaceUri, localName);
}

// The hint names the prefix to use when the namespace has none in scope, so the attribute can
// still be written with a qualified name.
void OdpChartWriter::set(XElement& element, const QString& namespaceUri, QStringView localName, const QString& value)
{
    element.setAttribute(namespaceUri, localName, value, ocwPrefixHint(namespaceUri));
}

// Tries the attribute by its namespace first and falls back to the form held by elements made
// during this write. An attribute that is not there is no error.
void OdpChartWriter::unset(XElement& element, const QString& namespaceUri, QStringView localName)
{
    if (element.removeAttribute(namespaceUri, localName))
        return;
    // Copied styles and elements built in memory carry qualified names only.
    if (element.findMemoryAttribute(namespaceUri, localName, ocwPrefixHint(namespaceUri)))
        element.removeAttribute(QStringView(), localName);
}

// Looks in both places where an attribute can live, by namespace and then in memory, so a style
// created a moment ago can be queried like a parsed one. No value means the attribute is absent,
// which callers keep apart from an empty one.
std::optional<QString> OdpChartWriter::read(const XElement& element, const QString& namespaceUri,
                                            QStringView localName)
{
    if (auto value = element.attribute(namespaceUri, localName))
        return value;
    if (const XAttribute* found = element.findMemoryAttribute(namespaceUri, localName))
        return found->currentValue().toString();
    return std::nullopt;
}

// Returns a vector made before the caller acts, so callers can remove the listed children from the
// parent while looping over it. The pointers do not own the elements.
std::vector<XElement*> OdpChartWriter::childrenNamed(const XElement& parent, const QString& namespaceUri,
                                                     QStringView localName)
{
    return parent.elements(namespaceUri, localName).toVector();
}

// Builds the map anew on each call, because newStyle adds entries between calls. Should two styles
// share a name, emplace keeps the first.
std::map<QString, XElement*> OdpChartWriter::styles()
{
    std::map<QString, XElement*> out;
    for (XElement* style : childrenNamed(automaticStyles(), kOdfStyleNs, u"style"))
        if (const auto name = read(*style, kOdfStyleNs, u"name"))
            out.emplace(*name, style);
    return out;
}

// Takes the lowest free number. In the skeleton of objectFiles sch0 and sch1 are taken, so the
// first new style is sch2.
QString OdpChartWriter::freshStyleName()
{
    std::set<QString> used;
    // Names are gathered from whatever elements stand in the container, not just from style:style,
    // so a new name cannot meet that of a number or list style either.
    for (const XNodePtr& node : automaticStyles().childNodes())
        if (const XElement* element = node->tryAs<XElement>())
            if (const auto name = read(*element, kOdfStyleNs, u"name"))
                used.insert(*name);
    for (int64_t n = 1;; ++n) {
        QString candidate = QStringLiteral("sch") + QString::number(n);
        if (!used.count(candidate))
            return candidate;
    }
}

// Adds a style to the container and points the element at it. The element's former style is left
// where it is, since others may still refer to it.
XElement& OdpChartWriter::newStyle(XElement& element, const XElement* copyFrom)
{
    const QString name = freshStyleName();
    XElementPtr style;
    if (copyFrom) {
        // The copy brings its source's name along; that name is overwritten below, and the two
        // would collide if that step were dropped.
        style = copyFrom->copy();
    } else {
        style = make(kOdfStyleNs, u"style");
    }
    XElement& placed = *style;
    automaticStyles().append(style);
    set(placed, kOdfStyleNs, u"name", name);
    // A copied style already has the family of its source.
    if (!copyFrom)
        set(placed, kOdfStyleNs, u"family", QStringLiteral("chart"));
    set(element, kOdfChartNs, u"style-name", name);
    return placed;
}

// Returns a style that can be changed for this element alone. A style with a single user is
// returned as it is; one that is shared is copied first and the element moved to the copy.
// copyFrom counts only when the element names no style that can be found.
XElement& OdpChartWriter::styleOf(XElement& element, const XElement* copyFrom)
{
    const std::optional<QString> name = read(element, kOdfChartNs, u"style-name");
    XElement* existing = nullptr;
    if (name) {
        const auto all = styles();
        if (const auto found = all.find(*name); found != all.end())
            existing = found->second;
    }
    if (existing) {
        // Counts references from the chart element and from everything below it, and stops at the
        // second. If two series both name the style ch5, the first to be changed gets a copy and
        // the other, now its sole user, later edits ch5 in place.
        int users = 0;
        XElement& chartElement = chart();
        if (read(chartElement, kOdfChartNs, u"style-name") == name)
            ++users;
        for (const XElement* below : chartElement.descendants())
            if (read(*below, kOdfChartNs, u"style-name") == name && ++users > 1)
                break;
        if (users <= 1)
            return *existing;
    }
    // Copying the shared style keeps the settings this writer knows nothing about. With neither
    // source present the new style starts empty.
    return newStyle(element, existing ? existing : copyFrom);
}

// Returns the group of properties with this name and creates it if needed. The groups have a fixed
// order inside a style, so a new one cannot simply be appended.
XElement& OdpChartWriter::properties(XElement& style, QStringView propertiesName)
{
    if (XElement* found = style.element(kOdfStyleNs, propertiesName))
        return *found;
    static const std::vector<QStringView> order{u"chart-properties", u"graphic-properties", u"paragraph-properties",
                                                u"text-properties"};
    const auto rank = [](QStringView name) {
        const auto at = std::find(order.begin(), order.end(), name);
        // Unlisted children rank -1 and so are passed over when the place for a listed group is
        // sought.
        return at == order.end() ? -1 : int(at - order.begin());
    };
    const int own = rank(propertiesName);
    XElementPtr created = make(kOdfStyleNs, propertiesName);
    XElement& placed = *created;
    const XNodeList& children = style.childNodes();
    size_t index = children.size();
    // Stops at the first child of higher rank: graphic-properties, rank 1, goes before an existing
    // text-properties, rank 3. With no such child the index stays at the end.
    for (size_t i = 0; i < children.size(); ++i) {
        const XElement* child = children[i]->tryAs<XElement>();
        if (child && child->namespaceUri() == kOdfStyleNs && rank(child->localName()) > own) {
            index = i;
            break;
        }
    }
    style.insert(index, created);
    return placed;
}

// Sets the attribute, or removes it when there is no value. Removal looks up the group without
// creating it, so clearing a setting leaves no empty properties element behind.
void OdpChartWriter::property(XElement& style, QStringView propertiesName, const QString& namespaceUri,
                              QStringView localName, const std::optional<QString>& value)
{
    if (value) {
        set(properties(style, propertiesName), namespaceUri, localName, *value);
    } else if (XElement* found = style.element(kOdfStyleNs, propertiesName)) {
        unset(*found, namespaceUri, localName);
    }
}

// Writes the same size for Western, Asian and complex scripts, because ODF keeps them apart and a
// label in another script would otherwise fall back to a different size. Colour and font family
// come from the resolved chart.
void OdpChartWriter::textProperties(XElement& style, double size)
{
    const QString text = ocwPt(size) + QStringLiteral("pt");
    XElement& props = properties(style, u"text-properties");
    set(props, kOdfFoNs, u"font-size", text);
    set(props, kOdfStyleNs, u"font-size-asian", text);
    set(props, kOdfStyleNs, u"font-size-complex", text);
    set(props, kOdfFoNs, u"color", ocwHex(m_resolved.textColor));
    set(props, kOdfFoNs, u"font-family", m_resolved.fontFamily);
}

// Puts a child ahead of the first sibling of higher rank, or at the end. A new legend, rank 3 in
// the chart order, lands before plot-area, rank 4.
void OdpChartWriter::insertOrdered(XElement& parent, XElementPtr element, const std::vector<QStringView>& order)
{
    const auto rankOf = [&order](const XElement& child) {
        if (child.namespaceUri() == kOdfChartNs) {
            const auto at = std::find(order.begin(), order.end(), child.localName());
            return at == order.end() ? -1 : int(at - order.begin());
        }
        // Tables come after everything in the list, so a title or legend added to an existing
        // chart goes ahead of the data table.
        if (child.namespaceUri() == kOdfTableNs)
            return int(order.size());
        // Children the order does not name cannot stop the search; the new element may end up on
        // either side of them.
        return -1;
    };
    const int own = rankOf(*element);
    const XNodeList& children = parent.childNodes();
    for (size_t i = 0; i < children.size(); ++i) {
        const XElement* child = children[i]->tryAs<XElement>();
        // The comparison is strict, so an element of equal rank goes behind those already present.
        if (child && rankOf(*child) > own) {
            parent.insert(i, std::move(element));
            return;
        }
    }
    parent.append(std::move(element));
}

// --- Pieces ---

void OdpChartWriter::title(XElement& parent, const QString& text, const std::vector<QStringView>& order, double size)
{
    XElement* element = parent.element(kOdfChartNs, u"title");
    if (!element) {
        XElementPtr created = make(kOdfChartNs, u"title");
        element = created.get();
        // The pointer is handed over by copy, so element stays valid afterwards. The title is
        // placed before styleOf is called, because that counts style users in the tree.
        insertOrdered(parent, created, order);
        textProperties(styleOf(*element), size);
    }
    const std::vector<XElement*> paragraphs = childrenNamed(*element, kOdfTextNs, u"p");
    // A lone plain paragraph with the right text is left alone, which keeps its attributes. A
    // paragraph with a child element is rewritten even when its text matches, and its inner
    // formatting goes with it.
    if (paragraphs.size() == 1 && paragraphs.front()->text() == text && !paragraphs.front()->firstElement())
        return;
    for (XElement* paragraph : paragraphs)
        element->remove(*paragraph);
    XElementPtr paragraph = make(kOdfTextNs, u"p");
    if (!text.isEmpty())
        paragraph->append(makeNode<XText>(text));
    element->append(paragraph);
}

// Updates the primary axis of one dimension, or creates it. The cell range of the categories is
// handled before the comparison with the previous axis, since the number of rows can change while
// the axis settings stay the same.
void OdpChartWriter::axis(XElement& plotArea, QStringView dimension, const model::ChartAxis* previous,
                          const model::ChartAxis& next, bool fresh, bool typeChanged,
                          const std::optional<QString>& categories)
{
    XElement* element = nullptr;
    // An axis without a name counts as primary; a secondary axis of the same dimension is skipped
    // and stays as it is.
    for (XElement* candidate : childrenNamed(plotArea, kOdfChartNs, u"axis"))
        if (read(*candidate, kOdfChartNs, u"dimension") == dimension
            && !read(*candidate, kOdfChartNs, u"name").value_or(QString()).startsWith(u"secondary")) {
            element = candidate;
            break;
        }
    bool created = false;
    if (!element) {
        XElementPtr made = make(kOdfChartNs, u"axis");
        element = made.get();
        size_t index = 0;
        const XNodeList& children = plotArea.childNodes();
        // The place is behind the last axis or 3D scene element, or at the very start if there is
        // neither. This puts y behind x and both ahead of the series.
        for (size_t i = 0; i < children.size(); ++i)
            if (const XElement* child = children[i]->tryAs<XElement>())
                if (child->isNamed(kOdfChartNs, u"axis") || child->namespaceUri() == kOcwDr3dNs)
                    index = i + 1;
        plotArea.insert(index, made);
        set(*element, kOdfChartNs, u"dimension", dimension.toString());
        set(*element, kOdfChartNs, u"name", QStringLiteral("primary-") + dimension.toString());
        // The settings from here on are starting values for a new axis. An axis that was already
        // in the file does not pass through here and keeps its own look.
        XElement& style = styleOf(*element);
        property(style, u"chart-properties", kOdfChartNs, u"display-label", QStringLiteral("true"));
        property(style, u"chart-properties", kOdfChartNs, u"logarithmic", QStringLiteral("false"));
        property(style, u"chart-properties", kOdfChartNs, u"reverse-direction", QStringLiteral("false"));
        property(style, u"graphic-properties", kOdfSvgNs, u"stroke-color", ocwHex(m_resolved.axisColor));
        // The gap the model lays bars out with; without it the other program
        // would draw its own default.
        if (dimension == u"y")
            property(style, u"chart-properties", kOdfChartNs, u"gap-width", QStringLiteral("150"));
        textProperties(style, textSize(12));
        // Category names that do not fit their place break into lines in the
        // file's own program, where the other would turn them aslant.
        if (m_fileTextSize && dimension == u"x")
            property(style, u"chart-properties", kOdfTextNs, u"line-break", QStringLiteral("true"));
        created = true;
    }
    // With a range, the categories element is created or updated. Without one it is removed when
    // the chart is new, the type has changed or the axis was just made, as after a switch to
    // scatter, whose first column holds x values.
    if (dimension == u"x" && (fresh || typeChanged || created || categories)) {
        if (categories) {
            XElement* range = element->element(kOdfChartNs, u"categories");
            if (!range) {
                XElementPtr made = make(kOdfChartNs, u"categories");
                range = made.get();
                insertOrdered(*element, made, ocwAxisOrder());
            }
            set(*range, kOdfTableNs, u"cell-range-address", *categories);
        } else if (XElement* range = element->element(kOdfChartNs, u"categories")) {
            element->remove(*range);
        }
    }
    // A new axis has nothing to be compared with, so its settings are written in full. This flag
    // also guards the uses of previous below, which may be null.
    const bool whole = fresh || created || !previous;
    if (!whole && *previous == next)
        return;
    if (whole || previous->title != next.title) {
        const QString text = ocwTrimmedTitle(next.title);
        // The size of 13 stays below the 18 at which textSize treats a text as the chart title.
        if (!text.isEmpty())
            title(*element, text, ocwAxisOrder(), textSize(13));
        else if (XElement* old = element->element(kOdfChartNs, u"title"))
            element->remove(*old);
    }
    // Limits and visibility share a style and are written together, so one change rewrites the
    // three. styleOf is called inside the branch so that an unchanged axis does not get a style
    // copy.
    if (whole || previous->minimum != next.minimum || previous->maximum != next.maximum
        || previous->visible != next.visible) {
        XElement& style = styleOf(*element);
        const auto number = [](const std::optional<double>& v) {
            // An absent limit becomes an absent value, which makes property() remove the attribute
            // and leaves the scale to the reader.
            return v ? std::optional<QString>(model::ChartNumbers::plain(*v)) : std::nullopt;
        };
        property(style, u"chart-properties", kOdfChartNs, u"minimum", number(next.minimum));
        property(style, u"chart-properties", kOdfChartNs, u"maximum", number(next.maximum));
        property(style, u"chart-properties", kOdfChartNs, u"display-label",
                 next.visible ? QStringLiteral("true") : QStringLiteral("false"));
    }
    if (whole || previous->gridLines != next.gridLines) {
        std::vector<XElement*> major;
        // A grid without a class counts as major. Minor grids are not collected, so switching the
        // grid lines off does not remove them.
        for (XElement* grid : childrenNamed(*element, kOdfChartNs, u"grid"))
            if (read(*grid, kOdfChartNs, u"class").value_or(QStringLiteral("major")) == u"major")
                major.push_back(grid);
        if (!next.gridLines) {
            for (XElement* grid : major)
                element->remove(*grid);
        } else if (major.empty()) {
            XElementPtr made = make(kOdfChartNs, u"grid");
            XElement& grid = *made;
            insertOrdered(*element, made, ocwAxisOrder());
            set(grid, kOdfChartNs, u"class", QStringLiteral("major"));
            property(styleOf(grid), u"graphic-properties", kOdfSvgNs, u"stroke-color", ocwHex(m_resolved.gridColor));
        }
    }
}

// Matches series elements to model series by position, creates those that are missing and removes
// the surplus. Cell references are rewritten throughout, while colours, labels and data points are
// written where the models differ, the type has changed or the element is new.
void OdpChartWriter::series(XElement& plotArea, const model::ChartModel* previous, const model::ChartModel& next,
                            bool typeChanged, int rows)
{
    // Taken before anything is inserted, so its indexes stay those of the series already in the
    // file.
    const std::vector<XElement*> existing = childrenNamed(plotArea, kOdfChartNs, u"series");
    const bool fresh = previous == nullptr;
    const bool labelsChanged = fresh || typeChanged || !(previous->dataLabels == next.dataLabels);
    const OcwClass classes = ocwClassOf(next);
    const bool pieLike = ocwPieLike(next.type);
    for (size_t i = 0; i < next.series.size(); ++i) {
        const model::ChartSeries& item = next.series[i];
        // Null for a series the previous model did not have, which the tests below treat as
        // changed.
        const model::ChartSeries* old = previous && i < previous->series.size() ? &previous->series[i] : nullptr;
        XElement* element = i < existing.size() ? existing[i] : nullptr;
        bool created = false;
        if (!element) {
            XElementPtr made = make(kOdfChartNs, u"series");
            element = made.get();
            const std::vector<XElement*> now = childrenNamed(plotArea, kOdfChartNs, u"series");
            const XElement* last = now.empty() ? nullptr : now.back();
            // A new series follows the last one present. In a plot area without series it goes
            // before the first wall, floor or stock element, as these come after the series in
            // ODF.
            if (last) {
                plotArea.insert(*plotArea.indexOf(*last) + 1, made);
            } else {
                size_t index = plotArea.childCount();
                const XNodeList& children = plotArea.childNodes();
                for (size_t c = 0; c < children.size(); ++c) {
                    const XElement* child = children[c]->tryAs<XElement>();
                    if (child && child->namespaceUri() == kOdfChartNs
                        && (child->localName() == u"wall" || child->localName() == u"floor"
                            || child->localName().startsWith(u"stock"))) {
                        index = c;
                        break;
                    }
                }
                plotArea.insert(index, made);
            }
            const XElement* copyFrom = nullptr;
            if (last)
                if (const auto name = read(*last, kOdfChartNs, u"style-name")) {
                    // The new series takes over the style of the one before it, so settings such
                    // as line width or label format match. The colour is replaced further down.
                    const auto all = styles();
                    if (const auto found = all.find(*name); found != all.end())
                        copyFrom = found->second;
                }
            (void)styleOf(*element, copyFrom);
            created = true;
        }
        set(*element, kOdfChartNs, u"values-cell-range-address", ocwRange(int64_t(i) + 1, rows));
        set(*element, kOdfChartNs, u"label-cell-address", ocwHeaderCell(int64_t(i) + 1));
        set(*element, kOdfChartNs, u"class", classes.series);
        // A scatter series needs a domain for its x values. Each of them points to column A, where
        // table() writes the x values of the first series. The domain is inserted at index 0
        // because ODF places it ahead of the other children.
        if (next.type == ChartType::scatter) {
            if (XElement* domain = element->element(kOdfChartNs, u"domain")) {
                set(*domain, kOdfTableNs, u"cell-range-address", ocwRange(0, rows));
            } else {
                XElementPtr made = make(kOdfChartNs, u"domain");
                XElement& placed = *made;
                element->insert(0, made);
                set(placed, kOdfTableNs, u"cell-range-address", ocwRange(0, rows));
            }
        } else {
            // Domains left from a scatter chart would otherwise go on naming the category column
            // as x values.
            for (XElement* domain : childrenNamed(*element, kOdfChartNs, u"domain"))
                element->remove(*domain);
        }

        if (created || !old || !model::colorEquals(old->color, item.color) || typeChanged) {
            XElement& style = styleOf(*element);
            // A series without a resolved colour passes an empty reference, which ocwHex turns
            // into black.
            const QString color =
                ocwHex(i < m_resolved.seriesColors.size() ? m_resolved.seriesColors[i] : model::Ref<model::FixedColor>());
            property(style, u"graphic-properties", kOdfDrawNs, u"fill-color", color);
            // A line is drawn with its stroke and a bar with its fill, so both get the series
            // colour.
            property(style, u"graphic-properties", kOdfSvgNs, u"stroke-color", color);
            if (next.type == ChartType::line) {
                property(style, u"graphic-properties", kOdfDrawNs, u"stroke", QStringLiteral("solid"));
                property(style, u"graphic-properties", kOdfSvgNs, u"stroke-width", QStringLiteral("0.079cm"));
                property(style, u"chart-properties", kOdfChartNs, u"symbol-type", QStringLiteral("none"));
            } else if (created) {
                property(style, u"graphic-properties", kOdfDrawNs, u"stroke",
                         pieLike ? QStringLiteral("solid") : QStringLiteral("none"));
                // Must come after the stroke colour above, as it replaces that with the background
                // colour to separate neighbouring slices.
                if (pieLike)
                    property(style, u"graphic-properties", kOdfSvgNs, u"stroke-color",
                             ocwHex(m_resolved.backgroundColor));
            }
            // The style can hold nothing but a plain hex colour. This attribute of our own
            // namespace also records that the colour came from the theme or was automatic; for a
            // fixed colour the token is empty and the attribute is removed.
            const QString token = colorToken(item.color);
            if (!token.isEmpty())
                set(*element, kOdfOwnNs, u"color", token);
            else
                unset(*element, kOdfOwnNs, u"color");
        }

        if (created || labelsChanged) {
            XElement& style = styleOf(*element);
            const model::ChartDataLabels& labels = next.dataLabels;
            const QString number = labels.showValue && labels.showPercent ? QStringLiteral("value-and-percentage")
                                 : labels.showValue                       ? QStringLiteral("value")
                                 : labels.showPercent                     ? QStringLiteral("percentage")
                                                                          : QStringLiteral("none");
            property(style, u"chart-properties", kOdfChartNs, u"data-label-number", number);
            property(style, u"chart-properties", kOdfChartNs, u"data-label-text",
                     labels.showCategory ? QStringLiteral("true") : QStringLiteral("false"));
            // Stays empty for an automatic position, so a position set earlier is removed from the
            // style.
            std::optional<QString> position;
            switch (labels.position) {
            case model::DataLabelPosition::automatic: break;
            case model::DataLabelPosition::center: position = QStringLiteral("center"); break;
            case model::DataLabelPosition::insideEnd: position = QStringLiteral("inside"); break;
            case model::DataLabelPosition::outsideEnd:
                // Line and scatter points have no outer edge, so their labels go above the point.
                position = next.type == ChartType::line || next.type == ChartType::scatter ? QStringLiteral("top")
                                                                                          : QStringLiteral("outside");
                break;
            }
            property(style, u"chart-properties", kOdfChartNs, u"label-position", position);
            // Applies to a new series only; changing what the labels show leaves the text size of
            // an existing one alone.
            if (created)
                textProperties(style, textSize(11));
        }

        // Comes after the series style is complete, because new pie slices may copy it. A
        // different number of values matters here because the points are counted, while changed
        // values alone do not.
        if (created || !old || old->values.size() != item.values.size() || typeChanged
            || !ocwPointColorsEqual(old->pointColors, item.pointColors))
            dataPoints(*element, item, pieLike, i);
    }
    // The loop runs only if the file had more series than the model, and then none was added
    // above, so the positions in existing still fit.
    for (size_t i = next.series.size(); i < existing.size(); ++i)
        plotArea.remove(*existing[i]);
}

// Rewrites the data points of one series. Pie and doughnut get one point per value, since slices
// have colours of their own; other types get a single repeated point, unless a point already has a
// style.
void OdpChartWriter::dataPoints(XElement& element, const model::ChartSeries& series, bool pieLike, size_t index)
{
    const size_t n = series.values.size();
    const std::vector<XElement*> points = childrenNamed(element, kOdfChartNs, u"data-point");
    if (pieLike) {
        // Unrolls repeated points so that slice k can be looked up directly: a point repeated 3
        // times followed by a single one gives four entries, the first three the same element.
        // These entries are still read after the points have left the series.
        std::vector<XElementPtr> expanded;
        for (XElement* point : points) {
            int64_t repeat = 1;
            // A missing or unreadable count means 1. The clamp to n keeps a huge count in a file
            // from driving the loop below.
            if (const auto text = read(*point, kOdfChartNs, u"repeated"))
                repeat = OdfUnits::integer(QStringView(*text)).value_or(1);
            repeat = std::clamp<int64_t>(repeat, 0, int64_t(n));
            for (int64_t r = 0; r < repeat && expanded.size() < n; ++r)
                expanded.emplace_back(point);
        }
        for (XElement* point : points)
            element.remove(*point);
        const auto all = styles();
        const auto styleNamed = [&all](const std::optional<QString>& name) -> const XElement* {
            if (!name)
                return nullptr;
            const auto found = all.find(*name);
            return found == all.end() ? nullptr : found->second;
        };
        const XElement* seriesStyle = styleNamed(read(element, kOdfChartNs, u"style-name"));
        // Copies are taken from the styles as they stood before this step.
        std::vector<XElementPtr> sources;
        // Slice k starts from the style of the point that covered it before, or from the series
        // style if that point had none or k is a new slice. A style name that leads nowhere gives
        // null, and newStyle then begins with an empty style.
        for (size_t k = 0; k < n; ++k) {
            const std::optional<QString> oldName =
                k < expanded.size() ? read(*expanded[k], kOdfChartNs, u"style-name") : std::nullopt;
            // The cast only satisfies the pointer type; newStyle copies the source and does not
            // change it.
            sources.emplace_back(const_cast<XElement*>(oldName ? styleNamed(oldName) : seriesStyle));
        }
        for (size_t k = 0; k < n; ++k) {
            XElementPtr made = make(kOdfChartNs, u"data-point");
            XElement& point = *made;
            element.append(made);
            // A style for each slice, even where a repeated point shared one before, because the
            // fill colours are set one by one.
            XElement& style = newStyle(point, sources[k].get());
            const auto& colors = m_resolved.pointColors;
            // A slice without a colour of its own takes that of its series, and black through
            // ocwHex if that is missing as well.
            const model::Ref<model::FixedColor> fill =
                k < colors.size() ? colors[k]
                                  : (index < m_resolved.seriesColors.size() ? m_resolved.seriesColors[index] : nullptr);
            property(style, u"graphic-properties", kOdfDrawNs, u"fill-color", ocwHex(fill));
            if (series.pointColors) {
                // A list shorter than the values leaves later slices with a null colour, whose
                // token is auto. A fixed colour has an empty token and is stated by the fill
                // alone.
                const QString token = colorToken(k < series.pointColors->size() ? (*series.pointColors)[k] : nullptr);
                if (!token.isEmpty())
                    set(point, kOdfOwnNs, u"color", token);
            }
        }
        // Records on the series that no slice colours were chosen. The fills written above are
        // plain hex values and could not tell a reader that.
        if (!series.pointColors)
            set(element, kOdfOwnNs, u"point-colors", QStringLiteral("auto"));
        else
            unset(element, kOdfOwnNs, u"point-colors");
        return;
    }
    // One styled point is enough to keep the whole set untouched, so formatting of single bars or
    // markers in a file survives. The repeat counts then also stay as they were.
    const bool styled = std::any_of(points.begin(), points.end(),
                                    [](const XElement* point) { return read(*point, kOdfChartNs, u"style-name"); });
    if (styled)
        return;
    for (XElement* point : points)
        element.remove(*point);
    // Five values give one point repeated 5 times. A series without values gets no point at all.
    if (n > 0) {
        XElementPtr made = make(kOdfChartNs, u"data-point");
        XElement& point = *made;
        element.append(made);
        set(point, kOdfChartNs, u"repeated", QString::number(qsizetype(n)));
    }
    if (!series.pointColors)
        unset(element, kOdfOwnNs, u"point-colors");
}

// Builds the data table from scratch and puts it in the place of the old one. Column A holds the
// categories or x values and row 1 the series names, the layout that ocwRange and ocwHeaderCell
// refer to.
void OdpChartWriter::table(const model::ChartModel& next, int rows)
{
    OdfNames& n = m_names;
    // Makes a cell of one of three kinds: a number, a text, or, with neither given, an empty cell
    // without a value type.
    const auto cell = [&n](const std::optional<QString>& text, const std::optional<double>& value) {
        OdfNames::Attributes attrs;
        QString shown;
        if (value) {
            shown = model::ChartNumbers::plain(*value);
            // The plain text keeps ten decimals; the value itself must read
            // back as the very same number.
            QString exact = shown;
            double back = 0;
            // A third is shown as 0.3333333333, which reads back as another number, so the value
            // attribute gets 0.3333333333333333 from to_chars, the shortest text that returns the
            // same double. 0.5 passes the test and needs no second form.
            if (!model::parseDouble(exact, back) || back != *value) {
                char buffer[64];
                const auto result = std::to_chars(buffer, buffer + sizeof buffer, *value);
                exact = QString::fromLatin1(buffer, int(result.ptr - buffer));
            }
            attrs.emplace_back(n.qualify(kOdfOfficeNs, u"value-type"), QStringLiteral("float"));
            attrs.emplace_back(n.qualify(kOdfOfficeNs, u"value"), exact);
        } else if (text) {
            shown = *text;
            attrs.emplace_back(n.qualify(kOdfOfficeNs, u"value-type"), QStringLiteral("string"));
        }
        std::vector<XNodePtr> content;
        // An empty string still gets a paragraph, just without a text node.
        if (!shown.isEmpty())
            content.push_back(makeNode<XText>(shown));
        return n.element(kOdfTableNs, u"table-cell", std::move(attrs),
                         {n.element(kOdfTextNs, u"p", {}, std::move(content))});
    };
    OdfNames::Attributes columnAttrs;
    // This describes the columns of the series, not column A. A count of 1 needs no repeat
    // attribute.
    if (next.series.size() >= 2)
        columnAttrs.emplace_back(n.qualify(kOdfTableNs, u"number-columns-repeated"),
                                 QString::number(qsizetype(next.series.size())));
    // The corner cell above the categories stays empty.
    std::vector<XNodePtr> header{cell(std::nullopt, std::nullopt)};
    for (const model::ChartSeries& series : next.series)
        header.push_back(cell(series.name, std::nullopt));
    std::vector<XNodePtr> body;
    const model::ChartSeries* first = next.series.empty() ? nullptr : &next.series.front();
    for (int r = 0; r < rows; ++r) {
        const size_t row = size_t(r);
        std::vector<XNodePtr> cells;
        const QString category = row < next.categories.size() ? next.categories[row] : QString();
        // A scatter chart takes its x values from the first series, as there is one shared column
        // for them. A row without an x value falls back to its category text.
        if (next.type == ChartType::scatter && first && first->xValues && row < first->xValues->size()
            && (*first->xValues)[row])
            cells.push_back(cell(std::nullopt, (*first->xValues)[row]));
        else
            cells.push_back(cell(category, std::nullopt));
        for (const model::ChartSeries& series : next.series) {
            // Series shorter than the table are filled up with empty cells. A missing value stays
            // without a type, so it is a gap in the chart and not a zero.
            const std::optional<double> value = row < series.values.size() ? series.values[row] : std::nullopt;
            cells.push_back(value ? cell(std::nullopt, value) : cell(std::nullopt, std::nullopt));
        }
        body.push_back(n.element(kOdfTableNs, u"table-row", {}, std::move(cells)));
    }
    XElementPtr table = n.element(
        kOdfTableNs, u"table", {{n.qualify(kOdfTableNs, u"name"), QStringLiteral("local-table")}},
        {n.element(kOdfTableNs, u"table-header-columns", {}, {n.element(kOdfTableNs, u"table-column")}),
         n.element(kOdfTableNs, u"table-columns", {}, {n.element(kOdfTableNs, u"table-column", std::move(columnAttrs))}),
         n.element(kOdfTableNs, u"table-header-rows", {},
                   {n.element(kOdfTableNs, u"table-row", {}, std::move(header))}),
         n.element(kOdfTableNs, u"table-rows", {}, std::move(body))});
    // Replacing keeps the table's position among the children. Tables with another name are not
    // touched, and if there is none called local-table the new one goes to the end.
    XElement& chartElement = chart();
    XElement* replaced = nullptr;
    for (XElement* candidate : childrenNamed(chartElement, kOdfTableNs, u"table"))
        if (read(*candidate, kOdfTableNs, u"name") == u"local-table")
            replaced = candidate;
    if (replaced)
        chartElement.replaceChild(*replaced, table);
    else
        chartElement.append(table);
}

// --- Write ---

void OdpChartWriter::write(const model::ChartModel* previous, const model::ChartModel& next, bool resized)
{
    const bool fresh = previous == nullptr;
    const bool typeChanged = fresh || previous->type != next.type;
    const OcwClass classes = ocwClassOf(next);
    XElement& chartElement = chart();
    // Must come before the first use of textSize. The size is given in hundredths, so 1050 stands
    // for 10.5 points; without one the scaled defaults apply.
    if (const auto size = ChartTextSize::of(next))
        m_fileTextSize = *size / 100.0;

    if (fresh || resized) {
        set(chartElement, kOdfSvgNs, u"width", OdfUnits::cm(m_width));
        set(chartElement, kOdfSvgNs, u"height", OdfUnits::cm(m_height));
    }
    if (typeChanged)
        set(chartElement, kOdfChartNs, u"class", classes.chart);

    // fresh is tested first in this and the later conditions, as it keeps a null previous from
    // being read.
    if (fresh || previous->title != next.title) {
        const QString text = ocwTrimmedTitle(next.title);
        if (!text.isEmpty())
            title(chartElement, text, ocwChartOrder(), textSize(18));
        else if (XElement* old = chartElement.element(kOdfChartNs, u"title"))
            chartElement.remove(*old);
    }

    if (fresh || previous->legendVisible != next.legendVisible || previous->legendPosition != next.legendPosition) {
        XElement* legend = chartElement.element(kOdfChartNs, u"legend");
        if (next.legendVisible) {
            // While the legend is shown its own element holds the position, so the copy kept for a
            // hidden legend must go.
            unset(chartElement, kOdfOwnNs, u"legend-position");
            if (!legend) {
                XElementPtr made = make(kOdfChartNs, u"legend");
                legend = made.get();
                insertOrdered(chartElement, made, ocwChartOrder());
                XElement& style = styleOf(*legend);
                textProperties(style, textSize(12));
                property(style, u"graphic-properties", kOdfDrawNs, u"stroke", QStringLiteral("none"));
                property(style, u"graphic-properties", kOdfDrawNs, u"fill", QStringLiteral("none"));
            }
            // Indexed by the numeric value of legendPosition, so the sequence has to follow that
            // enumeration; a new position needs an entry here.
            static const QString positions[] = {QStringLiteral("end"), QStringLiteral("start"), QStringLiteral("top"),
                                                QStringLiteral("bottom")};
            set(*legend, kOdfChartNs, u"legend-position", positions[size_t(next.legendPosition)]);
            // Coordinates from the file would hold the legend at its old place despite the new
            // position.
            unset(*legend, kOdfSvgNs, u"x");
            unset(*legend, kOdfSvgNs, u"y");
        } else {
            // ODF shows a legend by the presence of the element, so hiding it means removing it.
            // The chosen position is kept in an attribute of our own and is there again when the
            // legend is switched back on.
            if (legend)
                chartElement.remove(*legend);
            set(chartElement, kOdfOwnNs, u"legend-position", model::legendPositionName(next.legendPosition));
        }
    }

    XElement* plotArea = chartElement.element(kOdfChartNs, u"plot-area");
    if (!plotArea)
        throw std::runtime_error("chart content without chart:plot-area");
    // previous is read only when typeChanged is false, which rules out null. Comparing the
    // groupings from ocwClassOf ignores a change that the type makes no use of, such as stacking
    // on a pie.
    if (typeChanged || ocwClassOf(*previous).grouping != classes.grouping) {
        XElement& style = styleOf(*plotArea);
        // A flag that is off is removed from the style instead of being written as false.
        const auto flag = [](bool on) { return on ? std::optional<QString>(QStringLiteral("true")) : std::nullopt; };
        property(style, u"chart-properties", kOdfChartNs, u"stacked",
                 flag(classes.grouping == model::ChartGrouping::stacked));
        // A percent chart gets this flag alone; stacked is set for plain stacking only.
        property(style, u"chart-properties", kOdfChartNs, u"percentage",
                 flag(classes.grouping == model::ChartGrouping::percentStacked));
        // In ODF the vertical flag turns the value axis on its side, so it belongs to horizontal
        // bars and not to columns.
        property(style, u"chart-properties", kOdfChartNs, u"vertical", flag(next.type == ChartType::bar));
        // A plot area measured for the old type or grouping would not suit the new one, so its
        // fixed frame is dropped and the reader places it afresh.
        if (!fresh)
            for (const char16_t* name : {u"x", u"y", u"width", u"height"})
                unset(*plotArea, kOdfSvgNs, QStringView(name));
    }

    // Counted once and passed to axes, series and table, so that the ranges end exactly at the
    // last row of the table.
    const int rows = ocwRowCount(next);
    axis(*plotArea, u"x", previous ? &previous->categoryAxis : nullptr, next.categoryAxis, fresh, typeChanged,
         // With no data row a range would run backwards over the header row
         // and read back as categories that were never there.
         next.type == ChartType::scatter || rows == 0 ? std::nullopt : std::optional<QString>(ocwRange(0, rows)));
    axis(*plotArea, u"y", previous ? &previous->valueAxis : nullptr, next.valueAxis, fresh, typeChanged, std::nullopt);
    series(*plotArea, previous, next, typeChanged, rows);

    // Appended after the series, and without stroke or fill so that the background shows through.
    // In an existing chart they are left as found.
    if (fresh)
        for (const char16_t* name : {u"wall", u"floor"}) {
            XElementPtr made = make(kOdfChartNs, QStringView(name));
            XElement& placed = *made;
            plotArea->append(made);
            XElement& style = styleOf(placed);
            property(style, u"graphic-properties", kOdfDrawNs, u"stroke", QStringLiteral("none"));
            property(style, u"graphic-properties", kOdfDrawNs, u"fill", QStringLiteral("none"));
        }

    // When the data are the same the old table stays, along with any cell attributes that this
    // writer would not reproduce.
    if (fresh || !sameData(*previous, next))
        table(next, rows);
}

// Tells whether the data table would come out the same. Colours, labels and axes have no part in
// it, as they are not stored there.
bool OdpChartWriter::sameData(const model::ChartModel& previous, const model::ChartModel& next)
{
    // A switch to or from scatter changes what column A holds, even if the numbers are equal. A
    // change between other types leaves the table as it is.
    if ((previous.type == ChartType::scatter) != (next.type == ChartType::scatter))
        return false;
    if (previous.categories != next.categories || previous.series.size() != next.series.size())
        return false;
    for (size_t i = 0; i < next.series.size(); ++i) {
        const model::ChartSeries& a = previous.series[i];
        const model::ChartSeries& b = next.series[i];
        if (a.name != b.name || a.values != b.values || !ocwValuesEqual(a.xValues, b.xValues))
            return false;
    }
    return true;
}

// Three outcomes: auto for no colour, an empty string for a colour that is not from the theme, and
// for a theme colour its role name followed by its adjustments. Callers leave the attribute out
// when the string is empty.
QString OdpChartWriter::colorToken(const model::Ref<model::ColorValue>& color)
{
    if (!color)
        return QStringLiteral("auto");
    if (color->kind() != model::ThemeColor::kKind)
        return {};
    // The cast relies on the kind test above.
    const auto* theme = static_cast<const model::ThemeColor*>(color.get());
    QString token = model::themeColorRoleName(theme->role);
    for (const model::ColorAdjustment& adjustment : theme->adjustments) {
        if (adjustment.kind == model::ColorAdjustmentKind::unknown)
            continue;
        // Each adjustment adds a space, its name, a colon and its value, in the order of the list.
        // Unknown kinds have no usable name and are passed over.
        token += u' ' + model::colorAdjustmentKindName(adjustment.kind) + u':' + QString::number(adjustment.value);
    }
    return token;
}

// --- Object parts ---

std::vector<std::pair<QString, QByteArray>> OdpCharts::objectFiles(const model::ChartModel& chart,
                                                                   const model::ResolvedChart& resolved, int64_t width,
                                                                   int64_t height)
{
    const QString declarations = ocwDeclarations();
    // The least that write can work on: a chart element with a plot area, each with a style of its
    // own, so styleOf can edit sch0 and sch1 in place. The bar class is a start value that write
    // replaces, because a new chart counts as a type change.
    const QString content =
        kOcwXmlHead + QStringLiteral("<office:document-content ") + declarations
        + QStringLiteral(" office:version=\"1.3\"><office:automatic-styles>"
                         "<style:style style:name=\"sch0\" style:family=\"chart\"><style:graphic-properties "
                         "draw:stroke=\"none\" draw:fill=\"none\"/></style:style>"
                         "<style:style style:name=\"sch1\" style:family=\"chart\"><style:chart-properties "
                         "chart:include-hidden-cells=\"false\" chart:auto-position=\"true\" chart:auto-size=\"true\" "
                         "chart:treat-empty-cells=\"leave-gap\" chart:right-angled-axes=\"true\"/></style:style>"
                         "</office:automatic-styles><office:body><office:chart><chart:chart svg:width=\"")
        + OdfUnits::cm(width) + QStringLiteral("\" svg:height=\"") + OdfUnits::cm(height)
        + QStringLiteral("\" xlink:href=\".\" xlink:type=\"simple\" chart:class=\"chart:bar\" chart:style-name=\"sch0\">"
                         "<chart:plot-area chart:style-name=\"sch1\"/></chart:chart></office:chart></office:body>"
                         "</office:document-content>");
    XmlPart part = XmlPart::parse(QStringLiteral("content.xml"), content.toUtf8());
    // The writer works on the tree owned by part, so part has to outlive it, and its bytes are
    // taken after write has returned.
    OdfNames names(part.root());
    OdpChartWriter writer(*part.root(), names, resolved, width, height);
    writer.write(nullptr, chart);

    std::vector<std::pair<QString, QByteArray>> files;
    files.emplace_back(QStringLiteral("content.xml"), part.bytes());
    // This part has no styles to offer, as the chart's styles are automatic ones inside
    // content.xml; it holds just an empty styles element.
    files.emplace_back(QStringLiteral("styles.xml"),
                       (kOcwXmlHead + QStringLiteral("<office:document-styles ") + declarations
                        + QStringLiteral(" office:version=\"1.3\"><office:styles/></office:document-styles>"))
                           .toUtf8());
    files.emplace_back(QStringLiteral("meta.xml"),
                       (kOcwXmlHead + QStringLiteral("<office:document-meta ") + declarations
                        + QStringLiteral(" office:version=\"1.3\"><office:meta><meta:generator>Pellavo/0.1 "
                                         "(Quorvane)</meta:generator></office:meta></office:document-meta>"))
                           .toUtf8());
    return files;
}

// The XLink attributes that tie a frame to the chart object at href: shown in place and loaded
// together with the document. The names come from names, so they carry the prefix in use there.
std::vector<std::pair<QString, QString>> OdpCharts::link(OdfNames& names, const QString& href)
{
    return {{names.xlinkName(u"href"), href},
            {names.xlinkName(u"type"), QStringLiteral("simple")},
            {names.xlinkName(u"show"), QStringLiteral("embed")},
            {names.xlinkName(u"actuate"), QStringLiteral("onLoad")}};
}

} // namespace pellavo::formats
