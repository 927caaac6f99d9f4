// What the file writers ask of a table: which rows and columns of the table as it
// was read match those of the edited table (so in-place saving can keep untouched
// markup), and whether a table carries PPTX features the model cannot show.
#pragma once

#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::model {

class TableModel;

// One entry per new row (column): the matching old index, or none for an insertion.
using TableIndexMap = std::vector<std::optional<int>>;

struct TableAlignment {
    TableIndexMap rows;
    TableIndexMap columns;

    bool operator==(const TableAlignment&) const = default;
};

// Longest-common-subsequence match of old indices 0..oldCount-1 against new indices
// 0..newCount-1. On ties old entries are dropped before new ones are inserted.
// equal must be free of side effects: it is called more than once per pair.
// Beyond 500 entries on either side (more than any table within the model limits)
// the map is positional: new index j matches old index j while both exist.
[[nodiscard]] TableIndexMap matchIndexSequences(int oldCount, int newCount,
                                                const std::function<bool(int oldIndex, int newIndex)>& equal);

// Matches rows when only the row count changed and columns when only the column
// count did; none when both changed.
[[nodiscard]] std::optional<TableAlignment> alignTableRevisionsOrNone(const TableModel& oldModel,
                                                                      const TableModel& newModel);
// Like alignTableRevisionsOrNone, falling back to position-by-position maps.
[[nodiscard]] TableAlignment alignTableRevisions(const TableModel& oldModel, const TableModel& newModel);

// Whether the PPTX markup kept with the table or its cells holds right-to-left
// layout, effects, a table background, vertical or centred cell text, 3-D cells or
// visible diagonal lines.
[[nodiscard]] bool tableHasPptxEffects(const TableModel& model);

// The text, trimmed, is "1", "true" or "on".
[[nodiscard]] bool isXmlTrue(QStringView text);

} // namespace pellavo::model
