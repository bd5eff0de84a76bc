#pragma once
// The .xls (BIFF8 in an OLE2 compound file) side of Workbook. Globals and sheet substreams are
// kept as record lists; cells, rows and merged ranges of worksheets are taken out into a model
// and written back in their place, with the shared string table, DIMENSIONS and the BOUNDSHEET
// offsets rebuilt. INDEX and DBCELL are dropped (they are optional).

#include "documents/sheet/biff_stream.h"
#include "documents/sheet/compound_file.h"
#include "documents/sheet/grid_workbook.h"

#include <QMap>
#include <QSharedData>

namespace vatrix::sheet {

/// What a FORMULA record holds besides its cell's place and format. Kept apart from the cell,
/// shared by copies until one changes, so that the many cells without a formula stay small.
struct XlsFormula : QSharedData {
    QByteArray result = QByteArray(8, '\0');  // FORMULA's cached value field
    quint16 flags = 0;
    quint32 chn = 0;
    QByteArray tokens, extra;
    QList<Record> trailing;  // STRING, SHRFMLA, ARRAY, TABLE (and CONTINUE) after the FORMULA
};
/// Rich-text formatting runs of a text cell read from a file, 4 bytes each, as in the file.
struct XlsRuns : QSharedData {
    QByteArray bytes;
};
/// A cell and a sheet as XlsWorkbook keeps them. The value is held in its parts rather than as a
/// CellValue: a sheet holds many cells, and this keeps each one small.
struct XlsCell {
    QExplicitlySharedDataPointer<const XlsRuns> runs;  // null for plain text and other values
    QSharedDataPointer<XlsFormula> formula;  // null unless the cell holds a formula

    bool isFormula() const { return formula.constData() != nullptr; }
    /// The formula for reading, without copying one shared with another cell.
    const XlsFormula &f() const { return *formula.constData(); }
    QByteArray runBytes() const { return runs ? runs->bytes : QByteArray(); }

    /// The value; for a formula its cached result.
    CellValue value() const
    {
        switch (type()) {
        case CellValue::Type::Text: return CellValue::text(m_text);
        case CellValue::Type::Number: return CellValue::number(m_number);
        case CellValue::Type::Boolean: return CellValue::boolean(m_number != 0);
        case CellValue::Type::Error: return CellValue::error(int(m_number));
        default: return CellValue();
        }
    }
    void setValue(const CellValue &value)
    {
        if (value.type() == CellValue::Type::Formula) {
            setValue(value.cachedValue());
            return;
        }
        m_type = quint8(value.type());
        m_text = value.type() == CellValue::Type::Text ? value.textValue() : QString();
        m_number = value.type() == CellValue::Type::Text || value.type() == CellValue::Type::Empty ? 0 : value.numberValue();
    }
    CellValue::Type type() const { return CellValue::Type(m_type); }
    const QString &text() const { return m_text; }
    /// The number, the boolean as 1 or 0, or the error code.
    double number() const { return m_number; }

private:
    QString m_text;
    double m_number = 0;
    quint8 m_type = quint8(CellValue::Type::Empty);

public:
    quint16 xf = 15;  // declared beside the type: the two share one word
};
struct XlsSheet {
    QString name;
    QByteArray boundSheet;  // BOUNDSHEET data; its offset is rewritten at save
    bool worksheet = false;
    QList<Record> records;  // with markers for the cell table and the merged ranges
    CellGrid<XlsCell> cells;
    QMap<int, QByteArray> rows;  // ROW record data by row
    QList<MergedBlock> merged;
    int lastColumn = -1;  // 0-based; cells are never removed, so it only grows

    bool isWorksheet() const { return worksheet; }
};

class XlsWorkbook : public GridWorkbook<XlsSheet, 65536, 256, 16> {
public:
    /// Parses a compound file; false with `error` (the reason, without the file name) when it fails.
    bool load(const QByteArray &file, QString *error);
    /// Sets up an empty workbook with the default fonts, formats and styles.
    void initNew();

    Format format() const override { return Format::Xls; }
    CellValue cell(int row, int column) const override;
    bool setFormula(int row, int column, const QString &formula, QString *error) override;
    bool serialize(QByteArray *out, QString *error) const override;
    bool serializeTo(const Sink &sink, QString *error) const override;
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

    /// Number of XF records in the globals.
    int formatCount() const;

private:
    enum Marker : quint8 { CellTable = 1, MergedCells = 2 };

    bool parseSheet(Sheet &sheet, const QList<Record> &records, const class SharedStringTable &sst, QString *error);
    /// Adds the texts of a sheet's cells to the shared strings, with the index of each in the
    /// order writeSheet() writes them.
    static void collectStrings(const Sheet &sheet, class SharedStringTable &sst, QList<quint32> *indices);
    /// Appends a sheet's substream; `strings` walks the indices collectStrings() gave.
    void writeSheet(QByteArray &out, const Sheet &sheet, const quint32 *&strings) const;
    void writeCell(QByteArray &out, int row, int column, const Cell &c, const quint32 *&strings) const;
    int sheetOfXti(quint16 ixti) const;
    QString xtiName(quint16 ixti) const;
    void parseLinks();
    bool expandSharedFormulas(Sheet &sheet, QString *error) const;
    quint16 newCellXf(const Sheet &sheet, int row) const;
    Cell newCell(const Sheet &sheet, int row) const override;
    void writeValue(Sheet &sheet, Cell &cell, const CellValue &value) override;
    int insertGlobalsRecord(quint16 afterOpcode, const Record &record);
    QList<Record> newSheetRecords() const;
    bool insertRows(int row, int count, QString *error) override;
    /// Rows repeated on every page of `sheet` (the built-in name Print_Titles); none when firstRow is 0.
    void setPrintTitles(int sheet, int firstRow, int lastRow);
    /// The EXTERNSHEET entry of one sheet of this workbook, added (with the SUPBOOK) when missing.
    int externSheetOf(int sheet);

    CompoundFile m_container;
    int m_streamEntry = -1;
    QList<Record> m_globals;  // the SST record stays as the place of the rebuilt table
    struct Xti {
        int supBook, first, last;
    };
    QList<Xti> m_xti;
    int m_internalSupBook = -1;
};

}  // namespace vatrix::sheet
