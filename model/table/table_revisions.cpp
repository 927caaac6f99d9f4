#include "model/table/table_revisions.h"

#include "model/entity/model_limits.h"

#include "model/table/table_model.h"

#include <QXmlStreamReader>

namespace pellavo::model {

namespace {

const QString kDrawingMl = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");

TableIndexMap identity(int n)
{
    TableIndexMap out;
    out.reserve(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        out.emplace_back(i);
    return out;
}

TableIndexMap positional(int n, int m)
{
    TableIndexMap out;
    out.reserve(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        out.push_back(i < m ? std::optional<int>(i) : std::nullopt);
    return out;
}

TableIndexMap matchRows(const TableModel& a, const TableModel& b)
{
    return matchIndexSequences(a.rowCount(), b.rowCount(), [&](int i, int j) {
        for (int c = 0; c < a.columnCount(); ++c)
            if (!(a.cellAt(i, c) == b.cellAt(j, c)))
                return false;
        return true;
    });
}

TableIndexMap matchColumns(const TableModel& a, const TableModel& b)
{
    return matchIndexSequences(a.columnCount(), b.columnCount(), [&](int i, int j) {
        for (int r = 0; r < a.rowCount(); ++r)
            if (!(a.cellAt(r, i) == b.cellAt(r, j)))
                return false;
        return true;
    });
}

QStringView localName(const QString& name)
{
    const qsizetype colon = name.lastIndexOf(u':');
    return QStringView(name).mid(colon + 1);
}

bool isFillName(QStringView local)
{
    return local == u"solidFill" || local == u"gradFill" || local == u"blipFill" || local == u"pattFill"
        || local == u"grpFill";
}

// Whether the diagonal line element holds a visible fill among its children. A
// fragment that does not parse counts as no line.
bool diagonalIsVisible(const QString& xml)
{
    QXmlStreamReader reader(xml);
    int depth = 0;
    bool found = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2 && reader.namespaceUri() == kDrawingMl && isFillName(reader.name()))
                found = true;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return !reader.hasError() && found;
}

bool cellHasEffects(const Extras& extras)
{
    if (extras.format() != SourceFormat::pptx)
        return false;
    for (const ExtraItem& item : extras.items()) {
        if (item.key == u"tcPr") {
            if (item.name == u"vert" && item.xml != u"horz")
                return true;
            if (item.name == u"anchorCtr" && isXmlTrue(item.xml))
                return true;
        } else if (item.key == u"tcPr/el") {
            const QStringView local = localName(item.name);
            if (local == u"cell3D")
                return true;
            if ((local == u"lnTlToBr" || local == u"lnBlToTr") && diagonalIsVisible(item.xml))
                return true;
        }
    }
    return false;
}

} // namespace

TableIndexMap matchIndexSequences(int n, int m, const std::function<bool(int, int)>& equal)
{
    n = std::max(n, 0);
    m = std::max(m, 0);
    // The match table has (n + 1)(m + 1) entries. No table within the model limits
    // has more than 500 rows or 100 columns, so longer sequences come from data
    // that broke them: pair them by position rather than allocate without bound.
    if (n > ModelLimits::tableRows.max || m > ModelLimits::tableRows.max) {
        TableIndexMap positional(static_cast<size_t>(m));
        for (int j = 0; j < std::min(n, m); ++j)
            positional[size_t(j)] = j;
        return positional;
    }
    const size_t width = size_t(m) + 1;
    std::vector<int> L((size_t(n) + 1) * width, 0);
    auto at = [&](int i, int j) -> int& { return L[size_t(i) * width + size_t(j)]; };
    for (int i = n - 1; i >= 0; --i)
        for (int j = m - 1; j >= 0; --j)
            at(i, j) = equal(i, j) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));

    TableIndexMap result(static_cast<size_t>(m));
    int i = 0;
    int j = 0;
    while (i < n && j < m) {
        if (equal(i, j)) {
            result[size_t(j)] = i;
            ++i;
            ++j;
        } else if (at(i + 1, j) < at(i, j + 1)) {
            ++j;
        } else {
            ++i;
        }
    }
    return result;
}

std::optional<TableAlignment> alignTableRevisionsOrNone(const TableModel& a, const TableModel& b)
{
    const bool sameRows = a.rowCount() == b.rowCount();
    const bool sameColumns = a.columnCount() == b.columnCount();
    if (sameRows && sameColumns)
        return TableAlignment{identity(a.rowCount()), identity(a.columnCount())};
    if (sameColumns)
        return TableAlignment{matchRows(a, b), identity(a.columnCount())};
    if (sameRows)
        return TableAlignment{identity(a.rowCount()), matchColumns(a, b)};
    return std::nullopt;
}

TableAlignment alignTableRevisions(const TableModel& a, const TableModel& b)
{
    const bool sameRows = a.rowCount() == b.rowCount();
    const bool sameColumns = a.columnCount() == b.columnCount();
    TableIndexMap rows = sameColumns && !sameRows ? matchRows(a, b) : positional(b.rowCount(), a.rowCount());
    TableIndexMap columns =
        sameRows && !sameColumns ? matchColumns(a, b) : positional(b.columnCount(), a.columnCount());
    return {std::move(rows), std::move(columns)};
}

bool tableHasPptxEffects(const TableModel& model)
{
    if (model.extras.format() == SourceFormat::pptx) {
        for (const ExtraItem& item : model.extras.items()) {
            if (item.key == u"tblPr" && item.name == u"rtl" && isXmlTrue(item.xml))
                return true;
            if (item.key == u"tblPr/el") {
                const QStringView local = localName(item.name);
                if (local == u"effectLst" || local == u"effectDag" || isFillName(local))
                    return true;
            }
        }
    }
    for (const auto& row : model.rows)
        for (const auto& cell : row)
            if (cellHasEffects(cell->extras))
                return true;
    return false;
}

bool isXmlTrue(QStringView text)
{
    const QStringView t = text.trimmed();
    return t == u"1" || t == u"true" || t == u"on";
}

} // namespace pellavo::model
