// Which special rows and columns a table style marks on a table.
#pragma once

#include <QString>

namespace pellavo::model {

struct TableBands {
    bool firstRow = false;
    bool lastRow = false;
    bool firstColumn = false;
    bool lastColumn = false;
    bool bandRows = false;
    bool bandColumns = false;

    // What a newly made table gets: a header row and banded rows.
    [[nodiscard]] static TableBands forNewTable() { return {.firstRow = true, .bandRows = true}; }

    bool operator==(const TableBands&) const = default;
    [[nodiscard]] size_t hash() const;
    // "TableBands(firstRow, bandRows)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
