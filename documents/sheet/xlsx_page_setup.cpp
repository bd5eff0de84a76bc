// The print setup of an .xlsx worksheet: sheetPr/pageSetUpPr (fit to page), printOptions,
// pageMargins, pageSetup and headerFooter in the sheet's XML, and the rows repeated on every page
// as the defined name _xlnm.Print_Titles of the workbook.

#include "documents/sheet/xlsx_workbook.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace vatrix::sheet {

namespace {

const QString PrintTitles = QStringLiteral("_xlnm.Print_Titles");

// Fifteen significant digits keep 0.75 as "0.75" and drop binary noise: 0.1 + 0.2 comes out as
// "0.3".
QString number(double v) { return QString::number(v, 'g', 15); }

QString xmlEscaped(const QString &text) { return text.toHtmlEscaped(); }

QString quotedSheetName(const QString &name)
{
    // An apostrophe inside the name is doubled before the whole is quoted, as formulas expect:
    // Bob's becomes 'Bob''s'.
    QString q = name;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// The first element of an XML fragment, with its attributes and text.
struct Element {
    // These belong to the outer element. The two maps are keyed by the local names of its direct
    // children, so a repeated child keeps its last occurrence.
    QXmlStreamAttributes attributes;
    QMap<QString, QString> childTexts;
    QMap<QString, QXmlStreamAttributes> childAttributes;
};
// A depth counter tells the outer element (1) from its children (2). An empty or damaged fragment
// ends the loop with whatever was gathered so far, and the callers then fall back on their
// defaults.
Element elementOf(const QString &fragment)
{
    Element e;
    QXmlStreamReader r(fragment);
    // A piece cut out of the sheet lacks the namespace declarations of the worksheet element, so a
    // prefix such as x: would be an error with namespace processing on. The prefix is cut off by
    // hand instead.
    r.setNamespaceProcessing(false);
    int depth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QString local = r.qualifiedName().mid(r.qualifiedName().lastIndexOf(u':') + 1).toString();
            if (++depth == 1) {
                e.attributes = r.attributes();
            } else if (depth == 2) {
                e.childAttributes.insert(local, r.attributes());
                e.childTexts.insert(local, r.readElementText(QXmlStreamReader::IncludeChildElements));
                // readElementText has already consumed the child's end tag, so the end branch
                // below does not see it. Without this step the next sibling would count as depth 3
                // and be passed over.
                --depth;
            }
        } else if (r.isEndElement()) {
            --depth;
        }
    }
    return e;
}

// A missing attribute reads as empty text, fails the conversion and gives the fallback, just as an
// unreadable number does.
double attributeNumber(const QXmlStreamAttributes &a, const char *name, double otherwise)
{
    bool ok = false;
    const double v = a.value(QLatin1String(name)).toDouble(&ok);
    return ok ? v : otherwise;
}

}  // namespace

PageSetup XlsxWorkbook::pageSetup() const
{
    const Sheet *s = activeWorksheet();
    if (!s)
        return {};
    // A setup stored by setPageSetup wins, because the sheet's XML keeps its old text until it is
    // written out by sheetXml.
    if (s->print)
        return *s->print;
    PageSetup p;
    auto fragment = [&](const Span &span) { return span.start < 0 ? QString() : s->xml.mid(span.start, span.end - span.start); };
    if (s->sheetPr.start >= 0) {
        const Element e = elementOf(fragment(s->sheetPr));
        const bool fit = e.childAttributes.value(QStringLiteral("pageSetUpPr")).value(QLatin1String("fitToPage")) == u"1";
        // fitWidth carries the flag for a moment: -1 means fit to page. It is turned into the
        // local fit and reset to 0 before the real page counts are read.
        p.fitWidth = fit ? -1 : 0;
    }
    const bool fit = p.fitWidth < 0;
    p.fitWidth = 0;
    if (s->pageMargins.start >= 0) {
        const auto a = elementOf(fragment(s->pageMargins)).attributes;
        p.marginLeft = attributeNumber(a, "left", p.marginLeft);
        p.marginRight = attributeNumber(a, "right", p.marginRight);
        p.marginTop = attributeNumber(a, "top", p.marginTop);
        p.marginBottom = attributeNumber(a, "bottom", p.marginBottom);
        p.marginHeader = attributeNumber(a, "header", p.marginHeader);
        p.marginFooter = attributeNumber(a, "footer", p.marginFooter);
    }
    if (s->pageSetup.start >= 0) {
        const auto a = elementOf(fragment(s->pageSetup)).attributes;
        p.paperSize = int(attributeNumber(a, "paperSize", p.paperSize));
        p.landscape = a.value(QLatin1String("orientation")) == u"landscape";
        if (fit) {
            // The counts can stand in the file while fitting is off, so they are read under the
            // flag. A count that is left out means 1.
            p.fitWidth = int(attributeNumber(a, "fitToWidth", 1));
            p.fitHeight = int(attributeNumber(a, "fitToHeight", 1));
        }
    }
    if (s->printOptions.start >= 0) {
        const auto a = elementOf(fragment(s->printOptions)).attributes;
        p.printGridLines = a.value(QLatin1String("gridLines")) == u"1" || a.value(QLatin1String("gridLines")) == u"true";
        p.centerHorizontally = a.value(QLatin1String("horizontalCentered")) == u"1"
            || a.value(QLatin1String("horizontalCentered")) == u"true";
    }
    if (s->headerFooter.start >= 0) {
        const Element e = elementOf(fragment(s->headerFooter));
        p.header = e.childTexts.value(QStringLiteral("oddHeader"));
        p.footer = e.childTexts.value(QStringLiteral("oddFooter"));
    }
    // the rows repeated on every page, from the workbook's defined names
    QXmlStreamReader r(m_zip.data(m_workbookPart));
    // Matches row ranges and passes over column ranges, since digits must follow the dollar sign:
    // in Sheet1!$A:$B,Sheet1!$1:$3 it finds 1 and 3.
    static const QRegularExpression rows(QStringLiteral("\\$(\\d+):\\$(\\d+)"));
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement() || r.name() != QStringLiteral("definedName"))
            continue;
        const auto a = r.attributes();
        if (a.value(QLatin1String("name")) != PrintTitles || a.value(QLatin1String("localSheetId")).toInt() != m_activeSheet)
            continue;
        const auto m = rows.match(r.readElementText(QXmlStreamReader::SkipChildElements));
        if (m.hasMatch()) {
            p.repeatFirstRow = m.captured(1).toInt();
            p.repeatLastRow = m.captured(2).toInt();
        }
    }
    return p;
}

// The setup is kept in the sheet for sheetXml to write later, while the repeated rows of a loaded
// workbook go into its workbook part at once, because they are stored there and not in the sheet.
bool XlsxWorkbook::setPageSetup(const PageSetup &setup)
{
    Sheet *s = activeWorksheet();
    if (!s || !acceptablePageSetup(setup, MaxRows))
        return false;
    s->print = setup;
    s->dirty = true;
    if (m_generated)
        return true;  // the defined names are written with the workbook part
    // A workbook read from a file: its Print_Titles of this sheet replaced in workbook.xml.
    QString xml = QString::fromUtf8(m_zip.data(m_workbookPart));
    // The two alternatives cover both orders of the name and localSheetId attributes. Titles of
    // other sheets have another localSheetId and stay.
    const QRegularExpression old(QStringLiteral("<definedName[^>]*name=\"%1\"[^>]*localSheetId=\"%2\"[^>]*>[^<]*</definedName>"
                                                "|<definedName[^>]*localSheetId=\"%2\"[^>]*name=\"%1\"[^>]*>[^<]*</definedName>")
                                     .arg(QRegularExpression::escape(PrintTitles))
                                     .arg(m_activeSheet));
    xml.remove(old);
    // A first row of 0 means that no rows repeat; the old name is then removed without a
    // successor. Rows 1 to 2 of a sheet called Bob's give 'Bob''s'!$1:$2.
    if (setup.repeatFirstRow > 0) {
        const QString name = QStringLiteral("<definedName name=\"%1\" localSheetId=\"%2\">%3!$%4:$%5</definedName>")
                                 .arg(PrintTitles)
                                 .arg(m_activeSheet)
                                 .arg(xmlEscaped(quotedSheetName(s->name)))
                                 .arg(setup.repeatFirstRow)
                                 .arg(setup.repeatLastRow);
        // The name joins an existing list, opens up an empty one, or starts a new list right
        // behind the sheets. The 15 and 9 are the lengths of the literals searched for, and must
        // change with them.
        if (const qsizetype at = xml.indexOf(QStringLiteral("</definedNames>")); at >= 0)
            xml.insert(at, name);
        else if (const qsizetype empty = xml.indexOf(QStringLiteral("<definedNames/>")); empty >= 0)
            xml.replace(empty, 15, QStringLiteral("<definedNames>") + name + QStringLiteral("</definedNames>"));
        else if (const qsizetype end = xml.indexOf(QStringLiteral("</sheets>")); end >= 0)
            xml.insert(end + 9, QStringLiteral("<definedNames>") + name + QStringLiteral("</definedNames>"));
        else
            return false;
    }
    // Removing the last name can leave an empty pair of tags behind, which is dropped here.
    xml.replace(QStringLiteral("<definedNames></definedNames>"), QString());
    m_zip.setData(m_workbookPart, xml.toUtf8());
    return true;
}

// Used by packageXml for a generated workbook, where the whole workbook part is built anew. The
// position in m_sheets serves as localSheetId, so it has to match the order of the sheet elements.
QString XlsxWorkbook::printTitlesXml() const
{
    QString names;
    for (int i = 0; i < m_sheets.size(); ++i) {
        const auto &p = m_sheets[i].print;
        if (p && p->repeatFirstRow > 0)
            names += QStringLiteral("<definedName name=\"%1\" localSheetId=\"%2\">%3!$%4:$%5</definedName>")
                         .arg(PrintTitles)
                         .arg(i)
                         .arg(xmlEscaped(quotedSheetName(m_sheets[i].name)))
                         .arg(p->repeatFirstRow)
                         .arg(p->repeatLastRow);
    }
    return names.isEmpty() ? QString() : QStringLiteral("<definedNames>") + names + QStringLiteral("</definedNames>");
}

// Returns replacements for spans of s.xml without touching the text; sheetXml sorts them in with
// its own edits. An edit whose span has equal start and end is an insertion. Without a stored
// setup there is nothing to change.
QList<QPair<XlsxSpan, QString>> XlsxWorkbook::pageSetupEdits(const Sheet &s) const
{
    QList<QPair<Span, QString>> edits;
    if (!s.print)
        return edits;
    const PageSetup &p = *s.print;
    const QString &x = s.prefix;
    const bool fit = p.fitWidth > 0 || p.fitHeight > 0;

    // fit to page: an attribute of sheetPr/pageSetUpPr, the sheet's first element
    const QString setUpPr = QStringLiteral("<%1pageSetUpPr fitToPage=\"%2\"/>").arg(x, fit ? u"1" : u"0");
    // An existing sheetPr has its pageSetUpPr replaced, or gets one: <sheetPr/> is opened into a
    // pair of tags, and otherwise the element goes in front of the closing tag. A fitToPage of 0
    // is written too, so that an old 1 does not survive.
    if (s.sheetPr.start >= 0) {
        QString text = s.xml.mid(s.sheetPr.start, s.sheetPr.end - s.sheetPr.start);
        static const QRegularExpression existing(QStringLiteral("<(\\w+:)?pageSetUpPr[^>]*/>"));
        if (text.contains(existing))
            text.replace(existing, setUpPr);
        else if (text.endsWith(QStringLiteral("/>")))
            text = text.chopped(2) + u'>' + setUpPr + QStringLiteral("</%1sheetPr>").arg(x);
        else
            text.insert(text.lastIndexOf(u'<'), setUpPr);
        edits.append({s.sheetPr, text});
    } else if (fit) {
        // sheetPr is the worksheet's first child
        static const QRegularExpression worksheet(QStringLiteral("<(\\w+:)?worksheet\\b[^>]*>"));
        const auto start = worksheet.match(s.xml);
        if (start.hasMatch()) {
            const qsizetype at = start.capturedEnd();
            edits.append({Span{at, at}, QStringLiteral("<%1sheetPr>%2</%1sheetPr>").arg(x, setUpPr)});
        }
    }

    // printOptions, pageMargins, pageSetup, headerFooter: together, where the first of them stood
    QString block;
    // The four elements are built in the order the worksheet schema asks for. The two flags of
    // printOptions are written when set, and the element is left out when neither is.
    if (p.printGridLines || p.centerHorizontally)
        block += QStringLiteral("<%1printOptions%2%3/>")
                     .arg(x, p.centerHorizontally ? QStringLiteral(" horizontalCentered=\"1\"") : QString(),
                          p.printGridLines ? QStringLiteral(" gridLines=\"1\"") : QString());
    block += QStringLiteral("<%1pageMargins left=\"%2\" right=\"%3\" top=\"%4\" bottom=\"%5\" header=\"%6\" footer=\"%7\"/>")
                 .arg(x, number(p.marginLeft), number(p.marginRight), number(p.marginTop), number(p.marginBottom),
                      number(p.marginHeader), number(p.marginFooter));
    // With fitWidth 1 and fitHeight 0 this gives fitToWidth="1" fitToHeight="0": one page wide and
    // as many pages high as needed.
    block += QStringLiteral("<%1pageSetup paperSize=\"%2\" orientation=\"%3\"%4/>")
                 .arg(x)
                 .arg(p.paperSize)
                 .arg(p.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"))
                 .arg(fit ? QStringLiteral(" fitToWidth=\"%1\" fitToHeight=\"%2\"").arg(p.fitWidth).arg(p.fitHeight) : QString());
    if (!p.header.isEmpty() || !p.footer.isEmpty()) {
        block += QStringLiteral("<%1headerFooter>").arg(x);
        // The two-argument arg fills the placeholders in a single pass, so a percent sign followed
        // by a digit in the header text is not taken for a placeholder.
        if (!p.header.isEmpty())
            block += QStringLiteral("<%1oddHeader>%2</%1oddHeader>").arg(x, xmlEscaped(p.header));
        if (!p.footer.isEmpty())
            block += QStringLiteral("<%1oddFooter>%2</%1oddFooter>").arg(x, xmlEscaped(p.footer));
        block += QStringLiteral("</%1headerFooter>").arg(x);
    }
    bool placed = false;
    // The first element present takes the whole block and the others are replaced by nothing, so
    // no old element stays beside its new version.
    for (const Span &span : {s.printOptions, s.pageMargins, s.pageSetup, s.headerFooter}) {
        if (span.start < 0)
            continue;
        edits.append({span, placed ? QString() : block});
        placed = true;
    }
    if (!placed) {
        // When sheetData.end is used, sheetXml may insert merged ranges at the same offset. Its
        // stable sort keeps them in front, because they are added to the list first.
        const qsizetype at = s.mergeCells.start >= 0 ? s.mergeCells.end : s.sheetData.end;
        edits.append({Span{at, at}, block});
    }
    return edits;
}

// Columns count from 1 here but from 0 in widths. A width set by the program goes before the cols
// element of the file, and 8.43 stands in when neither covers the column.
double XlsxWorkbook::columnWidth(int column) const
{
    const Sheet *s = activeWorksheet();
    if (!s)
        return 8.43;
    if (s->widths.contains(column - 1))
        return s->widths.value(column - 1);
    if (s->cols.start >= 0) {
        // The word boundary keeps the enclosing cols tag from matching. The greedy group also
        // takes the slash of a self-closed tag, which is why it is chopped off below.
        static const QRegularExpression col(QStringLiteral("<(?:\\w+:)?col\\b([^>]*)/?>"));
        const QString cols = s->xml.mid(s->cols.start, s->cols.end - s->cols.start);
        for (auto it = col.globalMatch(cols); it.hasNext();) {
            QString attributes = it.next().captured(1);
            if (attributes.endsWith(u'/'))
                attributes.chop(1);
            const Element e = elementOf(QStringLiteral("<col") + attributes + QStringLiteral("/>"));
            const int min = int(attributeNumber(e.attributes, "min", 0)), max = int(attributeNumber(e.attributes, "max", 0));
            // One col element covers min to max, both included: min 2 and max 4 give their width
            // to columns 2, 3 and 4.
            if (column >= min && column <= max)
                return attributeNumber(e.attributes, "width", 8.43);
        }
    }
    return 8.43;
}

bool XlsxWorkbook::cellWraps(int row, int column) const
{
    // the program's own workbooks; the styles of a workbook read from a file are not parsed
    const int xf = cellFormat(row, column);
    // Formats count from 1, as addFormat returns them. An xf of 0 is the default format and -1
    // means that there is no cell; neither wraps.
    return m_generated && xf >= 1 && xf <= m_formats.size() && m_formats[xf - 1].wrap;
}

// Replaces the height attributes of the row and keeps the others, such as its format. A height of
// 0 removes a fixed height. The negated comparison also turns away NaN.
bool XlsxWorkbook::setRowHeight(int row, double points)
{
    Sheet *s = activeWorksheet();
    if (!s || row < 1 || row > MaxRows || !(points >= 0) || points > 409)
        return false;
    QXmlStreamAttributes a = s->rows.value(row - 1);
    QXmlStreamAttributes kept;
    for (const auto &attribute : a)
        if (attribute.qualifiedName() != u"ht" && attribute.qualifiedName() != u"customHeight")
            kept.append(attribute);
    if (points > 0) {
        kept.append(QStringLiteral("ht"), number(points));
        // Marks the height as set by hand, so that spreadsheet programs do not fit it to the
        // content again.
        kept.append(QStringLiteral("customHeight"), QStringLiteral("1"));
    }
    s->rows[row - 1] = kept;
    s->dirty = true;
    return true;
}

}  // namespace vatrix::sheet
