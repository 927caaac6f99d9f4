/*
 * Hashes and prints settled strokes and tables, and finds the visible cell at a grid position
 * through the row starts, which index() must have set first.
 */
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
    // The owner's own row names the cell, so the coverer is never -1. With one cell spanning row 0
    // and two cells in row 1, the row starts are 0 and 1, and (1, 1) gives 1 + 1 = 2.
    return m_rowStarts[size_t(owner.row)] + size_t(rows[size_t(owner.row)]->coverers[size_t(owner.column)]);
}

QString ResolvedTable::toString() const
{
    const int rows = model ? model->rowCount() : 0;
    const int columns = model ? model->columnCount() : 0;
    return QStringLiteral("ResolvedTable(") + intText(rows) + QStringLiteral(" × ") + intText(columns)
        + QStringLiteral(", ") + intText(int64_t(m_cells.size())) + QStringLiteral(" células)");
}

} // namespace pellavo::model
