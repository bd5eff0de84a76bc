#include "applications/grid_export.h"

#include "core/file_utils.h"
#include "core/query_model.h"
#include "core/text/formats.h"
#include "documents/rtf/rtf_replace.h"


#include <algorithm>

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
        for (int c : layout.columns)
            cells << delimited(neutralised(model.displayText(r, c), model.columns().value(c).kind), separator);
        out += cells.join(separator) + eol;
    }
    out += eol + delimited(gridExportFooter(layout), separator) + eol;
    return out;
}

QString alignedText(const QueryTableModel &model, const GridExportLayout &layout)
{
    QList<int> widths;
    for (int c : layout.columns) {
        qsizetype w = columnTitle(model, layout, c).size();
        for (int r = 0; r < model.rowCount(); ++r)
            w = std::max(w, model.displayText(r, c).size());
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
        out += line([&](int c) { return model.displayText(r, c); });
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

// A bordered table on landscape A4; column widths follow the longest text of each column.
// Text goes through the RTF engine's escaping (code page 1250 bytes as \'hh), so the result is ASCII.
static QString rtfText(const QueryTableModel &model, const GridExportLayout &layout)
{
    const QList<int> &columns = layout.columns;
    QList<int> lengths;
    for (int c : columns) {
        int longest = int(columnTitle(model, layout, c).size());
        for (int r = 0; r < model.rowCount(); ++r)
            longest = std::max(longest, int(model.displayText(r, c).size()));
        lengths << std::clamp(longest, 3, 40);
    }
    const int usable = 16838 - 2 * 567;  // page width in twips less the margins
    int total = 0;
    for (int n : lengths)
        total += n;
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}}\r\n"
                     "\\paperw16838\\paperh11906\\landscape\\margl567\\margr567\\margt567\\margb567\\f0\\fs16\r\n";
    out += "\\pard\\b\\fs22 " + TRTFReplace::EscapeValue(gridExportTitle(layout)) + "\\b0\\fs16\\par\\par\r\n";
    auto row = [&](const QStringList &cells, bool bold) {
        QByteArray line = "\\trowd\\trgaph57\\trhdr";
        if (!bold)
            line.chop(6);  // only the title row repeats on every page
        int edge = 0;
        for (int i = 0; i < cells.size(); ++i) {
            edge += std::max(1, usable * lengths[i] / std::max(total, 1));
            line += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx"
                    + QByteArray::number(edge);
        }
        line += "\r\n";
        for (const QString &cell : cells)
            line += QByteArray("\\pard\\intbl") + (bold ? "\\b " : " ") + TRTFReplace::EscapeValue(cell) + (bold ? "\\b0" : "")
                    + "\\cell\r\n";
        line += "\\row\r\n";
        return line;
    };
    QStringList titles;
    for (int c : columns)
        titles << columnTitle(model, layout, c);
    out += row(titles, true);
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c : columns)
            cells << model.displayText(r, c);
        out += row(cells, false);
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
