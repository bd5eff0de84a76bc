#include "months/month_recalculation.h"

#include "applications/aid_computation.h"
#include "core/action_log.h"
#include "core/store.h"
#include "core/text/month_key.h"

namespace vatrix {

RecalculationOutcome recalculateApplications(Store &store, const OfficeSettings &office, ActionLog &log,
                                             const QString &monthText, const RecalculationProgress &progress)
{
    RecalculationOutcome outcome;
    outcome.title = QStringLiteral("Recalculare cereri");
    // A month text is "MM.YYYY"; anything shorter means none was chosen.
    if (monthText.size() <= 6 || MonthKey(monthText) == 0) {
        outcome.message = QStringLiteral("Alegeti mai intai o luna de la butonul Perioada!");
        return outcome;
    }
    const int key = MonthKey(monthText);
    {
        dbf::Query q(store.db(), QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT=?"), {key});
        if (q.next())
            outcome.rows = q.integer(0);
    }
    qint64 done = 0;
    if (progress)
        progress(0, outcome.rows);
    outcome.changed = RecalculateMonth(store, office, key, [&] {
        done = std::min(done + 100, outcome.rows);
        if (progress)
            progress(done, outcome.rows);
    }, [&] { log.LogAction(QStringLiteral("Recalculare cereri.")); });
    outcome.ok = true;
    outcome.message = QStringLiteral("Recalcularea s-a incheiat cu succes!");
    return outcome;
}

}  // namespace vatrix
