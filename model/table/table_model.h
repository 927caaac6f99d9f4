// Tables: the content of a table object.
//
// A TableModel is an immutable value: column widths, row heights, a rectangular
// grid of shared cells, band flags, an optional style and the source file's style
// reference. Every edit builds a new model that shares untouched cells (Ref) with
// the old one; an operation with nothing to do hands back the very same object, so
// callers compare pointers to skip work.
//
// Merged cells: a merged cell is owned by its top-left position, which carries the
// spans; every other position of its rectangle holds a covered cell, whose content
// is kept (splitting shows it again) but not shown. problem() names the first
// inconsistency of a model, normalized() repairs any model into one that only
// limits can still reject. Everything except validation and repair expects a
// normalised model with at least one row and one column.
#pragma once

#include "model/base/once_memo.h"
#include "model/base/ref.h"
#include "model/entity/extras.h"
#include "model/table/cell_range.h"
#include "model/table/table_bands.h"
#include "model/table/table_cell_data.h"
#include "model/table/table_grid.h"
#include "model/table/table_style_def.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {

// The problem codes of TableModel::problem, in the order they are checked.
namespace table_problem {
inline constexpr const char* kEmpty = "empty";
inline constexpr const char* kRowHeights = "rowHeights";
inline constexpr const char* kTableRows = "tableRows";
inline constexpr const char* kTableColumns = "tableColumns";
inline constexpr const char* kNegative = "negative";
inline constexpr const char* kRagged = "ragged";
inline constexpr const char* kSpan = "span";
inline constexpr const char* kSpanOut = "spanOut";
inline constexpr const char* kOverlap = "overlap";
inline constexpr const char* kUncovered = "uncovered";
inline constexpr const char* kOrphan = "orphan";
} // namespace table_problem

inline constexpr int kMaxTableRows = 500;
inline constexpr int kMaxTableColumns = 100;

// Named arguments of TableModel::copyWith; unset fields are kept.
struct TableModelChanges {
    std::optional<TableBands> bands{};
    std::optional<std::vector<int64_t>> columnWidths{};
    std::optional<std::vector<int64_t>> rowHeights{};
    std::optional<std::vector<std::vector<Ref<TableCellData>>>> rows{};
};

// Where the rows and columns of a new model come from in an old one: for each new
// row and column, the index of the old one, or none for a new line.
struct TableCorrespondence {
    std::vector<std::optional<int>> rows;
    std::vector<std::optional<int>> columns;
};

// One table-style part that applies to a cell, with the region it covers.
struct TableAppliedPart {
    TableStylePart part;
    CellRange range;

    bool operator==(const TableAppliedPart&) const = default;
};

class TableModel : public std::enable_shared_from_this<TableModel> {
public:
    using Row = std::vector<Ref<TableCellData>>;

    std::vector<int64_t> columnWidths; // EMU; the count is the column count
    std::vector<int64_t> rowHeights;   // EMU
    std::vector<Row> rows;             // row by row; a valid model has one cell per column
    std::optional<QString> styleId;    // as the source file named it; none when styled here
    TableBands bands;
    Ref<TableStyleDef> style;          // null: unstyled
    Extras extras;

    TableModel() = default;
    TableModel(std::vector<int64_t> columnWidths, std::vector<int64_t> rowHeights, std::vector<Row> rows,
               std::optional<QString> styleId = std::nullopt, TableBands bands = {},
               Ref<TableStyleDef> style = nullptr, Extras extras = {});
    TableModel(const TableModel& other);
    TableModel(TableModel&& other) noexcept;
    TableModel& operator=(const TableModel& other);
    ~TableModel();

    // --- sizes and cells --------------------------------------------------------

    [[nodiscard]] int rowCount() const { return int(rows.size()); }
    [[nodiscard]] int columnCount() const { return int(columnWidths.size()); }
    // The cell at a position inside the grid.
    [[nodiscard]] const TableCellData& cellAt(int row, int column) const { return *rows[size_t(row)][size_t(column)]; }
    [[nodiscard]] const Ref<TableCellData>& cellRefAt(int row, int column) const
    {
        return rows[size_t(row)][size_t(column)];
    }
    [[nodiscard]] int64_t totalWidth() const;
    [[nodiscard]] int64_t totalHeight() const;

    // --- new models ---------------------------------------------------------------

    // This model (shared) with the given fields replaced; styleId, style and extras
    // are always kept. The very same object when no field is given.
    [[nodiscard]] Ref<TableModel> copyWith(TableModelChanges changes) const;
    // Column widths scaled to add up to width and row heights to height
    // (scaleLengths); the very same object when neither list changes.
    [[nodiscard]] Ref<TableModel> fittedTo(int64_t width, int64_t height) const;
    // This model as a shared value: the owning pointer when it is held by one,
    // otherwise a fresh shared copy.
    [[nodiscard]] Ref<TableModel> shared() const;

    // --- validation and repair ----------------------------------------------------

    // The first problem code (see table_problem), or none for a valid model. Never throws.
    [[nodiscard]] std::optional<QString> problem() const;
    // A repaired model: heights one per row, rows cut or padded to the column count,
    // spans clamped and shrunk so merged cells neither leave the grid nor overlap,
    // covered flags made consistent, negative lengths raised to 0. The very same
    // object when the model is valid, and also when repair changes nothing (a model
    // that only limits reject). Never throws.
    [[nodiscard]] Ref<TableModel> normalized() const;

    // --- owners and ranges (normalised models) ------------------------------------

    // The position owning (row, column), from the cached owner map.
    [[nodiscard]] CellPosition ownerOf(int row, int column) const;
    // The rectangle of the cell owning the position, capped at the grid.
    [[nodiscard]] CellRange cellRangeAt(int row, int column) const;
    // The range clamped to the grid and grown until it holds whole merged cells.
    [[nodiscard]] CellRange clampRange(const CellRange& range) const;
    // The distinct owners of the range's positions, in first-met order, produced on
    // demand. The sequence reads this model, which must outlive it. Positions
    // outside the grid are skipped.
    class OwnerSequence;
    [[nodiscard]] OwnerSequence ownersIn(const CellRange& range) const;

    // --- style answers per cell (normalised models) ------------------------------

    // The style parts that apply at a position, in application order (later wins),
    // whether or not the style defines them.
    [[nodiscard]] std::vector<TableAppliedPart> applicableParts(int row, int column) const;
    // The cell's own fill; else, with a style, the fill of the last applicable part
    // that has one; else null.
    [[nodiscard]] Ref<Fill> fillAt(int row, int column) const;
    // The fill of the last applicable part that has one, whatever the cell's own;
    // null without a style.
    [[nodiscard]] Ref<Fill> styleFillAt(int row, int column) const;
    // The line of one side: the cell's own line inheriting from the style's lines at
    // that place. The bottom side is styled at lastRow and the right side at
    // lastColumn when given (the far edges of a merged cell). Never null.
    [[nodiscard]] Ref<StrokeProps> styleBorder(int row, int column, TableSide side,
                                               std::optional<int> lastRow = std::nullopt,
                                               std::optional<int> lastColumn = std::nullopt) const;
    // The text properties of the applicable parts merged in order (nothing else set);
    // the empty part style without a style.
    [[nodiscard]] TablePartStyle partStyleAt(int row, int column) const;
    // The cell's body with the style's text properties laid under its own: body
    // properties fill unset fields, paragraph and run properties reach the text
    // through the default level of the list style. Paragraphs are untouched. The
    // cell's body itself when the style adds nothing.
    [[nodiscard]] Ref<TextBody> styledCellBody(int row, int column) const;

    // Media ids of the cells' picture fills, row by row, once per cell.
    [[nodiscard]] QStringList mediaIds() const;

    // --- value ------------------------------------------------------------------

    // Value equality over all fields (cells and style by content).
    [[nodiscard]] bool operator==(const TableModel& other) const;

    // Lines of `after` matched to lines of `before`. With both counts equal, line
    // i comes from i. When only the columns (rows) keep their count, they do so
    // by position and the rows (columns) are matched as the longest common
    // sequence of lines whose cells are all equal. With both counts changed,
    // line i comes from i as long as the old model has one.
    [[nodiscard]] static TableCorrespondence correspondence(const TableModel& before, const TableModel& after);
    // styleId, bands and style, then widths, heights and rows, then extras.
    [[nodiscard]] size_t hash() const;
    // "TableModel(3 × 4)"
    [[nodiscard]] QString toString() const;

    // The paragraph style ids the cells' text names, in cell order (repeats kept);
    // made once per model, as every edit's integrity check walks them.
    [[nodiscard]] const QStringList& paragraphStyleIds() const;
    // For an edit that made this model from `from` with every cell body either one of
    // from's or one of `added`: when from is known to name no paragraph style and no
    // body of added names one, this model knows it too, without the walk over every
    // cell. Does nothing otherwise.
    void inheritNoStyleIds(const TableModel& from, const Row& added) const;

private:
    friend class TableGrid;
    OnceMemo<TableOwners> m_owners;
    OnceMemo<QStringList> m_styleIds;
    OnceMemo<QStringList> m_mediaIds;
};

class TableModel::OwnerSequence {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = CellPosition;
        using difference_type = std::ptrdiff_t;
        using pointer = const CellPosition*;
        using reference = CellPosition;

        iterator() = default;
        iterator(OwnerSequence* seq, CellRange::Positions::iterator at) : m_seq(seq), m_at(at) { settle(); }
        CellPosition operator*() const { return m_current; }
        iterator& operator++()
        {
            ++m_at;
            settle();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(const iterator& o) const { return m_at == o.m_at; }

    private:
        void settle();

        OwnerSequence* m_seq = nullptr;
        CellRange::Positions::iterator m_at;
        CellPosition m_current;
    };

    OwnerSequence(const TableModel& model, const CellRange& range);
    // Single pass: begin() may be called once.
    [[nodiscard]] iterator begin() { return iterator(this, m_positions.begin()); }
    [[nodiscard]] iterator end() { return iterator(this, m_positions.end()); }

private:
    friend class iterator;
    const TableOwners* m_owners;
    CellRange::Positions m_positions;
    std::vector<bool> m_seen; // per grid position: owner already produced
};

// Equality of two possibly absent shared models, by value.
[[nodiscard]] inline bool tableModelEquals(const Ref<TableModel>& a, const Ref<TableModel>& b)
{
    return refEquals(a, b);
}

} // namespace pellavo::model
