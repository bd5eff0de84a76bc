#include "reports/dispositions/dispositions_blocks.h"

#include <QList>
#include <QRegularExpression>

namespace vatrix {

namespace {

const QRegularExpression &markerPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\[(DACA|SFARSIT) ([A-Z][A-Z ]*[A-Z])\\]"));
    return pattern;
}

// Opened minus closed groups of one line; escaped braces ("\{", "\}") and "\\" are text.
int braceBalance(QByteArrayView line)
{
    int balance = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '\\')
            ++i;
        else if (line[i] == '{')
            ++balance;
        else if (line[i] == '}')
            --balance;
    }
    return balance;
}

// The template's lines, each with its own line end (CR LF, LF or a lone CR).
QList<QByteArrayView> linesOf(const QByteArray &rtf)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\n' || (rtf[i] == '\r' && (i + 1 >= rtf.size() || rtf[i + 1] != '\n'))) {
            lines.append(QByteArrayView(rtf).sliced(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < rtf.size())
        lines.append(QByteArrayView(rtf).sliced(start));
    return lines;
}

}  // namespace

bool HasTemplateBlocks(const QByteArray &rtf)
{
    return markerPattern().match(QString::fromLatin1(rtf)).hasMatch();
}

std::optional<QByteArray> KeepTemplateBlocks(const QByteArray &rtf, const QHash<QString, bool> &conditions, QString *error)
{
    struct Open {
        QString name;
        bool kept;
    };
    QList<Open> open;
    int droppedBalance = 0;  // of the lines dropped since the outermost dropped block opened
    auto keeping = [&] { return open.isEmpty() || open.last().kept; };
    auto refuse = [&](const QString &why, int lineNumber) -> std::optional<QByteArray> {
        *error = QStringLiteral("%1 (randul %2 al modelului)").arg(why).arg(lineNumber);
        return std::nullopt;
    };
    QByteArray out;
    out.reserve(rtf.size());
    int lineNumber = 0;
    for (const QByteArrayView line : linesOf(rtf)) {
        ++lineNumber;
        const QRegularExpressionMatch marker = markerPattern().match(QString::fromLatin1(line));
        if (!marker.hasMatch()) {
            if (keeping())
                out += line;
            else
                droppedBalance += braceBalance(line);
            continue;
        }
        const QString tag = marker.captured(0);
        if (braceBalance(line) != 0)
            return refuse(QStringLiteral("Marcajul %1 nu este un paragraf de sine statator").arg(tag), lineNumber);
        const QString name = marker.captured(2);
        if (marker.captured(1) == QLatin1String("DACA")) {
            if (!conditions.contains(name))
                return refuse(QStringLiteral("Blocul %1 nu este cunoscut").arg(tag), lineNumber);
            const bool wasKeeping = keeping();
            open.append({name, wasKeeping && conditions.value(name)});
            if (wasKeeping && !keeping())
                droppedBalance = 0;
            continue;
        }
        if (open.isEmpty() || open.last().name != name)
            return refuse(QStringLiteral("Marcajul %1 nu inchide blocul deschis").arg(tag), lineNumber);
        const bool wasKeeping = keeping();
        open.removeLast();
        if (!wasKeeping && keeping() && droppedBalance != 0)
            return refuse(QStringLiteral("Blocul %1 nu se poate lasa deoparte: acoladele lui nu se inchid").arg(name),
                          lineNumber);
    }
    if (!open.isEmpty())
        return refuse(QStringLiteral("Blocul [DACA %1] nu are [SFARSIT %1]").arg(open.last().name), lineNumber);
    return out;
}

}  // namespace vatrix
