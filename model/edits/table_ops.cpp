/*
 * Applies table edits by building new models, leaving the input model and its shared cells
 * untouched. Most edits clamp their range, copy the row lists (refs, not cells), swap in new cells
 * at the affected positions and hand the result to copyWith. Merged areas are one owner cell
 * carrying the spans plus cells flagged covered, and the structural edits keep spans and flags in
 * step with the grid. Border and cell edits go through a lazy copy, so a run without differences
 * gives back the input pointer. changeFor wraps such an edit into a Change for the table object.
 */
#include "model/edits/table_ops.h"

#include "model/document/change.h"
#include "model/entity/model_limits.h"
#include "model/objects/table_object.h"
#include "model/style/color.h"
#include "model/table/table_lengths.h"
#include "model/text/body_props.h"

#include <algorithm>
#include <numeric>

namespace pellavo::model {

namespace {

using Rows = std::vector<TableModel::Row>;

Ref<TableModel> withRows(const TableModel& model, Rows rows)
{
    return model.copyWith({.rows = std::move(rows)});
}

// True as soon as one run has characters; paragraphs alone do not count. merge relies on this to
// leave out the blank paragraphs of empty cells.
bool holdsText(const TextBody& body)
{
    for (const auto& paragraph : body.content->paragraphs)
        for (const auto& run : paragraph->runs)
            if (!run->text.isEmpty())
                return true;
    return false;
}

// The cell of a new position inside a merged cell: no text, only the fill of the
// cell it stands next to.
Ref<TableCellData> freshCovered(const Ref<Fill>& fill)
{
    // The spans stay at their defaults because the owner cell carries the size of the merged area;
    // insertRows and insertColumns enlarge that owner separately.
    TableCellData cell;
    cell.fill = fill;
    cell.covered = true;
    return makeRef<TableCellData>(std::move(cell));
}

// Rows copied on the first real change only.
class LazyRows {
public:
    // Keeps only a reference to the model, so the model must outlive this object.
    explicit LazyRows(const TableModel& model) : m_model(model) {}

    // The first call copies the row lists and later calls write into that copy. Cells not put stay
    // shared with the model.
    void put(int row, int column, Ref<TableCellData> cell)
    {
        if (!m_rows)
            m_rows = TableOps::rowsCopy(m_model);
        (*m_rows)[size_t(row)][size_t(column)] = std::move(cell);
    }
    // Reads through earlier puts, so a caller changing the same cell twice builds on its first
    // change. The returned reference is valid only until that position is put again.
    [[nodiscard]] const TableCellData& at(int row, int column) const
    {
        return m_rows ? *(*m_rows)[size_t(row)][size_t(column)] : m_model.cellAt(row, column);
    }
    // Call once, at the end: the copied rows are moved out. Without a single put the original ref
    // comes back, which is how callers see that nothing changed.
    [[nodiscard]] Ref<TableModel> result(const Ref<TableModel>& original)
    {
        return m_rows ? withRows(m_model, std::move(*m_rows)) : original;
    }

private:
    const TableModel& m_model;
    std::optional<Rows> m_rows;
};

// Clamps both ends into 0..count - 1 and orders them, so count must be at least 1. With count 5,
// the pair 7, 2 becomes 4, 2 and is returned as 2, 4.
std::pair<int, int> clampedPair(int a, int b, int count)
{
    a = std::clamp(a, 0, count - 1);
    b = std::clamp(b, 0, count - 1);
    return {std::min(a, b), std::max(a, b)};
}

} // namespace

std::vector<int64_t> TableOps::evenWidths(int64_t total, int count)
{
    return spreadEvenly(total, count);
}

// --- new tables ---------------------------------------------------------------------

Ref<TableModel> TableOps::blank(int columns, int rows, int64_t width)
{
    // Tested before the limits, so the vectors below are never sized from a zero or negative
    // count.
    if (rows < 1 || columns < 1)
        throw TableOpException(QString::fromLatin1(table_op_reason::kEmpty));
    checkModelLimit(ModelLimits::tableRows, rows);
    checkModelLimit(ModelLimits::tableColumns, columns);
    // One cell object fills every position. Sharing it works because edits replace the ref at a
    // position instead of writing into the cell.
    const Ref<TableCellData> cell = makeRef<TableCellData>();
    Rows grid(size_t(rows), TableModel::Row(size_t(columns), cell));
    // The width is raised to 72000 per column before it is shared out: 3 columns at width 100000
    // give a total of 216000, so 72000 each.
    return makeRef<TableModel>(spreadEvenly(std::max(width, int64_t(columns) * 72000), columns),
                               std::vector<int64_t>(size_t(rows), kNewRowHeight), std::move(grid), std::nullopt,
                               TableBands::forNewTable(), TableStyleDef::builtIn(TableLook::medium, ThemeColorRole::accent1));
}

// --- cells --------------------------------------------------------------------------

TableCellData TableOps::withFill(const TableCellData& cell, Ref<Fill> fill)
{
    TableCellData out = cell;
    out.fill = std::move(fill);
    return out;
}

// Changes one side of this cell only. The neighbour has its own copy of a shared edge, which
// putBorders updates with a second call.
TableCellData TableOps::withBorder(const TableCellData& cell, TableSide side, Ref<StrokeProps> stroke)
{
    TableCellData out = cell;
    switch (side) {
    case TableSide::left: out.borderLeft = std::move(stroke); break;
    case TableSide::top: out.borderTop = std::move(stroke); break;
    case TableSide::right: out.borderRight = std::move(stroke); break;
    case TableSide::bottom: out.borderBottom = std::move(stroke); break;
    }
    return out;
}

TableCellData TableOps::cleared(const TableCellData& cell)
{
    const TextBody& source = *cell.body;
    ParagraphAttrs attrs;
    attrs.key = 1;
    // A body without paragraphs is accepted; the new paragraph then keeps default attributes.
    // Otherwise only the first paragraph's props and run defaults carry over, and the runs with
    // their text are left behind.
    if (!source.content->paragraphs.empty()) {
        const ParagraphAttrs& first = *source.content->paragraphs.front()->props;
        attrs.props = first.props;
        attrs.runDefaults = first.runDefaults;
    }
    TextBody body;
    body.props = source.props;
    body.listStyle = source.listStyle;
    body.content = TextContent::make({Paragraph::make(makeRef<ParagraphAttrs>(std::move(attrs)))});

    // The copy is turned into a single cell first, so a source that was an owner or covered passes
    // on neither spans nor flag. Callers that need a covered cell set the flag afterwards, as
    // merge does.
    TableCellData out = cell.asSingle(false);
    out.body = makeRef<TextBody>(std::move(body));
    return out;
}

// --- structure ----------------------------------------------------------------------

Ref<TableModel> TableOps::insertRows(const Ref<TableModel>& model, int at, int like, int count)
{
    if (count < 1)
        return model;
    const TableModel& m = *model;
    const int R = m.rowCount();
    const int C = m.columnCount();
    at = std::clamp(at, 0, R);
    // Added in 64 bits, so a huge count cannot overflow int before the limit is checked.
    checkModelLimit(ModelLimits::tableRows, int64_t(R) + count);
    like = std::clamp(like, 0, R - 1);

    // One template row is built, then inserted count times, so all new rows share the same cell
    // refs.
    TableModel::Row templ;
    templ.reserve(size_t(C));
    std::vector<CellPosition> grown;
    for (int c = 0; c < C; ++c) {
        // A merged cell crosses the insertion line when the positions above and below it have the
        // same owner. At 0 or R there is no row on one side, so nothing can cross and the new rows
        // get ordinary cells.
        if (at > 0 && at < R && m.ownerOf(at - 1, c) == m.ownerOf(at, c)) {
            const CellPosition owner = m.ownerOf(at, c);
            // A merged cell three columns wide is met three times in this loop but listed once.
            if (std::find(grown.begin(), grown.end(), owner) == grown.end())
                grown.push_back(owner);
            templ.push_back(freshCovered(m.cellAt(at, c).fill));
        } else {
            // Formatting comes from the owner, since the position in row like may itself be
            // covered. Its extras are not repeated in the new cells.
            const CellPosition owner = m.ownerOf(like, c);
            TableCellData cell = cleared(m.cellAt(owner.row, owner.column));
            cell.extras = {};
            templ.push_back(makeRef<TableCellData>(std::move(cell)));
        }
    }

    Rows rows = rowsCopy(m);
    // Done before the insertion, while row indices still match m. With rowSpan 2 on rows 0 and 1,
    // at 1 and count 2, the owner in row 0 gets rowSpan 4 and new rows 1 and 2 are covered below
    // it.
    for (const CellPosition& owner : grown) {
        TableCellData cell = m.cellAt(owner.row, owner.column);
        cell.rowSpan += count;
        rows[size_t(owner.row)][size_t(owner.column)] = makeRef<TableCellData>(std::move(cell));
    }
    rows.insert(rows.begin() + at, size_t(count), templ);
    std::vector<int64_t> heights = m.rowHeights;
    heights.insert(heights.begin() + at, size_t(count), m.rowHeights[size_t(like)]);
    Ref<TableModel> out = m.copyWith({.rowHeights = std::move(heights), .rows = std::move(rows)});
    out->inheritNoStyleIds(m, templ);
    return out;
}

// The column counterpart of insertRows. There is no single template row here: each row gets its
// own new cell, repeated count times, and made collects one of them per row.
Ref<TableModel> TableOps::insertColumns(const Ref<TableModel>& model, int at, int like, int count)
{
    if (count < 1)
        return model;
    const TableModel& m = *model;
    const int R = m.rowCount();
    const int C = m.columnCount();
    at = std::clamp(at, 0, C);
    checkModelLimit(ModelLimits::tableColumns, int64_t(C) + count);
    like = std::clamp(like, 0, C - 1);

    std::vector<CellPosition> grown;
    Rows rows = rowsCopy(m);
    TableModel::Row made;
    made.reserve(size_t(R));
    for (int r = 0; r < R; ++r) {
        Ref<TableCellData> cell;
        // Same owner on both sides of the line means a merged cell runs through it and has to
        // widen. For columnSpan 3 on columns 1 to 3, at 2 and count 1 give columnSpan 4, while at
        // 1 leaves the span alone and the cell moves right.
        if (at > 0 && at < C && m.ownerOf(r, at - 1) == m.ownerOf(r, at)) {
            const CellPosition owner = m.ownerOf(r, at);
            if (std::find(grown.begin(), grown.end(), owner) == grown.end())
                grown.push_back(owner);
            cell = freshCovered(m.cellAt(r, at).fill);
        } else {
            const CellPosition owner = m.ownerOf(r, like);
            TableCellData made = cleared(m.cellAt(owner.row, owner.column));
            made.extras = {};
            cell = makeRef<TableCellData>(std::move(made));
        }
        rows[size_t(r)].insert(rows[size_t(r)].begin() + at, size_t(count), cell);
        made.push_back(std::move(cell));
    }
    // Owners stand left of the insertion line, so their indices are unchanged.
    for (const CellPosition& owner : grown) {
        TableCellData cell = m.cellAt(owner.row, owner.column);
        cell.columnSpan += count;
        rows[size_t(owner.row)][size_t(owner.column)] = makeRef<TableCellData>(std::move(cell));
    }
    std::vector<int64_t> widths = m.columnWidths;
    widths.insert(widths.begin() + at, size_t(count), m.columnWidths[size_t(like)]);
    Ref<TableModel> out = m.copyWith({.columnWidths = std::move(widths), .rows = std::move(rows)});
    out->inheritNoStyleIds(m, made);
    return out;
}

// Spans are corrected in a copy that still has all rows, and the rows are erased last. Until then
// every index means the same in rows and in m.
Ref<TableModel> TableOps::deleteRows(const Ref<TableModel>& model, int first, int last)
{
    const TableModel& m = *model;
    const int R = m.rowCount();
    std::tie(first, last) = clampedPair(first, last, R);
    // Checked after clamping, so a request reaching past both ends, such as -5 to 99, also counts
    // as deleting everything.
    if (first == 0 && last == R - 1)
        throw TableOpException(QString::fromLatin1(table_op_reason::kDeleteAll));

    Rows rows = rowsCopy(m);
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < m.columnCount(); ++c) {
            const TableCellData& cell = m.cellAt(r, c);
            // Covered cells are passed over because their owner speaks for them, and a single-row
            // cell either stays as it is or goes with its row.
            if (cell.covered || cell.rowSpan <= 1)
                continue;
            const int end = std::min(r + cell.rowSpan - 1, R - 1);
            // The owner stays above the deleted rows and loses the overlap. With rowSpan 4 at row
            // 1, end is 4; deleting rows 2 to 3 takes off min(4, 3) - 2 + 1 = 2 and leaves rowSpan
            // 2.
            if (r < first && end >= first) {
                TableCellData shrunk = cell;
                shrunk.rowSpan -= std::min(end, last) - first + 1;
                // The owner is deleted but its area reaches further down, so the first surviving
                // row takes over as owner with content and columnSpan. With rowSpan 4 at row 2,
                // end is 5; deleting rows 1 to 3 puts it at row 4 with rowSpan 2. Since end is
                // below R, row last + 1 exists.
                rows[size_t(r)][size_t(c)] = makeRef<TableCellData>(std::move(shrunk));
            } else if (r >= first && r <= last && end > last) {
                TableCellData moved = cell;
                moved.rowSpan = end - last;
                moved.covered = false;
                rows[size_t(last + 1)][size_t(c)] = makeRef<TableCellData>(std::move(moved));
            }
        }
    }
    rows.erase(rows.begin() + first, rows.begin() + last + 1);
    std::vector<int64_t> heights = m.rowHeights;
    heights.erase(heights.begin() + first, heights.begin() + last + 1);
    Ref<TableModel> out = m.copyWith({.rowHeights = std::move(heights), .rows = std::move(rows)});
    out->inheritNoStyleIds(m, {});
    return out;
}

// Works like deleteRows with the axes swapped: spans are settled against the old column indices,
// then the same column range is cut from each row and from the widths.
Ref<TableModel> TableOps::deleteColumns(const Ref<TableModel>& model, int first, int last)
{
    const TableModel& m = *model;
    const int C = m.columnCount();
    std::tie(first, last) = clampedPair(first, last, C);
    if (first == 0 && last == C - 1)
        throw TableOpException(QString::fromLatin1(table_op_reason::kDeleteAll));

    Rows rows = rowsCopy(m);
    for (int r = 0; r < m.rowCount(); ++r) {
        for (int c = 0; c < C; ++c) {
            const TableCellData& cell = m.cellAt(r, c);
            if (cell.covered || cell.columnSpan <= 1)
                continue;
            const int end = std::min(c + cell.columnSpan - 1, C - 1);
            // An owner left of the cut gives up the overlapping columns. With columnSpan 3 at
            // column 0, end is 2; deleting columns 2 to 4 removes min(2, 4) - 2 + 1 = 1 and leaves
            // columnSpan 2.
            if (c < first && end >= first) {
                TableCellData shrunk = cell;
                shrunk.columnSpan -= std::min(end, last) - first + 1;
                rows[size_t(r)][size_t(c)] = makeRef<TableCellData>(std::move(shrunk));
            } else if (c >= first && c <= last && end > last) {
                TableCellData moved = cell;
                moved.columnSpan = end - last;
                moved.covered = false;
                rows[size_t(r)][size_t(last + 1)] = makeRef<TableCellData>(std::move(moved));
            }
        }
    }
    for (auto& row : rows)
        row.erase(row.begin() + first, row.begin() + last + 1);
    std::vector<int64_t> widths = m.columnWidths;
    widths.erase(widths.begin() + first, widths.begin() + last + 1);
    Ref<TableModel> out = m.copyWith({.columnWidths = std::move(widths), .rows = std::move(rows)});
    out->inheritNoStyleIds(m, {});
    return out;
}

Ref<TableModel> TableOps::merge(const Ref<TableModel>& model, const CellRange& range)
{
    const TableModel& m = *model;
    const CellRange r = m.clampRange(range);
    // A single position, or a range that is exactly one existing merged cell, leaves nothing to
    // join.
    if (r.isSingle() || r == m.cellRangeAt(r.firstRow, r.firstColumn))
        return model;

    TextContent::ParagraphList paragraphs;
    // Only owners are read, and bodies without text add nothing: cells holding "A", nothing and
    // "B" give the paragraphs of "A" and "B" with no blank one between.
    for (CellPosition owner : m.ownersIn(r)) {
        const TextBody& body = *m.cellAt(owner.row, owner.column).body;
        if (holdsText(body))
            paragraphs.insert(paragraphs.end(), body.content->paragraphs.begin(), body.content->paragraphs.end());
    }
    const TableCellData& topLeft = m.cellAt(r.firstRow, r.firstColumn);
    // When no cell has text, the top left cell's own paragraphs are kept, so the merged body still
    // has its paragraph formatting.
    if (paragraphs.empty())
        paragraphs = topLeft.body->content->paragraphs;

    Rows rows = rowsCopy(m);
    for (CellPosition p : r.positions()) {
        TableCellData cell;
        if (p.row == r.firstRow && p.column == r.firstColumn) {
            cell = topLeft;
            // Through the limit-checked path: the joined texts of many cells can
            // exceed what one body may hold.
            cell.body = TextBody::normalized(TextBody::withContent(topLeft.body, TextContent::make(std::move(paragraphs))));
            cell.rowSpan = r.rowCount();
            cell.columnSpan = r.columnCount();
            cell.covered = false;
        } else {
            // The text already went to the top left cell, so the covered positions keep formatting
            // only. A later split turns them into empty cells with that formatting.
            cell = cleared(m.cellAt(p.row, p.column));
            cell.covered = true;
        }
        rows[size_t(p.row)][size_t(p.column)] = makeRef<TableCellData>(std::move(cell));
    }
    return withRows(m, std::move(rows));
}

Ref<TableModel> TableOps::split(const Ref<TableModel>& model, const CellRange& range)
{
    const TableModel& m = *model;
    std::optional<Rows> rows;
    // The copy is made at the first merged cell found; a range of single cells returns the model
    // itself.
    for (CellPosition owner : m.ownersIn(m.clampRange(range))) {
        const TableCellData& cell = m.cellAt(owner.row, owner.column);
        if (cell.rowSpan <= 1 && cell.columnSpan <= 1)
            continue;
        if (!rows)
            rows = rowsCopy(m);
        for (CellPosition p : m.cellRangeAt(owner.row, owner.column).positions()) {
            const TableCellData& here = m.cellAt(p.row, p.column);
            (*rows)[size_t(p.row)][size_t(p.column)] =
                makeRef<TableCellData>(p == owner ? here.asSingle(false) : cleared(here));
        }
    }
    return rows ? withRows(m, std::move(*rows)) : model;
}

bool TableOps::hasMergedIn(const TableModel& model, const CellRange& range)
{
    for (CellPosition owner : model.ownersIn(model.clampRange(range))) {
        const TableCellData& cell = model.cellAt(owner.row, owner.column);
        if (cell.rowSpan > 1 || cell.columnSpan > 1)
            return true;
    }
    return false;
}

// --- sizes --------------------------------------------------------------------------

namespace {

// Gives no value when the range falls outside the lengths or the shares equal what is there, and
// callers then return their model unchanged. Lengths 100, 200, 301 become 201, 200, 200, so the
// total of 601 is kept exactly.
std::optional<std::vector<int64_t>> distributed(const std::vector<int64_t>& lengths, int first, int last)
{
    if (first < 0 || last >= int(lengths.size()) || first > last)
        return std::nullopt;
    const auto begin = lengths.begin() + first;
    const auto end = lengths.begin() + last + 1;
    const std::vector<int64_t> even = spreadEvenly(std::accumulate(begin, end, int64_t(0)), last - first + 1);
    if (std::equal(even.begin(), even.end(), begin))
        return std::nullopt;
    std::vector<int64_t> out = lengths;
    std::copy(even.begin(), even.end(), out.begin() + first);
    return out;
}

} // namespace

Ref<TableModel> TableOps::distributeRows(const Ref<TableModel>& model, const CellRange& range)
{
    auto heights = distributed(model->rowHeights, range.firstRow, range.lastRow);
    return heights ? model->copyWith({.rowHeights = std::move(heights)}) : model;
}

Ref<TableModel> TableOps::distributeColumns(const Ref<TableModel>& model, const CellRange& range)
{
    auto widths = distributed(model->columnWidths, range.firstColumn, range.lastColumn);
    return widths ? model->copyWith({.columnWidths = std::move(widths)}) : model;
}

Ref<TableModel> TableOps::withRowHeight(const Ref<TableModel>& model, int row, int64_t height)
{
    if (row < 0 || row >= model->rowCount())
        return model;
    // Raised before the comparison, so dragging a row already at the minimum still further down to
    // nothing changes nothing.
    height = std::max(height, kMinDragLength);
    if (model->rowHeights[size_t(row)] == height)
        return model;
    std::vector<int64_t> heights = model->rowHeights;
    heights[size_t(row)] = height;
    return model->copyWith({.rowHeights = std::move(heights)});
}

Ref<TableModel> TableOps::withColumnWidth(const Ref<TableModel>& model, int column, int64_t width, bool keepTotal)
{
    const int C = model->columnCount();
    if (column < 0 || column >= C)
        return model;
    std::vector<int64_t> widths = model->columnWidths;
    // The last column has no right neighbour to trade with, so it falls to the other branch even
    // when keepTotal is set.
    if (keepTotal && column + 1 < C) {
        const int64_t sum = widths[size_t(column)] + widths[size_t(column + 1)];
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires. Widths 100000 and 200000 with a request of 250000 give 228000 here and leave
        // 72000 for the next column.
        widths[size_t(column)] = std::clamp(width, kMinDragLength, std::max(sum - kMinDragLength, kMinDragLength));
        widths[size_t(column + 1)] = sum - widths[size_t(column)];
    } else {
        widths[size_t(column)] = std::max(width, kMinDragLength);
    }
    if (widths == model->columnWidths)
        return model;
    return model->copyWith({.columnWidths = std::move(widths)});
}

// --- lines and contents -------------------------------------------------------------

Ref<TableModel> TableOps::putBorders(const Ref<TableModel>& model, const CellRange& range, TableBorderTarget target,
                                     const Ref<StrokeProps>& stroke)
{
    using T = TableBorderTarget;
    const TableModel& m = *model;
    const CellRange r = m.clampRange(range);
    const bool outer = target == T::all || target == T::outer;
    const bool innerH = target == T::all || target == T::inner || target == T::innerHorizontal;
    const bool innerV = target == T::all || target == T::inner || target == T::innerVertical;

    LazyRows rows(m);
    auto put = [&](int row, int column, TableSide side) {
        // Called with neighbours one step outside the range, which at the table's edge do not
        // exist; those calls do nothing.
        if (row < 0 || row >= m.rowCount() || column < 0 || column >= m.columnCount())
            return;
        // Read from rows, not from m: a corner cell gets several sides in turn, and starting from
        // the original would lose the sides set before.
        const TableCellData& cell = rows.at(row, column);
        if (refEquals(cell.border(side), stroke))
            return;
        rows.put(row, column, makeRef<TableCellData>(withBorder(cell, side, stroke)));
    };
    // For each side, a position on the range's rim follows the outer setting and any other the
    // inner one. In a 2 × 2 range, target inner sets the bottom of row 0 and top of row 1, and the
    // facing left and right sides, but not the rim. Inner edges are reached from both cells; the
    // second visit finds the stroke in place.
    for (CellPosition p : r.positions()) {
        if (p.row == r.firstRow ? outer || target == T::top : innerH) {
            put(p.row, p.column, TableSide::top);
            put(p.row - 1, p.column, TableSide::bottom);
        }
        if (p.row == r.lastRow ? outer || target == T::bottom : innerH) {
            put(p.row, p.column, TableSide::bottom);
            put(p.row + 1, p.column, TableSide::top);
        }
        if (p.column == r.firstColumn ? outer || target == T::left : innerV) {
            put(p.row, p.column, TableSide::left);
            put(p.row, p.column - 1, TableSide::right);
        }
        if (p.column == r.lastColumn ? outer || target == T::right : innerV) {
            put(p.row, p.column, TableSide::right);
            put(p.row, p.column + 1, TableSide::left);
        }
    }
    return rows.result(model);
}

Ref<TableModel> TableOps::updateCells(const Ref<TableModel>& model, const CellRange& range,
                                      const CellTransform& transform)
{
    const TableModel& m = *model;
    LazyRows rows(m);
    for (CellPosition p : m.clampRange(range).positions()) {
        // The transform receives the original cell of each position, so its result does not depend
        // on the order of the positions. Covered cells are passed too, and a transform that must
        // spare them has to test the flag.
        const TableCellData& cell = m.cellAt(p.row, p.column);
        TableCellData result = transform(cell, p.row, p.column);
        if (!(result == cell))
            rows.put(p.row, p.column, makeRef<TableCellData>(std::move(result)));
    }
    return rows.result(model);
}

Ref<TableModel> TableOps::mapCells(const Ref<TableModel>& model, const CellRange& range, const BodyTransform& transform)
{
    return updateCells(model, range, [&](const TableCellData& cell, int, int) {
        // An unchanged covered cell compares equal in updateCells and is not written.
        if (cell.covered)
            return cell;
        TableCellData out = cell;
        out.body = transform(cell.body);
        return out;
    });
}

Ref<TableModel> TableOps::fillCells(const Ref<TableModel>& model, const CellRange& range, const Ref<Fill>& fill)
{
    return updateCells(model, range, [&](const TableCellData& cell, int, int) { return withFill(cell, fill); });
}

// Replaces one cell by ref. The position is used as given, without the clamping of the range
// operations, so it must lie inside the table.
Ref<TableModel> TableOps::withCell(const Ref<TableModel>& model, int row, int column, Ref<TableCellData> cell)
{
    if (model->cellRefAt(row, column) == cell)
        return model;
    Rows rows = model->rows;
    rows[size_t(row)] = TableModel::Row(rows[size_t(row)]);
    rows[size_t(row)][size_t(column)] = std::move(cell);
    return withRows(*model, std::move(rows));
}

Ref<TableModel> TableOps::verticalAnchor(const Ref<TableModel>& model, const CellRange& range, TextAnchor anchor)
{
    return mapCells(model, range, [anchor](const Ref<TextBody>& body) {
        // Only the anchor is set here, and inherit combines it with the body's current props.
        // Returning the same body when the props come out equal lets updateCells drop the cell.
        BodyProps only;
        only.anchor = anchor;
        Ref<BodyProps> props = BodyProps::inherit(makeRef<BodyProps>(std::move(only)), *body->props);
        if (refEquals(props, body->props))
            return body;
        return body->copyWith({.props = std::move(props)});
    });
}

// --- bands and style ----------------------------------------------------------------

Ref<TableModel> TableOps::withBands(const Ref<TableModel>& model, const TableBands& bands)
{
    if (model->bands == bands)
        return model;
    return model->copyWith({.bands = bands});
}

Ref<TableModel> TableOps::withStyle(const Ref<TableModel>& model, Ref<TableStyleDef> style)
{
    const TableModel& m = *model;
    return makeRef<TableModel>(m.columnWidths, m.rowHeights, m.rows, std::nullopt, m.bands, std::move(style), m.extras);
}

Ref<TableModel> TableOps::withBuiltInStyle(const Ref<TableModel>& model, TableLook look, ThemeColorRole role)
{
    return withStyle(model, TableStyleDef::builtIn(look, role));
}

// --- queries ------------------------------------------------------------------------

CellRange TableOps::wholeRange(const TableModel& model)
{
    return CellRange(0, 0, model.rowCount() - 1, model.columnCount() - 1);
}

std::vector<TableModel::Row> TableOps::rowsCopy(const TableModel& model)
{
    return model.rows;
}

// Keeps the positions whose covered flag is off: a 2 × 2 table merged into one cell yields just
// row 0, column 0.
std::vector<CellPosition> TableOps::coveredPositions(const TableModel& model)
{
    std::vector<CellPosition> out;
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            if (!model.cellAt(r, c).covered)
                out.push_back({r, c});
    return out;
}

// --- commit -------------------------------------------------------------------------

std::optional<Change> TableOps::changeFor(const Ref<TableObject>& table, const ModelTransform& transform,
                                          EditName name)
{
    // The transform works on the fitted model, which is also what withModelSized receives back
    // when the transform has nothing to do.
    const Ref<TableModel> model = table->fittedModel();
    const Ref<TableObject> after = table->withModelSized(transform(model));
    // The comparison by value is needed besides the pointer test, because withStyle builds a new
    // model even for the style already set. An equal outcome must not become a Change.
    if (after == table || *after == *table)
        return std::nullopt;
    return Change({EntityOp{table->id(), table, after}}, ChangeName(name, 1));
}

} // namespace pellavo::model
