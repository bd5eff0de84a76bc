#include "core/text/birthday.h"

namespace vatrix::text {

QDate dayTurning(const QDate &born, int years)
{
    if (!born.isValid())
        return {};
    const int year = born.year() + years;
    // QDate::addYears would clamp 29 February to the 28th, a day before the person's age is full.
    if (born.month() == 2 && born.day() == 29 && !QDate::isLeapYear(year))
        return QDate(year, 3, 1);
    return QDate(year, born.month(), born.day());
}

}  // namespace vatrix::text
