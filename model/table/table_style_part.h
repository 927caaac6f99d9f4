// The parts of a table style, in the order they are declared. They match the
// parts of a DrawingML table style one to one (wholeTbl, band1V, band2V, band1H,
// band2H, lastCol, firstCol, lastRow, firstRow, seCell, swCell, neCell, nwCell).
#pragma once

#include <QString>

#include <cstdint>

namespace pellavo::model {

enum class TableStylePart : uint8_t {
    wholeTable,
    bandColumn1,
    bandColumn2,
    bandRow1,
    bandRow2,
    lastColumn,
    firstColumn,
    lastRow,
    firstRow,
    southEastCell,
    southWestCell,
    northEastCell,
    northWestCell,
};
inline constexpr int kTableStylePartCount = 13;

[[nodiscard]] QString tableStylePartName(TableStylePart part); // "wholeTable"
[[nodiscard]] QString toString(TableStylePart part);           // "TableStylePart.wholeTable"

} // namespace pellavo::model
