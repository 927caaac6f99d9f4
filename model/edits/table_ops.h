// Table edits: structure (insert, delete, merge, split), sizes, lines, cell
// contents, bands and style, and the change that commits an edit to a table
// object.
//
// Every model operation takes a valid (normalised) model and returns a new one
// sharing untouched cells; an operation with nothing to do returns the very same
// pointer, so callers can tell that nothing changed and record no undo step.
#pragma once

#include "model/base/ref.h"
#include "model/table/cell_range.h"
#include "model/table/table_bands.h"
#include "model/table/table_cell_data.h"
#include "model/table/table_look.h"
#include "model/table/table_model.h"
#include "model/table/table_op_exception.h"
#include "model/text/text_enums.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pellavo::model {

class Change;
class TableObject;
enum class EditName : uint8_t;
enum class ThemeColorRole : uint8_t;

class TableOps {
public:
    using BodyTransform = std::function<Ref<TextBody>(const Ref<TextBody>&)>;
    using CellTransform = std::function<TableCellData(const TableCellData&, int row, int column)>;
    using ModelTransform = std::function<Ref<TableModel>(const Ref<TableModel>&)>;

    static constexpr int64_t kMinDragLength = 72000; // smallest width or height a divider drag sets
    static constexpr int64_t kNewRowHeight = 370840;

    // count whole widths adding up to total; the first (total mod count) are one
    // wider than total / count rounded down. Empty when count < 1.
    [[nodiscard]] static std::vector<int64_t> evenWidths(int64_t total, int count);

    // --- new tables -----------------------------------------------------------------

    // columns × rows empty cells over at least columns × 72000 EMU, rows 370840 EMU
    // high, header row and banded rows, the medium accent 1 built-in style. Throws
    // TableOpException("empty") below one row or column, then ModelLimitException
    // ("tableRows", "tableColumns").
    [[nodiscard]] static Ref<TableModel> blank(int columns, int rows, int64_t width);
    // The name the insertion commands use for blank.
    [[nodiscard]] static Ref<TableModel> newTable(int columns, int rows, int64_t width)
    {
        return blank(columns, rows, width);
    }

    // --- cells ----------------------------------------------------------------------

    [[nodiscard]] static TableCellData withFill(const TableCellData& cell, Ref<Fill> fill);
    [[nodiscard]] static TableCellData withBorder(const TableCellData& cell, TableSide side, Ref<StrokeProps> stroke);
    // A new visible single cell from a source: its formatting (body and list style,
    // the first paragraph's look, fill, lines, extras) without text.
    [[nodiscard]] static TableCellData cleared(const TableCellData& cell);

    // --- structure ------------------------------------------------------------------

    // count rows before row at, formatted like row like. A merged cell the new rows
    // pass through grows; one starting at the line moves. Throws ModelLimitException
    // ("tableRows") above 500 rows; count < 1 returns the model.
    [[nodiscard]] static Ref<TableModel> insertRows(const Ref<TableModel>& model, int at, int like, int count);
    [[nodiscard]] static Ref<TableModel> insertColumns(const Ref<TableModel>& model, int at, int like, int count);
    // Rows first..last (either order, clamped) removed; merged cells shrink, and one
    // starting inside the deleted rows moves its content below them. Throws
    // TableOpException("deleteAll") when every row would go.
    [[nodiscard]] static Ref<TableModel> deleteRows(const Ref<TableModel>& model, int first, int last);
    [[nodiscard]] static Ref<TableModel> deleteColumns(const Ref<TableModel>& model, int first, int last);

    // The range (grown to whole merged cells) as one cell holding the text of all.
    // Throws ModelLimitException ("textCharacters", "textParagraphs") when the
    // joined text is more than one body may hold; the model is left as it was.
    [[nodiscard]] static Ref<TableModel> merge(const Ref<TableModel>& model, const CellRange& range);
    // Every merged cell of the range split into single cells.
    [[nodiscard]] static Ref<TableModel> split(const Ref<TableModel>& model, const CellRange& range);
    [[nodiscard]] static bool hasMergedIn(const TableModel& model, const CellRange& range);

    // --- sizes ----------------------------------------------------------------------

    // The range's rows (columns) get equal shares of their total; the range is used
    // as given.
    [[nodiscard]] static Ref<TableModel> distributeRows(const Ref<TableModel>& model, const CellRange& range);
    [[nodiscard]] static Ref<TableModel> distributeColumns(const Ref<TableModel>& model, const CellRange& range);
    [[nodiscard]] static Ref<TableModel> withRowHeight(const Ref<TableModel>& model, int row, int64_t height);
    // keepTotal: the column and the next one keep their sum (divider between two
    // columns); otherwise only this column changes (right edge of the table).
    [[nodiscard]] static Ref<TableModel> withColumnWidth(const Ref<TableModel>& model, int column, int64_t width,
                                                         bool keepTotal);

    // --- lines and contents ---------------------------------------------------------

    // stroke on the target sides of the range, on both cells of each shared edge
    // (neighbours just outside the range included).
    [[nodiscard]] static Ref<TableModel> putBorders(const Ref<TableModel>& model, const CellRange& range,
                                                    TableBorderTarget target, const Ref<StrokeProps>& stroke);
    [[nodiscard]] static Ref<TableModel> fillCells(const Ref<TableModel>& model, const CellRange& range,
                                                   const Ref<Fill>& fill);
    // The bodies of the visible cells of the range transformed.
    [[nodiscard]] static Ref<TableModel> mapCells(const Ref<TableModel>& model, const CellRange& range,
                                                  const BodyTransform& transform);
    // Every position of the clamped range transformed; results equal to the cell are
    // dropped.
    [[nodiscard]] static Ref<TableModel> updateCells(const Ref<TableModel>& model, const CellRange& range,
                                                     const CellTransform& transform);
    [[nodiscard]] static Ref<TableModel> withCell(const Ref<TableModel>& model, int row, int column,
                                                  Ref<TableCellData> cell);
    // The visible cells' vertical alignment.
    [[nodiscard]] static Ref<TableModel> verticalAnchor(const Ref<TableModel>& model, const CellRange& range,
                                                        TextAnchor anchor);

    // --- bands and style ------------------------------------------------------------

    [[nodiscard]] static Ref<TableModel> withBands(const Ref<TableModel>& model, const TableBands& bands);
    // The style replaced and the source style id dropped (always a new model).
    [[nodiscard]] static Ref<TableModel> withStyle(const Ref<TableModel>& model, Ref<TableStyleDef> style);
    [[nodiscard]] static Ref<TableModel> withBuiltInStyle(const Ref<TableModel>& model, TableLook look,
                                                          ThemeColorRole role);

    // --- queries --------------------------------------------------------------------

    [[nodiscard]] static CellRange wholeRange(const TableModel& model);
    // Fresh row lists holding the same cells.
    [[nodiscard]] static std::vector<TableModel::Row> rowsCopy(const TableModel& model);
    // The visible positions (single cells and owners of merged cells), row by row.
    [[nodiscard]] static std::vector<CellPosition> coveredPositions(const TableModel& model);

    // --- commit ---------------------------------------------------------------------

    // The change replacing the table with the transformed model (frame resized to
    // it); none when the object comes out equal. Exceptions of the transform pass.
    [[nodiscard]] static std::optional<Change> changeFor(const Ref<TableObject>& table,
                                                         const ModelTransform& transform, EditName name);
};

} // namespace pellavo::model
