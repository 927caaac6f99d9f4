// Table edits that are not operations of one model: helpers shared by the table
// factory, table editing and the panels.
#pragma once

#include <cstdint>
#include <vector>

namespace pellavo::model {

class TableOps {
public:
    // count whole widths adding up to total; the first (total mod count) are one
    // wider than total / count rounded down. Empty when count < 1.
    [[nodiscard]] static std::vector<int64_t> evenWidths(int64_t total, int count);
};

} // namespace pellavo::model
