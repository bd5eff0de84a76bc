/*
 * Reads an .xlsx package into sheets of cells, changes them and writes the package back. Loading
 * keeps the text of each sheet beside the parsed cells and remembers where the elements it may
 * rewrite begin and end. Changes go to the cells and mark the sheet dirty; on writing, a dirty
 * sheet is spliced together from its old text and the new elements, so the rest of its XML comes
 * through as it was. A workbook started with initNew has no package to fall back on, and its fixed
 * parts are built from the sheets and formats. Public row and column numbers mostly count from 1,
 * while the grid, the row attributes and insertRows count from 0.
 */
#include "documents/sheet/xlsx_workbook.h"

#include "documents/sheet/cell_reference.h"
#include "documents/sheet/formula_text.h"

#include <QXmlStreamReader>

#include <charconv>

namespace vatrix::sheet {

namespace {

const QString MainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
// Used to find the r:id attribute of a sheet by namespace, so that the file may bind another
// prefix to it.
const QString RelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString PackageRelNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

// XML parsers turn a raw line break or tab inside an attribute into a space, so there they are
// written as character references. A carriage return is written as one in element text too, where
// it would otherwise be read back as a line feed.
QString escaped(const QString &text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += attribute ? QStringLiteral("&quot;") : QStringLiteral("\""); break;
        case u'\n': out += attribute ? QStringLiteral("&#10;") : QStringLiteral("\n"); break;
        case u'\r': out += QStringLiteral("&#13;"); break;
        case u'\t': out += attribute ? QStringLiteral("&#9;") : QStringLiteral("\t"); break;
        default:
            if (c.unicode() >= 0x20 || c == u'\n')
                out += c;  // other control characters cannot appear in XML 1.0
        }
    }
    return out;
}

// Qualified names are used, so prefixes survive the round trip. The leading space lets the result
// follow a tag name directly, and an empty list adds nothing.
QString attributesXml(const QXmlStreamAttributes &attributes)
{
    QString out;
    for (const QXmlStreamAttribute &a : attributes)
        out += u' ' + a.qualifiedName().toString() + QStringLiteral("=\"") + escaped(a.value().toString(), true) + u'"';
    return out;
}

void removeAttribute(QXmlStreamAttributes &attributes, const QString &name)
{
    attributes.removeIf([&](const QXmlStreamAttribute &a) { return a.qualifiedName() == name; });
}

void setAttribute(QXmlStreamAttributes &attributes, const QString &name, const QString &value)
{
    // XML forbids an attribute twice in one tag, so the old one goes first. The new one ends up
    // last in the list.
    removeAttribute(attributes, name);
    attributes.append(name, value);
}

QString numberText(double value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);  // shortest text that reads back exactly
    // to_chars writes no terminating zero, so the length has to be given. It also ignores the
    // locale: the decimal sign is a point.
    return QString::fromLatin1(buf, res.ptr - buf);
}

// Looks a code up by the text that CellValue gives it, so the two directions agree. Text that
// matches none of the codes is read as the last one, 0x2A.
int errorCode(const QString &text)
{
    for (int code : {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A})
        if (CellValue::errorText(code) == text)
            return code;
    return 0x2A;
}

// "xl/workbook.xml" + "worksheets/sheet1.xml" -> "xl/worksheets/sheet1.xml"
QString resolvePart(const QString &from, const QString &target)
{
    // A target with a leading slash counts from the root of the package, where part names are kept
    // without that slash.
    if (target.startsWith(u'/'))
        return target.mid(1);
    QStringList parts = from.split(u'/');
    // Drops the file name of the referring part, which leaves its folder. An empty from, as used
    // for the package relationships, leaves the root.
    parts.removeLast();
    for (const QString &p : target.split(u'/')) {
        if (p == QStringLiteral(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (p != QStringLiteral("."))
            parts << p;
    }
    return parts.join(u'/');
}

// Turns "xl/workbook.xml" into "xl/_rels/workbook.xml.rels". For a part in the root lastIndexOf
// gives -1, so the folder part comes out empty.
QString relsPartOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

struct Relationship {
    QString type, target;
};

// The result is keyed by relationship id, which is what the sheet elements of the workbook refer
// to.
QMap<QString, Relationship> readRelationships(const QByteArray &xml)
{
    QMap<QString, Relationship> out;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QStringLiteral("Relationship")) {
            const auto a = r.attributes();
            out.insert(a.value(QStringLiteral("Id")).toString(),
                       Relationship{a.value(QStringLiteral("Type")).toString(), a.value(QStringLiteral("Target")).toString()});
        }
    }
    return out;
}

// Joins the runs of a rich text: <r><t>Ab</t></r><r><t>c</t></r> gives "Abc". The fragment can
// hold several elements side by side, hence the wrapping element, and its prefixes are undeclared,
// hence the namespace processing turned off.
QString textOfRuns(const QString &fragment)
{
    // the text of <t> elements, phonetic runs left out
    QXmlStreamReader r(QStringLiteral("<x>") + fragment + QStringLiteral("</x>"));
    r.setNamespaceProcessing(false);
    QString out;
    int phonetic = 0;
    while (!r.atEnd()) {
        r.readNext();
        const QStringView local = r.qualifiedName().mid(r.qualifiedName().lastIndexOf(u':') + 1);
        if (r.isStartElement() && local == QStringLiteral("rPh"))
            ++phonetic;
        else if (r.isEndElement() && local == QStringLiteral("rPh"))
            --phonetic;
        else if (r.isStartElement() && local == QStringLiteral("t") && phonetic == 0)
            out += r.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return out;
}

// addSheet parses this text like a loaded sheet, so it needs a sheetData element, and the other
// elements here give later edits a span to replace.
const char *const SheetTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<dimension ref=\"A1\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"12.75\"/><sheetData/>"
    "<pageMargins left=\"0.75\" right=\"0.75\" top=\"1\" bottom=\"1\" header=\"0.5\" footer=\"0.5\"/></worksheet>";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading

bool XlsxWorkbook::load(const QByteArray &file, QString *error)
{
    if (!m_zip.read(file)) {
        *error = m_zip.errorString();
        return false;
    }
    // The usual path is a fallback; the officeDocument relationship of the package decides when
    // there is one. Types are compared by their ending, since the strict and transitional forms of
    // the format use different namespaces in front of it.
    m_workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship &rel : readRelationships(m_zip.data(QStringLiteral("_rels/.rels"))))
        if (rel.type.endsWith(QStringLiteral("/officeDocument")))
            m_workbookPart = resolvePart(QString(), rel.target);
    if (!m_zip.contains(m_workbookPart)) {
        *error = QStringLiteral("the package has no workbook part");
        return false;
    }
    // The shared strings are read before the sheets, because decodeValue looks strings up while
    // parseSheet runs. Both lists are appended to, so load expects an object that holds no
    // workbook yet.
    const auto rels = readRelationships(m_zip.data(relsPartOf(m_workbookPart)));
    for (const Relationship &rel : rels) {
        if (!rel.type.endsWith(QStringLiteral("/sharedStrings")))
            continue;
        const QString raw = QString::fromUtf8(m_zip.data(resolvePart(m_workbookPart, rel.target)));
        QXmlStreamReader r(raw);  // read from the text, so that offsets count its characters
        qint64 start = 0;
        while (!r.atEnd()) {
            // Taken before the read, this offset is where the next token begins, so for a start
            // tag it points at its opening bracket.
            start = r.characterOffset();
            r.readNext();
            if (r.isStartElement() && r.name() == QStringLiteral("si")) {
                r.skipCurrentElement();
                const QString si = raw.mid(start, r.characterOffset() - start);
                // Cuts the outer tags off. For <si><t>Hi</t></si> open is 3 and close is 13, which
                // leaves the nine characters <t>Hi</t>.
                const qsizetype open = si.indexOf(u'>');
                const qsizetype close = si.lastIndexOf(u'<');
                // An empty entry is added as an empty string, not skipped, because cells refer to
                // the strings by position.
                m_sharedStrings << (si.endsWith(QStringLiteral("/>")) || open < 0 || close <= open
                                        ? QString() : textOfRuns(si.mid(open + 1, close - open - 1)));
            }
        }
        if (r.hasError()) {
            *error = QStringLiteral("the shared strings part is damaged: %1").arg(r.errorString());
            return false;
        }
    }
    QXmlStreamReader r(m_zip.data(m_workbookPart));
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement() || r.name() != QStringLiteral("sheet"))
            continue;
        Sheet sheet;
        sheet.name = r.attributes().value(QStringLiteral("name")).toString();
        const QString id = r.attributes().value(RelNs, QStringLiteral("id")).toString();
        if (!rels.contains(id)) {
            *error = QStringLiteral("the sheet \"%1\" has no part").arg(sheet.name);
            return false;
        }
        sheet.part = resolvePart(m_workbookPart, rels.value(id).target);
        if (!m_zip.contains(sheet.part)) {
            *error = QStringLiteral("the part of sheet \"%1\" is missing").arg(sheet.name);
            return false;
        }
        sheet.xml = QString::fromUtf8(m_zip.data(sheet.part));
        // A sheet of another kind, such as a chart sheet, stays in the list unparsed. That keeps
        // the sheet positions right, and sheetXml hands its text back as it is.
        if (rels.value(id).type.endsWith(QStringLiteral("/worksheet")) && !parseSheet(sheet, error)) {
            *error = QStringLiteral("sheet \"%1\": %2").arg(sheet.name, *error);
            return false;
        }
        m_sheets.append(sheet);
    }
    if (r.hasError()) {
        *error = QStringLiteral("the workbook part is damaged: %1").arg(r.errorString());
        return false;
    }
    if (m_sheets.isEmpty()) {
        *error = QStringLiteral("the workbook has no sheets");
        return false;
    }
    return true;
}

// Derives the value from the stored parts of the cell, so it has to run again after a change to
// its type, text, formula or child elements.
void XlsxWorkbook::decodeValue(Cell &c) const
{
    const QString t = c.attributes.value(QStringLiteral("t")).toString();
    CellValue v;
    if (t == QStringLiteral("s")) {
        bool ok = false;
        const int index = c.valueText.trimmed().toInt(&ok);
        // An index that is unreadable or outside the table gives empty text instead of failing the
        // load.
        v = CellValue::text(ok && index >= 0 && index < m_sharedStrings.size() ? m_sharedStrings[index] : QString());
    } else if (t == QStringLiteral("str") || t == QStringLiteral("d")) {
        v = CellValue::text(c.valueText);
    } else if (t == QStringLiteral("inlineStr")) {
        v = CellValue::text(textOfRuns(c.otherXml));
    } else if (t == QStringLiteral("b")) {
        v = CellValue::boolean(c.valueText.trimmed() == QStringLiteral("1"));
    } else if (t == QStringLiteral("e")) {
        v = CellValue::error(errorCode(c.valueText.trimmed()));
    } else if (c.hasValue) {
        // Reached for cells without a type and for the number type. A cell without a value element
        // stays blank.
        v = CellValue::number(c.valueText.trimmed().toDouble());  // QString reads numbers with "." always
    }
    // For a formula, v is the result stored with it; it is blank when the cell has no result, as
    // after setFormula.
    c.value = c.hasFormula ? CellValue::formula(c.formula, v) : v;
}

// Walks the sheet with one reader. The loops depend on each branch consuming its element up to the
// end tag; a branch that stopped earlier would make nextChild take an inner end tag for the end of
// the parent.
bool XlsxWorkbook::parseSheet(Sheet &sheet, QString *error) const
{
    QXmlStreamReader r(sheet.xml);
    qsizetype tokenStart = 0;
    auto next = [&] {
        // Offsets count characters of sheet.xml, which the reader was given as a QString, so they
        // can be used to cut that same text.
        tokenStart = qsizetype(r.characterOffset());
        return r.readNext();
    };
    // moves to the next child element of the current element; false at the element's end
    auto nextChild = [&] {
        while (!r.atEnd()) {
            next();
            if (r.isEndElement())
                return false;
            if (r.isStartElement())
                return true;
        }
        return false;
    };
    while (!r.atEnd() && !r.isStartElement())
        next();
    auto damaged = [&](const QString &why) {
        *error = QStringLiteral("the sheet XML is damaged: %1").arg(why);
        return false;
    };
    while (nextChild()) {
        const qsizetype start = tokenStart;
        const QString name = r.name().toString();
        if (name == QStringLiteral("sheetData")) {
            CellGrid<Cell>::Builder cells;
            const QStringView q = r.qualifiedName();
            // The prefix is kept with its colon, for example "x:", or empty, so that writing can
            // put it straight in front of element names.
            sheet.prefix = q.contains(u':') ? q.left(q.indexOf(u':') + 1).toString() : QString();
            int nextRow = 0;
            while (nextChild()) {
                if (r.name() != QStringLiteral("row")) {
                    r.skipCurrentElement();
                    continue;
                }
                QXmlStreamAttributes rowAttributes = r.attributes();
                bool ok = true;
                // The row number is optional in the format; a row without one follows the row
                // before it. After r="5" (index 4) an unnumbered row gets index 5.
                const int row = rowAttributes.hasAttribute(QStringLiteral("r"))
                    ? rowAttributes.value(QStringLiteral("r")).toInt(&ok) - 1 : nextRow;
                if (!ok || row < 0 || row >= MaxRows)
                    return damaged(QStringLiteral("a row number is out of range"));
                nextRow = row + 1;
                // The number is written from the row's position and spans would go stale when
                // cells change, so neither is kept with the other attributes.
                removeAttribute(rowAttributes, QStringLiteral("r"));
                removeAttribute(rowAttributes, QStringLiteral("spans"));
                // Rows without cells are recorded too, or their heights and formats would be lost
                // on writing.
                sheet.rows.insert(row, rowAttributes);
                int nextColumn = 0;
                while (nextChild()) {
                    if (r.name() != QStringLiteral("c")) {
                        r.skipCurrentElement();
                        continue;
                    }
                    Cell c;
                    c.attributes = r.attributes();
                    int column = nextColumn;
                    if (c.attributes.hasAttribute(QStringLiteral("r"))) {
                        CellReference ref;
                        if (!parseCellReference(c.attributes.value(QStringLiteral("r")), &ref, MaxRows, MaxColumns))
                            return damaged(QStringLiteral("a cell reference is not valid"));
                        // The column is taken from the reference, while the row is that of the
                        // enclosing row element.
                        column = ref.column;
                    }
                    // References are already checked against the limits. This catches a cell
                    // without one that follows a cell in the last column.
                    if (column >= MaxColumns)
                        return damaged(QStringLiteral("a cell lies past the last column"));
                    nextColumn = column + 1;
                    removeAttribute(c.attributes, QStringLiteral("r"));
                    while (nextChild()) {
                        const qsizetype childStart = tokenStart;
                        if (r.name() == QStringLiteral("f")) {
                            c.hasFormula = true;
                            c.formulaAttributes = r.attributes();
                            c.formula = r.readElementText(QXmlStreamReader::SkipChildElements);
                        } else if (r.name() == QStringLiteral("v")) {
                            c.hasValue = true;
                            c.valueText = r.readElementText(QXmlStreamReader::SkipChildElements);
                        } else {
                            r.skipCurrentElement();
                            // Child elements other than f and v are kept as raw text, so cellXml
                            // can write them back unchanged. Inline strings are among them, and
                            // decodeValue reads those from here.
                            c.otherXml += sheet.xml.mid(childStart, qsizetype(r.characterOffset()) - childStart);
                        }
                    }
                    // Decoding waits for the end of the cell, since it needs the type, the value
                    // and the formula together.
                    decodeValue(c);
                    cells.add(row, column, std::move(c));
                    sheet.lastColumn = qMax(sheet.lastColumn, column);
                }
            }
            sheet.cells = cells.build();
            // The span runs from the opening bracket of sheetData to just behind its end tag, so
            // replacing it replaces the whole element.
            sheet.sheetData = {start, qsizetype(r.characterOffset())};
        } else if (name == QStringLiteral("mergeCells")) {
            while (nextChild()) {
                // A reference to one cell has no colon, so first and last are the same entry. The
                // corners are put in order: C4:A2 becomes rows 1 to 3 and columns 0 to 2.
                // References that cannot be parsed are passed over.
                const QStringList ends = r.attributes().value(QStringLiteral("ref")).toString().split(u':');
                CellReference a, b;
                if (!ends.isEmpty() && parseCellReference(ends.first(), &a, MaxRows, MaxColumns)
                    && parseCellReference(ends.last(), &b, MaxRows, MaxColumns))
                    sheet.merged.append(MergedBlock{qMin(a.row, b.row), qMax(a.row, b.row), qMin(a.column, b.column),
                                               qMax(a.column, b.column)});
                r.skipCurrentElement();
            }
            sheet.mergeCells = {start, qsizetype(r.characterOffset())};
        } else {
            r.skipCurrentElement();
            const Span span{start, qsizetype(r.characterOffset())};
            if (name == QStringLiteral("dimension"))
                sheet.dimension = span;
            else if (name == QStringLiteral("sheetPr"))
                sheet.sheetPr = span;
            else if (name == QStringLiteral("printOptions"))
                sheet.printOptions = span;
            else if (name == QStringLiteral("pageMargins"))
                sheet.pageMargins = span;
            else if (name == QStringLiteral("pageSetup"))
                sheet.pageSetup = span;
            else if (name == QStringLiteral("headerFooter"))
                sheet.headerFooter = span;
            else if (name == QStringLiteral("cols"))
                sheet.cols = {start, qsizetype(r.characterOffset())};
        }
    }
    // nextChild also returns false on damaged XML, so the error is checked once the loops are
    // done.
    if (r.hasError())
        return damaged(r.errorString());
    if (sheet.sheetData.start < 0)
        return damaged(QStringLiteral("it has no sheetData"));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Access

CellValue XlsxWorkbook::cell(int row, int column) const
{
    const Sheet *s = activeWorksheet();
    if (!s || !validCell(row, column))
        return CellValue();
    const Cell *c = s->cells.find(row - 1, column - 1);
    return c ? c->value : CellValue();
}

// Gives -1 when there is no such cell and 0, the default format, when the cell exists without a
// format attribute.
int XlsxWorkbook::cellFormat(int row, int column) const
{
    const Sheet *s = activeWorksheet();
    if (!s || !validCell(row, column))
        return -1;
    const Cell *c = s->cells.find(row - 1, column - 1);
    return c ? c->attributes.value(QStringLiteral("s")).toInt() : -1;
}

// Here row counts from 0, like the keys of sheet.rows.
XlsxWorkbook::Cell XlsxWorkbook::newCell(const Sheet &sheet, int row) const
{
    Cell c;
    // a formatted row gives its format to new cells
    const QXmlStreamAttributes rowAttributes = sheet.rows.value(row);
    if (rowAttributes.value(QStringLiteral("customFormat")) == QStringLiteral("1"))
        c.attributes.append(QStringLiteral("s"), rowAttributes.value(QStringLiteral("s")).toString());
    return c;
}

// Clears the former content first and leaves the format attribute alone. A formula, a result or a
// type left behind would otherwise be read together with the new value.
void XlsxWorkbook::writeValue(Sheet &sheet, Cell &c, const CellValue &value)
{
    sheet.dirty = true;
    removeAttribute(c.attributes, QStringLiteral("t"));
    c.hasFormula = false;
    c.formulaAttributes.clear();
    c.hasValue = false;
    c.otherXml.clear();
    const QString &p = sheet.prefix;
    switch (value.type()) {
    case CellValue::Type::Text:
        // Text is stored inside the cell, which leaves the shared strings table as it was.
        // xml:space keeps leading and trailing blanks, and 32767 characters is the limit of a cell
        // in Excel.
        c.attributes.append(QStringLiteral("t"), QStringLiteral("inlineStr"));
        c.otherXml = QStringLiteral("<%1is><%1t xml:space=\"preserve\">%2</%1t></%1is>")
                         .arg(p, escaped(value.textValue().left(32767), false));
        break;
    case CellValue::Type::Number:
        c.hasValue = true;
        c.valueText = numberText(value.numberValue());
        break;
    case CellValue::Type::Boolean:
        c.attributes.append(QStringLiteral("t"), QStringLiteral("b"));
        c.hasValue = true;
        c.valueText = value.boolValue() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case CellValue::Type::Error:
        c.attributes.append(QStringLiteral("t"), QStringLiteral("e"));
        c.hasValue = true;
        c.valueText = CellValue::errorText(value.errorCode());
        break;
    // A blank value adds nothing, so a cell that had a format goes on as a formatted empty cell.
    default: break;
    }
    // Reads the value back from what was stored, so that memory and the file to be written agree,
    // shortened text included.
    decodeValue(c);
}

// Accepts the formula with or without the equals sign, because the file stores it without:
// "=SUM(A1:A2)" is kept as "SUM(A1:A2)". A sign alone counts as empty. The error pointer may be
// null here.
bool XlsxWorkbook::setFormula(int row, int column, const QString &formula, QString *error)
{
    Sheet *s = activeWorksheet();
    QString text = formula.trimmed();
    if (text.startsWith(u'='))
        text.remove(0, 1);
    if (!s || !validCell(row, column) || text.isEmpty()) {
        if (error)
            *error = QStringLiteral("no such cell, or an empty formula");
        return false;
    }
    s->dirty = true;
    Cell &c = cellAt(*s, row - 1, column - 1);
    removeAttribute(c.attributes, QStringLiteral("t"));
    c.hasFormula = true;
    c.formula = text;
    c.formulaAttributes.clear();
    // The old result belongs to the old formula. Clearing the flag is enough, as valueText is read
    // and written under it for untyped cells.
    c.hasValue = false;
    c.otherXml.clear();
    decodeValue(c);
    return true;
}

bool XlsxWorkbook::setCellFormat(int row, int column, int format)
{
    Sheet *s = activeWorksheet();
    // In a generated workbook the formats are 0 for the default and 1 up to the number added. The
    // styles of a loaded workbook are not known here, so no upper bound is checked.
    if (!s || !validCell(row, column) || format < 0
        || (m_generated && format > m_formats.size()))
        return false;
    s->dirty = true;
    setAttribute(cellAt(*s, row - 1, column - 1).attributes, QStringLiteral("s"), QString::number(format));
    return true;
}

bool XlsxWorkbook::mergeCells(const CellRange &range)
{
    Sheet *s = activeWorksheet();
    if (!s || !validRange(range))
        return false;
    s->merged.append(blockOf(range));
    s->dirty = true;
    return true;
}

// Works for generated workbooks. The width is kept apart from the XML until sheetXml builds a cols
// element from the map. The negated comparison also turns away NaN.
bool XlsxWorkbook::setColumnWidth(int column, double characters)
{
    Sheet *s = activeWorksheet();
    if (!m_generated || !s || column < 1 || column > MaxColumns || !(characters >= 0) || characters > 255)
        return false;
    s->widths[column - 1] = characters;
    s->dirty = true;
    return true;
}

// Returns a number from 1, since index 0 of the written styles is the default format. A format
// equal to an earlier one gets the earlier number, so the style table does not grow with repeated
// calls.
int XlsxWorkbook::addFormat(const CellFormat &format)
{
    if (!m_generated)
        return -1;
    for (int i = 0; i < m_formats.size(); ++i) {
        const CellFormat &f = m_formats[i];
        if (f.bold == format.bold && f.thinBorder == format.thinBorder && f.wrap == format.wrap
            && f.align == format.align && f.numberFormat == format.numberFormat)
            return i + 1;
    }
    m_formats.append(format);
    return int(m_formats.size());
}

int XlsxWorkbook::addSheet(const QString &name)
{
    if (!m_generated || !acceptsSheetName(name))
        return -1;
    Sheet s;
    s.name = name;
    // The number is the position plus 1, and packageXml writes its relationship targets by the
    // same rule. Reordering or removing sheets would break that link.
    s.part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(m_sheets.size() + 1);
    s.xml = QString::fromLatin1(SheetTemplate);
    QString error;
    // Parsing the template sets the spans that sheetXml later replaces.
    parseSheet(s, &error);
    s.dirty = true;
    m_sheets.append(s);
    return int(m_sheets.size() - 1);
}

void XlsxWorkbook::initNew()
{
    m_generated = true;
    m_workbookPart = QStringLiteral("xl/workbook.xml");
}

// ---------------------------------------------------------------------------------------------
// Row insertion

bool XlsxWorkbook::expandSharedFormulas(Sheet &sheet, QString *error) const
{
    // The cell that carries the text of a shared formula. The other cells of the group have just
    // its si number, so their text has to be worked out from the distance to this cell.
    struct Master {
        int row, column;
        QString text;
    };
    QMap<QString, Master> masters;
    auto isShared = [](const Cell &c) {
        return c.hasFormula && c.formulaAttributes.value(QStringLiteral("t")) == QStringLiteral("shared");
    };
    // The masters are collected with a copy of their text before anything changes, because the
    // second pass turns them into plain formulas as well.
    sheet.cells.forEach([&](int row, int column, const Cell &c) {
        if (isShared(c) && !c.formula.isEmpty())
            masters.insert(c.formulaAttributes.value(QStringLiteral("si")).toString(), Master{row, column, c.formula});
    });
    return sheet.cells.changeEach(isShared, [&](int row, int column, Cell &c) {
        const auto m = masters.constFind(c.formulaAttributes.value(QStringLiteral("si")).toString());
        if (m == masters.constEnd()) {
            *error = QStringLiteral("a formula points to a shared formula that is missing");
            return false;
        }
        TextReferenceMove move;
        move.copy = true;
        // A master in row 2 and a user in row 5 give a delta of 3, so A2*2 is to read A5*2 there.
        // firstRow is set past the last row, which keeps the move from also shifting references as
        // an insertion would.
        move.rowDelta = row - m->row;
        move.columnDelta = column - m->column;
        move.firstRow = MaxRows;
        if (!moveFormulaText(m->text, move, &c.formula, error))
            return false;
        c.formulaAttributes.clear();
        decodeValue(c);
        sheet.dirty = true;
        return true;
    });
}

// Here r is the index of the first new row, counted from 0. The work is done on a copy of the
// sheets that replaces m_sheets at the very end, so a failure on the way leaves the workbook as it
// was. The error pointer has to be valid.
bool XlsxWorkbook::insertRows(int r, int count, QString *error)
{
    QString message;
    auto fail = [&](const QString &m) {
        *error = m;
        return false;
    };
    QList<Sheet> sheets = m_sheets;
    Sheet &sheet = sheets[m_activeSheet];
    const QString targetName = sheet.name;

    for (int i = 0; i < sheets.size(); ++i) {
        // The active sheet is always expanded, since its cells move. Another sheet needs it when
        // one of its formulas has an exclamation mark and may thus point to the active sheet.
        bool reaches = i == m_activeSheet;
        sheets[i].cells.forEach(
            [&](int, int, const Cell &c) { reaches = reaches || (c.hasFormula && c.formula.contains(u'!')); });
        if (reaches && !expandSharedFormulas(sheets[i], &message))
            return fail(message);
    }

    // Adjusts the formula of one cell, and is shared by moved cells, copied cells and cells of
    // other sheets. On false it leaves the reason in message. A host is marked dirty when
    // something in it really changed.
    auto moveCell = [&](Cell &c, const TextReferenceMove &mv, int cellRow, Sheet &host) {
        if (!c.hasFormula)
            return true;
        const QString t = c.formulaAttributes.value(QStringLiteral("t")).toString();
        if (t == QStringLiteral("dataTable") && mv.hostIsTarget && cellRow >= r) {
            message = QStringLiteral("a data table lies below the inserted rows");
            return false;
        }
        if (t == QStringLiteral("array")) {
            if (mv.copy) {
                message = QStringLiteral("a row that holds an array formula cannot be copied");
                return false;
            }
            const QStringList ends = c.formulaAttributes.value(QStringLiteral("ref")).toString().split(u':');
            CellReference a, b;
            if (mv.hostIsTarget && parseCellReference(ends.first(), &a) && parseCellReference(ends.last(), &b)) {
                // A block that begins above r and reaches r or beyond would be torn apart, so the
                // insertion is refused. One wholly below moves: with r 5 and count 2, B7:B9
                // becomes B9:B11.
                if (a.row < r && b.row >= r) {
                    message = QStringLiteral("an array formula spans the inserted rows");
                    return false;
                }
                if (a.row >= r) {
                    a.row += count;
                    b.row += count;
                    setAttribute(c.formulaAttributes, QStringLiteral("ref"),
                                 formatCellReference(a) + (ends.size() > 1 ? u':' + formatCellReference(b) : QString()));
                    host.dirty = true;
                }
            }
        }
        QString moved;
        if (!moveFormulaText(c.formula, mv, &moved, &message))
            return false;
        if (moved != c.formula) {
            c.formula = moved;
            // The decoded value holds the formula text as well, so it is refreshed. The stored
            // result stays.
            decodeValue(c);
            host.dirty = true;
        }
        return true;
    };

    TextReferenceMove insertion;
    insertion.targetSheet = targetName;
    insertion.firstRow = r;
    insertion.count = count;
    auto hasFormula = [](const Cell &c) { return c.hasFormula; };
    // A negative copy number marks a cell that was there before. For a duplicate the number serves
    // as rowDelta, so its relative references follow it to the new row.
    const bool cellsMoved = sheet.cells.insertRowCopies(r, count, hasFormula, [&](Cell &c, int cr, int, int copy) {
        if (copy < 0)
            return moveCell(c, insertion, cr, sheet);
        TextReferenceMove copied = insertion;
        copied.copy = true;
        copied.rowDelta = copy;
        return moveCell(c, copied, cr, sheet);
    });
    if (!cellsMoved)
        return fail(message);
    sheet.dirty = true;

    TextReferenceMove elsewhere = insertion;
    // On other sheets a reference without a sheet name means that sheet itself and must stay,
    // which is why formulas without an exclamation mark are not visited.
    elsewhere.hostIsTarget = false;
    for (int i = 0; i < sheets.size(); ++i) {
        if (i == m_activeSheet)
            continue;
        const bool moved = sheets[i].cells.changeEach(
            [](const Cell &c) { return c.hasFormula && c.formula.contains(u'!'); },
            [&](int cr, int, Cell &c) { return moveCell(c, elsewhere, cr, sheets[i]); });
        if (!moved)
            return fail(QStringLiteral("sheet \"%1\": %2").arg(sheets[i].name, message));
    }

    // Row heights and formats are kept apart from the cells and have to move along with them.
    sheet.rows = rowsAfterInsertion(sheet.rows, r, count);

    if (!mergedAfterInsertion(&sheet.merged, r, count, MaxRows))
        return fail(QStringLiteral("a merged range would move past the last row"));

    // Defined names (print areas and the like) that name the sheet.
    QString workbookXml = QString::fromUtf8(m_zip.data(m_workbookPart));
    // A generated workbook has no stored workbook part to correct; packageXml builds it when it is
    // written.
    if (!m_generated && workbookXml.contains(QStringLiteral("definedName"))) {
        QXmlStreamReader x(workbookXml);
        QList<QPair<Span, QString>> edits;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement() || x.name() != QStringLiteral("definedName"))
                continue;
            // After the start tag is read, the offset stands at the first character of the text.
            // The end is found by searching back from behind the closing tag to its opening
            // bracket.
            const qsizetype start = qsizetype(x.characterOffset());
            const QString text = x.readElementText(QXmlStreamReader::SkipChildElements);
            const qsizetype end = workbookXml.lastIndexOf(u'<', qsizetype(x.characterOffset()) - 1);
            QString changed;
            if (!moveFormulaText(text, elsewhere, &changed, &message))
                return fail(QStringLiteral("a defined name: %1").arg(message));
            // The reader returned the text with its entities resolved, so it is escaped again
            // before it goes back into the XML.
            if (changed != text)
                edits.append({Span{start, end}, escaped(changed, false)});
        }
        // Goes from the last edit to the first, so that a change in length does not shift the
        // offsets still to be used.
        for (qsizetype i = edits.size() - 1; i >= 0; --i)
            workbookXml.replace(edits[i].first.start, edits[i].first.end - edits[i].first.start, edits[i].second);
        if (!edits.isEmpty())
            m_zip.setData(m_workbookPart, workbookXml.toUtf8());
    }
    // Nothing after the workbook part is stored can fail, so the sheets and the defined names
    // change together.
    m_sheets = sheets;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

QString XlsxWorkbook::cellXml(int row, int column, const Cell &c, const QString &p) const
{
    CellReference ref;
    ref.row = row;
    ref.column = column;
    QString out = QStringLiteral("<%1c r=\"%2\"").arg(p, formatCellReference(ref)) + attributesXml(c.attributes);
    // A cell with attributes alone, such as a formatted blank one, is written as a self-closed
    // element.
    if (!c.hasFormula && !c.hasValue && c.otherXml.isEmpty())
        return out + QStringLiteral("/>");
    out += u'>';
    if (c.hasFormula)
        out += QStringLiteral("<%1f").arg(p) + attributesXml(c.formulaAttributes) + u'>' + escaped(c.formula, false)
            + QStringLiteral("</%1f>").arg(p);
    // The order f, v and then the raw children is the one the schema sets for a cell.
    if (c.hasValue)
        out += QStringLiteral("<%1v>%2</%1v>").arg(p, escaped(c.valueText, false));
    return out + c.otherXml + QStringLiteral("</%1c>").arg(p);
}

// Builds the new text from s.xml and a list of edits, and leaves both the sheet and its spans
// unchanged, so it can be called repeatedly. An untouched sheet, or one without sheetData, comes
// back character for character.
QString XlsxWorkbook::sheetXml(const Sheet &s) const
{
    if (!s.dirty || s.sheetData.start < 0)
        return s.xml;
    const QString &p = s.prefix;
    struct Edit {
        Span span;
        QString text;
    };
    QList<Edit> edits;
    if (s.dimension.start >= 0) {
        QString ref = QStringLiteral("A1");
        if (!s.cells.isEmpty()) {
            const Extent used = extent(s);
            CellReference a, b;
            a.row = used.firstRow;
            a.column = used.firstColumn;
            b.row = used.lastRow;
            b.column = used.lastColumn;
            ref = formatCellReference(a) + u':' + formatCellReference(b);
        }
        edits.append({s.dimension, QStringLiteral("<%1dimension ref=\"%2\"/>").arg(p, ref)});
    }
    // With no cols element to replace, the new one is inserted right in front of sheetData, where
    // the schema wants it. The keys count from 0, so key 2 is written as min and max 3.
    if (!s.widths.isEmpty()) {
        QString cols = QStringLiteral("<%1cols>").arg(p);
        for (auto it = s.widths.constBegin(); it != s.widths.constEnd(); ++it)
            cols += QStringLiteral("<%1col min=\"%2\" max=\"%2\" width=\"%3\" customWidth=\"1\"/>")
                        .arg(p).arg(it.key() + 1).arg(numberText(it.value()));
        cols += QStringLiteral("</%1cols>").arg(p);
        edits.append({s.cols.start >= 0 ? s.cols : Span{s.sheetData.start, s.sheetData.start}, cols});
    }
    QString data = QStringLiteral("<%1sheetData>").arg(p);
    const auto &cellRows = s.cells.rows();
    qsizetype cellRow = 0;
    for (int row : usedRows(s)) {
        data += QStringLiteral("<%1row r=\"%2\"").arg(p).arg(row + 1) + attributesXml(s.rows.value(row)) + u'>';
        // The rows and the stored cells are walked side by side with an index that moves forward,
        // so both have to come in ascending order. A row without cells is written with its
        // attributes alone.
        while (cellRow < cellRows.size() && cellRows[cellRow].number < row)
            ++cellRow;
        if (cellRow < cellRows.size() && cellRows[cellRow].number == row)
            for (const auto &e : cellRows[cellRow].cells)
                data += cellXml(row, e.column, e.cell, p);
        data += QStringLiteral("</%1row>").arg(p);
    }
    data += QStringLiteral("</%1sheetData>").arg(p);
    edits.append({s.sheetData, data});
    QString merges;
    if (!s.merged.isEmpty()) {
        merges = QStringLiteral("<%1mergeCells count=\"%2\">").arg(p).arg(s.merged.size());
        for (const MergedBlock &m : s.merged) {
            CellReference a, b;
            a.row = m.r1;
            a.column = m.c1;
            b.row = m.r2;
            b.column = m.c2;
            merges += QStringLiteral("<%1mergeCell ref=\"%2:%3\"/>").arg(p, formatCellReference(a), formatCellReference(b));
        }
        merges += QStringLiteral("</%1mergeCells>").arg(p);
    }
    // An existing element with no ranges left is replaced by empty text, which removes it.
    if (s.mergeCells.start >= 0 || !merges.isEmpty())
        edits.append({s.mergeCells.start >= 0 ? s.mergeCells : Span{s.sheetData.end, s.sheetData.end}, merges});
    for (const auto &[span, text] : pageSetupEdits(s))
        edits.append({span, text});
    // For equal starts the shorter span goes first, so an insertion at sheetData.start comes
    // before the replacement of sheetData. Stability keeps edits with equal spans in the order
    // they were added.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) {
        return a.span.start != b.span.start ? a.span.start < b.span.start : a.span.end < b.span.end;
    });
    QString out;
    qsizetype at = 0;
    for (const Edit &e : edits) {
        // Copies the untouched text up to the edit, then continues behind the replaced span. This
        // requires that the spans do not overlap.
        out += QStringView(s.xml).mid(at, e.span.start - at);
        out += e.text;
        at = e.span.end;
    }
    out += QStringView(s.xml).mid(at);
    return out;
}

// Builds the fixed parts of a generated workbook by name. A name that matches none of the tests
// gives the styles, so a new part needs its own branch before them.
QString XlsxWorkbook::packageXml(const QString &name) const
{
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    if (name == QStringLiteral("[Content_Types].xml")) {
        QString x = head + QStringLiteral(
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>");
        for (const Sheet &s : m_sheets)
            x += QStringLiteral("<Override PartName=\"/%1\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>").arg(s.part);
        return x + QStringLiteral("</Types>");
    }
    if (name == QStringLiteral("_rels/.rels"))
        return head + QStringLiteral("<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" "
                                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                                     "Target=\"xl/workbook.xml\"/></Relationships>").arg(PackageRelNs);
    if (name == QStringLiteral("xl/_rels/workbook.xml.rels")) {
        QString x = head + QStringLiteral("<Relationships xmlns=\"%1\">").arg(PackageRelNs);
        for (int i = 0; i < m_sheets.size(); ++i)
            x += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                                "Target=\"worksheets/sheet%1.xml\"/>").arg(i + 1);
        // The sheets take rId1 up to their number and the styles the next one: with two sheets the
        // styles are rId3. The workbook part refers to the sheets by the same numbers.
        return x + QStringLiteral("<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                                  "Target=\"styles.xml\"/></Relationships>").arg(m_sheets.size() + 1);
    }
    if (name == QStringLiteral("xl/workbook.xml")) {
        QString x = head + QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><bookViews><workbookView/></bookViews><sheets>").arg(MainNs, RelNs);
        for (int i = 0; i < m_sheets.size(); ++i)
            x += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>").arg(escaped(m_sheets[i].name, true)).arg(i + 1);
        return x + QStringLiteral("</sheets>") + printTitlesXml() + QStringLiteral("</workbook>");
    }
    // xl/styles.xml
    QStringList customFormats;
    // This first entry is the default format at index 0, so the formats added by addFormat start
    // at 1.
    QString xfs = QStringLiteral("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>");
    for (const CellFormat &f : m_formats) {
        int numFmt = builtInNumberFormat(f.numberFormat);
        if (numFmt < 0) {
            const QString code = storedNumberFormat(f.numberFormat);
            if (!customFormats.contains(code))
                customFormats << code;
            // Ids below 164 are reserved for built-in formats. Two different custom codes get 164
            // and 165, and a code used again keeps its id. The numFmts element below counts the
            // same way.
            numFmt = 164 + int(customFormats.indexOf(code));
        }
        // Indexed by the value of CellFormat::Align, so the order must follow that enumeration.
        // The null entry is for General, which is tested for before the lookup.
        const char *align[] = {nullptr, "left", "center", "right"};
        QString alignment;
        if (f.align != CellFormat::Align::General || f.wrap)
            alignment = QStringLiteral("<alignment%1%2/>")
                            .arg(f.align != CellFormat::Align::General
                                     ? QStringLiteral(" horizontal=\"%1\"").arg(QLatin1String(align[int(f.align)])) : QString(),
                                 f.wrap ? QStringLiteral(" wrapText=\"1\"") : QString());
        xfs += QStringLiteral("<xf numFmtId=\"%1\" fontId=\"%2\" fillId=\"0\" borderId=\"%3\" xfId=\"0\" applyNumberFormat=\"1\" "
                              "applyFont=\"1\" applyBorder=\"1\" applyAlignment=\"1\">%4</xf>")
                   .arg(numFmt).arg(f.bold ? 1 : 0).arg(f.thinBorder ? 1 : 0).arg(alignment);
    }
    QString x = head + QStringLiteral("<styleSheet xmlns=\"%1\">").arg(MainNs);
    if (!customFormats.isEmpty()) {
        x += QStringLiteral("<numFmts count=\"%1\">").arg(customFormats.size());
        for (int i = 0; i < customFormats.size(); ++i)
            x += QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"%2\"/>").arg(164 + i).arg(escaped(customFormats[i], true));
        x += QStringLiteral("</numFmts>");
    }
    const QString side = QStringLiteral("<%1 style=\"thin\"><color indexed=\"64\"/></%1>");
    // The order matters, as the xf entries refer to it by index: font 1 is the bold one and border
    // 1 the thin one. The first two fills are the ones the format reserves.
    x += QStringLiteral("<fonts count=\"2\"><font><sz val=\"10\"/><name val=\"Arial\"/></font>"
                        "<font><b/><sz val=\"10\"/><name val=\"Arial\"/></font></fonts>"
                        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
                        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
                        "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border><border>")
        + side.arg(QStringLiteral("left")) + side.arg(QStringLiteral("right")) + side.arg(QStringLiteral("top"))
        + side.arg(QStringLiteral("bottom"))
        + QStringLiteral("<diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
                         "fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"%1\">").arg(m_formats.size() + 1)
        + xfs
        + QStringLiteral("</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
                         "</cellStyles></styleSheet>");
    return x;
}

// Works on a copy of the archive, so the workbook can be edited and written again. For a loaded
// file the dirty sheets are replaced and the other parts pass through as they are; a generated one
// starts from an empty archive and writes its parts anew.
bool XlsxWorkbook::serialize(QByteArray *out, QString *error) const
{
    if (m_sheets.isEmpty()) {
        *error = QStringLiteral("a workbook needs at least one sheet");
        return false;
    }
    ZipArchive zip = m_zip;
    if (m_generated) {
        zip = ZipArchive();
        for (const char *part : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                 "xl/styles.xml"})
            zip.setData(QString::fromLatin1(part), packageXml(QString::fromLatin1(part)).toUtf8());
    }
    for (const Sheet &s : m_sheets)
        if (s.dirty || m_generated)
            zip.setData(s.part, sheetXml(s).toUtf8());
    if (!zip.write(out)) {
        *error = zip.errorString();
        return false;
    }
    return true;
}

}  // namespace vatrix::sheet
