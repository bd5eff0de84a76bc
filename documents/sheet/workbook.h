#pragma once
// A workbook opened from or saved to an Excel 97-2003 file (.xls, BIFF8) or an Office Open XML
// file (.xlsx). The engine keeps what it does not interpret and rewrites only what changes:
// cell values, inserted row copies (with formulas, merged ranges and row formats moved as a
// spreadsheet program moves them) and the tables that index them.
//
// Rows and columns are 1-based, as the template filler counts them; sheets are 0-based.
// Close a workbook by destroying it.

#include "documents/sheet/cell_value.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace vatrix::sheet {

/// A rectangle of cells, 1-based and inclusive.
struct CellRange {
    int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
    bool operator==(const CellRange &o) const
    {
        return firstRow == o.firstRow && firstColumn == o.firstColumn && lastRow == o.lastRow
            && lastColumn == o.lastColumn;
    }
};

/// The look of a cell in a workbook the program builds.
struct CellFormat {
    enum class Align { General, Left, Center, Right };
    bool bold = false;
    bool thinBorder = false;  // thin black line on all four sides
    bool wrap = false;
    Align align = Align::General;
    QString numberFormat;  // empty: General; else e.g. "0.00", "#,##0.00", "dd.mm.yyyy"
};

/// How a sheet prints, as spreadsheet programs store it with the sheet.
struct PageSetup {
    bool landscape = false;
    int paperSize = 9;  ///< 9: A4
    /// Pages wide and tall the sheet is shrunk to; 0 for both prints at 100 %. One wide and 0 tall:
    /// one page wide, as many pages down as the rows need.
    int fitWidth = 0, fitHeight = 0;
    /// Margins in inches; the defaults are what a sheet without its own margins prints with.
    double marginLeft = 0.75, marginRight = 0.75, marginTop = 1, marginBottom = 1;
    double marginHeader = 0.5, marginFooter = 0.5;
    /// Rows printed again at the top of every page (1-based, inclusive); 0 for none.
    int repeatFirstRow = 0, repeatLastRow = 0;
    /// Header and footer in the spreadsheet codes: "&C" centre section, "&P" page, "&N" pages.
    QString header, footer;
    bool printGridLines = false;
    bool centerHorizontally = false;

    bool operator==(const PageSetup &) const = default;
};

/// What the office prints its lists with: landscape A4, one page wide and as many down as the rows
/// need, the title rows `firstTitleRow`..`lastTitleRow` on every page, "Pagina N din M" below.
PageSetup officePageSetup(int firstTitleRow, int lastTitleRow);

class Workbook {
public:
    enum class Format { Xls, Xlsx };

    /// Largest file the engine opens; templates and exports are far smaller.
    static constexpr qint64 MaxFileSize = 128 * 1024 * 1024;

    virtual ~Workbook();

    /// Opens a workbook, recognising the format by content. Null with `error` naming the file and
    /// the reason when it cannot be read (missing, damaged, encrypted, older than Excel 97).
    static std::unique_ptr<Workbook> open(const QString &path, QString *error = nullptr);
    /// Opens a workbook held in memory; `name` is used in error texts.
    static std::unique_ptr<Workbook> openData(const QByteArray &data, const QString &name, QString *error = nullptr);
    /// A new, empty .xls workbook (no sheets until addSheet()).
    static std::unique_ptr<Workbook> createXls();
    /// A new, empty .xlsx workbook (no sheets until addSheet()).
    static std::unique_ptr<Workbook> createXlsx();

    virtual Format format() const = 0;
    virtual int sheetCount() const = 0;
    virtual QString sheetName(int index) const = 0;

    int activeSheet() const { return m_activeSheet; }
    /// Makes sheet `index` (0-based) active; false and no change when there is no such sheet.
    bool setActiveSheet(int index);

    /// Last row and column that hold a cell on the active sheet (1-based), 0 when the sheet is empty.
    virtual int lastRow() const = 0;
    virtual int lastColumn() const = 0;

    /// The value of a cell of the active sheet; empty outside the used range.
    virtual CellValue cell(int row, int column) const = 0;
    /// The cell's text as a spreadsheet shows it in General format (a formula shows its cached value).
    QString cellText(int row, int column) const { return cell(row, column).displayText(); }
    /// Writes a value (text, number, boolean, error or empty; a formula through setFormula) into a cell
    /// of the active sheet, keeping the cell's format. False for a cell outside the sheet.
    virtual bool setCell(int row, int column, const CellValue &value) = 0;
    /// Writes a formula ("SUM(G10:G11)", "A1+B1", with or without "="); its cached value is empty.
    virtual bool setFormula(int row, int column, const QString &formula, QString *error = nullptr) = 0;

    /// Inserts `count` copies of row `row` at that row, as a spreadsheet's row insertion of a copy:
    /// the original and everything below move down by `count`; references and merged ranges follow,
    /// areas that span the insertion grow. Nothing changes when it fails.
    virtual bool insertRowCopies(int row, int count, QString *error = nullptr) = 0;

    /// Saves to `path` through a temporary file, so a failed save leaves an existing file intact.
    bool save(const QString &path, QString *error = nullptr);
    /// The file's bytes.
    virtual bool serialize(QByteArray *out, QString *error) const = 0;

    // Building workbooks.
    /// Adds a sheet at the end; returns its index, -1 when the name is empty, too long or taken.
    virtual int addSheet(const QString &name) = 0;
    /// A format for setCellFormat(); equal formats may share one index.
    virtual int addFormat(const CellFormat &format) = 0;
    /// The format index of a cell of the active sheet.
    virtual int cellFormat(int row, int column) const = 0;
    virtual bool setCellFormat(int row, int column, int format) = 0;
    /// Column width in characters of the default font.
    virtual bool setColumnWidth(int column, double characters) = 0;
    virtual bool mergeCells(const CellRange &range) = 0;
    virtual QList<CellRange> mergedRanges() const = 0;

    /// Width of a column of the active worksheet in characters of the default font.
    virtual double columnWidth(int column) const = 0;
    /// Whether a cell's format wraps its text onto more lines.
    virtual bool cellWraps(int row, int column) const = 0;
    /// Height of a row of the active worksheet in points; 0 lets the row grow with its wrapped
    /// text (no fixed height). False outside the sheet or above 409 points.
    virtual bool setRowHeight(int row, double points) = 0;

    /// The print setup of the active sheet (defaults where the file stores none).
    virtual PageSetup pageSetup() const = 0;
    /// Replaces the print setup of the active worksheet; false when it is no worksheet or a value
    /// is out of range (rows, margins, fit counts, header or footer longer than 255 characters).
    virtual bool setPageSetup(const PageSetup &setup) = 0;

protected:
    /// Takes the file's bytes piece by piece, in order; false stops the writing.
    using Sink = std::function<bool(const char *data, qsizetype size)>;
    /// Hands the file's bytes to `sink`; false with `error` (the reason) when they cannot be made,
    /// or with `error` empty when `sink` failed. By default the bytes of serialize() in one piece.
    virtual bool serializeTo(const Sink &sink, QString *error) const;

    /// Whether every value of a print setup fits the file formats (rows up to `maxRows`).
    static bool acceptablePageSetup(const PageSetup &setup, int maxRows);
    static bool validCell(int row, int column, int maxRows, int maxColumns)
    {
        return row >= 1 && column >= 1 && row <= maxRows && column <= maxColumns;
    }
    int m_activeSheet = 0;
};

}  // namespace vatrix::sheet
