#pragma once
// BIFF8 records: splitting a Workbook stream into substreams of records, writing records back,
// and reading strings whose characters run on into CONTINUE records.

#include <QByteArray>
#include <QList>
#include <QString>

namespace vatrix::sheet {

namespace biff {
enum Opcode : quint16 {
    Formula = 0x0006,
    Eof = 0x000A,
    Name = 0x0018,
    ExternSheet = 0x0017,
    HorizontalPageBreaks = 0x001B,
    Note = 0x001C,
    FilePass = 0x002F,
    Font = 0x0031,
    Continue = 0x003C,
    Window1 = 0x003D,
    Number_ = 0x0203,
    Label = 0x0204,
    BoolErr = 0x0205,
    String = 0x0207,
    Row = 0x0208,
    Index = 0x020B,
    Array = 0x0221,
    Table = 0x0236,
    Rk = 0x027E,
    Blank = 0x0201,
    Dimensions = 0x0200,
    Window2 = 0x023E,
    Bof = 0x0809,
    BoundSheet = 0x0085,
    ColInfo = 0x007D,
    Pane = 0x0041,
    Selection = 0x001D,
    Scl = 0x00A0,
    Plv = 0x088B,
    MulRk = 0x00BD,
    MulBlank = 0x00BE,
    RString = 0x00D6,
    DbCell = 0x00D7,
    MergedCells = 0x00E5,
    Sst = 0x00FC,
    LabelSst = 0x00FD,
    ExtSst = 0x00FF,
    SupBook = 0x01AE,
    ShrFmla = 0x04BC,
    Xf = 0x00E0,
    Format = 0x041E,
    Style = 0x0293,
};
constexpr int MaxRecordData = 8224;
}  // namespace biff

/// One record. `marker` flags the engine's own place holders (where the cell table or the merged
/// ranges are written back); they never come from a file.
struct Record {
    quint16 opcode = 0;
    QByteArray data;
    quint8 marker = 0;
};

/// Reads one substream (BOF up to its matching EOF, nested chart substreams included) starting at
/// `offset`. False with `error` set when a record runs past the end or no EOF closes it.
bool readSubstream(const QByteArray &stream, qsizetype offset, QList<Record> *records, QString *error);

/// Appends a record, splitting data longer than a record can hold into CONTINUE records.
void appendRecord(QByteArray &out, quint16 opcode, const QByteArray &data);

/// The data of a record and of the CONTINUE records that follow it, with the places where each
/// CONTINUE began: a string's characters resume there after a fresh flags byte.
class ContinuedReader {
public:
    ContinuedReader(const QList<Record> &records, qsizetype first);
    /// Index of the first record after the CONTINUE records.
    qsizetype end() const { return m_end; }
    bool ok() const { return m_ok; }
    qsizetype pos() const { return m_pos; }
    qsizetype size() const { return m_data.size(); }
    quint8 u8();
    quint16 u16();
    quint32 u32();
    void skip(qsizetype n);
    QByteArray bytes(qsizetype n);
    /// An XLUnicodeRichExtendedString (cch u16, flags, runs, phonetic data); the rich-text runs are
    /// returned raw in `runs` when asked for, phonetic data is skipped.
    QString richString(QByteArray *runs = nullptr);

private:
    QString characters(quint16 count, bool wide);
    QByteArray m_data;
    QList<qsizetype> m_breaks;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    bool m_ok = true;
};

/// Decodes a string of `count` characters (one byte each unless `wide`) from `data` at `*pos`;
/// false when the data is shorter.
bool readChars(const QByteArray &data, qsizetype *pos, int count, bool wide, QString *out);
/// A ShortXLUnicodeString (cch u8, flags, characters) or an XLUnicodeString (cch u16) at `*pos`.
bool readUnicodeString(const QByteArray &data, qsizetype *pos, bool shortLength, QString *out);
/// Writes the characters flags byte and the characters, compressed when they all fit in one byte.
void putUnicodeChars(QByteArray &out, const QString &text);
/// An XLUnicodeString with a 16-bit length.
void putUnicodeString(QByteArray &out, const QString &text);

}  // namespace vatrix::sheet
