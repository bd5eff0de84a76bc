#pragma once
// The bulk edits of the work month started from the applications list: carrying the
// applications of another month over into it, deleting those whose applicant also applied in
// another month, setting the number of months of all of them and the application date of a
// range. Each is one change of the tables, its log line included: a failure (thrown as
// dbf::DbError or std::runtime_error from the key store) leaves every row as it was and logs
// nothing. No widgets.

#include <QDate>
#include <QString>

#include <functional>

namespace vatrix {

class ActionLog;
class Store;

/// progress(done, total): called before the first row and after every row.
using BulkProgress = std::function<void(int done, int total)>;

struct CarryOverOutcome {
    int conflicts = 0;          ///< copied applicants that already have an application in the target
    QString firstConflictName;  ///< SUBSEMN of the first of them
    QString firstConflictCnp;   ///< its CNP
    int applications = 0;       ///< applications stored (0 when there was a conflict)
    int members = 0;            ///< members stored with them
};

/// "Exista N CNP-uri care exista deja!\rDe exemplu: <name> CNP: <cnp> !!" for a refused carry-over.
QString carryOverConflictMessage(const CarryOverOutcome &outcome);
/// "Au fost copiate in luna <target> N cereri cu M membri din luna <source>." for a carry-over
/// that stored its rows, so that the clerk sees what the month received.
QString carryOverDoneMessage(const CarryOverOutcome &outcome, const QString &sourceMonth, const QString &targetMonth);

/// Copies into month `targetMonth` (text MM.YYYY) the applications of `sourceMonth` that are
/// neither ceased nor rejected, with their members, under new keys from the key store. The
/// number of months counts down by one, a period that ended (0) starts again at 5, and TOTAL
/// becomes NR_LUNI x VALMAX; every other field is kept. When any copied applicant (by CNP)
/// already has an application in the target month nothing is stored and no key is drawn.
/// Applications and members are stored in one transaction. On success logs
/// "Adaugare Cereri din luna <sourceMonth>".
CarryOverOutcome CarryOverApplications(Store &store, ActionLog &log, const QString &sourceMonth,
                                       const QString &targetMonth, const BulkProgress &progress = {});

/// Deletes from `workMonth` the applications whose CNP also has an application in `otherMonth`,
/// with their members, in one transaction; returns the number of applications deleted. Logs
/// "Stergere Cereri care sunt si in luna <otherMonth>".
int DeleteApplicationsInOtherMonth(Store &store, ActionLog &log, const QString &otherMonth, const QString &workMonth);

/// 1..5: the numbers of months a heating-season application may cover.
bool validMonthCount(qint64 months);

/// Sets NR_LUNI of every application of `workMonth` to `months` (rejected ones included) and,
/// where CUANTUM is above 1, TOTAL to months x VALMAX; all rows in one transaction. Returns the
/// number of rows, -1 (changing nothing) when `months` is not valid. Logs "Modificare Numar luni.".
int SetMonthCount(Store &store, ActionLog &log, const QString &workMonth, int months, const BulkProgress &progress = {});

/// What is wrong with an application-number range, in the order the date dialog checks it.
enum class RangeProblem { None, FromZero, ToZero, Reversed };
RangeProblem checkApplicationRange(qint64 from, qint64 to);

/// Sets DATACERE of the applications of `workMonth` numbered from..to (NR_CERE, inclusive) and
/// returns how many changed; 0 and nothing changed when the range has a problem. With a `log`,
/// logs "Modificare Data Cereri." in the same change.
int SetApplicationDate(Store &store, const QString &workMonth, qint64 from, qint64 to, QDate date,
                       ActionLog *log = nullptr);

}  // namespace vatrix
