/*
 * Writes and reads dates and numbers in a notation free of the locale, and tidies strings. Numbers
 * pass through to_chars or from_chars, and the written ones are then touched up as text. Bad input
 * shows in the result: an invalid date or nullopt when reading, an empty text or "0" when writing.
 */
#include "core/text/formats.h"

#include <charconv>
#include <cmath>

namespace vatrix::text {

QString formatDate(QDate date)
{
    if (!date.isValid())
        return QString();
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.year(), 4, 10, QChar(u'0'));
}

QDate parseDate(QStringView text)
{
    text = text.trimmed();
    const auto parts = text.split(u'.');
    if (parts.size() != 3)
        return QDate();
    bool okD = false, okM = false, okY = false;
    const int d = parts[0].toInt(&okD);
    const int m = parts[1].toInt(&okM);
    const int y = parts[2].toInt(&okY);
    if (!okD || !okM || !okY || parts[2].size() != 4)
        return QDate();
    // QDate refuses days that do not exist, so "31.02.2024" passes the checks above and still
    // gives an invalid date.
    return QDate(y, m, d);
}

QString formatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return QStringLiteral("0");
    QString out = QString::fromLatin1(buf, res.ptr - buf);
    // "-0.00" reads badly in a document
    bool allZero = true;
    for (QChar c : out)
        if (c != u'-' && c != u'0' && c != u'.')
            allZero = false;
    // A small negative keeps its sign when it rounds to zero: -0.004 with two decimals prints
    // "-0.00" and becomes "0.00".
    if (allZero && out.startsWith(u'-'))
        out.remove(0, 1);
    return out;
}

QString formatGeneral(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    if (value == 0)
        return QStringLiteral("0");
    char buf[400];
    const double magnitude = std::fabs(value);
    std::to_chars_result res;
    if (magnitude >= 1e15 || magnitude < 1e-5)
        res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    else {
        // Fixed notation with as many decimals as 15 significant digits leave, trailing zeros cut.
        const int intDigits = magnitude >= 1 ? int(std::floor(std::log10(magnitude))) + 1 : 0;
        int decimals = 15 - intDigits;
        // Zeros right after the point are not significant and add to the count: log10 of 0.05
        // floors to -2, hence 16 decimals.
        if (magnitude < 1)
            decimals = 15 - int(std::floor(std::log10(magnitude))) - 1;
        res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    }
    if (res.ec != std::errc())
        return QStringLiteral("0");
    QString out = QString::fromLatin1(buf, res.ptr - buf);
    // Only zeros after a point may go: 100 must keep its own, and so must the exponent of 1.5e+20.
    if (out.contains(u'.') && !out.contains(u'e')) {
        while (out.endsWith(u'0'))
            out.chop(1);
        if (out.endsWith(u'.'))
            out.chop(1);
    }
    return out;
}

std::optional<double> parseNumber(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    QByteArray latin = text.toLatin1();
    const char *first = latin.constData();
    const char *last = first + latin.size();
    // from_chars does not accept a leading plus.
    if (*first == '+')
        ++first;
    double value = 0;
    auto res = std::from_chars(first, last, value, std::chars_format::fixed);
    // The fixed format stops at an exponent, so "1e5" ends before last and is refused.
    if (res.ec != std::errc() || res.ptr != last || !std::isfinite(value))
        return std::nullopt;  // from_chars also takes "nan" and "inf"
    return value;
}

QString cleanText(QStringView text)
{
    QString out = text.trimmed().toString();
    out.replace(u'"', u' ');
    // One pass only halves a run of blanks, four to two, hence the loop.
    while (out.contains(QLatin1String("  ")))
        out.replace(QLatin1String("  "), QLatin1String(" "));
    return out;
}

QString ReplaceAll(QString text, QStringView what, QStringView with)
{
    if (what.isEmpty())
        return text;
    if (with.contains(what)) {
        text.replace(what.toString(), with.toString());
        return text;
    }
    // Searching from the front again catches matches that a replacement forms: removing "ab" from
    // "aabb" gives "ab", then an empty text.
    qsizetype at;
    while ((at = text.indexOf(what)) >= 0)
        text.replace(at, what.size(), with.toString());
    return text;
}

}  // namespace vatrix::text
