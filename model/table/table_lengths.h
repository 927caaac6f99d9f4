// Whole-EMU length arithmetic for table columns and rows: lengths always add up
// exactly to the total asked for, so a table never drifts from its frame by
// rounding.
#pragma once

#include <cstdint>
#include <vector>

namespace pellavo::model {

// count whole lengths adding up to total: equal shares, the first |remainder|
// entries one EMU longer (one shorter for a negative total). Empty when count < 1.
[[nodiscard]] std::vector<int64_t> spreadEvenly(int64_t total, int count);

// The lengths rescaled to add up to total, each in proportion to its share of the
// old sum, with rounding carried along so that the entries sum exactly to total
// (the last entry takes what is left, at least 0). An empty list, or one already
// summing to total, comes back unchanged; a sum below 1 spreads total evenly.
[[nodiscard]] std::vector<int64_t> scaleLengths(const std::vector<int64_t>& lengths, int64_t total);

} // namespace pellavo::model
