// The day a person reaches an age, around 29 February.

#include "core/text/birthday.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix::text;

TEST(Birthday, TheDayAnAgeIsReachedKeepsDayAndMonth)
{
    const struct {
        QDate born;
        int years;
        QDate turns;
    } cases[] = {
        {{2008, 2, 28}, 18, {2026, 2, 28}},
        {{2008, 2, 29}, 18, {2026, 3, 1}},   // a common year: the day after 28 February
        {{2008, 3, 1}, 18, {2026, 3, 1}},
        {{2006, 2, 28}, 18, {2024, 2, 28}},  // a leap year: not the 29th
        {{2008, 2, 29}, 16, {2024, 2, 29}},  // a leap year again: the day itself
        {{2000, 2, 29}, 100, {2100, 3, 1}},  // 2100 is no leap year
        {{2012, 12, 31}, 14, {2026, 12, 31}},
        {{2012, 1, 1}, 0, {2012, 1, 1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dayTurning(c.born, c.years), c.turns) << c.born.toString("dd.MM.yyyy").toStdString() << " +" << c.years;
    EXPECT_FALSE(dayTurning(QDate(), 18).isValid());
}
