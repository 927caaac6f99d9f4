// Positions and rectangles of table cells.
#pragma once

#include <QString>

#include <cstddef>
#include <iterator>

namespace pellavo::model {

// One grid position of a table, zero-based.
struct CellPosition {
    int row = 0;
    int column = 0;

    bool operator==(const CellPosition&) const = default;
    [[nodiscard]] size_t hash() const;
    [[nodiscard]] QString toString() const; // "(row, column)"
};

// An inclusive rectangle of cells. Built from two corners it is always normalised:
// first is the smaller and last the larger index of each pair.
struct CellRange {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;

    // Covers the one cell (0,0); a default range is not empty.
    CellRange() = default;
    CellRange(int rowA, int columnA, int rowB, int columnB);
    [[nodiscard]] static CellRange single(int row, int column) { return {row, column, row, column}; }

    // Both ends count, so rows 2 to 4 are 3 rows. The fields are public, and a range set by hand
    // with last below first gives 0 or less.
    [[nodiscard]] int rowCount() const { return lastRow - firstRow + 1; }
    [[nodiscard]] int columnCount() const { return lastColumn - firstColumn + 1; }
    [[nodiscard]] bool contains(int row, int column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    [[nodiscard]] bool isSingle() const { return firstRow == lastRow && firstColumn == lastColumn; }

    // Every position of the range, row by row, left to right, produced on demand
    // (no allocation).
    class Positions;
    [[nodiscard]] Positions positions() const;

    bool operator==(const CellRange&) const = default;
    [[nodiscard]] size_t hash() const;
    // "CellRange(0,1 → 2,3)"
    [[nodiscard]] QString toString() const;
};

// Holds its own copy of the range, so it stays valid after the CellRange it came from is gone or
// changed.
class CellRange::Positions {
public:
    // Carries the column bounds along with the position, so it can wrap to the next row without
    // going back to the range.
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CellPosition;
        using difference_type = std::ptrdiff_t;
        using pointer = const CellPosition*;
        using reference = CellPosition;

        iterator() = default;
        iterator(CellPosition at, int firstColumn, int lastColumn)
            : m_at(at), m_firstColumn(firstColumn), m_lastColumn(lastColumn)
        {
        }
        CellPosition operator*() const { return m_at; }
        // For columns 1 to 3, stepping on from (0,3) gives column 4, which is past the end and
        // becomes (1,1).
        iterator& operator++()
        {
            if (++m_at.column > m_lastColumn) {
                m_at.column = m_firstColumn;
                ++m_at.row;
            }
            return *this;
        }
        iterator operator++(int)
        {
            iterator old = *this;
            ++*this;
            return old;
        }
        // Compares the position only, so iterators are comparable only within the same range.
        bool operator==(const iterator& o) const { return m_at == o.m_at; }

    private:
        CellPosition m_at;
        int m_firstColumn = 0;
        int m_lastColumn = 0;
    };

    explicit Positions(const CellRange& range) : m_range(range) {}
    // An inverted range must start at its end. Otherwise the walk would begin beyond the end
    // position and never meet it.
    [[nodiscard]] iterator begin() const
    {
        if (m_range.lastRow < m_range.firstRow || m_range.lastColumn < m_range.firstColumn)
            return end();
        return iterator({m_range.firstRow, m_range.firstColumn}, m_range.firstColumn, m_range.lastColumn);
    }
    // The position that operator++ reaches after the last cell: for rows 0 to 2 and columns 1 to
    // 3, (2,3) is followed by (3,1). It must keep firstColumn to compare equal.
    [[nodiscard]] iterator end() const
    {
        return iterator({m_range.lastRow + 1, m_range.firstColumn}, m_range.firstColumn, m_range.lastColumn);
    }

private:
    CellRange m_range;
};

inline CellRange::Positions CellRange::positions() const
{
    return Positions(*this);
}

} // namespace pellavo::model
