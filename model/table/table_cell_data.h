// One grid position of a table.
//
// Cells are immutable and shared between revisions of a table as Ref<TableCellData>;
// an edit replaces only the cells it changes.
#pragma once

#include "model/base/memo_slot.h"
#include "model/base/ref.h"
#include "model/entity/extras.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/table/table_side.h"
#include "model/text/text_body.h"

#include <QString>

namespace pellavo::model {

namespace detail {
struct TableCellMemo; // the cell as last resolved, and the context it was resolved in
struct TableRowMemo;  // the row this cell starts, as last resolved
}

struct TableCellData {
    Ref<TextBody> body = TextBody::empty(); // never null
    Ref<Fill> fill = nullptr;               // null: the table style decides
    // The cell's own lines; a field left unset comes from the table style. Never null.
    Ref<StrokeProps> borderLeft = StrokeProps::empty();
    Ref<StrokeProps> borderTop = StrokeProps::empty();
    Ref<StrokeProps> borderRight = StrokeProps::empty();
    Ref<StrokeProps> borderBottom = StrokeProps::empty();
    int rowSpan = 1;       // rows the cell covers; 1 unmerged
    int columnSpan = 1;    // columns the cell covers; 1 unmerged
    bool covered = false;  // part of a merged cell owned by another position
    Extras extras{};
    // Table resolution's memo of this cell ("TableResolution.cell"), found while a
    // resolution holding the resolved cell lives (a document outlives every export
    // and view of it); empty in every copy.
    WeakMemoSlot<detail::TableCellMemo> resolved{};
    // Likewise the memo of the row this cell starts.
    WeakMemoSlot<detail::TableRowMemo> resolvedRow{};

    // The cell that pads short rows: a body without paragraphs, no fill, empty
    // lines, spans 1, not covered. One shared instance.
    [[nodiscard]] static const Ref<TableCellData>& defaultCell();

    // The cell's own line of a side.
    [[nodiscard]] const Ref<StrokeProps>& border(TableSide side) const;

    // The same content as a single cell (spans 1 and 1), covered or visible.
    [[nodiscard]] TableCellData asSingle(bool covered) const;

    // All fields by value.
    bool operator==(const TableCellData& other) const;
    [[nodiscard]] size_t hash() const;
    // "TableCellData(coberta)", "TableCellData(\"text\")", "TableCellData(\"text\" 2×1)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
