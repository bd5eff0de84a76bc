#pragma once
// The cells of a worksheet kept row by row: the rows that hold cells in row order, each with its
// cells in column order. A row is found by one binary search and its cells lie together, so
// filling or writing a sheet row after row touches no tree; inserting rows moves whole rows.
// Both levels are implicitly shared lists: a copy of a sheet kept to undo a failed change costs
// nothing until a row of the copy is changed, and only that row is copied then.
//
// Rows and columns are 0-based here. Invariants: no row is empty; row numbers ascend strictly;
// within a row, columns ascend strictly.

#include <QList>

#include <algorithm>
#include <utility>
#include <vector>

namespace vatrix::sheet {

template <class Cell>
class CellGrid {
public:
    using CellType = Cell;
    struct Entry {
        using CellType = Cell;
        int column = 0;
        Cell cell;
    };
    struct Row {
        int number = 0;
        QList<Entry> cells;
    };

    bool isEmpty() const { return m_rows.isEmpty(); }
    /// First and last row that hold a cell; -1 when there is none.
    int firstRow() const { return m_rows.isEmpty() ? -1 : m_rows.first().number; }
    int lastRow() const { return m_rows.isEmpty() ? -1 : m_rows.last().number; }
    qsizetype cellCount() const
    {
        qsizetype n = 0;
        for (const Row &r : m_rows)
            n += r.cells.size();
        return n;
    }

    const QList<Row> &rows() const { return m_rows; }

    /// Index in rows() of the first row numbered `number` or more.
    qsizetype rowIndex(int number) const
    {
        return std::lower_bound(m_rows.cbegin(), m_rows.cend(), number,
                                [](const Row &r, int n) { return r.number < n; })
            - m_rows.cbegin();
    }
    const Row *row(int number) const
    {
        const qsizetype i = rowIndex(number);
        return i < m_rows.size() && m_rows[i].number == number ? &m_rows[i] : nullptr;
    }

    const Cell *find(int row, int column) const
    {
        const Row *r = this->row(row);
        if (!r)
            return nullptr;
        const qsizetype i = columnIndex(r->cells, column);
        return i < r->cells.size() && r->cells[i].column == column ? &r->cells[i].cell : nullptr;
    }
    /// The cell for changing; only its row is copied when shared.
    Cell *find(int row, int column)
    {
        const qsizetype ri = rowIndex(row);
        if (ri >= m_rows.size() || std::as_const(m_rows)[ri].number != row)
            return nullptr;
        const QList<Entry> &cells = std::as_const(m_rows)[ri].cells;
        const qsizetype ci = columnIndex(cells, column);
        if (ci >= cells.size() || cells[ci].column != column)
            return nullptr;
        return &m_rows[ri].cells[ci].cell;
    }
    bool contains(int row, int column) const { return find(row, column) != nullptr; }

    /// The cell at (row, column); when there is none, `make()` gives it and `*made` is set.
    template <class Make>
    Cell &findOrInsert(int row, int column, Make make, bool *made = nullptr)
    {
        if (made)
            *made = false;
        // Sheets are mostly built and filled top to bottom, left to right: try the end first.
        qsizetype ri = !m_rows.isEmpty() && std::as_const(m_rows).last().number == row ? m_rows.size() - 1 : rowIndex(row);
        if (ri == m_rows.size() || std::as_const(m_rows)[ri].number != row) {
            m_rows.insert(ri, Row{row, {}});
        }
        QList<Entry> &cells = m_rows[ri].cells;
        qsizetype ci = !cells.isEmpty() && std::as_const(cells).last().column < column ? cells.size()
                                                                                      : columnIndex(cells, column);
        if (ci == cells.size() || std::as_const(cells)[ci].column != column) {
            cells.insert(ci, Entry{column, make()});
            if (made)
                *made = true;
        }
        return cells[ci].cell;
    }
    /// Puts `cell` at (row, column), replacing the one there.
    void insert(int row, int column, Cell cell)
    {
        bool made = false;
        Cell &at = findOrInsert(row, column, [&] { return cell; }, &made);
        if (!made)
            at = std::move(cell);
    }

    /// Calls `fn(row, column, cell)` for every cell in order, `cell` const.
    template <class Fn>
    void forEach(Fn fn) const
    {
        for (const Row &r : m_rows)
            for (const Entry &e : r.cells)
                fn(r.number, e.column, e.cell);
    }
    /// Calls `fn(row, column, cell)` for every cell that `wanted(cell)` picks, `cell` changeable;
    /// rows without such a cell stay shared. Stops at the first false from `fn` and returns false.
    template <class Wanted, class Fn>
    bool changeEach(Wanted wanted, Fn fn)
    {
        for (qsizetype ri = 0; ri < m_rows.size(); ++ri) {
            for (qsizetype ci = 0; ci < std::as_const(m_rows)[ri].cells.size(); ++ci) {
                // read before the changeable access, which may copy the lists
                const Row &r = std::as_const(m_rows)[ri];
                const int number = r.number, column = r.cells[ci].column;
                if (wanted(r.cells[ci].cell) && !fn(number, column, m_rows[ri].cells[ci].cell))
                    return false;
            }
        }
        return true;
    }

    /// The grid after inserting `count` copies of row `row`: rows at or below it move down by
    /// `count`, the row's cells are copied into the new rows. `adjust(cell, row, column, copy)` is
    /// called for each cell that `wanted` picks: with `copy` -1 for a cell that stood at (row,
    /// column) before the move, or the copy's number (row then that of the copy). False from it
    /// stops the insertion and leaves the grid as it was. Unpicked rows stay shared.
    template <class Wanted, class Adjust>
    bool insertRowCopies(int row, int count, Wanted wanted, Adjust adjust)
    {
        QList<Row> out;
        out.reserve(m_rows.size() + count);
        auto put = [&](const Row &from, int toRow, int copy) {
            out.append(Row{toRow, from.cells});
            for (qsizetype ci = 0; ci < from.cells.size(); ++ci) {
                if (!wanted(from.cells[ci].cell))
                    continue;
                const int original = copy >= 0 ? toRow : from.number;
                if (!adjust(out.last().cells[ci].cell, original, from.cells[ci].column, copy))
                    return false;
            }
            return true;
        };
        const QList<Row> &rows = m_rows;
        const qsizetype moved = rowIndex(row);
        for (qsizetype i = 0; i < moved; ++i)
            if (!put(rows[i], rows[i].number, -1))
                return false;
        if (moved < rows.size() && rows[moved].number == row)
            for (int k = 0; k < count; ++k)
                if (!put(rows[moved], row + k, k))
                    return false;
        for (qsizetype i = moved; i < rows.size(); ++i)
            if (!put(rows[i], rows[i].number + count, -1))
                return false;
        m_rows = std::move(out);
        return true;
    }

    /// Collects cells in any order (as a file lists them) and makes the grid once at the end, so a
    /// file whose rows come backwards costs a sort, not a move of every row per cell.
    class Builder {
    public:
        /// Adds a cell; a later cell at the same place replaces an earlier one. Returns its handle
        /// for at(), valid until build().
        qsizetype add(int row, int column, Cell cell)
        {
            m_cells.push_back(Item{row, column, qsizetype(m_cells.size()), std::move(cell)});
            return qsizetype(m_cells.size() - 1);
        }
        Cell &at(qsizetype handle) { return m_cells[size_t(handle)].cell; }
        CellGrid build()
        {
            auto before = [](const Item &a, const Item &b) {
                return a.row != b.row ? a.row < b.row : a.column != b.column ? a.column < b.column : a.order < b.order;
            };
            if (!std::is_sorted(m_cells.begin(), m_cells.end(), before))
                std::sort(m_cells.begin(), m_cells.end(), before);
            CellGrid grid;
            for (size_t i = 0; i < m_cells.size(); ++i) {
                Item &c = m_cells[i];
                if (i + 1 < m_cells.size() && m_cells[i + 1].row == c.row && m_cells[i + 1].column == c.column)
                    continue;  // replaced by a later one
                if (grid.m_rows.isEmpty() || grid.m_rows.last().number != c.row)
                    grid.m_rows.append(Row{c.row, {}});
                grid.m_rows.last().cells.append(Entry{c.column, std::move(c.cell)});
            }
            m_cells.clear();
            return grid;
        }

    private:
        struct Item {
            int row, column;
            qsizetype order;
            Cell cell;
        };
        std::vector<Item> m_cells;
    };

private:
    static qsizetype columnIndex(const QList<Entry> &cells, int column)
    {
        return std::lower_bound(cells.cbegin(), cells.cend(), column,
                                [](const Entry &e, int c) { return e.column < c; })
            - cells.cbegin();
    }

    QList<Row> m_rows;
};

}  // namespace vatrix::sheet
