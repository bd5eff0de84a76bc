#pragma once
// Numbering of the mayor's dispositions: gives a number and a date to the applications of the
// work month whose application numbers fall in a range, optionally only one category, either
// consecutive numbers or one shared number. No widgets.

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace vatrix {

class ActionLog;
class Store;

enum class DispositionCategory {
    All,                  ///< "Toate cererile"
    Approved,             ///< "Aprobate": approved without modification
    ApprovedWithChanges,  ///< "Aprobate cu modificare"
    Rejected,             ///< "Respinse"
};

/// The choices in the order the dialog lists them.
const QStringList &dispositionCategoryNames();

struct DispositionNumbering {
    qint64 fromApplication = 0;  ///< first application number (NR_CERE) of the range
    qint64 toApplication = 0;    ///< last one, inclusive
    qint64 firstNumber = 0;      ///< first disposition number
    QDate date;                  ///< disposition date
    bool clearOthers = false;    ///< every application of the month loses its number and date first
    bool sameNumber = false;     ///< every selected application gets firstNumber
    DispositionCategory category = DispositionCategory::All;
};

/// What is wrong with the inputs, in the order the dialog checks them.
enum class NumberingProblem { None, FromZero, ToZero, FirstNumberZero, RangeReversed };
NumberingProblem checkNumbering(const DispositionNumbering &numbering);

/// Numbers the applications of month `monthKey` in application-number order (ties by key) and
/// returns how many were numbered. All changes are one transaction: a failure leaves every row as
/// it was and throws dbf::DbError. `progress(done, total)` is called before the first and after
/// every row. Refuses (returns 0, changes nothing) when checkNumbering finds a problem. With a
/// `log`, logs "Numerotare Dispozitii." in the same change.
int NumberDispositions(Store &store, int monthKey, const DispositionNumbering &numbering,
                       const std::function<void(int done, int total)> &progress = {}, ActionLog *log = nullptr);

}  // namespace vatrix
