// The print setup of a BIFF8 worksheet: the page-settings block of the sheet substream (HEADER,
// FOOTER, HCENTER, VCENTER, the four margins, SETUP), PRINTGRIDLINES, the fit-to-page bit of
// WSBOOL, and the rows repeated on every page, which Excel keeps as the built-in name
// Print_Titles (a NAME record in the globals over an EXTERNSHEET entry of the sheet).

#include "documents/sheet/byte_reader.h"
#include "documents/sheet/xls_workbook.h"

#include <cmath>
#include <cstring>

namespace vatrix::sheet {

namespace {

enum : quint16 {
    PrintHeaders = 0x002A,
    PrintGridLines = 0x002B,
    GridSet = 0x0082,
    Guts = 0x0080,
    DefaultRowHeight = 0x0225,
    WsBool = 0x0081,
    VerticalPageBreaks = 0x001A,
    Header = 0x0014,
    Footer = 0x0015,
    HCenter = 0x0083,
    VCenter = 0x0084,
    LeftMargin = 0x0026,
    RightMargin = 0x0027,
    TopMargin = 0x0028,
    BottomMargin = 0x0029,
    Pls = 0x004D,
    Setup = 0x00A1,
    Country = 0x008C,
};
constexpr quint16 FitToPage = 0x0100;        // WSBOOL
constexpr quint16 SetupPortrait = 0x0002;    // SETUP grbit
constexpr quint16 SetupNoValues = 0x0004;    // SETUP grbit: paper, scale and orientation not set
constexpr quint16 NameBuiltIn = 0x0020;
constexpr char PrintTitlesName = 0x07;
constexpr quint8 Area3d = 0x3B;

bool isPageSettingsRecord(quint16 op)
{
    switch (op) {
    case Header: case Footer: case HCenter: case VCenter: case LeftMargin: case RightMargin:
    case TopMargin: case BottomMargin: case Pls: case Setup:
        return true;
    default:
        return false;
    }
}

double getF64(const QByteArray &b, qsizetype at)
{
    quint64 bits = quint64(getU32(b, at)) | (quint64(getU32(b, at + 4)) << 32);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

Record record(quint16 opcode, const QByteArray &data) { return Record{opcode, data, 0}; }

QByteArray u16(uint v)
{
    QByteArray b;
    putU16(b, v);
    return b;
}

QByteArray f64(double v)
{
    QByteArray b;
    putF64(b, v);
    return b;
}

QByteArray headerText(const QString &text)
{
    QByteArray b;
    if (!text.isEmpty())
        putUnicodeString(b, text);
    return b;
}

QString readHeaderText(const QByteArray &data)
{
    QString text;
    qsizetype pos = 0;
    if (data.size() >= 3)
        readUnicodeString(data, &pos, false, &text);
    return text;
}

// The sheet (0-based) a Print_Titles NAME record belongs to, -1 for any other name.
int printTitlesSheet(const QByteArray &data)
{
    if (data.size() < 16 || !(getU16(data, 0) & NameBuiltIn) || quint8(data[3]) != 1)
        return -1;
    // the one-character name: a flags byte, then the character (one or two bytes)
    if (data[15] != PrintTitlesName)
        return -1;
    return int(getU16(data, 8)) - 1;
}

}  // namespace

bool Workbook::acceptablePageSetup(const PageSetup &p, int maxRows)
{
    auto margin = [](double m) { return m >= 0 && m < 50; };
    const bool rows = (p.repeatFirstRow == 0 && p.repeatLastRow == 0)
        || (p.repeatFirstRow >= 1 && p.repeatFirstRow <= p.repeatLastRow && p.repeatLastRow <= maxRows);
    return rows && p.paperSize >= 0 && p.paperSize < 256 && p.fitWidth >= 0 && p.fitWidth < 32768 && p.fitHeight >= 0
        && p.fitHeight < 32768 && margin(p.marginLeft) && margin(p.marginRight) && margin(p.marginTop)
        && margin(p.marginBottom) && margin(p.marginHeader) && margin(p.marginFooter) && p.header.size() <= 255
        && p.footer.size() <= 255;
}

PageSetup XlsWorkbook::pageSetup() const
{
    PageSetup p;
    if (m_activeSheet < 0 || m_activeSheet >= m_sheets.size())
        return p;
    for (const Record &r : m_sheets[m_activeSheet].records) {
        const QByteArray &d = r.data;
        switch (r.opcode) {
        case PrintGridLines: if (d.size() >= 2) p.printGridLines = getU16(d, 0) != 0; break;
        case WsBool: if (d.size() >= 2) p.fitWidth = (getU16(d, 0) & FitToPage) ? -1 : 0; break;
        case Header: p.header = readHeaderText(d); break;
        case Footer: p.footer = readHeaderText(d); break;
        case HCenter: if (d.size() >= 2) p.centerHorizontally = getU16(d, 0) != 0; break;
        case LeftMargin: if (d.size() >= 8) p.marginLeft = getF64(d, 0); break;
        case RightMargin: if (d.size() >= 8) p.marginRight = getF64(d, 0); break;
        case TopMargin: if (d.size() >= 8) p.marginTop = getF64(d, 0); break;
        case BottomMargin: if (d.size() >= 8) p.marginBottom = getF64(d, 0); break;
        default: break;
        }
    }
    const bool fit = p.fitWidth < 0;
    p.fitWidth = 0;
    for (const Record &r : m_sheets[m_activeSheet].records) {
        if (r.opcode != Setup || r.data.size() < 34)
            continue;
        const quint16 flags = getU16(r.data, 10);
        if (!(flags & SetupNoValues)) {
            p.paperSize = getU16(r.data, 0);
            p.landscape = !(flags & SetupPortrait);
        }
        if (fit) {
            p.fitWidth = getU16(r.data, 6);
            p.fitHeight = getU16(r.data, 8);
        }
        p.marginHeader = getF64(r.data, 16);
        p.marginFooter = getF64(r.data, 24);
    }
    for (const Record &r : m_globals) {
        if (r.opcode != biff::Name || printTitlesSheet(r.data) != m_activeSheet)
            continue;
        const int cch = quint8(r.data[3]), cce = getU16(r.data, 4);
        const bool wide = quint8(r.data[14]) & 1;
        const qsizetype formula = 15 + cch * (wide ? 2 : 1);
        if (cce >= 11 && formula + 11 <= r.data.size() && quint8(r.data[formula]) == Area3d) {
            p.repeatFirstRow = getU16(r.data, formula + 3) + 1;
            p.repeatLastRow = getU16(r.data, formula + 5) + 1;
        }
    }
    return p;
}

bool XlsWorkbook::setPageSetup(const PageSetup &p)
{
    Sheet *s = activeWorksheet();
    if (!s || !acceptablePageSetup(p, MaxRows))
        return false;
    QList<Record> &records = s->records;
    auto find = [&](quint16 op) {
        for (qsizetype i = 0; i < records.size(); ++i)
            if (records[i].opcode == op)
                return i;
        return qsizetype(-1);
    };
    // the place after the last present of `ops`, else after the BOF
    auto after = [&](std::initializer_list<quint16> ops) {
        qsizetype at = 1;
        for (qsizetype i = 0; i < records.size(); ++i)
            for (quint16 op : ops)
                if (records[i].opcode == op && !records[i].marker)
                    at = i + 1;
        return at;
    };

    if (const qsizetype i = find(PrintGridLines); i >= 0)
        records[i].data = u16(p.printGridLines);
    else
        records.insert(after({PrintHeaders}), record(PrintGridLines, u16(p.printGridLines)));
    const bool fit = p.fitWidth > 0 || p.fitHeight > 0;
    if (const qsizetype i = find(WsBool); i >= 0 && records[i].data.size() >= 2) {
        const quint16 flags = getU16(records[i].data, 0);
        setU16(records[i].data, 0, fit ? flags | FitToPage : flags & ~FitToPage);
    } else {
        records.insert(after({PrintHeaders, PrintGridLines, GridSet, Guts, DefaultRowHeight}),
                       record(WsBool, u16(0x04C1 | (fit ? FitToPage : 0))));
    }

    // The page-settings block, rebuilt where it stood (or after WSBOOL and the page breaks).
    // A PLS record (a printer's own settings) goes too: it would override what is set here.
    qsizetype at = -1;
    for (qsizetype i = 0; i < records.size();) {
        if (isPageSettingsRecord(records[i].opcode)) {
            if (at < 0)
                at = i;
            records.removeAt(i);
        } else {
            ++i;
        }
    }
    if (at < 0)
        at = after({WsBool, biff::HorizontalPageBreaks, VerticalPageBreaks});
    QByteArray setup;
    putU16(setup, p.paperSize);
    putU16(setup, 100);  // scale, when not fitted
    putU16(setup, 1);    // first page number
    putU16(setup, p.fitWidth);
    putU16(setup, p.fitHeight);
    putU16(setup, p.landscape ? 0 : SetupPortrait);
    putU16(setup, 600);
    putU16(setup, 600);
    putF64(setup, p.marginHeader);
    putF64(setup, p.marginFooter);
    putU16(setup, 1);  // copies
    const QList<Record> block = {record(Header, headerText(p.header)),    record(Footer, headerText(p.footer)),
                                 record(HCenter, u16(p.centerHorizontally)), record(VCenter, u16(0)),
                                 record(LeftMargin, f64(p.marginLeft)),      record(RightMargin, f64(p.marginRight)),
                                 record(TopMargin, f64(p.marginTop)),        record(BottomMargin, f64(p.marginBottom)),
                                 record(Setup, setup)};
    for (qsizetype k = 0; k < block.size(); ++k)
        records.insert(at + k, block[k]);

    setPrintTitles(m_activeSheet, p.repeatFirstRow, p.repeatLastRow);
    return true;
}

void XlsWorkbook::setPrintTitles(int sheet, int firstRow, int lastRow)
{
    for (qsizetype i = 0; i < m_globals.size();) {
        if (m_globals[i].opcode == biff::Name && printTitlesSheet(m_globals[i].data) == sheet)
            m_globals.removeAt(i);
        else
            ++i;
    }
    if (firstRow < 1)
        return;
    const int ixti = externSheetOf(sheet);
    QByteArray d;
    putU16(d, NameBuiltIn);
    putU8(d, 0);   // no shortcut key
    putU8(d, 1);   // name length
    putU16(d, 11);  // formula length
    putU16(d, 0);
    putU16(d, sheet + 1);
    d.append(QByteArray(4, '\0'));  // menu, description, help and status texts: none
    putU8(d, 0);  // compressed characters
    putU8(d, PrintTitlesName);
    putU8(d, Area3d);
    putU16(d, ixti);
    putU16(d, firstRow - 1);
    putU16(d, lastRow - 1);
    putU16(d, 0);
    putU16(d, MaxColumns - 1);
    // NAME records follow EXTERNSHEET (and the names already there)
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_globals.size(); ++i)
        if (m_globals[i].opcode == biff::ExternSheet || m_globals[i].opcode == biff::Name)
            at = i + 1;
    m_globals.insert(at, record(biff::Name, d));
}

int XlsWorkbook::externSheetOf(int sheet)
{
    parseLinks();
    if (m_internalSupBook < 0) {
        // the workbook's own SUPBOOK and an empty EXTERNSHEET, after the sheet list
        // after the sheet list, or after the SUPBOOKs of other files so that their indexes stay
        qsizetype at = -1, lastSupBook = -1;
        for (qsizetype i = 0; i < m_globals.size(); ++i) {
            if (m_globals[i].opcode == biff::BoundSheet || m_globals[i].opcode == Country)
                at = i + 1;
            if (m_globals[i].opcode == biff::SupBook)
                lastSupBook = i + 1;
        }
        if (lastSupBook >= 0)
            at = lastSupBook;
        QByteArray supBook;
        putU16(supBook, m_sheets.size());
        putU16(supBook, 0x0401);
        m_globals.insert(at, record(biff::SupBook, supBook));
        bool externSheet = false;
        for (const Record &r : m_globals)
            externSheet = externSheet || r.opcode == biff::ExternSheet;
        if (!externSheet)
            m_globals.insert(at + 1, record(biff::ExternSheet, u16(0)));
        parseLinks();
    }
    for (Record &r : m_globals)
        if (r.opcode == biff::SupBook && r.data.size() == 4 && getU16(r.data, 2) == 0x0401)
            setU16(r.data, 0, m_sheets.size());  // sheets may have been added since
    for (qsizetype i = 0; i < m_xti.size(); ++i)
        if (m_xti[i].supBook == m_internalSupBook && m_xti[i].first == sheet && m_xti[i].last == sheet)
            return int(i);
    for (Record &r : m_globals) {
        if (r.opcode != biff::ExternSheet || r.data.size() < 2)
            continue;
        const int count = getU16(r.data, 0);
        r.data.truncate(2 + 6 * count);
        setU16(r.data, 0, count + 1);
        putU16(r.data, m_internalSupBook);
        putU16(r.data, sheet);
        putU16(r.data, sheet);
        break;
    }
    parseLinks();
    return int(m_xti.size() - 1);
}

}  // namespace vatrix::sheet

namespace vatrix::sheet {

double XlsWorkbook::columnWidth(int column) const
{
    constexpr quint16 DefColWidth = 0x0055;
    const Sheet *s = activeWorksheet();
    double width = 8.43;  // Excel's default
    if (!s)
        return width;
    for (const Record &r : s->records) {
        if (r.opcode == DefColWidth && r.data.size() >= 2)
            width = getU16(r.data, 0) + 0.71;  // the default counts characters without the cell's margins
        if (r.opcode == biff::ColInfo && r.data.size() >= 6 && column - 1 >= getU16(r.data, 0)
            && column - 1 <= getU16(r.data, 2))
            return getU16(r.data, 4) / 256.0;
    }
    return width;
}

bool XlsWorkbook::cellWraps(int row, int column) const
{
    const int xf = cellFormat(row, column);
    int index = 0;
    for (const Record &r : m_globals) {
        if (r.opcode != biff::Xf)
            continue;
        if (index++ == xf)
            return r.data.size() > 6 && (quint8(r.data[6]) & 0x08);
    }
    return false;
}

bool XlsWorkbook::setRowHeight(int row, double points)
{
    Sheet *s = activeWorksheet();
    if (!s || row < 1 || row > MaxRows || !(points >= 0) || points > 409)
        return false;
    // ROW: the row's cell span (rewritten at save), height in twentieths of a point, flags:
    // 0x0040 a height of its own (without it the row follows its content), 0x0100 always set.
    QByteArray d = s->rows.value(row - 1);
    if (d.size() < 16) {
        d.clear();
        for (uint v : {uint(row - 1), 0u, 0u, 255u, 0u, 0u, 0x0100u, 15u})
            putU16(d, v);
    }
    const bool fixed = points > 0;
    setU16(d, 6, fixed ? uint(std::lround(points * 20)) : 255u);
    setU16(d, 12, fixed ? (getU16(d, 12) | 0x0040) : (getU16(d, 12) & ~0x0040));
    s->rows[row - 1] = d;
    return true;
}

}  // namespace vatrix::sheet
