// The looks of the program's built-in table styles. The order is fixed: the
// table panel lists them in it and built-in style ids carry the names.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace pellavo::model {

enum class TableLook : uint8_t { medium, light, grid, plain };
inline constexpr int kTableLookCount = 4;

[[nodiscard]] QString tableLookName(TableLook look); // "medium"
[[nodiscard]] QString toString(TableLook look);      // "TableLook.medium"
// The look with that exact name, none for any other text.
[[nodiscard]] std::optional<TableLook> tableLookFromName(QStringView name);

} // namespace pellavo::model
