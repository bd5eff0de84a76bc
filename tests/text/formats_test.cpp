/*
 * Checks the text forms of dates, numbers and months that must not vary with the system's locale,
 * and the clean-up of typed text. Parsers report bad input through an invalid date, an empty
 * optional or month key 0.
 */
#include "core/text/formats.h"
#include "core/text/month_key.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

#include <clocale>

using namespace vatrix;
using namespace vatrix::text;

TEST(Formats, DatesAreDayMonthYearWithDots)
{
    EXPECT_EQ(formatDate(QDate(2023, 8, 1)), "01.08.2023");
    EXPECT_EQ(formatDate(QDate()), "");
    EXPECT_EQ(parseDate(u" 1.8.2023 "), QDate(2023, 8, 1));
    EXPECT_FALSE(parseDate(u"31.02.2023").isValid());
    EXPECT_FALSE(parseDate(u"2023-08-01").isValid());
}

TEST(Formats, NumbersIgnoreTheLocale)
{
    // A Romanian locale has a decimal comma, which would show up in any conversion that follows
    // the C locale.
    std::setlocale(LC_ALL, "ro_RO.UTF-8");  // harmless when the locale is not installed
    EXPECT_EQ(formatFixed(1234.5, 2), "1234.50");
    EXPECT_EQ(formatFixed(-0.001, 2), "0.00");
    EXPECT_EQ(formatGeneral(1.7), "1.7");
    EXPECT_EQ(formatGeneral(126), "126");
    EXPECT_EQ(formatGeneral(0.1 + 0.2), "0.3");
    EXPECT_EQ(parseNumber(u" 0.82 ").value(), 0.82);
    EXPECT_FALSE(parseNumber(u"0,82").has_value());
    EXPECT_FALSE(parseNumber(u"abc").has_value());
    EXPECT_FALSE(parseNumber(u"nan").has_value());
    EXPECT_FALSE(parseNumber(u"-inf").has_value());
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

TEST(Formats, CleanTextAndReplaceAll)
{
    // trimmed first, so a closing quote leaves one blank behind (fields are blank-padded anyway)
    EXPECT_EQ(cleanText(u"  POPESCU   \"ION\"  "), "POPESCU ION ");
    EXPECT_EQ(cleanText(u"a\"\"b"), "a b");
    // One pass would leave "aa"; the result is searched again until no match is left.
    EXPECT_EQ(ReplaceAll("aaaa", u"aa", u"a"), "a");
    EXPECT_EQ(ReplaceAll("abc", u"", u"x"), "abc");
    EXPECT_EQ(ReplaceAll("[A][A]", u"[A]", u"x[A]"), "x[A]x[A]");  // no endless loop
}

TEST(MonthKeys, TextKeyAndName)
{
    EXPECT_EQ(MonthKey(u"08.2023"), 24283);
    EXPECT_EQ(MonthText(24283), "08.2023");
    // Month 13 is not refused: 2023 x 12 + 12 = 24288, the same key as 01.2024.
    EXPECT_EQ(MonthKey(u"13.2023"), 24288);
    EXPECT_EQ(MonthKey(u"2023"), 0);
    EXPECT_EQ(MonthKey(u"ab.2023"), 0);
    EXPECT_EQ(MonthText(0), "01.0");
    EXPECT_EQ(MonthName(1), "ianuarie");
    EXPECT_EQ(MonthName(12), "decembrie");
    EXPECT_EQ(MonthName(13), "");
}
