// Which cell owns each grid position of a table.
//
// A merged cell is owned by its top-left position; every other position of its
// rectangle holds a covered cell. The owner map answers "which visible cell is
// this position part of" for every position at once. It is built once per model
// object and kept inside that object, so every lookup, range clamp and operation
// on one model shares it.
#pragma once

#include "model/table/cell_range.h"

#include <vector>

namespace pellavo::model {

class TableModel;

// rows × columns owner positions. Positions not inside a merged cell own themselves.
class TableOwners {
public:
    TableOwners() = default;
    TableOwners(int rows, int columns);

    [[nodiscard]] int rowCount() const { return m_rows; }
    [[nodiscard]] int columnCount() const { return m_columns; }
    // The owner of a position inside the grid.
    [[nodiscard]] CellPosition at(int row, int column) const { return m_owners[index(row, column)]; }
    void set(int row, int column, CellPosition owner) { m_owners[index(row, column)] = owner; }

    bool operator==(const TableOwners&) const = default;

private:
    [[nodiscard]] size_t index(int row, int column) const { return size_t(row) * size_t(m_columns) + size_t(column); }

    int m_rows = 0;
    int m_columns = 0;
    std::vector<CellPosition> m_owners;
};

class TableGrid {
public:
    // The owner map of a model, for its row count and its column-width count. Built
    // on first use (R × C pairs) and kept with the model; the reference is valid as
    // long as the model lives. Safe on any model, normalised or not: cells that a
    // short row lacks are simply not visited. Thread-safe.
    [[nodiscard]] static const TableOwners& ownersOf(const TableModel& model);

    // The owner map computed afresh, without the cache.
    [[nodiscard]] static TableOwners computeOwners(const TableModel& model);
};

} // namespace pellavo::model
