#include "model/resolve/resolved_table.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

size_t ResolvedTableStroke::hash() const
{
    return hashAll(fill, width, dash, cap);
}

QString ResolvedTableStroke::toString() const
{
    return QStringLiteral("ResolvedTableStroke(") + (fill ? fill->toString() : QStringLiteral("null"))
        + QStringLiteral(", ") + intText(width) + u')';
}

size_t ResolvedTable::indexAt(int row, int column) const
{
    const CellPosition owner = model->ownerOf(row, column);
    return m_rowStarts[size_t(owner.row)] + size_t(rows[size_t(owner.row)]->coverers[size_t(owner.column)]);
}

void ResolvedTable::index()
{
    size_t count = 0;
    for (const auto& row : rows)
        count += row->cells.size();
    m_cells.clear();
    m_cells.reserve(count);
    m_rowStarts.assign(rows.size(), 0);
    for (size_t r = 0; r < rows.size(); ++r) {
        m_rowStarts[r] = m_cells.size();
        const ResolvedTableRow& row = *rows[r];
        for (size_t i = 0; i < row.cells.size(); ++i)
            m_cells.push_back({int(r), row.columns[i], row.cells[i].get()});
    }
}

QString ResolvedTable::toString() const
{
    const int rows = model ? model->rowCount() : 0;
    const int columns = model ? model->columnCount() : 0;
    return QStringLiteral("ResolvedTable(") + intText(rows) + QStringLiteral(" × ") + intText(columns)
        + QStringLiteral(", ") + intText(int64_t(m_cells.size())) + QStringLiteral(" células)");
}

} // namespace pellavo::model
