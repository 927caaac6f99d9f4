// A settled table: every visible cell with a fixed fill, a resolved body and the
// strokes of its four sides, and for every grid line between cells the one stroke
// that is drawn there.
//
// ResolvedTableStroke compares by value; ResolvedTable and ResolvedTableCell have no
// equality (compare the objects). Cells are shared between resolutions of the same
// cell value, so an edit of one cell re-resolves only that cell.
#pragma once

#include "model/base/ref.h"
#include "model/resolve/resolved_body.h"
#include "model/style/dash.h"
#include "model/style/fill.h"
#include "model/table/table_model.h"

#include <QString>

#include <cstdint>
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

// One cell that is not covered by a merge. No equality: compare the objects.
struct ResolvedTableCell {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    Ref<Fill> fill = NoFill::instance(); // settled; NoFill when nothing fills the cell
    // Its props always have wrap on, autofit none, one column, no column spacing and
    // horizontal text; anchor and insets come from the cell. Never null.
    Ref<ResolvedBody> body{};
    OptionalTableStroke top{};
    OptionalTableStroke left{};
    OptionalTableStroke bottom{};
    OptionalTableStroke right{};
};

// No equality: compare the objects.
struct ResolvedTable {
    Ref<TableModel> model{};                    // the normalised model
    std::vector<Ref<ResolvedTableCell>> cells{}; // one per visible cell, row-major
    // Per row, per column: the index in cells of the cell covering that position.
    std::vector<std::vector<int>> cellIndex{};
    // rowCount + 1 lines of columnCount entries; none inside a vertical merge.
    std::vector<std::vector<OptionalTableStroke>> horizontalEdges{};
    // rowCount lines of columnCount + 1 entries; none inside a horizontal merge.
    std::vector<std::vector<OptionalTableStroke>> verticalEdges{};

    // "ResolvedTable(3 × 4, 11 células)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
