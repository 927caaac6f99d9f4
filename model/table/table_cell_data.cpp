/*
 * Supplies the shared padding cell, the side lookup, the single-cell copy and the value comparison
 * of table cells. Equality and hash work on the same content fields and leave out the two
 * resolution memos, which are caches and not part of a cell's value.
 */
#include "model/table/table_cell_data.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

const Ref<TableCellData>& TableCellData::defaultCell()
{
    // Built on the first call and shared from then on, so cells padded with it can be compared by
    // pointer.
    static const Ref<TableCellData> cell = makeRef<TableCellData>(TableCellData{.body = makeRef<TextBody>()});
    return cell;
}

const Ref<StrokeProps>& TableCellData::border(TableSide side) const
{
    switch (side) {
    case TableSide::left:
        return borderLeft;
    case TableSide::top:
        return borderTop;
    case TableSide::right:
        return borderRight;
    case TableSide::bottom:
        // Bottom leaves the switch to the final return, which gives every path a valid reference
        // to return.
        break;
    }
    return borderBottom;
}

TableCellData TableCellData::asSingle(bool coveredFlag) const
{
    TableCellData copy = *this;
    copy.rowSpan = 1;
    copy.columnSpan = 1;
    copy.covered = coveredFlag;
    return copy;
}

bool TableCellData::operator==(const TableCellData& o) const
{
    // Revisions of a table share cells, so this spares a deep comparison of the same object.
    if (this == &o)
        return true;
    return refEquals(body, o.body) && refEquals(fill, o.fill) && refEquals(borderLeft, o.borderLeft)
        && refEquals(borderTop, o.borderTop) && refEquals(borderRight, o.borderRight)
        && refEquals(borderBottom, o.borderBottom) && rowSpan == o.rowSpan && columnSpan == o.columnSpan
        && covered == o.covered && extras == o.extras;
}

size_t TableCellData::hash() const
{
    return hashAll(body, fill, borderLeft, borderTop, borderRight, borderBottom, rowSpan, columnSpan, covered,
                   extras);
}

QString TableCellData::toString() const
{
    QString out = QStringLiteral("TableCellData(");
    if (covered)
        out += QStringLiteral("coberta");
    else
        out += u'"' + (body ? body->plainText() : QString()) + u'"';
    if (rowSpan > 1 || columnSpan > 1)
        out += u' ' + intText(rowSpan) + u'\u00d7' + intText(columnSpan);
    return out + u')';
}

} // namespace pellavo::model
