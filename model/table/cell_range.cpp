/*
 * Hashing, text forms and corner ordering for cell positions and ranges.
 */
#include "model/table/cell_range.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

#include <algorithm>

namespace pellavo::model {

// Takes the same fields as operator==, so equal positions hash alike.
size_t CellPosition::hash() const
{
    return hashAll(row, column);
}

QString CellPosition::toString() const
{
    return u'(' + intText(row) + QStringLiteral(", ") + intText(column) + u')';
}

// The corners may come in any order: (3,1) and (0,2) give rows 0 to 3 and columns 1 to 2.
CellRange::CellRange(int rowA, int columnA, int rowB, int columnB)
    : firstRow(std::min(rowA, rowB))
    , firstColumn(std::min(columnA, columnB))
    , lastRow(std::max(rowA, rowB))
    , lastColumn(std::max(columnA, columnB))
{
}

size_t CellRange::hash() const
{
    return hashAll(firstRow, firstColumn, lastRow, lastColumn);
}

QString CellRange::toString() const
{
    return QStringLiteral("CellRange(") + intText(firstRow) + u',' + intText(firstColumn)
        + QStringLiteral(" \u2192 ") + intText(lastRow) + u',' + intText(lastColumn) + u')';
}

} // namespace pellavo::model
