/*
 * Turns the parsed content of an embedded ODF chart object into a ChartModel, or into nothing when
 * the chart has a form the model cannot hold. A Reader does the work for one chart: read finds the
 * chart and plot area, loads the chart's own table into rows, and then resolves series, categories
 * and labels through cell addresses into those rows. Colours, flags and text sizes come from
 * automatic styles looked up by name. undrawnDetails goes over the same elements again and names
 * what the model drops, so it depends on the pointers and rows that read has set.
 */
#include "formats/odp/odp_charts.h"

#include "formats/codec/chart_text_size.h"
#include "formats/inventory/compat_inventory.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_units.h"
#include "formats/xml/xml_tree.h"
#include "model/animation/effect_recipe.h"
#include "model/base/safe_file_name.h"
#include "model/base/text_form.h"
#include "model/chart/chart_number_format.h"
#include "model/text/text_ops.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pellavo::formats {

using model::ChartType;

namespace {

// Every count read here is capped anyway, so saturating is enough.
std::optional<int64_t> odfIntegerOf(const std::optional<QString>& text)
{
    return OdfUnits::integer(odfView(text));
}

// "chart:bar" names the class "bar".
QString localValue(const std::optional<QString>& value)
{
    // A missing class attribute comes back empty. For the chart itself that matches no known type
    // and refuses it, while for a series it means the class of the chart.
    if (!value)
        return {};
    // The prefix is dropped without a look at what it is: in "chart:bar" the colon is at 5, so the
    // text from 6 on, "bar", remains. Text without a colon is taken whole.
    const qsizetype colon = value->indexOf(u':');
    return colon < 0 ? *value : value->mid(colon + 1);
}

// Shared by cell values and axis bounds. Missing, blank or malformed text gives nothing rather
// than 0, so a gap in the data stays a gap and an axis bound stays automatic.
std::optional<double> doubleOf(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QStringView s = QStringView(*text).trimmed();
    if (s.startsWith(u'+'))
        s = s.mid(1);
    double value = 0;
    // Infinities and NaN are turned away here, so they cannot reach the values or the axis bounds
    // of the model.
    if (s.isEmpty() || !model::parseDouble(s, value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The tokens are views into the text passed in, so that text must outlive them. Runs of white
// space count as one break and give no empty tokens: "  a  b " yields "a" and "b".
std::vector<QStringView> whiteSpaceTokens(QStringView text)
{
    std::vector<QStringView> tokens;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < n && !text[i].isSpace())
            ++i;
        if (i > start)
            tokens.push_back(text.mid(start, i - start));
    }
    return tokens;
}

// At most 255 UTF-16 units, never ending inside a surrogate pair.
QString cut(QStringView text)
{
    return model::cutText(text, OdpCharts::kMaxText);
}

// The text:p children of an element joined with one space, cleaned, trimmed.
QString textOf(const XElement* element)
{
    if (!element)
        return {};
    QString joined;
    // The flag decides about the space, not whether joined is still empty. An empty first
    // paragraph is thus followed by a space too, which the final trim removes.
    bool first = true;
    for (const XElement* p : element->elements(kOdfTextNs, u"p")) {
        if (!first)
            joined += u' ';
        joined += p->text();
        first = false;
    }
    return model::TextOps::clean(joined).trimmed();
}

// Used for the chart and for its axes. A title element with no visible text counts as no title at
// all.
std::optional<QString> titleOf(const XElement* element)
{
    QString text = textOf(odfChildOf(element, kOdfChartNs, u"title"));
    if (text.isEmpty())
        return std::nullopt;
    return cut(text);
}

// The two parts are kept apart because readers prefer different ones: series values take the
// number alone, categories take the text first, and scatter x values take the number and then try
// to parse the text.
struct Cell {
    std::optional<double> value;
    QString text;
    bool levels = false; // a category of several levels, its text all of them on one line
};

// A row as runs: one cell element and the copies it stands for make one run,
// so a row costs memory per cell element, not per copy.
struct CellRun {
    // The ends rise strictly from run to run, because addRow skips elements that stand for no
    // copies. The binary search in CellList::at relies on that order.
    int64_t end = 0; // one past the run's last column
    Cell cell;
};
// The cells of one table row. It is filled once by addRow and afterwards shared, unchanged, by the
// repeated rows.
struct CellList {
    std::vector<CellRun> runs;

    // Counts columns, not runs: the end of the last run is also the first column that a further
    // cell would take.
    [[nodiscard]] int64_t size() const { return runs.empty() ? 0 : runs.back().end; }
    [[nodiscard]] const Cell* at(int64_t column) const
    {
        // Finds the first run whose end lies past the column. With cells standing for 2 and 3
        // columns the ends are 2 and 5: column 1 falls in the first run, columns 2 to 4 in the
        // second, and column 5 is past the row and gives null.
        const auto run = std::upper_bound(runs.begin(), runs.end(), column,
                                          [](int64_t c, const CellRun& r) { return c < r.end; });
        return run == runs.end() ? nullptr : &run->cell;
    }
};

// 0-based and inclusive, first never above last.
struct Range {
    int64_t firstColumn = 0;
    int64_t firstRow = 0;
    int64_t lastColumn = 0;
    int64_t lastRow = 0;
};

// Counted from 0, so "A1" is column 0 and row 0. A row written as 0 becomes -1 here, which
// Reader::at answers with an exception.
struct CellAddress {
    int64_t column = 0;
    int64_t row = 0;
};

// Reads one end of a range, such as "local-table.$B$12", which gives column 1 and row 11. The
// dollar signs of absolute addresses are accepted and carry no meaning here.
std::optional<CellAddress> cellAddressOf(QStringView piece)
{
    // At most three letters and seven digits are captured, so the sums below stay far inside 64
    // bits. The pattern is static and thus built once for the many addresses of a chart.
    static const QRegularExpression cellPattern(QStringLiteral("\\$?([A-Za-z]{1,3})\\$?(\\d{1,7})$"));
    const qsizetype dot = piece.lastIndexOf(u'.');
    // The table name before the last dot is dropped without being compared, since every address is
    // looked up in the one table that buildTable has loaded.
    if (dot >= 0)
        piece = piece.mid(dot + 1);
    const QRegularExpressionMatch match = cellPattern.match(piece);
    // "$" also matches before a final line break; the address must end the piece.
    if (!match.hasMatch() || match.capturedEnd(0) != piece.size())
        return std::nullopt;
    int64_t column = 0;
    // Letters count in base 26 without a zero, A being 1 and Z 26. "AB" is 1 * 26 + 2 = 28, which
    // the return turns into the 0-based column 27.
    for (QChar c : match.capturedView(1))
        column = column * 26 + (c.toUpper().unicode() - u'A' + 1);
    int64_t row = 0;
    for (QChar c : match.capturedView(2))
        row = row * 10 + (c.unicode() - u'0');
    return CellAddress{column - 1, row - 1};
}

// Accepts a single address or a pair joined by a colon. Where several ranges are listed with white
// space between them, the first one counts and the rest are ignored.
std::optional<Range> rangeOf(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const std::vector<QStringView> tokens = whiteSpaceTokens(*text);
    if (tokens.empty())
        return std::nullopt;
    const QStringView token = tokens.front();
    // Searching from both ends covers each form at once. Without a colon both pieces are the whole
    // token, so "B2" becomes a range of one cell.
    const qsizetype firstColon = token.indexOf(u':');
    const qsizetype lastColon = token.lastIndexOf(u':');
    const QStringView firstPiece = firstColon < 0 ? token : token.left(firstColon);
    const QStringView lastPiece = lastColon < 0 ? token : token.mid(lastColon + 1);
    const std::optional<CellAddress> a = cellAddressOf(firstPiece);
    const std::optional<CellAddress> b = cellAddressOf(lastPiece);
    if (!a || !b)
        return std::nullopt;
    // The corners may be written in either order: "B5:B2" gives rows 1 to 4 just as "B2:B5" does.
    // The loops in cellsOf need first not above last, or they would yield no cells.
    return Range{std::min(a->column, b->column), std::min(a->row, b->row), std::max(a->column, b->column),
        std::max(a->row, b->row)};
}

// One chart object's read; holds the style map and the table for that read only.
class Reader {
public:
    // objectStyles: the root of the chart object's styles.xml, where its
    // named gradients are; may be null.
    explicit Reader(const XElement& root, const XElement* objectStyles = nullptr)
        : m_root(root), m_objectStyles(objectStyles)
    {
    }

    // Meant to run once per Reader, because the table rows are appended to m_rows without clearing
    // it first. It also sets the pointers that undrawnDetails uses.
    std::optional<model::ChartModel> read();
    // After read: what the chart shows that the model left out.
    std::vector<QString> undrawnDetails(const model::ChartModel& model);

private:
    // Null when the element names no style or the name is not among the content's automatic
    // styles.
    const XElement* styleOf(const XElement* element);
    std::optional<QString> property(const XElement* element, QStringView name);
    // Exactly "true" sets a flag; a missing property or other text counts as false.
    bool flag(const XElement* element, QStringView name) { return property(element, name) == u"true"; }
    // parent: the series of a data point, whose fill kind and gradient the
    // point's style takes where it sets none of its own.
    model::Ref<model::ColorValue> styleColor(const XElement* element, ChartType type,
                                             const XElement* parent = nullptr);
    std::optional<int32_t> gradientColor(const std::optional<QString>& name) const;
    model::Extras textExtras(const XElement& chart, const XElement* xAxis, const XElement* yAxis);

    void buildTable(const XElement& chart);
    void walk(const XElement& parent);
    void addRow(const XElement& row);
    const Cell* at(int64_t column, int64_t row) const;
    std::vector<const Cell*> cellsOf(const std::optional<Range>& range) const;
    const XElement* axis(QStringView dimension) const;

    // Nothing: the whole chart is refused.
    std::optional<model::ChartSeries> series(const XElement& element, const QString& chartClass, ChartType type);
    std::optional<model::ChartPointColors> pointColors(const XElement& element, size_t count);
    std::vector<QString> categories(
        const XElement* xAxis, ChartType type, const std::vector<model::ChartSeries>& series) const;
    model::ChartDataLabels dataLabels();
    model::ChartAxis axisFrom(const XElement* element);
    std::optional<QString> dateCodeOf(const XElement* axis);

    // The Reader keeps references and raw pointers into this tree and copies nothing of it, so the
    // tree must stay alive and unchanged while the Reader is in use.
    const XElement& m_root;
    const XElement* m_objectStyles;
    // This and m_plotArea stay null until read finds them. axis, dataLabels and undrawnDetails use
    // the plot area without checking it.
    const XElement* m_chart = nullptr;
    const XElement* m_plotArea = nullptr;
    std::optional<std::unordered_map<QString, const XElement*>> m_styles; // built on first use
    std::vector<std::shared_ptr<const CellList>> m_rows; // repeated rows share a list
};

// Looks among the automatic styles of the content alone and does not follow a style to its parent.
const XElement* Reader::styleOf(const XElement* element)
{
    const std::optional<QString> name = odfAttrOf(element, kOdfChartNs, u"style-name");
    if (!name)
        return nullptr;
    // The map is put in place before the search for the styles element, so content without
    // automatic styles gets an empty map and is not searched again. Of two styles with the same
    // name the later one stays.
    if (!m_styles) {
        m_styles.emplace();
        if (const XElement* automatic = m_root.element(kOdfOfficeNs, u"automatic-styles"))
            for (const XElement* style : automatic->elements(kOdfStyleNs, u"style"))
                if (std::optional<QString> styleName = odfAttrOf(style, kOdfStyleNs, u"name"))
                    (*m_styles)[*styleName] = style;
    }
    const auto found = m_styles->find(*name);
    return found == m_styles->end() ? nullptr : found->second;
}

std::optional<QString> Reader::property(const XElement* element, QStringView name)
{
    return odfAttrOf(odfChildOf(styleOf(element), kOdfStyleNs, u"chart-properties"), kOdfChartNs, name);
}

// Gives null when the style states no usable colour. An element without graphic properties of its
// own ends here too, even when its parent has some, so a data point without a fill style has no
// colour of its own.
model::Ref<model::ColorValue> Reader::styleColor(const XElement* element, ChartType type, const XElement* parent)
{
    const XElement* graphic = odfChildOf(styleOf(element), kOdfStyleNs, u"graphic-properties");
    if (!graphic)
        return nullptr;
    const XElement* inherited = parent ? odfChildOf(styleOf(parent), kOdfStyleNs, u"graphic-properties") : nullptr;
    // The fill kind and the gradient name are looked up this way, first on the element and then on
    // the parent series. The plain fill and stroke colours below come from the element alone, so a
    // point does not report its series' colour as its own.
    const auto drawn = [&](QStringView name) {
        const std::optional<QString> own = odfAttrOf(graphic, kOdfDrawNs, name);
        return own ? own : odfAttrOf(inherited, kOdfDrawNs, name);
    };
    const std::optional<QString> stroke = odfAttrOf(graphic, kOdfSvgNs, u"stroke-color");
    const std::optional<QString> fill = odfAttrOf(graphic, kOdfDrawNs, u"fill-color");
    // The model fills with one colour: a gradient gives the one that shows
    // over most of its area.
    if ((type != ChartType::line || !stroke) && drawn(u"fill") == u"gradient")
        if (const std::optional<int32_t> shaded = gradientColor(drawn(u"fill-gradient-name")))
            return model::FixedColor::make(*shaded);
    // Lines prefer the stroke and fall back on the fill; filled shapes do the reverse.
    const std::optional<QString>& text = type == ChartType::line ? (stroke ? stroke : fill) : (fill ? fill : stroke);
    if (!text)
        return nullptr;
    const std::optional<model::FixedColor> color = model::parseFixedColorHex(*text);
    if (!color)
        return nullptr;
    return model::FixedColor::make(color->rgb, color->alpha);
}

// The mean of the gradient's two colours, each at its intensity; nothing for
// a gradient the object does not define or one without both colours.
std::optional<int32_t> Reader::gradientColor(const std::optional<QString>& name) const
{
    if (!name)
        return std::nullopt;
    const XElement* gradient = nullptr;
    // The object's own styles are searched before the content, and the check on gradient in the
    // inner loop keeps the first match. A name defined in both places therefore means the one in
    // the object's styles.
    for (const XElement* root : std::array<const XElement*, 2>{m_objectStyles, &m_root}) {
        const XElement* styles = odfChildOf(root, kOdfOfficeNs, u"styles");
        if (!styles)
            continue;
        for (const XElement* candidate : styles->elements(kOdfDrawNs, u"gradient"))
            if (!gradient && odfAttrOf(candidate, kOdfDrawNs, u"name") == *name)
                gradient = candidate;
    }
    if (!gradient)
        return std::nullopt;
    using Channels = std::array<double, 3>;
    const auto colorOf = [gradient](QStringView colorName, QStringView intensityName) -> std::optional<Channels> {
        const std::optional<QString> text = odfAttrOf(gradient, kOdfDrawNs, colorName);
        const std::optional<model::FixedColor> color = text ? model::parseFixedColorHex(*text) : std::nullopt;
        if (!color)
            return std::nullopt;
        // A missing or unreadable intensity counts as full strength. The clamp keeps a percentage
        // outside 0 to 100 from pushing a channel out of its byte.
        const std::optional<double> percent = OdfUnits::percent(odfView(odfAttrOf(gradient, kOdfDrawNs, intensityName)));
        const double intensity = std::clamp(percent.value_or(1.0), 0.0, 1.0);
        // The channels stay fractional here and are rounded once, after the mean is taken, so the
        // two colours do not add up rounding errors.
        return Channels{((color->rgb >> 16) & 0xFF) * intensity, ((color->rgb >> 8) & 0xFF) * intensity,
                                     (color->rgb & 0xFF) * intensity};
    };
    const auto start = colorOf(u"start-color", u"start-intensity");
    const auto end = colorOf(u"end-color", u"end-intensity");
    if (!start || !end)
        return std::nullopt;
    int32_t rgb = 0;
    // Packs red, green and blue from the top down. Red #FF0000 at 100% and blue #0000FF at 50%
    // give red 127.5, rounded to 128, green 0, and blue 63.75, rounded to 64, so the result is
    // 0x800040.
    for (size_t i = 0; i < 3; ++i)
        rgb = (rgb << 8) | std::clamp(int32_t(std::lround(((*start)[i] + (*end)[i]) / 2)), 0, 255);
    return rgb;
}

// The size, colour and face of the chart's text: those of the first of the
// chart, its legend, axes and title whose style sets a size; none where none
// does.
model::Extras Reader::textExtras(const XElement& chart, const XElement* xAxis, const XElement* yAxis)
{
    // The order is the priority. An entry may be null when the chart has no such element, and a
    // source whose style sets no usable size is passed over.
    const std::array<const XElement*, 5> sources{&chart, chart.element(kOdfChartNs, u"legend"), xAxis, yAxis,
                                                 chart.element(kOdfChartNs, u"title")};
    for (const XElement* element : sources) {
        const XElement* text = odfChildOf(styleOf(element), kOdfStyleNs, u"text-properties");
        const std::optional<double> emu = OdfUnits::lengthEmu(odfView(odfAttrOf(text, kOdfFoNs, u"font-size")));
        if (!emu || *emu <= 0)
            continue;
        // The upper limit is applied before rounding, so a huge length cannot overflow the 64-bit
        // integer. A size of 10 points is 127000 EMU and becomes 1000 hundredths; the clamp below
        // holds the result between 1 and 4000 points.
        const int64_t hundredths = OdfUnits::hundredthsOfPoint(int64_t(std::llround(std::min(*emu, 1e12))));
        const int size = int(std::clamp<int64_t>(hundredths, 100, 400000));
        // Colour and face come from the element that gave the size. When it sets no readable
        // colour the value stays empty, and later sources are not asked for one.
        std::optional<int32_t> rgb;
        if (const std::optional<QString> color = odfAttrOf(text, kOdfFoNs, u"color"))
            if (const std::optional<model::FixedColor> fixed = model::parseFixedColorHex(*color))
                rgb = fixed->rgb;
        // The first of a list of families is the one asked for.
        QString face = odfAttrOf(text, kOdfFoNs, u"font-family").value_or(QString()).section(u',', 0, 0).trimmed();
        // Takes off one matching pair of quotes: from "'My Face', serif" the first family is "'My
        // Face'", which becomes "My Face". The size check keeps a lone quote mark from being taken
        // for both ends of a pair.
        if (face.size() >= 2 && (face.front() == u'\'' || face.front() == u'"') && face.back() == face.front())
            face = face.mid(1, face.size() - 2);
        return ChartTextSize::extras(model::SourceFormat::odp, size, rgb, face);
    }
    return {};
}

// Fills m_rows, which each cell lookup depends on. A chart without a table leaves it empty, and
// lookups then find no cells.
void Reader::buildTable(const XElement& chart)
{
    const XElement* table = nullptr;
    // The first table serves as a fallback, and a table named "local-table" replaces it wherever
    // it stands among the children.
    for (const XElement* candidate : chart.elements(kOdfTableNs, u"table"))
        if (!table || odfAttrOf(candidate, kOdfTableNs, u"name") == u"local-table")
            table = candidate;
    if (table)
        walk(*table);
}

// Goes through the rows in document order and descends into header rows and row groups. These rows
// must be counted along with the others, since cell addresses number the rows of the table
// straight through, whatever element encloses them.
void Reader::walk(const XElement& parent)
{
    for (const XNodePtr& node : parent.childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        if (!child || child->namespaceUri() != kOdfTableNs)
            continue;
        const QStringView name = child->localName();
        if (name == u"table-row")
            addRow(*child);
        else if (name == u"table-header-rows" || name == u"table-rows" || name == u"table-row-group")
            walk(*child);
    }
}

// Appends one row element to m_rows as many times as it repeats. An unreadable repeat count means
// one row, while zero or a negative count adds nothing.
void Reader::addRow(const XElement& row)
{
    const int64_t repeat = std::min<int64_t>(
        odfIntegerOf(odfAttrOf(&row, kOdfTableNs, u"number-rows-repeated")).value_or(1), OdpCharts::kMaxRows - 1);
    // A full table takes no more rows: the cells need not be read.
    if (repeat <= 0 || m_rows.size() >= size_t(OdpCharts::kMaxRows))
        return;
    auto cells = std::make_shared<CellList>();
    // Covered cells are taken in as well. They occupy a column of their own, and skipping them
    // would move the cells after them to wrong addresses.
    for (const XNodePtr& node : row.childNodes()) {
        const XElement* element = node->tryAs<XElement>();
        if (!element || element->namespaceUri() != kOdfTableNs
            || (element->localName() != u"table-cell" && element->localName() != u"covered-table-cell"))
            continue;
        // The copies cost no memory of their own, as they merely move the end of the run. The cap
        // bounds the column sums, and a count of zero or less leaves the element out.
        const int64_t copies = std::min<int64_t>(
            odfIntegerOf(odfAttrOf(element, kOdfTableNs, u"number-columns-repeated")).value_or(1), OdpCharts::kMaxCellCopies);
        if (copies <= 0)
            continue;
        // Must be read before the new run is added: size looks at the last run, and a fresh one
        // still has an end of 0.
        const int64_t start = cells->size();
        CellRun& run = cells->runs.emplace_back();
        run.end = start + copies;
        const std::optional<QString> valueType = odfAttrOf(element, kOdfOfficeNs, u"value-type");
        // Cells of other types, such as strings, dates or booleans, keep their text but get no
        // number, so a series sees them as gaps.
        if (valueType == u"float" || valueType == u"percentage" || valueType == u"currency")
            run.cell.value = doubleOf(odfAttrOf(element, kOdfOfficeNs, u"value"));
        run.cell.text = textOf(element);
        const XElement* list = element->element(kOdfTextNs, u"list");
        // Counting stops at the second item, as it matters only whether there is more than one. A
        // list with a single item is an ordinary category.
        int items = 0;
        if (list)
            for (const XElement* item : list->elements(kOdfTextNs, u"list-item"))
                if (item && ++items > 1)
                    break;
        run.cell.levels = items > 1;
    }
    // The limit is checked again for each copy, because the repeat count is capped by itself and
    // not by the room left after earlier rows. The copies share one cell list, so a repeated row
    // costs one pointer more.
    for (int64_t i = 0; i < repeat && m_rows.size() < size_t(OdpCharts::kMaxRows); ++i)
        m_rows.push_back(cells);
}

// Null means an empty place beyond the stored cells, which callers treat as a gap.
const Cell* Reader::at(int64_t column, int64_t row) const
{
    // Tested before the cast below. A row of -1 would turn into a huge unsigned number and pass
    // for a row past the end instead of a bad address. Nothing in Reader catches the exception, so
    // it leaves read.
    if (row < 0 || column < 0)
        throw OdpChartIndexError("chart cell address before the first row or column");
    if (size_t(row) >= m_rows.size())
        return nullptr;
    return m_rows[size_t(row)]->at(column);
}

// Lists the cells row by row, which for a single row or column is simply their order. Places
// without a cell are kept as null so that values, x values and categories still line up by index.
// The pointers stay valid as long as m_rows is not changed.
std::vector<const Cell*> Reader::cellsOf(const std::optional<Range>& range) const
{
    std::vector<const Cell*> cells;
    if (!range)
        return cells;
    for (int64_t row = range->firstRow; row <= range->lastRow; ++row)
        for (int64_t column = range->firstColumn; column <= range->lastColumn; ++column) {
            // An address can span millions of rows while the table holds few, so the length of the
            // list is bounded here and not by the table. A longer range is cut off, not refused.
            if (cells.size() >= size_t(OdpCharts::kMaxRangeCells))
                return cells;
            cells.push_back(at(column, row));
        }
    return cells;
}

// Gives the first axis of that dimension that is not named as secondary, or null. An axis without
// a name counts as primary.
const XElement* Reader::axis(QStringView dimension) const
{
    for (const XElement* element : m_plotArea->elements(kOdfChartNs, u"axis"))
        if (odfAttrOf(element, kOdfChartNs, u"dimension") == dimension
            && !odfAttrOf(element, kOdfChartNs, u"name").value_or(QString()).startsWith(u"secondary"))
            return element;
    return nullptr;
}

std::optional<model::ChartSeries> Reader::series(const XElement& element, const QString& chartClass, ChartType type)
{
    const QString seriesClass = localValue(odfAttrOf(&element, kOdfChartNs, u"class"));
    // A series without a class follows the chart. One of another class would make a mixed chart,
    // for which the model has no place, except that a ring chart may hold series of class circle.
    if (!seriesClass.isEmpty() && seriesClass != chartClass && !(seriesClass == u"circle" && chartClass == u"ring"))
        return std::nullopt;
    // The model has one value axis, so a series on a secondary axis would be drawn at the wrong
    // scale. The whole chart is refused instead.
    if (odfAttrOf(&element, kOdfChartNs, u"attached-axis").value_or(QString()).startsWith(u"secondary"))
        return std::nullopt;
    for (const XElement* below : element.descendants())
        if (below->odfAttr(kOdfChartNs, u"error-upper-range") || below->odfAttr(kOdfChartNs, u"error-lower-range"))
            return std::nullopt;

    const std::optional<Range> values = rangeOf(odfAttrOf(&element, kOdfChartNs, u"values-cell-range-address"));
    // Values must lie in one row or one column. "B2:B5" is accepted; "B2:C5" spans both directions
    // and has no clear order of points, so it refuses the chart.
    if (!values || (values->lastRow > values->firstRow && values->lastColumn > values->firstColumn))
        return std::nullopt;

    model::ChartSeries result;
    // A place without a cell and a cell without a number both give an empty value, and neither is
    // skipped, because later points would otherwise move to earlier categories.
    for (const Cell* cell : cellsOf(values))
        result.values.push_back(cell ? cell->value : std::nullopt);

    // A label range of several cells gives the name from its top left cell. Without a readable
    // address or a stored cell the name keeps its default.
    if (const std::optional<Range> label = rangeOf(odfAttrOf(&element, kOdfChartNs, u"label-cell-address")))
        if (const Cell* cell = at(label->firstColumn, label->firstRow))
            result.name = cut(cell->text);

    if (type == ChartType::scatter) {
        // The x values belong to the series' own domain child. Without a readable range there,
        // xValues stays unset, which is different from a list of gaps.
        const XElement* domain = odfChildOf(&element, kOdfChartNs, u"domain");
        if (const std::optional<Range> xRange = rangeOf(odfAttrOf(domain, kOdfTableNs, u"cell-range-address"))) {
            model::ChartValues xValues;
            for (const Cell* cell : cellsOf(xRange)) {
                if (!cell)
                    xValues.push_back(std::nullopt);
                else if (cell->value)
                    xValues.push_back(cell->value);
                else
                    xValues.push_back(model::ChartNumbers::parse(cell->text));
            }
            result.xValues = std::move(xValues);
        }
    }

    // Holds three outcomes. The outer level is empty when the attribute is absent, the inner one
    // when its text names no theme colour or "auto", and a null colour inside means "auto". An
    // inner empty value falls back on the style's colour, while "auto" overrides that colour with
    // null.
    std::optional<std::optional<model::Ref<model::ColorValue>>> own;
    if (const std::optional<QString> text = odfAttrOf(&element, kOdfOwnNs, u"color"))
        own = OdpCharts::colorText(*text);
    result.color = own && *own ? **own : styleColor(&element, type);

    // Pies and rings hold one colour per slice. For bars the points are asked only when the own
    // colour attribute is absent, since a colour it gives must not be replaced by the fills of the
    // points.
    if (type == ChartType::pie || type == ChartType::doughnut) {
        result.pointColors = pointColors(element, result.values.size());
    } else if (!own && (type == ChartType::column || type == ChartType::bar)) {
        // Bars take their points' fill over the series' own. The model holds no
        // colour per bar, so points that all share one colour give the series it.
        if (const auto points = pointColors(element, result.values.size());
            points && !points->empty() && (*points)[0]
            && std::all_of(points->begin(), points->end(),
                           [&points](const auto& color) { return model::colorEquals(color, (*points)[0]); }))
            result.color = (*points)[0];
    }
    return result;
}

// Returns one entry per value, or nothing when the slices are marked automatic or no point states
// a colour. count is the number of values in the series.
std::optional<model::ChartPointColors> Reader::pointColors(const XElement& element, size_t count)
{
    if (odfAttrOf(&element, kOdfOwnNs, u"point-colors") == u"auto")
        return std::nullopt;
    model::ChartPointColors colors;
    for (const XElement* point : element.elements(kOdfChartNs, u"data-point")) {
        if (colors.size() >= count)
            break;
        // Asks as for a pie whatever the chart's type, so the fill comes before the stroke. The
        // own attribute then overrides the style, and "auto" there clears the colour to null.
        model::Ref<model::ColorValue> color = styleColor(point, ChartType::pie, &element);
        if (const std::optional<QString> text = odfAttrOf(point, kOdfOwnNs, u"color"))
            if (std::optional<model::Ref<model::ColorValue>> own = OdpCharts::colorText(*text))
                color = *own;
        // One element may stand for several points. With 6 values, an element repeated 3 times and
        // a single one fill the first 4 entries. The test against count also stops a huge repeat
        // number.
        const int64_t repeat = odfIntegerOf(odfAttrOf(point, kOdfChartNs, u"repeated")).value_or(1);
        for (int64_t i = 0; i < repeat && colors.size() < count; ++i)
            colors.push_back(color);
    }
    // Also true for an empty list, so a series without data points gives nothing rather than a row
    // of nulls.
    if (std::none_of(colors.begin(), colors.end(), [](const auto& color) { return color != nullptr; }))
        return std::nullopt;
    // Pads with null up to the number of values, so a colour can be looked up by the index of its
    // point. In the example of 6 values and 4 entries, the last 2 become null.
    colors.resize(count);
    return colors;
}

// Takes the series already read, because their lengths decide how many categories to number when
// the axis gives no readable range.
std::vector<QString> Reader::categories(
    const XElement* xAxis, ChartType type, const std::vector<model::ChartSeries>& series) const
{
    const XElement* element = odfChildOf(xAxis, kOdfChartNs, u"categories");
    std::vector<QString> result;
    if (const std::optional<Range> range = rangeOf(odfAttrOf(element, kOdfTableNs, u"cell-range-address"))) {
        // The text of a cell goes before its number, and a number without text is written out
        // plainly. Empty places give empty strings so that the categories stay aligned with the
        // values.
        for (const Cell* cell : cellsOf(range)) {
            if (!cell)
                result.emplace_back();
            else if (!cell->text.isEmpty())
                result.push_back(cut(cell->text));
            else if (cell->value)
                result.push_back(cut(model::ChartNumbers::plain(*cell->value)));
            else
                result.emplace_back();
        }
        return result;
    }
    // Scatter points are placed by their x values, so no numbered categories are made up for them.
    if (type == ChartType::scatter)
        return result;
    // Numbers the categories from 1 up to the longest series: series of 3 and 5 values give "1" to
    // "5".
    size_t count = 0;
    for (const model::ChartSeries& item : series)
        count = std::max(count, item.values.size());
    for (size_t i = 1; i <= count; ++i)
        result.push_back(model::intText(int64_t(i)));
    return result;
}

// The model has one label setting for the whole chart, so the first series speaks for the rest.
model::ChartDataLabels Reader::dataLabels()
{
    const XElement* first = m_plotArea->element(kOdfChartNs, u"series");
    const QString number = property(first, u"data-label-number").value_or(QStringLiteral("none"));
    model::ChartDataLabels labels;
    labels.showValue = number == u"value" || number == u"value-and-percentage";
    labels.showPercent = number == u"percentage" || number == u"value-and-percentage";
    labels.showCategory = flag(first, u"data-label-text");
    const std::optional<QString> position = property(first, u"label-position");
    // The many placements of the format are folded into three. Any other value, or none, leaves
    // the model's default position.
    if (position == u"center")
        labels.position = model::DataLabelPosition::center;
    else if (position == u"inside")
        labels.position = model::DataLabelPosition::insideEnd;
    else if (position == u"outside" || position == u"top" || position == u"right")
        labels.position = model::DataLabelPosition::outsideEnd;
    return labels;
}

// Serves both axes. A chart without the axis gets the defaults of ChartAxis.
model::ChartAxis Reader::axisFrom(const XElement* element)
{
    model::ChartAxis result;
    if (!element)
        return result;
    result.title = titleOf(element);
    result.minimum = doubleOf(property(element, u"minimum"));
    result.maximum = doubleOf(property(element, u"maximum"));
    // A grid without a class counts as a major one. Minor grids do not switch the grid lines on;
    // undrawnDetails reports them.
    for (const XElement* grid : element->elements(kOdfChartNs, u"grid")) {
        const std::optional<QString> gridClass = odfAttrOf(grid, kOdfChartNs, u"class");
        if (!gridClass || *gridClass == u"major")
            result.gridLines = true;
    }
    // Compared with "false" instead of going through flag, because an axis that does not state the
    // property is visible.
    result.visible = property(element, u"display-label") != u"false";
    return result;
}

// The axis's own date style as the date code the model's category axis takes,
// as another program shows serial days under it; none for any other style, or
// one with parts the code cannot say.
std::optional<QString> Reader::dateCodeOf(const XElement* axis)
{
    const XElement* style = styleOf(axis);
    const std::optional<QString> name = odfAttrOf(style, kOdfStyleNs, u"data-style-name");
    // An axis linked to its source takes the number format of the cells, so a style named on the
    // axis would not be the one in force.
    if (!name || flag(axis, u"link-data-style-to-source"))
        return std::nullopt;
    const XElement* dateStyle = nullptr;
    // Searches the content before the object's styles, and in each the automatic styles before the
    // named ones. The check on dateStyle keeps the first match.
    for (const XElement* root : {&m_root, m_objectStyles})
        for (const QStringView group : {u"automatic-styles", u"styles"})
            if (const XElement* styles = root ? root->element(kOdfOfficeNs, group) : nullptr)
                for (const XElement* candidate : styles->elements(kOdfNumberNs, u"date-style"))
                    if (!dateStyle && odfAttrOf(candidate, kOdfStyleNs, u"name") == *name)
                        dateStyle = candidate;
    if (!dateStyle)
        return std::nullopt;
    QString code;
    for (const XNodePtr& node : dateStyle->childNodes()) {
        const XElement* part = node->tryAs<XElement>();
        if (!part)
            continue;
        // The long form doubles the letters; anything else is short. Long day, ".", long month,
        // "." and long year give "dd.mm.yyyy", and a textual month gives "mmm" or, when long,
        // "mmmm".
        const bool longForm = odfAttrOf(part, kOdfNumberNs, u"style") == u"long";
        if (part->isNamed(kOdfNumberNs, u"day"))
            code += longForm ? u"dd" : u"d";
        else if (part->isNamed(kOdfNumberNs, u"month"))
            code += odfAttrOf(part, kOdfNumberNs, u"textual") == u"true" ? (longForm ? u"mmmm" : u"mmm")
                                                                          : (longForm ? u"mm" : u"m");
        else if (part->isNamed(kOdfNumberNs, u"year"))
            code += longForm ? u"yyyy" : u"yy";
        else if (part->isNamed(kOdfNumberNs, u"day-of-week"))
            code += longForm ? u"dddd" : u"ddd";
        else if (part->isNamed(kOdfNumberNs, u"text")) {
            // Literal text may have to be put in quotes below, and text that holds a quote mark
            // itself could not be, so the whole code is given up.
            const QString text = part->text();
            if (text.contains(u'"'))
                return std::nullopt;
            // Plain separators such as "." or ", " go in bare. Text with any other character is
            // quoted, as its letters could otherwise be read as parts of the date. Empty text
            // becomes a pair of quotes.
            code += text.isEmpty() || text.contains(QRegularExpression(QStringLiteral("[^/\\-.,: ]")))
                ? u'"' + text + u'"'
                : text;
        } else {
            return std::nullopt; // times, eras, quarters, weeks
        }
    }
    // A last check that the pieces form a date code the model knows. A style without parts gives
    // an empty code and stops here.
    if (code.isEmpty() || !model::ChartNumberFormat::isDateCode(code))
        return std::nullopt;
    return code;
}

// Gives a whole model or nothing. The order matters: the plot area must be set before axis is
// called, and the table must be loaded before series and categories look up cells.
std::optional<model::ChartModel> Reader::read()
{
    const XElement* chart
        = odfChildOf(odfChildOf(m_root.element(kOdfOfficeNs, u"body"), kOdfOfficeNs, u"chart"), kOdfChartNs, u"chart");
    if (!chart)
        return std::nullopt;
    const QString chartClass = localValue(odfAttrOf(chart, kOdfChartNs, u"class"));
    m_chart = chart;
    m_plotArea = chart->element(kOdfChartNs, u"plot-area");
    // A chart drawn in three dimensions is refused as a whole, as is one without a plot area.
    if (!m_plotArea || flag(m_plotArea, u"three-dimensional"))
        return std::nullopt;
    const bool vertical = flag(m_plotArea, u"vertical");
    const bool stacked = flag(m_plotArea, u"stacked");
    const bool percentage = flag(m_plotArea, u"percentage");

    ChartType type;
    // The format has one class for both directions: bars lying on their side are class bar with
    // vertical set, which the model calls bar, while upright ones are column.
    if (chartClass == u"bar")
        type = vertical ? ChartType::bar : ChartType::column;
    else if (chartClass == u"line")
        type = ChartType::line;
    else if (chartClass == u"area")
        type = ChartType::area;
    else if (chartClass == u"circle")
        type = ChartType::pie;
    else if (chartClass == u"ring")
        type = ChartType::doughnut;
    else if (chartClass == u"scatter")
        type = ChartType::scatter;
    else
        return std::nullopt;
    if (vertical && (type == ChartType::pie || type == ChartType::doughnut || type == ChartType::scatter))
        return std::nullopt;

    buildTable(*chart);
    const XElement* xAxis = axis(u"x");
    const XElement* yAxis = axis(u"y");

    model::ChartModel model;
    model.type = type;
    // One series that cannot be held refuses the chart, because dropping it would show incomplete
    // data as if it were complete.
    for (const XElement* element : m_plotArea->elements(kOdfChartNs, u"series")) {
        std::optional<model::ChartSeries> item = series(*element, chartClass, type);
        if (!item)
            return std::nullopt;
        model.series.push_back(std::move(*item));
    }
    model.categories = categories(xAxis, type, model.series);
    model.dataLabels = dataLabels();

    if (const XElement* legend = chart->element(kOdfChartNs, u"legend")) {
        model.legendVisible = true;
        const std::optional<QString> position = odfAttrOf(legend, kOdfChartNs, u"legend-position");
        // "start" is the left side. A missing position or one not listed here ends up on the
        // right.
        if (position == u"start")
            model.legendPosition = model::LegendPosition::left;
        else if (position == u"top")
            model.legendPosition = model::LegendPosition::top;
        else if (position == u"bottom")
            model.legendPosition = model::LegendPosition::bottom;
        else
            model.legendPosition = model::LegendPosition::right;
    } else {
        model.legendVisible = false;
        // A hidden legend has no element to carry its position, so it is kept in an attribute of
        // the program's own on the chart. Without a known name there, the position is right.
        const std::optional<QString> name = odfAttrOf(chart, kOdfOwnNs, u"legend-position");
        model.legendPosition
            = (name ? model::legendPositionFromName(*name) : std::nullopt).value_or(model::LegendPosition::right);
    }

    model.title = titleOf(chart);
    // When both flags are set, percentage wins over stacked.
    model.grouping = percentage ? model::ChartGrouping::percentStacked
        : stacked               ? model::ChartGrouping::stacked
                                : model::ChartGrouping::clustered;
    model.categoryAxis = axisFrom(xAxis);
    // Runs after the categories are known, as a date format needs categories to apply to; scatter
    // charts have none of that kind.
    if (type != ChartType::scatter && !model.categories.empty())
        model.categoryAxis.numberFormat = dateCodeOf(xAxis);
    model.valueAxis = axisFrom(yAxis);
    model.extras = textExtras(*chart, xAxis, yAxis);
    // The parts were read separately, and this is where they are checked as a whole. A model that
    // fails is dropped rather than passed on.
    if (!model::ChartModel::isValid(model))
        return std::nullopt;
    return model;
}

// Expects the model that this Reader's read returned. It collects one flag per kind of loss over
// all elements and reports each kind once at the end, in a fixed order.
std::vector<QString> Reader::undrawnDetails(const model::ChartModel& model)
{
    const bool round = model.type == ChartType::pie || model.type == ChartType::doughnut;
    const bool lines = model.type == ChartType::line || model.type == ChartType::scatter;
    const auto fillOf = [this](const XElement* element) {
        return odfAttrOf(odfChildOf(styleOf(element), kOdfStyleNs, u"graphic-properties"), kOdfDrawNs, u"fill-color");
    };
    // The model fills with one colour; where a series or point shades its
    // fill, that shading is lost (lines show only their stroke).
    // Bars left unfilled, and outlines of bars in a colour of their own, are
    // lost as well: the copy fills them in the series colour without an edge.
    const bool bars = model.type == ChartType::column || model.type == ChartType::bar;
    const auto shadedOf = [this, bars](const XElement* element) {
        const XElement* graphic = odfChildOf(styleOf(element), kOdfStyleNs, u"graphic-properties");
        const std::optional<QString> kind = odfAttrOf(graphic, kOdfDrawNs, u"fill");
        const std::optional<QString> stroke = odfAttrOf(graphic, kOdfDrawNs, u"stroke");
        const std::optional<QString> edge = odfAttrOf(graphic, kOdfSvgNs, u"stroke-color");
        const std::optional<QString> fill = odfAttrOf(graphic, kOdfDrawNs, u"fill-color");
        // For bars only, and not when the stroke is "none". With an edge colour, the outline
        // counts if it differs from the fill or there is no fill colour: edge #FF0000 on fill
        // #ff0000 does not count, on #0000ff it does. Without an edge colour, a stated stroke is
        // enough.
        const bool outlined = bars && stroke != u"none"
            && (edge ? !fill || edge->compare(*fill, Qt::CaseInsensitive) != 0 : stroke.has_value());
        return kind == u"gradient" || kind == u"hatch" || kind == u"bitmap" || kind == u"none" || outlined;
    };
    bool colors = false;
    bool markers = false;
    bool shaded = false;
    for (const XElement* element : m_plotArea->elements(kOdfChartNs, u"series")) {
        if (!lines) {
            shaded = shaded || shadedOf(element);
            for (const XElement* point : element->elements(kOdfChartNs, u"data-point"))
                shaded = shaded || shadedOf(point);
        }
        // Slices keep their own colours in the model, so differing points are a loss only in the
        // other types.
        if (!round) {
            const std::optional<QString> own = fillOf(element);
            std::vector<std::optional<QString>> fills; // per point, as far as the points say
            for (const XElement* point : element->elements(kOdfChartNs, u"data-point")) {
                const std::optional<QString> fill = fillOf(point);
                const int64_t repeat = odfIntegerOf(odfAttrOf(point, kOdfChartNs, u"repeated")).value_or(1);
                // The repeat count comes from the file, so the list is bounded here as in cellsOf.
                for (int64_t i = 0; i < repeat && fills.size() < size_t(OdpCharts::kMaxRangeCells); ++i)
                    fills.push_back(fill);
            }
            // Bars that all share one fill give the series that colour (read above).
            const bool shared = (model.type == ChartType::column || model.type == ChartType::bar) && !fills.empty()
                && fills.front() && std::all_of(fills.begin(), fills.end(), [&](const auto& f) { return f == fills.front(); });
            // A point without a fill looks like its series and is no loss. With a series in blue
            // and points of no fill, red and no fill, the red one sets the flag.
            if (!shared)
                for (const std::optional<QString>& fill : fills)
                    colors = colors || (fill && fill != own);
        }
        if (lines) {
            const std::optional<QString> symbol = property(element, u"symbol-type");
            // A series that does not state a symbol is not reported; any stated symbol other than
            // "none" is.
            markers = markers || (symbol && *symbol != u"none");
        }
    }
    // The model's axes run one way on a linear scale with major gridlines only.
    bool axisOptions = false;
    bool gridLines = false; // faint or dashed, where the model draws them solid
    for (const XElement* axis : m_plotArea->elements(kOdfChartNs, u"axis")) {
        // A pie draws no value axis and no gridlines: their options show nothing.
        if (round && odfAttrOf(axis, kOdfChartNs, u"dimension") != u"x")
            continue;
        axisOptions = axisOptions || property(axis, u"reverse-direction") == u"true"
            || property(axis, u"logarithmic") == u"true";
        for (const XElement* grid : axis->elements(kOdfChartNs, u"grid")) {
            axisOptions = axisOptions || (!round && odfAttrOf(grid, kOdfChartNs, u"class") == u"minor");
            if (round)
                continue;
            const XElement* line = odfChildOf(styleOf(grid), kOdfStyleNs, u"graphic-properties");
            const std::optional<double> opacity =
                OdfUnits::percent(odfView(odfAttrOf(line, kOdfSvgNs, u"stroke-opacity")));
            // Opacity is read as a fraction, so "50%" is 0.5 and counts as faint. A line without a
            // stated opacity counts as solid unless it is dashed.
            gridLines = gridLines || (opacity && *opacity < 1.0) || odfAttrOf(line, kOdfDrawNs, u"stroke") == u"dash";
        }
    }
    // Bar spacing other than the one the model lays every bar chart out with.
    bool placed = false; // laid out otherwise than the model lays every chart out
    if (bars) {
        const bool clustered = model.grouping == model::ChartGrouping::clustered;
        // Gap and overlap may be stated by the style of the plot area, an axis or a series, so the
        // three are searched alike.
        std::vector<const XElement*> styled{m_plotArea};
        for (const QStringView name : {u"axis", u"series"})
            for (const XElement* element : m_plotArea->elements(kOdfChartNs, name))
                styled.push_back(element);
        bool gapGiven = false;
        for (const XElement* element : styled) {
            const auto gap = odfIntegerOf(property(element, u"gap-width"));
            const auto overlap = odfIntegerOf(property(element, u"overlap"));
            gapGiven = gapGiven || gap;
            // The model's layout has a gap of 150 and an overlap of 0 for clustered bars or 100
            // for stacked ones. A stacked chart with 150 and 100 is therefore no loss, while a
            // clustered one with an overlap of 100 is.
            placed = placed || (gap && *gap != 150) || (overlap && *overlap != (clustered ? 0 : 100));
        }
        // Where no style gives one, the file's own program spaces bars by its
        // default gap of 100: wider bars than the model's.
        placed = placed || !gapGiven;
    }
    // A title or legend placed by hand, or a legend laid over the plot; the
    // model places both itself, beside the plot.
    for (const QStringView name : {u"title", u"subtitle", u"legend"})
        if (const XElement* element = odfChildOf(m_chart, kOdfChartNs, name))
            placed = placed || property(element, u"auto-position") == u"false"
                || odfAttrOf(element, kOdfLoextNs, u"overlay") == u"true";
    // Slices pulled out of the pie; the model draws them all closed up.
    if (round)
        for (const XElement* element : m_plotArea->elements(kOdfChartNs, u"series")) {
            // Offsets of zero or less, and missing ones, leave the slice closed up. Both the
            // series and its points can state one.
            placed = placed || odfIntegerOf(property(element, u"pie-offset")).value_or(0) > 0;
            for (const XElement* point : element->elements(kOdfChartNs, u"data-point"))
                placed = placed || odfIntegerOf(property(point, u"pie-offset")).value_or(0) > 0;
        }
    // Categories in several levels, which the model holds as one line each.
    bool levels = false;
    // Looks the category cells up again in the rows that read has loaded, because the model keeps
    // just their text and not whether they had levels.
    for (const Cell* cell : cellsOf(rangeOf(
             odfAttrOf(odfChildOf(axis(u"x"), kOdfChartNs, u"categories"), kOdfTableNs, u"cell-range-address"))))
        levels = levels || (cell && cell->levels);
    const std::optional<QString> interpolation = property(m_plotArea, u"interpolation");
    std::vector<QString> out;
    if (colors)
        out.push_back(CompatFeatures::chartPointColors);
    // Smoothing matters where lines are drawn, so the property is ignored for the other types.
    if (lines && interpolation && *interpolation != u"none")
        out.push_back(CompatFeatures::chartSmoothLines);
    if (markers)
        out.push_back(CompatFeatures::chartMarkers);
    if (shaded)
        out.push_back(CompatFeatures::chartShading);
    if (axisOptions)
        out.push_back(CompatFeatures::chartAxisOptions);
    if (placed)
        out.push_back(CompatFeatures::chartLayout);
    if (levels)
        out.push_back(CompatFeatures::chartCategoryLevels);
    if (gridLines)
        out.push_back(CompatFeatures::chartLines);
    return out;
}

// The reference of the frame's first child of that name, refused when it
// leaves the package; a leading "./" removed.
std::optional<QString> packageReference(const XElement& frame, QStringView childName)
{
    std::optional<QString> href = odfAttrOf(frame.element(kOdfDrawNs, childName), kOdfXlinkNs, u"href");
    if (!href || href->contains(u"://") || href->startsWith(u'/'))
        return std::nullopt;
    if (href->startsWith(u"./"))
        href->remove(0, 2);
    return href;
}

} // namespace

// The details are asked for only after read has succeeded. A chart that read refuses gives an
// empty list, which does not mean that the model covers it.
std::vector<QString> OdpCharts::undrawnDetails(const XElement& root)
{
    Reader reader(root);
    const std::optional<model::ChartModel> model = reader.read();
    return model ? reader.undrawnDetails(*model) : std::vector<QString>{};
}

// The Reader lives for this call alone, and its rows and style map go with it.
std::optional<model::ChartModel> OdpCharts::read(const XElement& root, const XElement* objectStyles)
{
    return Reader(root, objectStyles).read();
}

// The result has two kinds of emptiness: no value means the text names no theme colour, and a null
// colume inside a value means the automatic colour. Callers must tell them apart, since the first
// falls back on the style and the second overrides it.
std::optional<model::Ref<model::ColorValue>> OdpCharts::colorText(QStringView text)
{
    const std::vector<QStringView> tokens = whiteSpaceTokens(text);
    if (tokens.empty())
        return std::nullopt;
    if (tokens.front() == u"auto")
        return model::Ref<model::ColorValue>();
    const std::optional<model::ThemeColorRole> role = model::themeColorRoleFromName(tokens.front());
    if (!role)
        return std::nullopt;
    std::vector<model::ColorAdjustment> adjustments;
    // What follows the role are pairs of kind and number joined by a colon, kept in the order
    // written. One bad pair rejects the whole text, as a colour with part of its adjustments would
    // be a different colour.
    for (size_t i = 1; i < tokens.size(); ++i) {
        const QStringView token = tokens[i];
        const qsizetype colon = token.indexOf(u':');
        if (colon < 0)
            return std::nullopt;
        const std::optional<model::ColorAdjustmentKind> kind = model::colorAdjustmentKindFromName(token.left(colon));
        if (!kind || *kind == model::ColorAdjustmentKind::unknown)
            return std::nullopt;
        const std::optional<int64_t> value = odfIntegerOf(token.mid(colon + 1).toString());
        // The range is tested while the number is still 64 bits wide, because the cast below would
        // silently change a larger one.
        if (!value || *value < INT32_MIN || *value > INT32_MAX)
            return std::nullopt;
        adjustments.emplace_back(*kind, int32_t(*value));
    }
    return model::Ref<model::ColorValue>(model::ThemeColor::make(*role, std::move(adjustments)));
}

// Gives the object's folder without a slash at the end, so "./Object 1/" becomes "Object 1".
std::optional<QString> OdpChartHost::objectPathOf(const XElement& frame)
{
    std::optional<QString> path = packageReference(frame, u"object");
    if (!path)
        return std::nullopt;
    if (path->endsWith(u'/'))
        path->chop(1);
    // A reference of just "./" is empty once its prefix is removed and names no object.
    if (path->isEmpty())
        return std::nullopt;
    return path;
}

// Reads the picture that stands beside the object in the frame. Unlike an object's folder it names
// a file, so no closing slash is removed.
std::optional<QString> OdpChartHost::replacementOf(const XElement& frame)
{
    std::optional<QString> path = packageReference(frame, u"image");
    if (!path || path->isEmpty())
        return std::nullopt;
    return path;
}

} // namespace pellavo::formats
