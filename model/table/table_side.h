// The four sides of a table cell, in the index order that cell lines and files use.
#pragma once

#include <QString>

#include <cstdint>

namespace pellavo::model {

enum class TableSide : uint8_t { left, top, right, bottom };
inline constexpr int kTableSideCount = 4;

[[nodiscard]] QString tableSideName(TableSide side); // "left"
[[nodiscard]] QString toString(TableSide side);      // "TableSide.left"

} // namespace pellavo::model
