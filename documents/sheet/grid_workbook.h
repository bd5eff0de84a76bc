#pragma once
// What the .xls and .xlsx workbooks have in common: a list of sheets whose worksheets keep their
// cells row by row (a CellGrid, 0-based), row formats by row and merged ranges, and the parts of
// Workbook that follow from that model alone. A format's sheet type supplies `name`, `cells`,
// `rows`, `merged`, `lastColumn` and `isWorksheet()`.

#include "documents/sheet/cell_grid.h"
#include "documents/sheet/row_insertion.h"
#include "documents/sheet/workbook.h"

#include <QList>
#include <QMap>

#include <algorithm>
#include <type_traits>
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
        return s ? s->cells.lastRow() + 1 : 0;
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
        if (value.isEmpty() && !s->cells.contains(row - 1, column - 1))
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
            const int lastUsed = qMax(s->cells.lastRow(), s->rows.isEmpty() ? -1 : s->rows.lastKey());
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
    using Cell = typename decltype(SheetT::cells)::CellType;
    /// A cell's place in one number, row-major (for sets and maps of places).
    using Key = std::conditional_t<ColumnBits <= 16, quint32, quint64>;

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
        // Both come in row order: a merge, no sort.
        QList<int> cellRows;
        cellRows.reserve(sheet.cells.rows().size());
        for (const auto &r : sheet.cells.rows())
            cellRows.append(r.number);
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
        bool made = false;
        Cell &c = sheet.cells.findOrInsert(row, column, [&] { return newCell(sheet, row); }, &made);
        if (made)
            sheet.lastColumn = qMax(sheet.lastColumn, column);
        return c;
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
        e.firstRow = sheet.cells.firstRow();
        e.lastRow = sheet.cells.lastRow();
        e.firstColumn = MaxColumns;
        for (const auto &r : sheet.cells.rows()) {
            e.firstColumn = qMin(e.firstColumn, r.cells.first().column);
            e.lastColumn = qMax(e.lastColumn, r.cells.last().column);
        }
        return e;
    }

    /// Inserts `count` copies of row `row` (0-based) of the active worksheet, once the row and the
    /// room below are known to be there; nothing changes when it fails, with the reason in `error`.
    virtual bool insertRows(int row, int count, QString *error) = 0;

    QList<Sheet> m_sheets;
};

}  // namespace vatrix::sheet
