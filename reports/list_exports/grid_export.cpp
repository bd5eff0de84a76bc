#include "reports/list_exports/grid_export.h"

#include "core/file_utils.h"
#include "core/query_model.h"
#include "core/text/formats.h"
#include "documents/rtf/rtf_replace.h"
#include "documents/sheet/row_fit.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace vatrix {

namespace {

QString columnTitle(const QueryTableModel &model, const GridExportLayout &layout, int column)
{
    const QString title = model.columns().value(column).title;
    const QString band = layout.bandOf.value(column);
    // The grid shows "Nr." and "Data" under two bands; a flat file needs the band to tell them apart.
    return band.isEmpty() ? title : band + QStringLiteral(" / ") + title;
}

// A cell a spreadsheet would take for a formula is written as text: names come from other
// registers' archives too, and a file opened in Excel must never run what a name says.
QString neutralised(const QString &text, ListColumn::Kind kind)
{
    if (kind != ListColumn::Kind::Text || text.isEmpty())
        return text;
    const QChar first = text.front();
    if (first == u'=' || first == u'+' || first == u'-' || first == u'@')
        return u'\'' + text;
    return text;
}

QString delimited(const QString &text, QChar separator)
{
    const bool quote = text.contains(separator) || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r')
                       || text.startsWith(u' ') || text.endsWith(u' ');
    if (!quote)
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// In a ";"-separated file a Romanian spreadsheet reads "," as the decimal mark: amounts written
// with "." would come in as text that does not sum.
QString csvAmount(const QString &text, ListColumn::Kind kind)
{
    if (kind != ListColumn::Kind::Money)
        return text;
    QString amount = text;
    amount.replace(u'.', u',');
    return amount;
}

QString delimitedText(const QueryTableModel &model, const GridExportLayout &layout, QChar separator)
{
    const QString eol = QStringLiteral("\r\n");
    QString out = delimited(gridExportTitle(layout), separator) + eol + eol;
    QStringList titles;
    for (int c : layout.columns)
        titles << delimited(columnTitle(model, layout, c), separator);
    out += titles.join(separator) + eol;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c : layout.columns) {
            const ListColumn::Kind kind = model.columns().value(c).kind;
            const QString text = separator == u';' ? csvAmount(model.displayText(r, c), kind) : model.displayText(r, c);
            cells << delimited(neutralised(text, kind), separator);
        }
        out += cells.join(separator) + eol;
    }
    out += eol + delimited(gridExportFooter(layout), separator) + eol;
    return out;
}

// A cell of the aligned text on one line: each line break (CR LF, CR, LF and the other breaks
// of Unicode) becomes a visible pilcrow (U+00B6), a tab a blank, so that an application stays one line
// and its columns stay aligned.
QString oneLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\n\\r\\v\\f\\x{85}\\x{2028}\\x{2029}]"));
    QString line = text;
    line.replace(breaks, QStringLiteral("\u00B6"));
    line.replace(u'\t', u' ');
    return line;
}

QString alignedText(const QueryTableModel &model, const GridExportLayout &layout)
{
    QList<int> widths;
    for (int c : layout.columns) {
        qsizetype w = columnTitle(model, layout, c).size();
        for (int r = 0; r < model.rowCount(); ++r)
            w = std::max(w, oneLine(model.displayText(r, c)).size());
        widths << int(w);
    }
    auto line = [&](auto cellOf) {
        QStringList cells;
        for (int i = 0; i < layout.columns.size(); ++i) {
            const int c = layout.columns[i];
            const QString text = cellOf(c);
            const bool right = model.columns().value(c).alignment & Qt::AlignRight;
            cells << (right ? text.rightJustified(widths[i]) : text.leftJustified(widths[i]));
        }
        QString text = cells.join(u' ');
        while (text.endsWith(u' '))
            text.chop(1);
        return text + QStringLiteral("\r\n");
    };
    QString out = gridExportTitle(layout) + QStringLiteral("\r\n\r\n");
    out += line([&](int c) { return columnTitle(model, layout, c); });
    for (int r = 0; r < model.rowCount(); ++r)
        out += line([&](int c) { return oneLine(model.displayText(r, c)); });
    return out + QStringLiteral("\r\n") + gridExportFooter(layout) + QStringLiteral("\r\n");
}

QString htmlText(const QueryTableModel &model, const GridExportLayout &layout)
{
    const QString title = gridExportTitle(layout).toHtmlEscaped();
    QString out = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                                 "<style>table{border-collapse:collapse}th,td{border:1px solid #808080;padding:2px 4px}"
                                 "th{background:#DBE6EE}</style>\n</head>\n<body>\n<h3>%1</h3>\n<table>\n<thead>\n")
                      .arg(title);
    // Band row: a band spans its neighbouring shown columns; a column outside the bands spans both rows.
    QString bandRow = QStringLiteral("<tr>"), titleRow = QStringLiteral("<tr>");
    for (int i = 0; i < layout.columns.size(); ++i) {
        const int c = layout.columns[i];
        const QString band = layout.bandOf.value(c);
        const QString columnTitleText = model.columns().value(c).title.toHtmlEscaped();
        if (band.isEmpty()) {
            bandRow += QStringLiteral("<th rowspan=\"2\">%1</th>").arg(columnTitleText);
            continue;
        }
        titleRow += QStringLiteral("<th>%1</th>").arg(columnTitleText);
        if (i > 0 && layout.bandOf.value(layout.columns[i - 1]) == band)
            continue;
        int span = 1;
        while (i + span < layout.columns.size() && layout.bandOf.value(layout.columns[i + span]) == band)
            ++span;
        bandRow += QStringLiteral("<th colspan=\"%1\">%2</th>").arg(span).arg(band.toHtmlEscaped());
    }
    out += bandRow + QStringLiteral("</tr>\n") + titleRow + QStringLiteral("</tr>\n</thead>\n<tbody>\n");
    for (int r = 0; r < model.rowCount(); ++r) {
        out += QStringLiteral("<tr>");
        for (int c : layout.columns) {
            const ListColumn &column = model.columns()[c];
            const bool right = column.alignment & Qt::AlignRight;
            // Text cells stay text in Excel: a CNP must not turn into 1.8E+12.
            const QString style = column.kind == ListColumn::Kind::Text ? QStringLiteral(" style=\"mso-number-format:'\\@'\"")
                                                                        : QString();
            out += QStringLiteral("<td%1%2>%3</td>")
                       .arg(right ? QStringLiteral(" align=\"right\"") : QString(), style,
                            model.displayText(r, c).toHtmlEscaped());
        }
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</tbody>\n</table>\n<p>%1</p>\n</body>\n</html>\n").arg(gridExportFooter(layout).toHtmlEscaped());
    return out;
}

}  // namespace

QString gridExportTitle(const GridExportLayout &layout)
{
    QStringList pieces{layout.listTitle};
    if (!layout.office.trimmed().isEmpty())
        pieces << layout.office.trimmed();
    if (!layout.workMonth.isEmpty())
        pieces << QStringLiteral("luna ") + layout.workMonth;
    return pieces.join(QStringLiteral(" - "));
}

QString gridExportFooter(const GridExportLayout &layout)
{
    return QStringLiteral("Data exportului: ") + text::formatDate(layout.exportDate);
}

// Widths of the RTF table in twips, for Arial 8 pt: a generous average letter (capitals and digits
// are the widest), plus the cell's inner margins.
constexpr int RtfLetter = 105;
constexpr int RtfCellPadding = 2 * 57 + 40;
constexpr int RtfUsableWidth = 16838 - 2 * 567;  // landscape A4 less the margins
constexpr int RtfUsableHeight = 11906 - 2 * 567;
constexpr int RtfLineHeight = 184;       // a line of 8 pt text
constexpr int RtfRowPadding = 40;
constexpr int RtfHeadingHeight = 900;    // the heading line and the empty line under it

static int longestWord(const QString &text)
{
    int longest = 0;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
        longest = std::max(longest, int(word.size()));
    return longest;
}

// A bordered table on landscape A4. No column is narrower than its longest word, so names, CNPs
// and dates never break inside; the rest of the width goes where the texts are long. When the
// shown columns do not fit one page width, they continue on further pages, each table starting
// with the application number and name columns again; the title row repeats on every page.
// Text goes through the RTF engine's escaping (code page 1250 bytes as \'hh), so the result is ASCII.
static QString rtfText(const QueryTableModel &model, const GridExportLayout &layout)
{
    const QList<int> &columns = layout.columns;
    QList<int> least, wanted;  // twips
    for (int c : columns) {
        const QString title = columnTitle(model, layout, c);
        int word = longestWord(title), longest = int(title.size());
        for (int r = 0; r < model.rowCount(); ++r) {
            const QString text = model.displayText(r, c);
            word = std::max(word, longestWord(text));
            longest = std::max(longest, int(text.size()));
        }
        const int minimum = std::min(std::max(word, 2) * RtfLetter + RtfCellPadding, RtfUsableWidth);
        least << minimum;
        wanted << std::max(minimum, std::min(longest, 40) * RtfLetter + RtfCellPadding);
    }

    // Pages of columns: everything on one when the least widths allow, else the number and name
    // columns and as many of the others as fit, page after page.
    QList<int> repeated, others;
    for (int i = 0; i < columns.size(); ++i) {
        const QString field = model.columns().value(columns[i]).field;
        (field == QLatin1String("NR_CERE") || field == QLatin1String("SUBSEMN") ? repeated : others) << i;
    }
    auto sum = [](const QList<int> &widths, const QList<int> &which) {
        int total = 0;
        for (int i : which)
            total += widths[i];
        return total;
    };
    QList<QList<int>> pages;
    QList<int> all(columns.size());
    std::iota(all.begin(), all.end(), 0);
    if (sum(least, all) <= RtfUsableWidth || others.isEmpty() || sum(least, repeated) >= RtfUsableWidth) {
        pages << all;
    } else {
        for (qsizetype next = 0; next < others.size();) {
            QList<int> page = repeated;
            do
                page << others[next++];
            while (next < others.size() && sum(least, page) + least[others[next]] <= RtfUsableWidth);
            std::sort(page.begin(), page.end());  // in the order the grid shows them
            pages << page;
        }
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}}\r\n"
                     "\\paperw16838\\paperh11906\\landscape\\margl567\\margr567\\margt567\\margb567\\f0\\fs16\r\n";
    auto row = [&](const QList<int> &page, const QList<int> &widths, const QStringList &cells, bool title) {
        QByteArray line = title ? "\\trowd\\trgaph57\\trhdr\\trkeep" : "\\trowd\\trgaph57\\trkeep";
        int edge = 0;
        for (qsizetype k = 0; k < page.size(); ++k) {
            edge += widths[k];
            line += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx"
                    + QByteArray::number(edge);
        }
        line += "\r\n";
        for (int i : page)
            line += QByteArray("\\pard\\intbl") + (title ? "\\b " : " ") + TRTFReplace::EscapeValue(cells[i])
                    + (title ? "\\b0" : "") + "\\cell\r\n";
        line += "\\row\r\n";
        return line;
    };
    QStringList titles;
    for (int c : columns)
        titles << columnTitle(model, layout, c);
    // Lines a row takes in its cells (no column is narrower than its longest word, so texts wrap at blanks).
    auto linesOf = [](const QString &text, int width) {
        return sheet::linesOfText(text, (width - RtfCellPadding) / RtfLetter);
    };
    bool firstPage = true;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QList<int> &page = pages[p];
        // the page's width shared out: each column its least, the rest as far as its texts want it
        QList<int> widths;
        const int spare = RtfUsableWidth - sum(least, page);
        int want = 0;
        for (int i : page)
            want += wanted[i] - least[i];
        for (int i : page)
            widths << least[i] + (spare > 0 && want > 0 ? int(qint64(spare) * std::min(wanted[i] - least[i], spare) / std::max(want, spare)) : 0);
        QString heading = gridExportTitle(layout);
        if (pages.size() > 1)
            heading += QStringLiteral(" (partea %1 din %2)").arg(p + 1).arg(pages.size());
        auto rowHeight = [&](const QStringList &cells) {
            int lines = 1;
            for (qsizetype k = 0; k < page.size(); ++k)
                lines = std::max(lines, linesOf(cells[page[k]], widths[k]));
            return lines * RtfLineHeight + RtfRowPadding;
        };
        const int titleHeight = rowHeight(titles);
        // Each printed page starts with the heading and the title row: the rows are cut into
        // pages here, from a generous estimate of their heights, since not every word processor
        // repeats a table's title row by itself.
        int left = 0;
        for (int r = 0; r < model.rowCount() || (r == 0 && left == 0); ++r) {
            QStringList cells;
            if (r < model.rowCount())
                for (int c : columns)
                    cells << model.displayText(r, c);
            const int height = cells.isEmpty() ? 0 : rowHeight(cells);
            if (left == 0 || height > left) {
                // "\pagebb" on the heading: a "\page" right after a table is lost by some readers
                out += QByteArray(firstPage ? "\\pard" : "\\pard\\pagebb") + "\\b\\fs22 " + TRTFReplace::EscapeValue(heading)
                       + "\\b0\\fs16\\par\\pard\\par\r\n";
                out += row(page, widths, titles, true);
                firstPage = false;
                left = RtfUsableHeight - RtfHeadingHeight - titleHeight;
            }
            if (cells.isEmpty())
                break;
            out += row(page, widths, cells, false);
            left -= height;
        }
    }
    out += "\\pard\\par " + TRTFReplace::EscapeValue(gridExportFooter(layout)) + "\\par\r\n}\r\n";
    return QString::fromLatin1(out);
}

QString gridExportText(const QueryTableModel &model, const GridExportLayout &layout, GridExportFormat format)
{
    switch (format) {
    case GridExportFormat::Csv:
        return delimitedText(model, layout, u';');
    case GridExportFormat::TabText:
        return delimitedText(model, layout, u'\t');
    case GridExportFormat::Text:
        return alignedText(model, layout);
    case GridExportFormat::Rtf:
        return rtfText(model, layout);
    case GridExportFormat::Html:
        break;
    }
    return htmlText(model, layout);
}

bool writeGridExport(const QString &path, const QueryTableModel &model, const GridExportLayout &layout,
                     GridExportFormat format, QString *error)
{
    QByteArray bytes = gridExportText(model, layout, format).toUtf8();
    if (format != GridExportFormat::Html && format != GridExportFormat::Rtf)
        bytes.prepend("\xEF\xBB\xBF");
    return writeFileAtomically(path, bytes, error);
}

}  // namespace vatrix
