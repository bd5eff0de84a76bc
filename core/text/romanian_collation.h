#pragma once
// Alphabetical order of Romanian names: A Ă Â B C D E F G H I Î J ... S Ş T Ţ U V W X Y Z.
// Case does not count, Ş/Ș and Ţ/Ț (cedilla or comma below) are one letter, and the accents of
// other languages' letters (É, Ö, ...) do not count either. Code-point order would put Ş, Ţ and Î
// after Z.

#include <QChar>
#include <QStringView>

namespace vatrix::text {

/// <0, 0 or >0 as `a` comes before, with or after `b` in Romanian order.
int romanianCompare(QStringView a, QStringView b);
/// The same over UTF-8 bytes (what SQLite hands a collation).
int romanianCompareUtf8(const char *a, int aSize, const char *b, int bSize);

/// The letter of the Latin alphabet a letter is written on, upper case: 'S' for 'ș' and 'Ş',
/// 'A' for 'ă'; any other character unchanged.
QChar baseLetter(QChar c);

/// Name of the SQLite collation the table engine registers ("ORDER BY SUBSEMN COLLATE RO").
inline constexpr const char *RomanianCollationName = "RO";
/// Name of the SQL function giving the base letter of a text's first character
/// ("RO_INITIAL(SUBSEMN) BETWEEN 'S' AND 'T'" takes Ş and Ţ names too).
inline constexpr const char *RomanianInitialFunction = "RO_INITIAL";

}  // namespace vatrix::text
