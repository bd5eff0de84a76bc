#pragma once
// The .xlsx (Office Open XML) side of Workbook. The package is kept entry by entry; a sheet's
// XML is rewritten only when the sheet changes, and then only its dimension, sheetData,
// mergeCells (and cols, for workbooks the program builds) are regenerated. Text written into
// cells goes in as inline strings, so the shared strings part stays as it was.

#include "documents/sheet/grid_workbook.h"
#include "documents/sheet/zip_archive.h"

#include <QMap>
#include <QXmlStreamAttributes>

#include <optional>

namespace vatrix::sheet {

/// A cell and a sheet as XlsxWorkbook keeps them.
struct XlsxCell {
    QXmlStreamAttributes attributes;  // all but r
    bool hasFormula = false;
    QString formula;
    QXmlStreamAttributes formulaAttributes;
    bool hasValue = false;
    QString valueText;
    QString otherXml;  // children other than f and v (inline string, extLst), as written
    CellValue value;
};
struct XlsxSpan {
    qsizetype start = -1, end = -1;
};
struct XlsxSheet {
    QString name, part;
    QString xml;
    bool dirty = false;
    QString prefix;  // namespace prefix of the sheet's elements, with its ':'
    XlsxSpan dimension, sheetData, mergeCells, cols;
    XlsxSpan sheetPr, printOptions, pageMargins, pageSetup, headerFooter;
    std::optional<PageSetup> print;  // set by setPageSetup(); written in place of the file's own
    CellGrid<XlsxCell> cells;
    QMap<int, QXmlStreamAttributes> rows;
    QList<MergedBlock> merged;
    QMap<int, double> widths;
    int lastColumn = -1;  // 0-based; cells are never removed, so it only grows

    bool isWorksheet() const { return sheetData.start >= 0; }
};

class XlsxWorkbook : public GridWorkbook<XlsxSheet, 1048576, 16384, 20> {
public:
    /// Parses a package; false with `error` (the reason) when it fails.
    bool load(const QByteArray &file, QString *error);
    /// Sets up an empty package that the program fills (sheets, styles, column widths).
    void initNew();

    Format format() const override { return Format::Xlsx; }
    CellValue cell(int row, int column) const override;
    bool setFormula(int row, int column, const QString &formula, QString *error) override;
    bool serialize(QByteArray *out, QString *error) const override;
    /// Sheets, formats and column widths can be added only to workbooks made by createXlsx().
    int addSheet(const QString &name) override;
    int addFormat(const CellFormat &format) override;
    int cellFormat(int row, int column) const override;
    bool setCellFormat(int row, int column, int format) override;
    bool setColumnWidth(int column, double characters) override;
    bool mergeCells(const CellRange &range) override;
    PageSetup pageSetup() const override;
    bool setPageSetup(const PageSetup &setup) override;
    bool setRowHeight(int row, double points) override;
    double columnWidth(int column) const override;
    bool cellWraps(int row, int column) const override;

private:
    using Span = XlsxSpan;

    bool parseSheet(Sheet &sheet, QString *error) const;
    QString sheetXml(const Sheet &sheet) const;
    QString cellXml(int row, int column, const Cell &cell, const QString &p) const;
    bool expandSharedFormulas(Sheet &sheet, QString *error) const;
    bool insertRows(int row, int count, QString *error) override;
    Cell newCell(const Sheet &sheet, int row) const override;
    void writeValue(Sheet &sheet, Cell &cell, const CellValue &value) override;
    QString packageXml(const QString &name) const;
    void decodeValue(Cell &cell) const;
    /// The edits of a sheet's XML that write its print setup (none when it was not set).
    QList<QPair<Span, QString>> pageSetupEdits(const Sheet &sheet) const;
    /// The definedName elements of the rows repeated on each page, for a generated workbook.
    QString printTitlesXml() const;

    ZipArchive m_zip;
    bool m_generated = false;
    QString m_workbookPart;
    QStringList m_sharedStrings;
    QList<CellFormat> m_formats;  // generated workbooks: cellXfs after the default one
};

}  // namespace vatrix::sheet
