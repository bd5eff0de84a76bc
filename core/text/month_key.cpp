#include "core/text/month_key.h"

namespace vatrix {

int MonthKey(QStringView text)
{
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return 0;
    bool okMonth = false, okYear = false;
    const int month = text.left(dot).trimmed().toInt(&okMonth);
    const int year = text.mid(dot + 1).trimmed().toInt(&okYear);
    if (!okMonth || !okYear)
        return 0;
    // Months count from 0 within the year: "03.2024" gives 2024 * 12 + 2 = 24290, which MonthText
    // splits back into month 3 and year 2024.
    return year * 12 + month - 1;
}

QString MonthText(int key)
{
    return QStringLiteral("%1.%2").arg(key % 12 + 1, 2, 10, QChar(u'0')).arg(key / 12);
}

QDate MonthStart(int key)
{
    if (key <= kAsfMonthKey)
        return QDate();
    return QDate(key / 12, key % 12 + 1, 1);
}

int SeasonMonthsLeft(int key)
{
    const int month = key % 12 + 1;
    if (month >= 11)
        return 5 - (month - 11);
    if (month <= 3)
        return 4 - month;
    return 0;
}

QString MonthName(int month)
{
    static const char *const names[] = {"ianuarie", "februarie", "martie",     "aprilie",
                                        "mai",      "iunie",     "iulie",      "august",
                                        "septembrie", "octombrie", "noiembrie", "decembrie"};
    if (month < 1 || month > 12)
        return QString();
    return QString::fromLatin1(names[month - 1]);
}

}  // namespace vatrix
