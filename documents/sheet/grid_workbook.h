#pragma once
// What the .xls and .xlsx workbooks have in common: a list of sheets whose worksheets keep their
// cells in a map keyed by row and column (0-based, row-major), row formats by row and merged
// ranges, and the parts of Workbook that follow from that model alone. A format's sheet type
// supplies `name`, `cells`, `rows`, `merged`, `lastColumn` and `isWorksheet()`.

#include "documents/sheet/row_insertion.h"
#include "documents/sheet/workbook.h"

#include <QList>
#include <QMap>

#include <algorithm>
#include <utility>

namespace vatrix::sheet {

/// Whether `name` may name a sheet (length and characters; not whether it is taken).
bool isValidSheetName(const QString &name);
/// The built-in number format with this code ("" is General), -1 when there is none.
int builtInNumberFormat(const QString &code);
/// The code a workbook stores for a number format the program asks for.
QString storedNumberFormat(const QString &code);

template <class SheetT, int Rows, int Columns, int ColumnBits>
class GridWorkbook : public Workbook {
public:
    static constexpr int MaxRows = Rows;
    static constexpr int MaxColumns = Columns;

    int sheetCount() const override { return int(m_sheets.size()); }
    QString sheetName(int index) const override
    {
        return index >= 0 && index < m_sheets.size() ? m_sheets[index].name : QString();
    }
    int lastRow() const override
    {
        const Sheet *s = activeWorksheet();
        return s && !s->cells.isEmpty() ? rowOf(s->cells.lastKey()) + 1 : 0;
    }
    int lastColumn() const override
    {
        const Sheet *s = activeWorksheet();
        return s ? s->lastColumn + 1 : 0;
    }
    QList<CellRange> mergedRanges() const override
    {
        QList<CellRange> out;
        if (const Sheet *s = activeWorksheet())
            for (const MergedBlock &m : s->merged)
                out.append(CellRange{m.r1 + 1, m.c1 + 1, m.r2 + 1, m.c2 + 1});
        return out;
    }
    bool setCell(int row, int column, const CellValue &value) final
    {
        Sheet *s = activeWorksheet();
        if (!s || !validCell(row, column))
            return false;
        if (value.type() == CellValue::Type::Formula)
            return setFormula(row, column, value.formulaText(), nullptr);
        if (value.isEmpty() && !s->cells.contains(key(row - 1, column - 1)))
            return true;  // nothing to clear
        writeValue(*s, cellAt(*s, row - 1, column - 1), value);
        return true;
    }
    /// Checks what does not depend on the format, then leaves the work to insertRows().
    bool insertRowCopies(int row, int count, QString *error) final
    {
        if (count == 0)
            return true;
        QString reason;
        const Sheet *s = activeWorksheet();
        const int r = row - 1;
        if (!s) {
            reason = QStringLiteral("the active sheet is not a worksheet");
        } else if (count < 0 || row < 1 || row > MaxRows) {
            reason = QStringLiteral("no such row");
        } else {
            const int lastUsed = qMax(s->cells.isEmpty() ? -1 : rowOf(s->cells.lastKey()),
                                      s->rows.isEmpty() ? -1 : s->rows.lastKey());
            if (lastUsed >= r && lastUsed + count >= MaxRows)
                reason = QStringLiteral("the sheet would grow past its last row");
            else if (insertRows(r, count, &reason))
                return true;
        }
        if (error)
            *error = QStringLiteral("cannot insert copies of row %1: %2").arg(row).arg(reason);
        return false;
    }

protected:
    using Sheet = SheetT;
    using Key = typename decltype(SheetT::cells)::key_type;
    using Cell = typename decltype(SheetT::cells)::mapped_type;

    /// The cells a sheet's cells span, 0-based; -1 throughout when it has none.
    struct Extent {
        int firstRow = -1, lastRow = -1, firstColumn = -1, lastColumn = -1;
    };

    static Key key(int row, int column) { return Key(row) << ColumnBits | Key(column); }
    static int rowOf(Key k) { return int(k >> ColumnBits); }
    static int columnOf(Key k) { return int(k & ((Key(1) << ColumnBits) - 1)); }
    static bool validCell(int row, int column) { return Workbook::validCell(row, column, MaxRows, MaxColumns); }
    static bool validRange(const CellRange &range)
    {
        return validCell(range.firstRow, range.firstColumn) && validCell(range.lastRow, range.lastColumn)
            && range.firstRow <= range.lastRow && range.firstColumn <= range.lastColumn;
    }
    static MergedBlock blockOf(const CellRange &range)
    {
        return MergedBlock{range.firstRow - 1, range.lastRow - 1, range.firstColumn - 1, range.lastColumn - 1};
    }

    /// The active sheet when it is a worksheet (not a chart or macro sheet).
    const Sheet *activeWorksheet() const
    {
        return m_activeSheet >= 0 && m_activeSheet < m_sheets.size() && m_sheets[m_activeSheet].isWorksheet()
            ? &m_sheets[m_activeSheet] : nullptr;
    }
    Sheet *activeWorksheet() { return const_cast<Sheet *>(std::as_const(*this).activeWorksheet()); }

    /// Whether a new sheet may take `name`: a valid name no other sheet has, in any case.
    bool acceptsSheetName(const QString &name) const
    {
        if (!isValidSheetName(name))
            return false;
        for (const Sheet &s : m_sheets)
            if (s.name.compare(name, Qt::CaseInsensitive) == 0)
                return false;
        return true;
    }

    /// The rows that have a format or a cell, in order.
    static QList<int> usedRows(const Sheet &sheet)
    {
        // Both come in row order: one pass over the cells and a merge, no sort of every cell's row.
        QList<int> cellRows;
        for (auto it = sheet.cells.keyBegin(); it != sheet.cells.keyEnd(); ++it)
            if (cellRows.isEmpty() || cellRows.back() != rowOf(*it))
                cellRows.append(rowOf(*it));
        const QList<int> formatted = sheet.rows.keys();
        QList<int> rows;
        rows.reserve(cellRows.size() + formatted.size());
        std::merge(cellRows.cbegin(), cellRows.cend(), formatted.cbegin(), formatted.cend(), std::back_inserter(rows));
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return rows;
    }

    /// The cell at (row, column), 0-based; a new one when there is none, with the format of its row.
    Cell &cellAt(Sheet &sheet, int row, int column)
    {
        auto it = sheet.cells.find(key(row, column));
        if (it == sheet.cells.end()) {
            it = sheet.cells.insert(key(row, column), newCell(sheet, row));
            sheet.lastColumn = qMax(sheet.lastColumn, column);
        }
        return *it;
    }
    /// An empty cell as it is made in `row` of `sheet`.
    virtual Cell newCell(const Sheet &sheet, int row) const = 0;
    /// Puts a value that is not a formula into a cell of `sheet`, keeping the cell's format.
    virtual void writeValue(Sheet &sheet, Cell &cell, const CellValue &value) = 0;

    static Extent extent(const Sheet &sheet)
    {
        Extent e;
        if (sheet.cells.isEmpty())
            return e;
        e.firstRow = rowOf(sheet.cells.firstKey());
        e.lastRow = rowOf(sheet.cells.lastKey());
        e.firstColumn = MaxColumns;
        for (auto it = sheet.cells.keyBegin(); it != sheet.cells.keyEnd(); ++it) {
            e.firstColumn = qMin(e.firstColumn, columnOf(*it));
            e.lastColumn = qMax(e.lastColumn, columnOf(*it));
        }
        return e;
    }

    /// `cells` after inserting `count` copies of row `row`: those at or below it move down and the
    /// row's cells are copied into the new rows. `adjust(cell, row, column, copy)` moves the references
    /// of a cell that stood at (row, column) before the move (`copy` -1) or of copy number `copy`
    /// (row is then that of the copy); false stops the insertion.
    template <class Adjust>
    static bool cellsAfterInsertion(QMap<Key, Cell> *cells, int row, int count, Adjust adjust)
    {
        // Built in key order, each cell put at the end: the rows above, the copies, then the
        // rows moved down. No insertion searches the tree, so 10 000 copies cost 10 000 appends.
        const QMap<Key, Cell> &before = *cells;
        QMap<Key, Cell> moved;
        const auto copied = before.lowerBound(key(row, 0));
        auto put = [&](auto it, int toRow, int copy) {
            Cell c = *it;
            if (!adjust(c, copy >= 0 ? toRow : rowOf(it.key()), columnOf(it.key()), copy))
                return false;
            moved.insert(moved.cend(), key(toRow, columnOf(it.key())), std::move(c));
            return true;
        };
        for (auto it = before.constBegin(); it != copied; ++it)
            if (!put(it, rowOf(it.key()), -1))
                return false;
        for (int k = 0; k < count; ++k)
            for (auto it = copied; it != before.constEnd() && rowOf(it.key()) == row; ++it)
                if (!put(it, row + k, k))
                    return false;
        for (auto it = copied; it != before.constEnd(); ++it)
            if (!put(it, rowOf(it.key()) + count, -1))
                return false;
        Q_ASSERT(moved.size() == before.size() + count * std::distance(copied, before.lowerBound(key(row + 1, 0))));
        *cells = std::move(moved);
        return true;
    }

    /// Inserts `count` copies of row `row` (0-based) of the active worksheet, once the row and the
    /// room below are known to be there; nothing changes when it fails, with the reason in `error`.
    virtual bool insertRows(int row, int count, QString *error) = 0;

    QList<Sheet> m_sheets;
};

}  // namespace vatrix::sheet
