#pragma once
// The program's fixed formats: "." as decimal separator, dates "dd.MM.yyyy", whatever the
// machine's locale says. Every number or date written to a table, a settings file, a document
// or an export goes through these functions.

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

namespace vatrix::text {

/// "dd.MM.yyyy"; an invalid date gives an empty text.
QString formatDate(QDate date);
/// Reads "d.M.yyyy" / "dd.MM.yyyy" (blanks around are ignored); invalid or empty gives an invalid date.
QDate parseDate(QStringView text);

/// Fixed number of decimals, "." separator, no thousands separator, correctly rounded.
QString formatFixed(double value, int decimals);
/// Shortest decimal text with at most 15 significant digits ("1.7", "126", "0.82").
QString formatGeneral(double value);
/// Reads a number written with "." (blanks around ignored); nullopt when it is not one.
std::optional<double> parseNumber(QStringView text);

/// Text cleaning applied before a text is stored: trim, double quotes to blanks,
/// runs of blanks reduced to one.
QString cleanText(QStringView text);

/// Replaces every occurrence of a non-empty `what` by `with`, searching again from the start after
/// each replacement. An empty `what` leaves the text unchanged. A `with` that contains `what`
/// would never end; it is replaced in one left-to-right pass instead.
QString ReplaceAll(QString text, QStringView what, QStringView with);

}  // namespace vatrix::text
