#include "documents/sheet/xls_workbook.h"

#include "documents/sheet/byte_reader.h"
#include "documents/sheet/formula_tokens.h"
#include "documents/sheet/shared_string_table.h"

#include <QSet>

#include <cmath>

namespace vatrix::sheet {

namespace {

bool isCellRecord(quint16 op)
{
    switch (op) {
    case biff::Blank: case biff::Number_: case biff::Rk: case biff::MulRk: case biff::MulBlank:
    case biff::LabelSst: case biff::Label: case biff::RString: case biff::BoolErr: case biff::Formula:
        return true;
    default:
        return false;
    }
}

bool isFormulaTrailer(quint16 op)
{
    return op == biff::String || op == biff::ShrFmla || op == biff::Array || op == biff::Table
        || op == biff::Continue;
}

double rkValue(quint32 rk)
{
    double v;
    if (rk & 2) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

void putRaw(QByteArray &out, quint16 opcode, const QByteArray &data)
{
    putU16(out, opcode);
    putU16(out, quint16(data.size()));
    out.append(data);
}

Record rec(quint16 opcode, const QByteArray &data = QByteArray())
{
    return Record{opcode, data, 0};
}

QByteArray u16s(std::initializer_list<uint> values)
{
    QByteArray b;
    for (uint v : values)
        putU16(b, v);
    return b;
}

QByteArray bofData(uint type)
{
    QByteArray b = u16s({0x0600, type, 0x0DBB, 0x07CC});
    putU32(b, 0x00000000);
    putU32(b, 0x00000006);
    return b;
}

QByteArray fontData(bool bold)
{
    QByteArray b = u16s({200, 0, 0x7FFF, bold ? 700u : 400u, 0});
    putU8(b, 0);
    putU8(b, 0);
    putU8(b, 0xEE);  // Central European character set
    putU8(b, 0);
    putU8(b, 5);
    putUnicodeChars(b, QStringLiteral("Arial"));
    return b;
}

QByteArray xfData(int font, int numberFormat, bool style, uint align, bool wrap, bool border)
{
    QByteArray b = u16s({uint(font), uint(numberFormat), style ? 0xFFF5u : 0x0001u});
    putU8(b, align | (wrap ? 0x08 : 0) | 0x20);  // vertical alignment: bottom
    putU8(b, 0);
    putU8(b, 0);
    putU8(b, style ? 0 : 0xFC & ~(border ? 0 : 0x20) & ~(align || wrap ? 0 : 0x10));
    const quint32 lines = border ? 0x1111u | (8u << 16) | (8u << 23) : 0;
    putU32(b, lines);
    putU32(b, border ? (8u | (8u << 7)) : 0);
    putU16(b, 0x20C0);
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading

bool XlsWorkbook::load(const QByteArray &file, QString *error)
{
    if (!m_container.read(file)) {
        *error = m_container.errorString();
        return false;
    }
    m_streamEntry = m_container.find(QStringLiteral("Workbook"));
    if (m_streamEntry < 0 || m_container.entries()[m_streamEntry].type != 2) {
        *error = m_container.find(QStringLiteral("Book")) >= 0
            ? QStringLiteral("it is an Excel 5.0/95 (BIFF5) workbook; save it as Excel 97-2003 first")
            : QStringLiteral("the compound file holds no workbook stream");
        return false;
    }
    const QByteArray &stream = m_container.entries()[m_streamEntry].data;
    if (stream.size() >= 8 && getU16(stream, 0) != biff::Bof) {
        const quint16 op = getU16(stream, 0);
        *error = (op == 0x0009 || op == 0x0209 || op == 0x0409)
            ? QStringLiteral("it is a workbook older than Excel 97 (BIFF2-4)")
            : QStringLiteral("the workbook stream does not begin with BOF");
        return false;
    }
    if (!readSubstream(stream, 0, &m_globals, error))
        return false;
    const QByteArray &bof = m_globals[0].data;
    if (bof.size() < 4 || getU16(bof, 0) != 0x0600) {
        *error = QStringLiteral("it is a workbook older than Excel 97 (BIFF5 or earlier); save it as Excel 97-2003 first");
        return false;
    }
    if (getU16(bof, 2) != 0x0005) {
        *error = QStringLiteral("the workbook stream does not begin with the workbook globals");
        return false;
    }

    SharedStringTable sst;
    QList<Record> globals;
    for (qsizetype i = 0; i < m_globals.size(); ++i) {
        const Record &r = m_globals[i];
        if (r.opcode == biff::FilePass) {
            *error = QStringLiteral("the workbook is protected by a password (encrypted)");
            return false;
        }
        if (r.opcode == biff::Sst) {
            if (!sst.read(m_globals, i, error))
                return false;
            globals.append(r);
            ContinuedReader skip(m_globals, i);
            i = skip.end() - 1;
            continue;
        }
        if (r.opcode == biff::ExtSst) {
            while (i + 1 < m_globals.size() && m_globals[i + 1].opcode == biff::Continue)
                ++i;
            continue;
        }
        if (r.opcode == biff::BoundSheet) {
            Sheet sheet;
            qsizetype pos = 6;
            if (r.data.size() < 8 || !readUnicodeString(r.data, &pos, true, &sheet.name)) {
                *error = QStringLiteral("a sheet entry (BOUNDSHEET) is damaged");
                return false;
            }
            sheet.boundSheet = r.data;
            m_sheets.append(sheet);
        }
        globals.append(r);
    }
    m_globals = globals;
    parseLinks();

    for (Sheet &sheet : m_sheets) {
        QList<Record> records;
        if (!readSubstream(stream, getU32(sheet.boundSheet, 0), &records, error)) {
            *error = QStringLiteral("sheet \"%1\": %2").arg(sheet.name, *error);
            return false;
        }
        if (!parseSheet(sheet, records, sst, error)) {
            *error = QStringLiteral("sheet \"%1\": %2").arg(sheet.name, *error);
            return false;
        }
    }
    return true;
}

void XlsWorkbook::parseLinks()
{
    m_xti.clear();
    m_internalSupBook = -1;
    int supBooks = 0;
    for (const Record &r : m_globals) {
        if (r.opcode == biff::SupBook) {
            if (r.data.size() == 4 && getU16(r.data, 2) == 0x0401)
                m_internalSupBook = supBooks;
            ++supBooks;
        } else if (r.opcode == biff::ExternSheet && r.data.size() >= 2) {
            const int count = getU16(r.data, 0);
            for (int i = 0; i < count && 2 + (i + 1) * 6 <= r.data.size(); ++i)
                m_xti.append(Xti{getU16(r.data, 2 + 6 * i), qint16(getU16(r.data, 4 + 6 * i)),
                                 qint16(getU16(r.data, 6 + 6 * i))});
        }
    }
}

int XlsWorkbook::sheetOfXti(quint16 ixti) const
{
    if (ixti >= m_xti.size())
        return -2;
    const Xti &x = m_xti[ixti];
    if (x.supBook != m_internalSupBook)
        return -1;
    if (x.first == x.last && x.first >= 0 && x.first < m_sheets.size())
        return x.first;
    return -2;
}

QString XlsWorkbook::xtiName(quint16 ixti) const
{
    const int s = sheetOfXti(ixti);
    return s >= 0 ? m_sheets[s].name : QString();
}

bool XlsWorkbook::parseSheet(Sheet &sheet, const QList<Record> &records, const SharedStringTable &sst, QString *error)
{
    const QByteArray &bof = records[0].data;
    sheet.worksheet = bof.size() >= 4 && getU16(bof, 2) == 0x0010 && getU16(bof, 0) == 0x0600;
    if (!sheet.worksheet) {
        sheet.records = records;  // chart sheets, macro sheets: kept whole
        return true;
    }
    const QString damaged = QStringLiteral("a cell record is damaged");
    int depth = 0;
    bool cellMarker = false, mergedMarker = false;
    CellGrid<Cell>::Builder cells;
    qsizetype lastFormula = -1;  // the formula that STRING, SHRFMLA... records belong to
    for (qsizetype i = 0; i < records.size(); ++i) {
        const Record &r = records[i];
        if (r.opcode == biff::Bof)
            ++depth;
        if (depth > 1) {  // an embedded chart's substream
            if (r.opcode == biff::Eof)
                --depth;
            sheet.records.append(r);
            continue;
        }
        if (r.opcode == biff::Eof)
            --depth;
        const QByteArray &d = r.data;
        if (lastFormula >= 0 && isFormulaTrailer(r.opcode)) {
            Cell &formula = cells.at(lastFormula);
            formula.formula->trailing.append(r);
            if (r.opcode == biff::String) {
                ContinuedReader in(records, i);  // follows the CONTINUE records of a long text
                const QString text = in.richString();
                if (in.ok() && quint8(formula.f().result[0]) == 0)
                    formula.setValue(CellValue::text(text));
            }
            continue;
        }
        lastFormula = -1;
        if (r.opcode == biff::Index || r.opcode == biff::DbCell)
            continue;
        if (r.opcode == biff::Row || isCellRecord(r.opcode)) {
            if (!cellMarker) {
                sheet.records.append(Record{0, QByteArray(), CellTable});
                cellMarker = true;
            }
            if (d.size() < 6) {
                *error = damaged;
                return false;
            }
            const int row = getU16(d, 0);
            const int col = getU16(d, 2);
            if (r.opcode == biff::Row) {
                if (d.size() < 16) {
                    *error = damaged;
                    return false;
                }
                sheet.rows[row] = d;
                continue;
            }
            if (col >= MaxColumns && r.opcode != biff::MulRk && r.opcode != biff::MulBlank) {
                *error = damaged;
                return false;
            }
            Cell c;
            c.xf = getU16(d, 4);
            switch (r.opcode) {
            case biff::Blank: break;
            case biff::Number_:
                if (d.size() < 14) {
                    *error = damaged;
                    return false;
                } else {
                    ByteReader in(d);
                    in.seek(6);
                    c.setValue(CellValue::number(in.f64()));
                }
                break;
            case biff::Rk:
                if (d.size() < 10) {
                    *error = damaged;
                    return false;
                }
                c.setValue(CellValue::number(rkValue(getU32(d, 6))));
                break;
            case biff::MulRk:
            case biff::MulBlank: {
                const int width = r.opcode == biff::MulRk ? 6 : 2;
                const int n = int((d.size() - 6) / width);
                if (d.size() < 6 + width || (d.size() - 6) % width != 0 || col + n > MaxColumns) {
                    *error = damaged;
                    return false;
                }
                for (int k = 0; k < n; ++k) {
                    Cell m;
                    m.xf = getU16(d, 4 + k * width);
                    if (width == 6)
                        m.setValue(CellValue::number(rkValue(getU32(d, 6 + k * width))));
                    cells.add(row, col + k, std::move(m));
                    sheet.lastColumn = qMax(sheet.lastColumn, col + k);
                }
                continue;
            }
            case biff::LabelSst: {
                if (d.size() < 10 || getU32(d, 6) >= quint32(sst.size())) {
                    *error = QStringLiteral("a text cell points outside the shared string table");
                    return false;
                }
                const auto &e = sst.at(int(getU32(d, 6)));
                c.setValue(CellValue::text(e.text));
                if (!e.runs.isEmpty()) {
                    auto *runs = new XlsRuns;
                    runs->bytes = e.runs;
                    c.runs = QExplicitlySharedDataPointer<const XlsRuns>(runs);
                }
                break;
            }
            case biff::Label:
            case biff::RString: {
                QString text;
                qsizetype pos = 6;
                if (!readUnicodeString(d, &pos, false, &text)) {
                    *error = damaged;
                    return false;
                }
                c.setValue(CellValue::text(text));
                break;
            }
            case biff::BoolErr:
                if (d.size() < 8) {
                    *error = damaged;
                    return false;
                }
                c.setValue(d[7] ? CellValue::error(quint8(d[6])) : CellValue::boolean(d[6] != 0));
                break;
            case biff::Formula: {
                if (d.size() < 22 || 22 + getU16(d, 20) > d.size()) {
                    *error = QStringLiteral("a formula record is damaged");
                    return false;
                }
                c.formula = new XlsFormula;
                XlsFormula &f = *c.formula;
                f.result = d.mid(6, 8);
                f.flags = getU16(d, 14);
                f.chn = getU32(d, 16);
                const int cce = getU16(d, 20);
                f.tokens = d.mid(22, cce);
                f.extra = d.mid(22 + cce);
                if (getU16(f.result, 6) == 0xFFFF) {
                    const quint8 type = quint8(f.result[0]);
                    if (type == 1)
                        c.setValue(CellValue::boolean(f.result[2] != 0));
                    else if (type == 2)
                        c.setValue(CellValue::error(quint8(f.result[2])));
                    else
                        c.setValue(CellValue::text(QString()));
                } else {
                    ByteReader in(f.result);
                    c.setValue(CellValue::number(in.f64()));
                }
                break;
            }
            default: break;
            }
            sheet.lastColumn = qMax(sheet.lastColumn, col);
            const bool isFormula = c.isFormula();
            const qsizetype added = cells.add(row, col, std::move(c));
            if (isFormula)
                lastFormula = added;
            continue;
        }
        if (r.opcode == biff::MergedCells) {
            if (!mergedMarker) {
                sheet.records.append(Record{0, QByteArray(), MergedCells});
                mergedMarker = true;
            }
            const int n = d.size() >= 2 ? getU16(d, 0) : 0;
            if (d.size() < 2 + 8 * qsizetype(n)) {
                *error = QStringLiteral("a merged cells record is damaged");
                return false;
            }
            for (int k = 0; k < n; ++k) {
                MergedBlock m{getU16(d, 2 + 8 * k), getU16(d, 4 + 8 * k), getU16(d, 6 + 8 * k), getU16(d, 8 + 8 * k)};
                if (m.r1 <= m.r2 && m.c1 <= m.c2)
                    sheet.merged.append(m);
            }
            continue;
        }
        sheet.records.append(r);
    }
    sheet.cells = cells.build();
    if (!cellMarker) {
        // the cell table goes after DIMENSIONS, or before WINDOW2
        qsizetype at = -1;
        for (qsizetype i = 0; i < sheet.records.size() && at < 0; ++i)
            if (sheet.records[i].opcode == biff::Dimensions)
                at = i + 1;
        for (qsizetype i = 0; i < sheet.records.size() && at < 0; ++i)
            if (sheet.records[i].opcode == biff::Window2)
                at = i;
        sheet.records.insert(at < 0 ? sheet.records.size() - 1 : at, Record{0, QByteArray(), CellTable});
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Access

CellValue XlsWorkbook::cell(int row, int column) const
{
    const Sheet *s = activeWorksheet();
    if (!s || !validCell(row, column))
        return CellValue();
    const Cell *it = s->cells.find(row - 1, column - 1);
    if (!it)
        return CellValue();
    if (!it->isFormula())
        return it->value();
    const QString text = formulaText(it->f().tokens, it->f().extra, [this](quint16 ixti) { return xtiName(ixti); });
    return CellValue::formula(text, it->value());
}

int XlsWorkbook::cellFormat(int row, int column) const
{
    const Sheet *s = activeWorksheet();
    if (!s || !validCell(row, column))
        return -1;
    const Cell *c = s->cells.find(row - 1, column - 1);
    return c ? c->xf : -1;
}

int XlsWorkbook::formatCount() const
{
    int n = 0;
    for (const Record &r : m_globals)
        n += r.opcode == biff::Xf;
    return n;
}

quint16 XlsWorkbook::newCellXf(const Sheet &sheet, int row) const
{
    // a formatted row gives its format to new cells, as a spreadsheet does
    const auto it = sheet.rows.constFind(row);
    if (it != sheet.rows.constEnd() && (getU32(*it, 12) & 0x80))
        return quint16((getU32(*it, 12) >> 16) & 0xFFF);
    return formatCount() > 15 ? 15 : 0;
}

XlsWorkbook::Cell XlsWorkbook::newCell(const Sheet &sheet, int row) const
{
    Cell c;
    c.xf = newCellXf(sheet, row);
    return c;
}

void XlsWorkbook::writeValue(Sheet &, Cell &c, const CellValue &value)
{
    c.formula.reset();
    c.runs.reset();
    c.setValue(value);
    if (value.type() == CellValue::Type::Text && value.textValue().size() > 32767)
        c.setValue(CellValue::text(value.textValue().left(32767)));  // the most a cell holds
}

bool XlsWorkbook::setFormula(int row, int column, const QString &formula, QString *error)
{
    Sheet *s = activeWorksheet();
    QString message;
    QByteArray tokens;
    if (!s || !validCell(row, column))
        message = QStringLiteral("no such cell");
    else if (compileFormula(formula, &tokens, &message)) {
        Cell &c = cellAt(*s, row - 1, column - 1);
        c.formula = new XlsFormula;
        c.formula->tokens = tokens;
        c.runs.reset();
        c.formula->flags = 0x0001;  // always calculate: there is no cached value yet
        c.formula->result = QByteArray::fromHex("030000000000FFFF");  // empty text until calculated
        c.setValue(CellValue::text(QString()));
        return true;
    }
    if (error)
        *error = message;
    return false;
}

bool XlsWorkbook::setCellFormat(int row, int column, int format)
{
    Sheet *s = activeWorksheet();
    if (!s || !validCell(row, column) || format < 0 || format >= formatCount())
        return false;
    Cell &c = s->cells.findOrInsert(row - 1, column - 1, [] { return Cell(); });
    s->lastColumn = qMax(s->lastColumn, column - 1);
    c.xf = quint16(format);
    return true;
}

bool XlsWorkbook::mergeCells(const CellRange &range)
{
    Sheet *s = activeWorksheet();
    if (!s || !validRange(range))
        return false;
    bool marker = false;
    for (const Record &r : s->records)
        marker = marker || r.marker == MergedCells;
    if (!marker)
        s->records.insert(s->records.size() - 1, Record{0, QByteArray(), MergedCells});
    s->merged.append(blockOf(range));
    return true;
}

bool XlsWorkbook::setColumnWidth(int column, double characters)
{
    Sheet *s = activeWorksheet();
    if (!s || column < 1 || column > MaxColumns || !(characters >= 0) || characters > 255)
        return false;
    const int c = column - 1;
    const quint16 width = quint16(std::lround(characters * 256));
    qsizetype dims = -1;
    for (qsizetype i = 0; i < s->records.size(); ++i) {
        Record &r = s->records[i];
        if (r.opcode == biff::Dimensions && dims < 0)
            dims = i;
        if (r.opcode != biff::ColInfo || r.data.size() < 12)
            continue;
        const int first = getU16(r.data, 0), last = getU16(r.data, 2);
        if (c < first || c > last)
            continue;
        // split the record so that the column gets one of its own
        QList<Record> parts;
        if (first < c) {
            Record before = r;
            setU16(before.data, 2, c - 1);
            parts.append(before);
        }
        Record mine = r;
        setU16(mine.data, 0, c);
        setU16(mine.data, 2, c);
        setU16(mine.data, 4, width);
        setU16(mine.data, 8, getU16(mine.data, 8) | 0x0002);  // fUserSet
        parts.append(mine);
        if (c < last) {
            Record after = r;
            setU16(after.data, 0, c + 1);
            parts.append(after);
        }
        s->records.removeAt(i);
        for (qsizetype k = 0; k < parts.size(); ++k)
            s->records.insert(i + k, parts[k]);
        return true;
    }
    QByteArray d = u16s({uint(c), uint(c), width, uint(newCellXf(*s, -1)), 0x0002, 0});
    // COLINFO records come in column order before DIMENSIONS
    qsizetype at = dims < 0 ? 1 : dims;
    for (qsizetype i = 0; i < s->records.size(); ++i)
        if (s->records[i].opcode == biff::ColInfo && s->records[i].data.size() >= 2 && getU16(s->records[i].data, 0) < c)
            at = i + 1;
    s->records.insert(at, rec(biff::ColInfo, d));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Row insertion

bool XlsWorkbook::expandSharedFormulas(Sheet &sheet, QString *error) const
{
    struct Shared {
        MergedBlock range;
        QByteArray tokens, extra;
    };
    QMap<quint32, Shared> shared;  // by the top-left cell of the range
    QSet<quint32> arrays;
    bool damaged = false;
    sheet.cells.forEach([&](int, int, const Cell &c) {
        if (!c.isFormula())
            return;
        for (const Record &t : c.f().trailing) {
            if (t.opcode == biff::Array && t.data.size() >= 6)
                arrays.insert(key(getU16(t.data, 0), quint8(t.data[4])));
            if (t.opcode != biff::ShrFmla)
                continue;
            const QByteArray &d = t.data;
            if (d.size() < 10 || 10 + getU16(d, 8) > d.size()) {
                damaged = true;
                continue;
            }
            Shared s{MergedBlock{getU16(d, 0), getU16(d, 2), quint8(d[4]), quint8(d[5])}, d.mid(10, getU16(d, 8)),
                     d.mid(10 + getU16(d, 8))};
            shared.insert(key(s.range.r1, s.range.c1), s);
        }
    });
    if (damaged) {
        *error = QStringLiteral("a shared formula record is damaged");
        return false;
    }
    if (shared.isEmpty())
        return true;
    const bool expanded = sheet.cells.changeEach([](const Cell &c) { return c.isFormula(); }, [&](int row, int col, Cell &c) {
        int baseRow, baseCol;
        if (!isExpReference(c.f().tokens, &baseRow, &baseCol) || c.f().tokens[0] != 0x01)
            return true;
        const quint32 base = key(baseRow, baseCol);
        if (arrays.contains(base))
            return true;
        const auto s = shared.constFind(base);
        if (s == shared.constEnd() || row < s->range.r1 || row > s->range.r2 || col < s->range.c1 || col > s->range.c2) {
            *error = QStringLiteral("a formula points to a shared formula that is missing");
            return false;
        }
        QByteArray tokens = s->tokens;
        if (!resolveSharedTokens(tokens, s->extra, row, col)) {
            *error = QStringLiteral("a shared formula holds tokens the engine cannot expand");
            return false;
        }
        c.formula->tokens = tokens;
        c.formula->extra = s->extra;
        c.formula->flags &= ~0x0008;  // no longer part of a shared formula
        return true;
    });
    if (!expanded)
        return false;
    auto hasSharedFormula = [](const Cell &c) {
        return c.isFormula() && std::any_of(c.f().trailing.cbegin(), c.f().trailing.cend(),
                                            [](const Record &t) { return t.opcode == biff::ShrFmla; });
    };
    sheet.cells.changeEach(hasSharedFormula, [](int, int, Cell &c) {
        c.formula->trailing.removeIf([](const Record &t) { return t.opcode == biff::ShrFmla; });
        return true;
    });
    return true;
}

bool XlsWorkbook::insertRows(int r, int count, QString *error)
{
    QString message;
    auto fail = [&](const QString &m) {
        *error = m;
        return false;
    };
    const int target = m_activeSheet;

    // Work on copies, so that a failure leaves the workbook as it was.
    QList<Sheet> sheets = m_sheets;
    QList<Record> globals = m_globals;
    Sheet &sheet = sheets[target];

    auto resolver = [this](quint16 ixti) { return sheetOfXti(ixti); };
    for (int i = 0; i < sheets.size(); ++i) {
        if (!sheets[i].worksheet)
            continue;
        bool shared3d = false;
        sheets[i].cells.forEach([&](int, int, const Cell &c) {
            if (!c.isFormula())
                return;
            for (const Record &t : c.f().trailing)
                if (t.opcode == biff::ShrFmla)
                    shared3d = shared3d || i == target || t.data.contains(char(0x3A)) || t.data.contains(char(0x3B))
                        || t.data.contains(char(0x5A)) || t.data.contains(char(0x5B)) || t.data.contains(char(0x7A))
                        || t.data.contains(char(0x7B));
        });
        if (shared3d && !expandSharedFormulas(sheets[i], &message))
            return fail(message);
    }

    auto moveFormula = [&](Cell &c, const ReferenceMove &mv) {
        XlsFormula &f = *c.formula;
        QByteArray tokens = f.tokens, extra = f.extra;
        const MoveResult res = moveReferences(tokens, extra, mv, &message);
        if (res == MoveResult::Failed)
            return false;
        if (res == MoveResult::Changed) {
            f.tokens = tokens;
            f.extra = extra;
            f.flags |= 0x0001;  // recalculate on load: cached values are stale
        }
        for (Record &t : f.trailing) {
            if (t.opcode == biff::Table && mv.hostSheet == target && getU16(t.data, 0) >= r) {
                message = QStringLiteral("a data table lies below the inserted rows");
                return false;
            }
            if (t.opcode != biff::Array || t.data.size() < 14 || 14 + getU16(t.data, 12) > t.data.size())
                continue;
            if (mv.copy) {
                message = QStringLiteral("a row that holds an array formula cannot be copied");
                return false;
            }
            QByteArray at = t.data.mid(14, getU16(t.data, 12)), ax = t.data.mid(14 + getU16(t.data, 12));
            if (moveReferences(at, ax, mv, &message) == MoveResult::Failed)
                return false;
            QByteArray d = t.data.left(14);
            if (mv.hostSheet == target) {
                const int r1 = getU16(d, 0), r2 = getU16(d, 2);
                if (r1 < r && r2 >= r) {
                    message = QStringLiteral("an array formula spans the inserted rows");
                    return false;
                }
                if (r1 >= r) {
                    setU16(d, 0, r1 + count);
                    setU16(d, 2, r2 + count);
                }
            }
            t.data = d + at + ax;
        }
        return true;
    };

    // The cells of the sheet.
    auto isFormula = [](const Cell &c) { return c.isFormula(); };
    const bool cellsMoved = sheet.cells.insertRowCopies(r, count, isFormula, [&](Cell &c, int cr, int cc, int copy) {
        ReferenceMove mv{target, target, r, count, copy >= 0, qMax(copy, 0), cr, cc, resolver};
        if (!moveFormula(c, mv))
            return false;
        if (copy >= 0)
            c.formula->flags |= 0x0001;
        return true;
    });
    if (!cellsMoved)
        return fail(message);

    // 3-D references on the other sheets.
    for (int i = 0; i < sheets.size(); ++i) {
        if (i == target || !sheets[i].worksheet)
            continue;
        const bool moved = sheets[i].cells.changeEach(isFormula, [&](int cr, int cc, Cell &c) {
            ReferenceMove mv{target, i, r, count, false, 0, cr, cc, resolver};
            return moveFormula(c, mv);
        });
        if (!moved)
            return fail(QStringLiteral("sheet \"%1\": %2").arg(sheets[i].name, message));
    }

    // Defined names (print areas, titles, user names).
    for (Record &g : globals) {
        if (g.opcode != biff::Name || g.data.size() < 15)
            continue;
        const int cch = quint8(g.data[3]);
        const int cce = getU16(g.data, 4);
        const qsizetype at = 15 + qsizetype(cch) * ((g.data[14] & 1) ? 2 : 1);
        if (at + cce > g.data.size())
            continue;
        QByteArray tokens = g.data.mid(at, cce), extra = g.data.mid(at + cce);
        ReferenceMove mv{target, -1, r, count, false, 0, 0, 0, resolver};
        const MoveResult res = moveReferences(tokens, extra, mv, &message);
        if (res == MoveResult::Failed)
            return fail(QStringLiteral("a defined name: %1").arg(message));
        if (res == MoveResult::Changed)
            g.data = g.data.left(at) + tokens + extra;
    }

    // Row formats.
    sheet.rows = rowsAfterInsertion(sheet.rows, r, count);

    // Merged ranges: below move, spanning grow, those within the copied row are copied.
    if (!mergedAfterInsertion(&sheet.merged, r, count, MaxRows))
        return fail(QStringLiteral("a merged range would move past the last row"));

    // Page breaks and cell notes of the sheet follow their rows.
    for (Record &rec : sheet.records) {
        if (rec.marker)
            continue;
        if (rec.opcode == biff::HorizontalPageBreaks && rec.data.size() >= 2) {
            const int n = getU16(rec.data, 0);
            for (int k = 0; k < n && 2 + 6 * (k + 1) <= rec.data.size(); ++k) {
                const int br = getU16(rec.data, 2 + 6 * k);
                if (br > r && br + count < MaxRows)
                    setU16(rec.data, 2 + 6 * k, br + count);
            }
        } else if (rec.opcode == biff::Note && rec.data.size() >= 4) {
            const int nr = getU16(rec.data, 0);
            if (nr >= r && nr + count < MaxRows)
                setU16(rec.data, 0, nr + count);
        }
    }

    m_sheets = sheets;
    m_globals = globals;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

void XlsWorkbook::collectStrings(const Sheet &sheet, SharedStringTable &sst, QList<quint32> *indices)
{
    if (!sheet.worksheet)
        return;
    sheet.cells.forEach([&](int, int, const Cell &c) {
        if (!c.isFormula() && c.type() == CellValue::Type::Text)
            indices->append(sst.add(c.text(), c.runBytes()));
    });
}

void XlsWorkbook::writeCell(QByteArray &out, int row, int column, const Cell &c, const quint32 *&strings) const
{
    if (!c.isFormula()) {
        // The common records are written whole from a small buffer: one append per cell.
        uchar b[4 + 14];
        auto at16 = [&b](int at, uint v) {
            b[at] = uchar(v);
            b[at + 1] = uchar(v >> 8);
        };
        auto at32 = [&](int at, quint32 v) {
            at16(at, v & 0xFFFF);
            at16(at + 2, v >> 16);
        };
        at16(4, uint(row));
        at16(6, uint(column));
        at16(8, c.xf);
        quint16 opcode = biff::Blank;
        int size = 6;
        switch (c.type()) {
        case CellValue::Type::Text:
            opcode = biff::LabelSst;
            size = 10;
            at32(10, *strings++);
            break;
        case CellValue::Type::Number: {
            opcode = biff::Number_;
            size = 14;
            const double v = c.number();
            quint64 bits;
            std::memcpy(&bits, &v, sizeof bits);
            at32(10, quint32(bits));
            at32(14, quint32(bits >> 32));
            break;
        }
        case CellValue::Type::Boolean:
        case CellValue::Type::Error:
            opcode = biff::BoolErr;
            size = 8;
            b[10] = uchar(c.type() == CellValue::Type::Boolean ? (c.number() != 0 ? 1 : 0) : int(c.number()));
            b[11] = c.type() == CellValue::Type::Error ? 1 : 0;
            break;
        default:
            break;
        }
        at16(0, opcode);
        at16(2, uint(size));
        out.append(reinterpret_cast<const char *>(b), 4 + size);
        return;
    }
    QByteArray d = u16s({uint(row), uint(column), c.xf});
    {
        const XlsFormula &f = c.f();
        d += f.result.leftJustified(8, '\0', true);
        putU16(d, f.flags);
        putU32(d, f.chn);
        putU16(d, quint16(f.tokens.size()));
        d += f.tokens + f.extra;
        putRaw(out, biff::Formula, d);
        for (const Record &t : f.trailing)
            putRaw(out, t.opcode, t.data);
    }
}

void XlsWorkbook::writeSheet(QByteArray &out, const Sheet &sheet, const quint32 *&strings) const
{
    if (!sheet.worksheet) {
        for (const Record &r : sheet.records)
            putRaw(out, r.opcode, r.data);
        return;
    }
    const Extent used = extent(sheet);
    for (const Record &r : sheet.records) {
        if (r.marker == MergedCells) {
            for (qsizetype at = 0; at < sheet.merged.size(); at += 1026) {  // the most one record holds
                const qsizetype n = qMin<qsizetype>(1026, sheet.merged.size() - at);
                QByteArray d = u16s({uint(n)});
                for (qsizetype k = at; k < at + n; ++k) {
                    const MergedBlock &m = sheet.merged[k];
                    d += u16s({uint(m.r1), uint(m.r2), uint(m.c1), uint(m.c2)});
                }
                putRaw(out, biff::MergedCells, d);
            }
        } else if (r.marker == CellTable) {
            // Blocks of 32 rows: the ROW records, then the cells of those rows.
            const QList<int> rowNumbers = usedRows(sheet);
            const auto &cellRows = sheet.cells.rows();
            qsizetype next = 0;  // the first row of cells not yet written
            auto rowRecords = sheet.rows.constBegin();
            for (qsizetype b = 0; b < rowNumbers.size(); b += 32) {
                const int blockLast = rowNumbers[qMin<qsizetype>(b + 31, rowNumbers.size() - 1)];
                qsizetype cellRow = next;
                for (qsizetype i = b; i < rowNumbers.size() && i < b + 32; ++i) {
                    while (rowRecords != sheet.rows.constEnd() && rowRecords.key() < rowNumbers[i])
                        ++rowRecords;
                    while (cellRow < cellRows.size() && cellRows[cellRow].number < rowNumbers[i])
                        ++cellRow;
                    if (rowRecords == sheet.rows.constEnd() || rowRecords.key() != rowNumbers[i])
                        continue;
                    const bool any = cellRow < cellRows.size() && cellRows[cellRow].number == rowNumbers[i];
                    // the record as kept, then its row number and cell span written over it
                    const qsizetype at = out.size() + 4;
                    putRaw(out, biff::Row, *rowRecords);
                    setU16(out, at, uint(rowNumbers[i]));
                    setU16(out, at + 2, any ? uint(cellRows[cellRow].cells.first().column) : 0);
                    setU16(out, at + 4, any ? uint(cellRows[cellRow].cells.last().column) + 1 : 0);
                }
                for (; next < cellRows.size() && cellRows[next].number <= blockLast; ++next)
                    for (const auto &e : cellRows[next].cells)
                        writeCell(out, cellRows[next].number, e.column, e.cell, strings);
            }
        } else if (r.opcode == biff::Dimensions) {
            QByteArray d;
            putU32(d, qMax(used.firstRow, 0));
            putU32(d, used.lastRow + 1);
            putU16(d, qMax(used.firstColumn, 0));
            putU16(d, used.lastColumn + 1);
            putU16(d, 0);
            putRaw(out, biff::Dimensions, d);
        } else {
            putRaw(out, r.opcode, r.data);
        }
    }
}

bool XlsWorkbook::serialize(QByteArray *file, QString *error) const
{
    QByteArray bytes;
    const bool written = serializeTo([&bytes](const char *data, qsizetype size) {
        bytes.append(data, size);
        return true;
    }, error);
    if (written)
        *file = bytes;
    return written;
}

bool XlsWorkbook::serializeTo(const Sink &sink, QString *error) const
{
    if (m_sheets.isEmpty()) {
        *error = QStringLiteral("a workbook needs at least one sheet");
        return false;
    }
    // The shared strings come before the sheets in the stream but are known only from their
    // cells: they are gathered first, so that the whole stream is written once, in order.
    qsizetype texts = 0, size = 0;
    for (const Sheet &s : m_sheets) {
        for (const Record &r : s.records)
            size += 4 + r.data.size();
        if (!s.worksheet)
            continue;
        size += s.rows.size() * 20;
        s.cells.forEach([&](int, int, const Cell &c) {
            if (c.isFormula()) {
                size += 26 + c.f().tokens.size() + c.f().extra.size();
                for (const Record &t : c.f().trailing)
                    size += 4 + t.data.size();
            } else {
                size += 18;  // NUMBER, the largest of the others
                texts += c.type() == CellValue::Type::Text;
            }
        });
    }
    SharedStringTable sst;
    sst.reserve(texts);
    QList<quint32> strings;
    strings.reserve(texts);
    for (const Sheet &s : m_sheets)
        collectStrings(s, sst, &strings);

    QByteArray stream;
    stream.reserve(size + 64 * 1024);  // the sheets, then the globals and the strings' share
    QList<qsizetype> offsetFields;
    bool sstWritten = false;
    for (const Record &r : m_globals) {
        if (r.opcode == biff::Sst) {
            sst.appendTo(stream);
            sstWritten = true;
            continue;
        }
        if (r.opcode == biff::Eof && !sstWritten && sst.size() > 0)
            sst.appendTo(stream);
        if (r.opcode == biff::BoundSheet)
            offsetFields.append(stream.size() + 4);
        putRaw(stream, r.opcode, r.data);
    }
    if (offsetFields.size() != m_sheets.size()) {
        *error = QStringLiteral("the sheet list of the workbook is inconsistent");
        return false;
    }
    const quint32 *next = strings.constData();
    for (qsizetype i = 0; i < m_sheets.size(); ++i) {
        setU32(stream, offsetFields[i], quint32(stream.size()));
        writeSheet(stream, m_sheets[i], next);
    }
    Q_ASSERT(next == strings.constData() + strings.size());

    CompoundFile container = m_container;
    if (m_streamEntry >= 0 && m_streamEntry < container.entries().size())
        container.entries()[m_streamEntry].data = stream;
    else
        container.addStream(QStringLiteral("Workbook"), stream);
    bool sinkFailed = false;
    const bool written = container.write([&](const char *data, qsizetype size) {
        sinkFailed = !sink(data, size);
        return !sinkFailed;
    });
    if (!written)
        *error = sinkFailed ? QString() : container.errorString();
    return written;
}

// ---------------------------------------------------------------------------------------------
// New workbooks

void XlsWorkbook::initNew()
{
    m_container.clear();
    m_streamEntry = -1;
    m_sheets.clear();
    m_globals.clear();
    QByteArray window1 = u16s({0x0168, 0x001E, 0x3A5C, 0x2328, 0x0038, 0, 0, 1, 0x0258});
    QByteArray writeAccess;
    putUnicodeString(writeAccess, QStringLiteral("Vatrix"));
    writeAccess.resize(112, ' ');
    m_globals << rec(biff::Bof, bofData(0x0005)) << rec(0x00E1, u16s({0x04B0})) << rec(0x00C1, u16s({0}))
              << rec(0x00E2) << rec(0x005C, writeAccess) << rec(0x0042, u16s({0x04B0})) << rec(0x0161, u16s({0}))
              << rec(0x0019, u16s({0})) << rec(0x0012, u16s({0})) << rec(0x0013, u16s({0}))
              << rec(0x01AF, u16s({0})) << rec(0x01BC, u16s({0})) << rec(biff::Window1, window1)
              << rec(0x0040, u16s({0})) << rec(0x008D, u16s({0})) << rec(0x0022, u16s({0}))
              << rec(0x000E, u16s({1})) << rec(0x01B7, u16s({0})) << rec(0x00DA, u16s({0}));
    for (int i = 0; i < 4; ++i)
        m_globals << rec(biff::Font, fontData(false));
    QByteArray dateFormat = u16s({164});
    putUnicodeString(dateFormat, QStringLiteral("dd\\.mm\\.yyyy"));
    m_globals << rec(biff::Format, dateFormat);
    for (int i = 0; i < 15; ++i)
        m_globals << rec(biff::Xf, xfData(0, 0, true, 0, false, false));
    m_globals << rec(biff::Xf, xfData(0, 0, false, 0, false, false));
    QByteArray style = u16s({0x8000});
    putU8(style, 0);
    putU8(style, 0xFF);
    m_globals << rec(biff::Style, style) << rec(0x008C, u16s({40, 40})) << rec(biff::Sst, QByteArray(8, '\0'))
              << rec(biff::Eof);
}

QList<Record> XlsWorkbook::newSheetRecords() const
{
    QByteArray delta;
    putF64(delta, 0.001);
    QByteArray dims(14, '\0');
    QByteArray window2 = u16s({m_sheets.isEmpty() ? 0x06B6u : 0x00B6u, 0, 0, 0x40, 0, 0, 0});
    window2.resize(18, '\0');
    QList<Record> r;
    r << rec(biff::Bof, bofData(0x0010)) << rec(0x000D, u16s({1})) << rec(0x000C, u16s({100}))
      << rec(0x000F, u16s({1})) << rec(0x0011, u16s({0})) << rec(0x0010, delta) << rec(0x005F, u16s({1}))
      << rec(0x002A, u16s({0})) << rec(0x002B, u16s({0})) << rec(0x0082, u16s({1}))
      << rec(0x0080, u16s({0, 0, 0, 0})) << rec(0x0225, u16s({0, 255})) << rec(0x0081, u16s({0x04C1}))
      << rec(0x0083, u16s({0})) << rec(0x0084, u16s({0})) << rec(0x0055, u16s({8})) << rec(biff::Dimensions, dims)
      << Record{0, QByteArray(), CellTable} << rec(biff::Window2, window2) << Record{0, QByteArray(), MergedCells}
      << rec(biff::Eof);
    return r;
}

int XlsWorkbook::addSheet(const QString &name)
{
    if (!acceptsSheetName(name))
        return -1;
    Sheet s;
    s.name = name;
    s.worksheet = true;
    s.records = newSheetRecords();
    s.boundSheet = QByteArray(4, '\0');
    putU8(s.boundSheet, 0);
    putU8(s.boundSheet, 0);
    putU8(s.boundSheet, name.size());
    putUnicodeChars(s.boundSheet, name);
    // BOUNDSHEET records follow the last one, or come before the first of the records that follow them
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_globals.size(); ++i)
        if (m_globals[i].opcode == biff::BoundSheet || m_globals[i].opcode == biff::Style
            || m_globals[i].opcode == biff::Xf)
            at = i + 1;
    m_globals.insert(at < 0 ? m_globals.size() - 1 : at, rec(biff::BoundSheet, s.boundSheet));
    m_sheets.append(s);
    return int(m_sheets.size() - 1);
}

int XlsWorkbook::insertGlobalsRecord(quint16 afterOpcode, const Record &record)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_globals.size(); ++i)
        if (m_globals[i].opcode == afterOpcode)
            at = i + 1;
    if (at < 0)
        return -1;
    m_globals.insert(at, record);
    return int(at);
}

int XlsWorkbook::addFormat(const CellFormat &format)
{
    // fonts: index 4 does not exist in BIFF, so the n-th FONT record has index n or n + 1
    int font = 0;
    if (format.bold) {
        int index = 0;
        font = -1;
        for (const Record &r : m_globals) {
            if (r.opcode != biff::Font)
                continue;
            if (r.data == fontData(true))
                font = index;
            index += index == 3 ? 2 : 1;
        }
        if (font < 0) {
            if (insertGlobalsRecord(biff::Font, rec(biff::Font, fontData(true))) < 0)
                return -1;
            font = index;
        }
    }
    int numberFormat = builtInNumberFormat(format.numberFormat);
    if (numberFormat < 0) {
        const QString code = storedNumberFormat(format.numberFormat);
        int highest = 163;
        for (const Record &r : m_globals) {
            if (r.opcode != biff::Format || r.data.size() < 5)
                continue;
            QString text;
            qsizetype pos = 2;
            highest = qMax(highest, int(getU16(r.data, 0)));
            if (readUnicodeString(r.data, &pos, false, &text) && text == code)
                numberFormat = getU16(r.data, 0);
        }
        if (numberFormat < 0) {
            numberFormat = highest + 1;
            QByteArray d = u16s({uint(numberFormat)});
            putUnicodeString(d, code);
            if (insertGlobalsRecord(biff::Format, rec(biff::Format, d)) < 0
                && insertGlobalsRecord(biff::Font, rec(biff::Format, d)) < 0)
                return -1;
        }
    }
    const uint align = format.align == CellFormat::Align::Left ? 1
        : format.align == CellFormat::Align::Center            ? 2
        : format.align == CellFormat::Align::Right             ? 3
                                                               : 0;
    const QByteArray xf = xfData(font, numberFormat, false, align, format.wrap, format.thinBorder);
    int index = 0;
    for (const Record &r : m_globals) {
        if (r.opcode != biff::Xf)
            continue;
        if (r.data == xf && index >= 16)
            return index;
        ++index;
    }
    if (insertGlobalsRecord(biff::Xf, rec(biff::Xf, xf)) < 0)
        return -1;
    return index;
}

}  // namespace vatrix::sheet
