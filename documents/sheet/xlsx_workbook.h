#pragma once
// The .xlsx (Office Open XML) side of Workbook. The package is kept entry by entry; a sheet's
// XML is rewritten only when the sheet changes, and then only its dimension, sheetData,
// mergeCells (and cols, for workbooks the program builds) are regenerated. Text written into
// cells goes in as inline strings, so the shared strings part stays as it was.

#include "documents/sheet/row_insertion.h"
#include "documents/sheet/workbook.h"
#include "documents/sheet/zip_archive.h"

#include <QMap>
#include <QXmlStreamAttributes>

namespace vatrix::sheet {

class XlsxWorkbook : public Workbook {
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;

    /// Parses a package; false with `error` (the reason) when it fails.
    bool load(const QByteArray &file, QString *error);
    /// Sets up an empty package that the program fills (sheets, styles, column widths).
    void initNew();

    Format format() const override { return Format::Xlsx; }
    int sheetCount() const override { return int(m_sheets.size()); }
    QString sheetName(int index) const override;
    int lastRow() const override;
    int lastColumn() const override;
    CellValue cell(int row, int column) const override;
    bool setCell(int row, int column, const CellValue &value) override;
    bool setFormula(int row, int column, const QString &formula, QString *error) override;
    bool insertRowCopies(int row, int count, QString *error) override;
    bool serialize(QByteArray *out, QString *error) const override;
    /// Sheets, formats and column widths can be added only to workbooks made by createXlsx().
    int addSheet(const QString &name) override;
    int addFormat(const CellFormat &format) override;
    int cellFormat(int row, int column) const override;
    bool setCellFormat(int row, int column, int format) override;
    bool setColumnWidth(int column, double characters) override;
    bool mergeCells(const CellRange &range) override;
    QList<CellRange> mergedRanges() const override;

private:
    struct Cell {
        QXmlStreamAttributes attributes;  // all but r
        bool hasFormula = false;
        QString formula;
        QXmlStreamAttributes formulaAttributes;
        bool hasValue = false;
        QString valueText;
        QString otherXml;  // children other than f and v (inline string, extLst), as written
        CellValue value;
    };
    struct Span {
        qsizetype start = -1, end = -1;
    };
    struct Sheet {
        QString name, part;
        QString xml;
        bool dirty = false;
        QString prefix;  // namespace prefix of the sheet's elements, with its ':'
        Span dimension, sheetData, mergeCells, cols;
        QMap<quint64, Cell> cells;  // key: row << 20 | column (0-based)
        QMap<int, QXmlStreamAttributes> rows;
        QList<MergedBlock> merged;
        QMap<int, double> widths;
        int lastColumn = -1;  // 0-based; cells are never removed, so it only grows
    };

    static quint64 key(int row, int column) { return quint64(row) << 20 | quint64(column); }
    bool parseSheet(Sheet &sheet, QString *error) const;
    QString sheetXml(const Sheet &sheet) const;
    QString cellXml(int row, int column, const Cell &cell, const QString &p) const;
    bool expandSharedFormulas(Sheet &sheet, QString *error) const;
    const Sheet *active() const;
    Sheet *active();
    Cell &cellAt(Sheet &sheet, int row, int column);
    QString packageXml(const QString &name) const;
    void decodeValue(Cell &cell) const;

    ZipArchive m_zip;
    bool m_generated = false;
    QString m_workbookPart;
    QStringList m_sharedStrings;
    QList<Sheet> m_sheets;
    QList<CellFormat> m_formats;  // generated workbooks: cellXfs after the default one
};

}  // namespace vatrix::sheet
