// Text formats over a range of table cells: bold, sizes, lists and the rest of the
// format commands applied to the whole text of every selected cell as one table
// edit. A toggle is decided once over all the cells, so a mixed selection becomes
// uniformly on; the ends of paragraphs take run formats too, so an empty cell
// types in the new format.
#pragma once

#include "engine/text_edit/text_format_commands.h"
#include "model/base/ref.h"
#include "model/table/cell_range.h"

#include <vector>

namespace pellavo::model {
struct ResolvedBody;
struct ResolvedTable;
class TableModel;
} // namespace pellavo::model

namespace pellavo::engine {

// An owner cell of the selection (a merged cell by its first position) with its
// shown body.
struct CellTextEntry {
    int row = 0;
    int column = 0;
    model::Ref<model::ResolvedBody> body;
};

namespace CellTextFormat {

// The owner cells of the range clamped and grown to whole merged cells, each once
// in row-major order; none when the resolution is stale (its size is not the
// model's).
[[nodiscard]] std::vector<CellTextEntry> cellsIn(const model::TableModel& model, const model::ResolvedTable& resolved,
                                                 const model::CellRange& range);
// What FormatRuns or ToggleRun sets on every cell; none for the other commands.
[[nodiscard]] model::Ref<model::RunProps> runProps(const TextFormatCommand& command,
                                                   const std::vector<CellTextEntry>& cells);
[[nodiscard]] bool canApply(const TextFormatCommand& command, const model::TableModel& model,
                            const std::vector<CellTextEntry>& cells);
// The model with the command applied to the whole text of each cell; the very same
// model when nothing changes. Throws ModelLimitException when a body breaks a limit.
[[nodiscard]] model::Ref<model::TableModel> apply(const TextFormatCommand& command,
                                                  const model::Ref<model::TableModel>& model,
                                                  const std::vector<CellTextEntry>& cells);

} // namespace CellTextFormat

} // namespace pellavo::engine
