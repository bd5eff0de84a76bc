#pragma once
// Month keys: year * 12 + month - 1; text form "MM.YYYY".
// The keys 1 and 2 are reserved for the households imported from the VMG and ASF registers.

#include <QDate>
#include <QString>
#include <QStringView>

namespace vatrix {

constexpr int kVmgMonthKey = 1;
constexpr int kAsfMonthKey = 2;

/// "MM.YYYY" -> key; the parts before and after the first "." are read as integers;
/// 0 when the text is not of that form.
int MonthKey(QStringView text);
/// key -> "MM.YYYY" ((key mod 12) + 1 on two digits, ".", key div 12).
QString MonthText(int key);
/// The first day of the month of `key`; a null date for a key that names no month of a year
/// (0, or the registers' reserved keys).
QDate MonthStart(int key);
/// The months of the heating season from the month of `key` to March, both counted: 5 for
/// November, 1 for March; 0 for a month outside the season.
int SeasonMonthsLeft(int key);
/// 1..12 -> the Romanian month name in lower case; empty for any other number.
QString MonthName(int month);

}  // namespace vatrix
