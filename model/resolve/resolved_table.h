// A settled table: every visible cell with a fixed fill, a resolved body and the
// strokes of its four sides, and for every grid line between cells the one stroke
// that is drawn there.
//
// ResolvedTableStroke compares by value; ResolvedTable and ResolvedTableCell have no
// equality (compare the objects). Cells are shared between resolutions of the same
// cell value, so an edit of one cell re-resolves only that cell, and rows are shared
// with their edges, so a row inserted or deleted re-resolves only around itself.
#pragma once

#include "model/base/memo_slot.h"
#include "model/base/ref.h"
#include "model/resolve/resolved_body.h"
#include "model/style/dash.h"
#include "model/style/fill.h"
#include "model/table/table_model.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {

// A drawn line of a cell side or a grid edge. A side without a visible line has no
// stroke at all (an absent optional), never a zero-width one.
struct ResolvedTableStroke {
    Ref<Fill> fill = NoFill::instance(); // settled: fixed colours only; never null
    int64_t width = 12700;               // EMU, above 0
    Dash dash{};                         // solid when nothing sets it
    LineCap cap = LineCap::flat;

    bool operator==(const ResolvedTableStroke& o) const
    {
        return fillEquals(fill, o.fill) && width == o.width && dash == o.dash && cap == o.cap;
    }
    [[nodiscard]] size_t hash() const;
    // "ResolvedTableStroke(ColorFill(FixedColor(#000000)), 12700)"
    [[nodiscard]] QString toString() const;
};

using OptionalTableStroke = std::optional<ResolvedTableStroke>;

// One cell that is not covered by a merge. It carries neither its position nor a
// fill the style gives it by band: resolutions that find the same cell at another
// place share it (ResolvedTable::cells gives the place and the fill there). No
// equality: compare the objects.
struct ResolvedTableCell {
    int rowSpan = 1;
    int columnSpan = 1;
    Ref<Fill> ownFill{}; // the cell's own fill, settled; null when the style decides
    // Its props always have wrap on, autofit none, one column, no column spacing and
    // horizontal text; anchor and insets come from the cell. Never null.
    Ref<ResolvedBody> body{};
    OptionalTableStroke top{};
    OptionalTableStroke left{};
    OptionalTableStroke bottom{};
    OptionalTableStroke right{};
};

// The strokes along one grid line, one per cell side crossing it.
using TableEdgeLine = std::vector<OptionalTableStroke>;

namespace detail {
struct TableLineMemo; // a line between two rows, and the row above it was made with
}

// The visible cells whose top lies in one row, and the strokes of the row's
// vertical grid lines. A row whose cells reach no other row is shared by every
// resolution that holds the same cells at an equivalent place, wherever its index.
struct ResolvedTableRow {
    std::vector<Ref<ResolvedTableCell>> cells{}; // left to right
    std::vector<int> columns{};                  // the first column of each cell
    std::vector<bool> ownFilled{};               // per cell: it has its own fill
    // Per column: the index in cells of the cell covering it in this row, or -1
    // where a cell from a row above covers it.
    std::vector<int> coverers{};
    Ref<TableEdgeLine> verticalEdges{}; // columnCount + 1 entries
    // Only on a self-contained row (no cell reaching another row).
    bool selfContained = false;
    Ref<TableEdgeLine> topLine{};    // when it is the first row
    Ref<TableEdgeLine> bottomLine{}; // when it is the last row
    // The line above as last drawn, with the row it was drawn against.
    MemoSlot<detail::TableLineMemo> lineAbove{};
};

// A visible cell at its top-left grid position, with its fill there.
struct ResolvedTableCellAt {
    int row = 0;
    int column = 0;
    const ResolvedTableCell* cell = nullptr; // kept alive by the table's rows
    const Ref<Fill>* fillAt = nullptr;        // kept alive by the cell or the table

    const ResolvedTableCell* operator->() const { return cell; }
    // Settled; NoFill when nothing fills the cell. Never null.
    [[nodiscard]] const Ref<Fill>& fill() const { return *fillAt; }
};

// The settled fill the style gives each place a cell can have (see TableResolution).
using TableStyleFills = std::vector<Ref<Fill>>;

// No equality: compare the objects.
struct ResolvedTable {
    Ref<TableModel> model{};                 // the normalised model
    std::vector<Ref<ResolvedTableRow>> rows{}; // one per model row
    // rowCount + 1 lines of columnCount entries; none inside a vertical merge.
    std::vector<Ref<TableEdgeLine>> horizontalEdges{};

    // Every visible cell, row-major.
    [[nodiscard]] const std::vector<ResolvedTableCellAt>& cells() const { return m_cells; }
    // The index in cells() of the cell covering a position inside the grid.
    [[nodiscard]] size_t indexAt(int row, int column) const;
    [[nodiscard]] const ResolvedTableCell& cellAt(int row, int column) const { return *m_cells[indexAt(row, column)].cell; }
    // The stroke of a row's vertical line (0 … columnCount); none inside a horizontal merge.
    [[nodiscard]] const OptionalTableStroke& verticalEdge(int row, int line) const
    {
        return (*rows[size_t(row)]->verticalEdges)[size_t(line)];
    }
    [[nodiscard]] const OptionalTableStroke& horizontalEdge(int line, int column) const
    {
        return (*horizontalEdges[size_t(line)])[size_t(column)];
    }

    // Sets cells() and the row starts from rows. A cell without its own fill takes
    // the entry of styleFills whose index placeOf gives for the cell's position
    // (placeOf may fill that entry first).
    template <class PlaceOf>
    void index(std::shared_ptr<const TableStyleFills> styleFills, PlaceOf&& placeOf);

    // "ResolvedTable(3 × 4, 11 células)"
    [[nodiscard]] QString toString() const;

private:
    std::vector<ResolvedTableCellAt> m_cells;
    std::vector<size_t> m_rowStarts; // per row: the index in m_cells of its first cell
    std::shared_ptr<const TableStyleFills> m_styleFills;
};

template <class PlaceOf>
void ResolvedTable::index(std::shared_ptr<const TableStyleFills> styleFills, PlaceOf&& placeOf)
{
    m_styleFills = std::move(styleFills);
    size_t count = 0;
    for (const auto& row : rows)
        count += row->cells.size();
    m_cells.clear();
    m_cells.reserve(count);
    m_rowStarts.assign(rows.size(), 0);
    for (size_t r = 0; r < rows.size(); ++r) {
        m_rowStarts[r] = m_cells.size();
        const ResolvedTableRow& row = *rows[r];
        for (size_t i = 0; i < row.cells.size(); ++i) {
            // Read from the row, not the cell: a table's cells lie all over memory.
            const ResolvedTableCell* cell = row.cells[i].get();
            const int column = row.columns[i];
            const Ref<Fill>* fill = row.ownFilled[i] ? &cell->ownFill : &(*m_styleFills)[placeOf(int(r), column)];
            m_cells.push_back({int(r), column, cell, fill});
        }
    }
}

namespace detail {
struct TableLineMemo {
    std::weak_ptr<const ResolvedTableRow> above;
    Ref<TableEdgeLine> line;
};
} // namespace detail

} // namespace pellavo::model
