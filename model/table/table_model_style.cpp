// What a table style says about each cell: which parts apply, and the fill, lines
// and text properties that result.
#include "model/table/table_model.h"

namespace pellavo::model {

std::vector<TableAppliedPart> TableModel::applicableParts(int row, int column) const
{
    using P = TableStylePart;
    const int R = rowCount();
    const int C = columnCount();
    const bool h = style && style->bandsIncludeHeaders;
    const bool fr = bands.firstRow && row == 0;
    const bool lr = bands.lastRow && row == R - 1 && R > 1;
    const bool fc = bands.firstColumn && column == 0;
    const bool lc = bands.lastColumn && column == C - 1 && C > 1;

    std::vector<TableAppliedPart> out;
    out.push_back({P::wholeTable, CellRange(0, 0, R - 1, C - 1)});
    if (bands.bandColumns && !fc && !lc) {
        const int k = column - (bands.firstColumn && !h ? 1 : 0);
        out.push_back({k % 2 == 0 ? P::bandColumn1 : P::bandColumn2, CellRange(0, column, R - 1, column)});
    }
    if (bands.bandRows && !fr && !lr) {
        const int k = row - (bands.firstRow && !h ? 1 : 0);
        out.push_back({k % 2 == 0 ? P::bandRow1 : P::bandRow2, CellRange(row, 0, row, C - 1)});
    }
    if (lc)
        out.push_back({P::lastColumn, CellRange(0, C - 1, R - 1, C - 1)});
    if (fc)
        out.push_back({P::firstColumn, CellRange(0, 0, R - 1, 0)});
    if (lr)
        out.push_back({P::lastRow, CellRange(R - 1, 0, R - 1, C - 1)});
    if (fr)
        out.push_back({P::firstRow, CellRange(0, 0, 0, C - 1)});
    if (lr && lc)
        out.push_back({P::southEastCell, CellRange::single(R - 1, C - 1)});
    if (lr && fc)
        out.push_back({P::southWestCell, CellRange::single(R - 1, 0)});
    if (fr && lc)
        out.push_back({P::northEastCell, CellRange::single(0, C - 1)});
    if (fr && fc)
        out.push_back({P::northWestCell, CellRange::single(0, 0)});
    return out;
}

Ref<Fill> TableModel::fillAt(int row, int column) const
{
    const TableCellData& cell = cellAt(row, column);
    return cell.fill ? cell.fill : styleFillAt(row, column);
}

Ref<Fill> TableModel::styleFillAt(int row, int column) const
{
    Ref<Fill> fill;
    if (!style)
        return fill;
    for (const TableAppliedPart& applied : applicableParts(row, column))
        if (const TablePartStyle* part = style->part(applied.part); part && part->fill)
            fill = part->fill;
    return fill;
}

namespace {

// The line a part puts on one side of the cell at (r, c) inside its region g.
const Ref<StrokeProps>& partLine(const TablePartStyle& part, const CellRange& g, int r, int c, TableSide side)
{
    switch (side) {
    case TableSide::left:
        return part.bordersPerCell || c == g.firstColumn ? part.left : part.insideV;
    case TableSide::top:
        return part.bordersPerCell || r == g.firstRow ? part.top : part.insideH;
    case TableSide::right:
        return part.bordersPerCell || c == g.lastColumn ? part.right : part.insideV;
    case TableSide::bottom:
        break;
    }
    return part.bordersPerCell || r == g.lastRow ? part.bottom : part.insideH;
}

} // namespace

Ref<StrokeProps> TableModel::styleBorder(int row, int column, TableSide side, std::optional<int> lastRow,
                                         std::optional<int> lastColumn) const
{
    int r = row;
    int c = column;
    if (side == TableSide::bottom && lastRow)
        r = *lastRow;
    if (side == TableSide::right && lastColumn)
        c = *lastColumn;

    Ref<StrokeProps> styled = StrokeProps::empty();
    if (style) {
        for (const TableAppliedPart& applied : applicableParts(r, c))
            if (const TablePartStyle* part = style->part(applied.part))
                styled = StrokeProps::inherit(partLine(*part, applied.range, r, c, side), styled);
    }
    return StrokeProps::inherit(cellAt(row, column).border(side), styled);
}

TablePartStyle TableModel::partStyleAt(int row, int column) const
{
    if (!style)
        return TablePartStyle::empty();
    Ref<RunProps> run = RunProps::empty();
    Ref<ParagraphProps> paragraph = ParagraphProps::empty();
    Ref<BodyProps> body = BodyProps::empty();
    for (const TableAppliedPart& applied : applicableParts(row, column)) {
        const TablePartStyle* part = style->part(applied.part);
        if (!part)
            continue;
        run = RunProps::inherit(part->runProps, *run);
        paragraph = ParagraphProps::inherit(part->paragraphProps, *paragraph);
        body = BodyProps::inherit(part->bodyProps, *body);
    }
    TablePartStyle out;
    out.runProps = std::move(run);
    out.paragraphProps = std::move(paragraph);
    out.bodyProps = std::move(body);
    return out;
}

Ref<TextBody> TableModel::styledCellBody(int row, int column) const
{
    const Ref<TextBody>& body = cellAt(row, column).body;
    const TablePartStyle p = partStyleAt(row, column);
    if (p.runProps->isEmpty() && p.paragraphProps->isEmpty() && p.bodyProps->isEmpty())
        return body;

    Ref<BodyProps> props = BodyProps::inherit(body->props, *p.bodyProps);
    const TextLevelStyle fromStyle{p.paragraphProps, p.runProps};
    Ref<TextLevelStyle> defaultLevel = TextLevelStyle::inherit(body->listStyle->defaultLevel, fromStyle);
    if (props == body->props && defaultLevel == body->listStyle->defaultLevel)
        return body;

    TextBody::Changes changes;
    changes.props = std::move(props);
    if (defaultLevel != body->listStyle->defaultLevel) {
        TextLevels levels = *body->listStyle;
        levels.defaultLevel = std::move(defaultLevel);
        changes.listStyle = makeRef<TextLevels>(std::move(levels));
    }
    return body->copyWith(changes);
}

} // namespace pellavo::model
