#pragma once
// Values the data folder holds that the program cannot read as what they should be: fields of
// the applications whose bytes are not a number or a date, settings of the computation that are
// not numbers. The program reads such a value as blank or 0 without a word; the data folder's
// check lists them so that the office can correct them. No widgets.

#include <QString>
#include <QStringList>

#include <optional>

namespace vatrix {

struct OfficeSettings;

namespace dbf {
class Database;
}

/// The number (N, F) and date (D) fields of the applications table attached as `table` whose
/// stored text is not blank and not a value of their kind, one line per value, named by the
/// application's key: "Cererea NRCRT 17: LUNACRT are \"2026AB99\", care nu este un numar". In
/// record order, then field order. Throws dbf::DbError when the table cannot be read.
/// With `monthKey`, only the applications of that month; with `fields`, only those fields.
QStringList unreadableApplicationValues(dbf::Database &db, const QString &table, std::optional<int> monthKey = {},
                                        const QStringList &fields = {});

/// The fields of an application that the month's recalculation computes from.
QStringList computationFields();

/// The settings of the computation that are not numbers, one line each:
/// "Vatrix.set: SETARI/Lim1 are \"abc\", care nu este un numar".
QStringList unreadableComputationSettings(const OfficeSettings &office);

}  // namespace vatrix
