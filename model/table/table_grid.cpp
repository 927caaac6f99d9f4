/*
 * Works out, for every grid position, the top-left position of the merged cell it belongs to.
 * TableOwners starts with each position owning itself, computeOwners then overwrites the covered
 * ones, and ownersOf keeps the finished map in the model.
 */
#include "model/table/table_grid.h"

#include "model/table/table_model.h"

#include <algorithm>

namespace pellavo::model {

// Negative counts become 0. The entries are pushed row by row, the order that index() relies on.
TableOwners::TableOwners(int rows, int columns)
    : m_rows(std::max(rows, 0)), m_columns(std::max(columns, 0))
{
    m_owners.reserve(size_t(m_rows) * size_t(m_columns));
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            m_owners.push_back({r, c});
}

const TableOwners& TableGrid::ownersOf(const TableModel& model)
{
    return model.m_owners.get([&] { return computeOwners(model); });
}

TableOwners TableGrid::computeOwners(const TableModel& model)
{
    const int R = model.rowCount();
    const int C = model.columnCount();
    TableOwners owners(R, C);
    for (int i = 0; i < R; ++i) {
        const auto& row = model.rows[size_t(i)];
        const int width = std::min(C, int(row.size()));
        for (int j = 0; j < width; ++j) {
            const auto& cell = row[size_t(j)];
            if (!cell || cell->covered || (cell->rowSpan <= 1 && cell->columnSpan <= 1))
                continue;
            // The sum is taken in 64 bits, so a huge span cannot overflow before it is cut to the
            // table's edge.
            const int rowEnd = int(std::min<int64_t>(int64_t(i) + cell->rowSpan, R));
            const int columnEnd = int(std::min<int64_t>(int64_t(j) + cell->columnSpan, C));
            for (int k = i; k < rowEnd; ++k) {
                const auto& inner = model.rows[size_t(k)];
                for (int l = j; l < columnEnd; ++l) {
                    if ((k == i && l == j) || size_t(l) >= inner.size())
                        continue;
                    // A visible cell inside another's rectangle keeps owning itself. Where two
                    // rectangles overlap on a covered cell, the later one in row order wins.
                    if (inner[size_t(l)] && inner[size_t(l)]->covered)
                        owners.set(k, l, {i, j});
                }
            }
        }
    }
    return owners;
}

} // namespace pellavo::model
