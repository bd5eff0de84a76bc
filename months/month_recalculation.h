#pragma once
// "&Recalculeaza cererile" without a window: the current limits applied to every application of
// a month, logged as one action. The administration window and vatrix-cli both run this.

#include <QString>

#include <functional>

namespace vatrix {

class ActionLog;
class Store;
struct OfficeSettings;

struct RecalculationOutcome {
    bool ok = false;
    QString title;    ///< "Recalculare cereri"
    QString message;  ///< the text the message dialog shows (an error when !ok)
    int changed = 0;  ///< rows whose values changed
    qint64 rows = 0;  ///< applications of the month
};

/// Called with (done, total) as the applications are recalculated, every 100 rows.
using RecalculationProgress = std::function<void(qint64 done, qint64 total)>;

/// Recalculates the applications of `monthText` ("MM.YYYY") with `office`'s limits and amounts
/// and logs "Recalculare cereri." in the same change. Refuses, changing nothing, when no month is
/// given. Errors of the tables, the key store or the log propagate (dbf::DbError,
/// std::runtime_error) with no row changed and nothing logged.
RecalculationOutcome recalculateApplications(Store &store, const OfficeSettings &office, ActionLog &log,
                                             const QString &monthText, const RecalculationProgress &progress = {});

}  // namespace vatrix
