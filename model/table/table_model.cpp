/*
 * Keeps a table as column widths, row heights and rows of shared cells, and makes each change as a
 * new object that reuses the untouched cells. problem() reports the first broken rule and
 * normalized() repairs the grid. Range questions go through the owner map of TableGrid, which,
 * like the media and paragraph style ids, is computed on first use and cached in the object. The
 * caches do not notice a later change to the fields, so a table must not be altered once they are
 * filled. correspondence() pairs the rows and columns of two tables.
 */
#include "model/table/table_model.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/table/table_lengths.h"
#include "model/table/table_style_def.h"

#include <algorithm>
#include <functional>

namespace pellavo::model {

namespace {

// Makes a new cell, since the one passed in may be shared with other revisions of the table.
Ref<TableCellData> withSpans(const TableCellData& cell, int rowSpan, int columnSpan)
{
    TableCellData copy = cell;
    copy.rowSpan = rowSpan;
    copy.columnSpan = columnSpan;
    return std::make_shared<const TableCellData>(std::move(copy));
}

Ref<TableCellData> single(const TableCellData& cell, bool covered)
{
    return std::make_shared<const TableCellData>(cell.asSingle(covered));
}

// A rows × columns flag grid.
class ClaimGrid {
public:
    // Flags lie row after row in one vector. Neither at() nor claim() checks bounds, so callers
    // must stay inside the grid.
    ClaimGrid(size_t rows, size_t columns) : m_columns(columns), m_flags(rows * columns, false) {}
    [[nodiscard]] bool at(size_t row, size_t column) const { return m_flags[row * m_columns + column]; }
    void claim(size_t row, size_t column) { m_flags[row * m_columns + column] = true; }
    [[nodiscard]] bool all() const { return std::find(m_flags.begin(), m_flags.end(), false) == m_flags.end(); }

private:
    size_t m_columns;
    std::vector<bool> m_flags;
};

int64_t sumOf(const std::vector<int64_t>& lengths)
{
    int64_t s = 0;
    for (int64_t l : lengths)
        s += l;
    return s;
}

} // namespace

// Accepts any shape, including ragged rows and null cells; problem() and normalized() are what
// judge and mend it.
TableModel::TableModel(std::vector<int64_t> columnWidths, std::vector<int64_t> rowHeights, std::vector<Row> rows,
                       std::optional<QString> styleId, TableBands bands, Ref<TableStyleDef> style, Extras extras)
    : columnWidths(std::move(columnWidths))
    , rowHeights(std::move(rowHeights))
    , rows(std::move(rows))
    , styleId(std::move(styleId))
    , bands(bands)
    , style(std::move(style))
    , extras(std::move(extras))
{
}

// The owner cache is deliberately not copied: a copy is about to become another value.
TableModel::TableModel(const TableModel& other)
    : std::enable_shared_from_this<TableModel>(other)
    , columnWidths(other.columnWidths)
    , rowHeights(other.rowHeights)
    , rows(other.rows)
    , styleId(other.styleId)
    , bands(other.bands)
    , style(other.style)
    , extras(other.extras)
{
}

// The base is given other only to start afresh: the new object does not join the shared ownership
// of the old one. The caches are not moved and begin empty.
TableModel::TableModel(TableModel&& other) noexcept
    : std::enable_shared_from_this<TableModel>(other)
    , columnWidths(std::move(other.columnWidths))
    , rowHeights(std::move(other.rowHeights))
    , rows(std::move(other.rows))
    , styleId(std::move(other.styleId))
    , bands(other.bands)
    , style(std::move(other.style))
    , extras(std::move(other.extras))
{
}

TableModel& TableModel::operator=(const TableModel& other)
{
    if (this != &other) {
        columnWidths = other.columnWidths;
        rowHeights = other.rowHeights;
        rows = other.rows;
        styleId = other.styleId;
        bands = other.bands;
        style = other.style;
        extras = other.extras;
        // The caches describe the old content and would give wrong owners and ids for the new one.
        // References handed out earlier by ownersOf or paragraphStyleIds must not be used after
        // this.
        m_owners = OnceMemo<TableOwners>();
        m_styleIds = OnceMemo<QStringList>();
        m_mediaIds = OnceMemo<QStringList>();
    }
    return *this;
}

TableModel::~TableModel() = default;

int64_t TableModel::totalWidth() const
{
    return sumOf(columnWidths);
}

int64_t TableModel::totalHeight() const
{
    return sumOf(rowHeights);
}

// Gives the same object when a shared pointer already owns it, which lets callers see by pointer
// that nothing changed. A table living on the stack or as a plain member is copied in full
// instead.
Ref<TableModel> TableModel::shared() const
{
    if (auto self = weak_from_this().lock())
        return self;
    return std::make_shared<const TableModel>(*this);
}

// A field left unset in changes is kept, and the style id, style and extras are always kept. The
// result is not checked, and it starts with empty caches even when the rows stay the same.
Ref<TableModel> TableModel::copyWith(TableModelChanges changes) const
{
    if (!changes.bands && !changes.columnWidths && !changes.rowHeights && !changes.rows)
        return shared();
    // Only the fields kept are copied: a table's rows are its bulk. (Non-const
    // locals, so that make_shared moves them on.)
    std::vector<int64_t> widths = changes.columnWidths ? std::move(*changes.columnWidths) : columnWidths;
    // Moving out is fine here because changes was taken by value.
    std::vector<int64_t> heights = changes.rowHeights ? std::move(*changes.rowHeights) : rowHeights;
    std::vector<Row> grid = changes.rows ? std::move(*changes.rows) : rows;
    return std::make_shared<const TableModel>(std::move(widths), std::move(heights), std::move(grid), styleId,
                                              changes.bands ? *changes.bands : bands, style, extras);
}

// Scales both axes to the given size and passes on only the axis that really changed. When neither
// does, the same object comes back and its caches survive.
Ref<TableModel> TableModel::fittedTo(int64_t width, int64_t height) const
{
    std::vector<int64_t> widths = scaleLengths(columnWidths, width);
    std::vector<int64_t> heights = scaleLengths(rowHeights, height);
    const bool sameWidths = widths == columnWidths;
    const bool sameHeights = heights == rowHeights;
    if (sameWidths && sameHeights)
        return shared();
    TableModelChanges changes;
    if (!sameWidths)
        changes.columnWidths = std::move(widths);
    if (!sameHeights)
        changes.rowHeights = std::move(heights);
    return copyWith(std::move(changes));
}

// Tests run from the outside in, and later ones lean on earlier ones: the row and column counts
// are limited before a flag grid of that size is allocated, and a span is known to be at least 1
// before it is converted to an unsigned type.
std::optional<QString> TableModel::problem() const
{
    using namespace table_problem;
    auto code = [](const char* c) { return std::optional<QString>(QString::fromLatin1(c)); };

    if (rows.empty() || columnWidths.empty())
        return code(kEmpty);
    if (rowHeights.size() != rows.size())
        return code(kRowHeights);
    if (rows.size() > size_t(kMaxTableRows))
        return code(kTableRows);
    if (columnWidths.size() > size_t(kMaxTableColumns))
        return code(kTableColumns);
    for (int64_t w : columnWidths)
        if (w < 0)
            return code(kNegative);
    for (int64_t h : rowHeights)
        if (h < 0)
            return code(kNegative);

    const size_t R = rows.size();
    const size_t C = columnWidths.size();
    ClaimGrid claims(R, C);
    for (size_t i = 0; i < R; ++i) {
        if (rows[i].size() != C)
            return code(kRagged);
        for (size_t j = 0; j < C; ++j) {
            if (!rows[i][j])
                return code(kRagged);
            const TableCellData& cell = *rows[i][j];
            // Covered cells are not judged on their own. The merged cell that should own them
            // claims them, and the final test finds those left over.
            if (cell.covered)
                continue;
            if (cell.rowSpan < 1 || cell.columnSpan < 1)
                return code(kSpan);
            if (i + size_t(cell.rowSpan) > R || j + size_t(cell.columnSpan) > C)
                return code(kSpanOut);
            for (size_t k = i; k < i + size_t(cell.rowSpan); ++k) {
                for (size_t l = j; l < j + size_t(cell.columnSpan); ++l) {
                    // Say a cell at (0,1) spans 2×2 and so claims (1,1). A visible cell at (1,0)
                    // that spans two columns then meets that claim and is reported as an overlap.
                    if (claims.at(k, l))
                        return code(kOverlap);
                    claims.claim(k, l);
                    if (k == i && l == j)
                        continue;
                    // A later row may still be short or hold holes; report it as such.
                    if (rows[k].size() <= l || !rows[k][l])
                        return code(kRagged);
                    if (!rows[k][l]->covered)
                        return code(kUncovered);
                }
            }
        }
    }
    // Every visible cell has claimed at least itself, so an unclaimed position is a covered cell
    // that no merged cell reaches.
    if (!claims.all())
        return code(kOrphan);
    return std::nullopt;
}

// Repairs in a fixed order: heights, a full rectangle of cells, spans, leftover covered cells,
// then widths. Cells are replaced only where they must change, so the result shares the rest with
// this table.
Ref<TableModel> TableModel::normalized() const
{
    if (!problem())
        return shared();

    const size_t R = rows.size();
    const size_t C = columnWidths.size();

    std::vector<int64_t> heights(R);
    for (size_t i = 0; i < R; ++i) {
        // Missing heights repeat the last one given: three rows with the single height 20 become
        // 20, 20, 20. Surplus heights are dropped and negative ones become 0.
        if (i < rowHeights.size())
            heights[i] = std::max<int64_t>(rowHeights[i], 0);
        else
            heights[i] = rowHeights.empty() ? 0 : std::max<int64_t>(rowHeights.back(), 0);
    }

    std::vector<Row> grid(R);
    for (size_t i = 0; i < R; ++i) {
        Row& row = grid[i];
        row.reserve(C);
        // Rows longer than the column count are cut; short rows and null cells are filled with the
        // shared default cell, so the steps below can dereference every position.
        for (size_t j = 0; j < C; ++j)
            row.push_back(j < rows[i].size() && rows[i][j] ? rows[i][j] : TableCellData::defaultCell());
    }

    ClaimGrid claims(R, C);
    for (size_t i = 0; i < R; ++i) {
        for (size_t j = 0; j < C; ++j) {
            const TableCellData& cell = *grid[i][j];
            if (cell.covered)
                continue;
            if (claims.at(i, j)) {
                grid[i][j] = single(cell, true);
                continue;
            }
            // Spans below 1 become 1 and those past the edge are cut: a rowSpan of 5 in row 2 of a
            // 4-row table becomes 2.
            size_t rs = size_t(std::clamp<int64_t>(cell.rowSpan, 1, int64_t(R - i)));
            size_t cs = size_t(std::clamp<int64_t>(cell.columnSpan, 1, int64_t(C - j)));
            // Merged cells met earlier in the scan keep their area, and this one shrinks before
            // the first claimed column. If a cell at (0,1) spans 2×2, a 2×2 cell at (1,0) finds
            // (1,1) taken and is left with one column.
            for (size_t l = j + 1; l < j + cs; ++l) {
                if (claims.at(i, l)) {
                    cs = l - j;
                    break;
                }
            }
            for (size_t k = i + 1; k < i + rs; ++k) {
                bool blocked = false;
                for (size_t l = j; l < j + cs && !blocked; ++l)
                    blocked = claims.at(k, l);
                if (blocked) {
                    rs = k - i;
                    break;
                }
            }
            // From here on rs and cs count, not the spans in cell, which still refers to the
            // object before the change.
            if (int(rs) != cell.rowSpan || int(cs) != cell.columnSpan)
                grid[i][j] = withSpans(cell, int(rs), int(cs));
            for (size_t k = i; k < i + rs; ++k) {
                for (size_t l = j; l < j + cs; ++l) {
                    claims.claim(k, l);
                    // A visible cell inside the rectangle becomes covered but keeps its text, fill
                    // and borders.
                    if ((k != i || l != j) && !grid[k][l]->covered)
                        grid[k][l] = single(*grid[k][l], true);
                }
            }
        }
    }
    // Covered cells without an owner become visible again with their own content. Had they stayed
    // covered, no visible cell would stand for their position.
    for (size_t i = 0; i < R; ++i)
        for (size_t j = 0; j < C; ++j)
            if (!claims.at(i, j))
                grid[i][j] = single(*grid[i][j], false);

    std::vector<int64_t> widths = columnWidths;
    for (int64_t& w : widths)
        w = std::max<int64_t>(w, 0);

    // Models that only limits reject (too many rows or columns, no rows) come out of
    // repair unchanged; keep their identity so callers can still skip work.
    bool sameRows = grid.size() == rows.size();
    for (size_t i = 0; sameRows && i < R; ++i)
        sameRows = grid[i] == rows[i]; // pointer equality of the shared cells
    if (sameRows && heights == rowHeights && widths == columnWidths)
        return shared();

    return copyWith({.columnWidths = std::move(widths), .rowHeights = std::move(heights), .rows = std::move(grid)});
}

// The first call builds the owner map for the whole table; later ones are a plain lookup. The
// position must lie inside the grid, as it is not checked.
CellPosition TableModel::ownerOf(int row, int column) const
{
    return TableGrid::ownersOf(*this).at(row, column);
}

// Goes to the owner first, so any position of a merged cell gives the whole rectangle. An owner at
// (1,1) spanning 2 rows and 3 columns gives rows 1 to 2 and columns 1 to 3. Spans are held to at
// least 1 and cut at the table's edge, because the table may not be normalised.
CellRange TableModel::cellRangeAt(int row, int column) const
{
    const CellPosition owner = ownerOf(row, column);
    const TableCellData& cell = cellAt(owner.row, owner.column);
    const int64_t lastRow = std::min<int64_t>(int64_t(owner.row) + std::max(cell.rowSpan, 1) - 1, rowCount() - 1);
    const int64_t lastColumn =
        std::min<int64_t>(int64_t(owner.column) + std::max(cell.columnSpan, 1) - 1, columnCount() - 1);
    return CellRange(owner.row, owner.column, int(lastRow), int(lastColumn));
}

CellRange TableModel::clampRange(const CellRange& range) const
{
    const int R = rowCount();
    const int C = columnCount();
    // Without rows or columns the upper limit would be -1, and std::clamp needs a lower limit that
    // does not exceed the upper.
    if (R < 1 || C < 1)
        return range;
    CellRange r = range;
    // A range wholly outside collapses onto the edge: rows 7 to 9 of a 5-row table become row 4.
    r.firstRow = std::clamp(r.firstRow, 0, R - 1);
    r.lastRow = std::clamp(r.lastRow, 0, R - 1);
    r.firstColumn = std::clamp(r.firstColumn, 0, C - 1);
    r.lastColumn = std::clamp(r.lastColumn, 0, C - 1);

    // Growing into one merged cell can reach into another; a pass per step, bounded.
    for (int pass = 0; pass < 64; ++pass) {
        // Take rows 0 to 0 and columns 0 to 1, with (0,1) covering rows 0 to 1 and (1,0) covering
        // rows 1 to 2. The first pass grows to row 1, the second to row 2, and the third adds
        // nothing and ends the loop.
        CellRange grown = r;
        for (CellPosition p : r.positions()) {
            const CellRange cell = cellRangeAt(p.row, p.column);
            grown.firstRow = std::min(grown.firstRow, cell.firstRow);
            grown.firstColumn = std::min(grown.firstColumn, cell.firstColumn);
            grown.lastRow = std::max(grown.lastRow, cell.lastRow);
            grown.lastColumn = std::max(grown.lastColumn, cell.lastColumn);
        }
        if (grown == r)
            break;
        r = grown;
    }
    return r;
}

// The sequence points into this table's owner map, so the table must outlive it.
TableModel::OwnerSequence TableModel::ownersIn(const CellRange& range) const
{
    return OwnerSequence(*this, range);
}

// One flag per grid position, used at the owner's index. The flag count is read through m_owners,
// so that member has to be initialised before m_seen.
TableModel::OwnerSequence::OwnerSequence(const TableModel& model, const CellRange& range)
    : m_owners(&TableGrid::ownersOf(model))
    , m_positions(range.positions())
    , m_seen(size_t(m_owners->rowCount()) * size_t(m_owners->columnCount()), false)
{
}

// Moves forward to the next position whose owner has not been given yet and stores that owner in
// m_current. The walk stays on the position found; since its owner is now marked, another call
// passes over it. When nothing is left, m_at equals the end and m_current keeps its old value.
void TableModel::OwnerSequence::iterator::settle()
{
    const TableOwners& owners = *m_seq->m_owners;
    const auto end = m_seq->m_positions.end();
    for (; m_at != end; ++m_at) {
        const CellPosition p = *m_at;
        // Positions outside the grid are skipped, so the range need not be clamped first.
        if (p.row < 0 || p.column < 0 || p.row >= owners.rowCount() || p.column >= owners.columnCount())
            continue;
        // The owner can lie outside the range: a range that starts in the middle of a merged cell
        // still yields that cell's top-left position.
        const CellPosition owner = owners.at(p.row, p.column);
        const size_t index = size_t(owner.row) * size_t(owners.columnCount()) + size_t(owner.column);
        if (m_seq->m_seen[index])
            continue;
        m_seq->m_seen[index] = true;
        m_current = owner;
        return;
    }
}

// Collects ids from the cells' fills only, row by row, and keeps repeats. Covered cells count too.
QStringList TableModel::mediaIds() const
{
    return m_mediaIds.get([this] {
        QStringList ids;
        for (const Row& row : rows)
            for (const Ref<TableCellData>& cell : row)
                if (cell && cell->fill)
                    ids += cell->fill->mediaIds();
        return ids;
    });
}

// The ids that paragraphs name themselves, in reading order with repeats; a paragraph without one
// adds nothing. The reference points into the cache and lives no longer than the table.
const QStringList& TableModel::paragraphStyleIds() const
{
    return m_styleIds.get([this] {
        QStringList ids;
        for (const Row& row : rows)
            for (const Ref<TableCellData>& cell : row)
                if (cell && cell->body)
                    for (const auto& paragraph : cell->body->content->paragraphs)
                        if (paragraph->props->styleId)
                            ids << *paragraph->props->styleId;
        return ids;
    });
}

// Spares a new table the walk over all its text when the answer is known to be empty. The caller
// must make sure that every cell here comes from the other table or from the added row, as this is
// not checked. If either may name a style, the cache stays unfilled and paragraphStyleIds computes
// the list when asked.
void TableModel::inheritNoStyleIds(const TableModel& from, const Row& added) const
{
    // isFilled comes first, because asking for the list of an unfilled table would start the very
    // walk this avoids.
    if (!from.m_styleIds.isFilled() || !from.paragraphStyleIds().isEmpty())
        return;
    for (const Ref<TableCellData>& cell : added)
        if (cell && cell->body)
            for (const auto& paragraph : cell->body->content->paragraphs)
                if (paragraph->props->styleId)
                    return;
    (void)m_styleIds.get([] { return QStringList{}; });
}

// Compares the lengths and the row count before the cells, which are the costly part. The equal
// row count also keeps the index into the other table's rows within bounds. Caches play no part.
bool TableModel::operator==(const TableModel& other) const
{
    if (this == &other)
        return true;
    if (columnWidths != other.columnWidths || rowHeights != other.rowHeights || rows.size() != other.rows.size())
        return false;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!refListEquals(rows[i], other.rows[i]))
            return false;
    return styleId == other.styleId && bands == other.bands && refEquals(style, other.style)
        && extras == other.extras;
}

// Covers the same fields as operator== and is not cached, so each call goes through the whole
// table.
size_t TableModel::hash() const
{
    return hashAll(styleId, bands, style, columnWidths, rowHeights, rows, extras);
}

QString TableModel::toString() const
{
    return QStringLiteral("TableModel(") + intText(rowCount()) + QStringLiteral(" \u00d7 ") + intText(columnCount())
        + u')';
}

} // namespace pellavo::model

namespace pellavo::model {

namespace {

// Pairs lines by index alone: 2 old and 4 new lines give 0, 1, none, none. Old lines past the new
// count appear nowhere in the result.
std::vector<std::optional<int>> tableByPosition(int oldCount, int newCount)
{
    std::vector<std::optional<int>> out(static_cast<size_t>(newCount));
    for (int i = 0; i < newCount && i < oldCount; ++i)
        out[size_t(i)] = i;
    return out;
}

// New line i to the old line it matches in a longest common sequence; the
// walk from the start takes a match when the lines are equal, else skips the
// side that keeps the longer common rest (the old line on a tie).
std::vector<std::optional<int>> tableMatchLines(int oldCount, int newCount,
                                                const std::function<bool(int, int)>& equal)
{
    const auto n = size_t(oldCount);
    const auto m = size_t(newCount);
    // rest[i][j]: the common length of old lines from i and new lines from j.
    std::vector<std::vector<int>> rest(n + 1, std::vector<int>(m + 1, 0));
    // Filled from the end because each entry needs those after it. The extra last row and column
    // of zeros stand for an exhausted side, so the lookups at i + 1 and j + 1 stay in bounds.
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;)
            rest[i][j] = equal(int(i), int(j)) ? rest[i + 1][j + 1] + 1 : std::max(rest[i + 1][j], rest[i][j + 1]);
    }
    std::vector<std::optional<int>> out(m);
    size_t i = 0;
    size_t j = 0;
    // For old A B C and new A X B C the result is 0, none, 1, 2. At B against X, skipping X leaves
    // a common rest of 2 and skipping B only 1, so X stays unmatched. Of equal lines the earliest
    // pair is taken: old A and new A A give 0, none.
    while (i < n && j < m) {
        if (equal(int(i), int(j))) {
            out[j] = int(i);
            ++i;
            ++j;
        } else if (rest[i][j + 1] > rest[i + 1][j]) {
            ++j;
        } else {
            ++i;
        }
    }
    return out;
}

} // namespace

// For each new row and column, gives the old index it continues, or none if it is new. Content is
// compared only when exactly one of the two counts differs, since rows can be matched cell by cell
// only if the columns agree, and the other way round. In all other cases lines are paired by
// position.
TableCorrespondence TableModel::correspondence(const TableModel& before, const TableModel& after)
{
    const int oldRows = before.rowCount();
    const int newRows = after.rowCount();
    const int oldColumns = before.columnCount();
    const int newColumns = after.columnCount();
    TableCorrespondence out{tableByPosition(oldRows, newRows), tableByPosition(oldColumns, newColumns)};
    // Shared cells are settled by pointer. Two different pointers are both dereferenced, so
    // neither table may hold null cells.
    const auto cellsEqual = [](const Ref<TableCellData>& a, const Ref<TableCellData>& b) { return a == b || *a == *b; };
    if (oldRows != newRows && oldColumns == newColumns) {
        out.rows = tableMatchLines(oldRows, newRows, [&](int o, int n) {
            const Row& a = before.rows[size_t(o)];
            const Row& b = after.rows[size_t(n)];
            return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), cellsEqual);
        });
    } else if (oldColumns != newColumns && oldRows == newRows) {
        // Two columns match when their cells are equal in every row. A row too short to hold
        // either column counts as a mismatch.
        out.columns = tableMatchLines(oldColumns, newColumns, [&](int o, int n) {
            for (int r = 0; r < oldRows; ++r) {
                const Row& a = before.rows[size_t(r)];
                const Row& b = after.rows[size_t(r)];
                if (size_t(o) >= a.size() || size_t(n) >= b.size() || !cellsEqual(a[size_t(o)], b[size_t(n)]))
                    return false;
            }
            return true;
        });
    }
    return out;
}

} // namespace pellavo::model
