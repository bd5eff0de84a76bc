#include "months/month_recalculation.h"

#include "applications/aid_computation.h"
#include "applications/stored_values_check.h"
#include "core/action_log.h"
#include "core/office_settings.h"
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
    // A limit, percentage or amount nobody can read would be computed as 0 without a word.
    outcome.message = office.computationProblem();
    if (!outcome.message.isEmpty())
        return outcome;
    const int key = MonthKey(monthText);
    // So would a stored number of the month's applications that does not read: the application
    // would be rejected for an income of 0 members, its amounts blanked.
    if (const QStringList unread = unreadableApplicationValues(store.db(), QStringLiteral("Cereri"), key, computationFields());
        !unread.isEmpty()) {
        outcome.message = u'\r' + unread.first() + QStringLiteral("!\rCorectati valoarea inainte de recalculare; nimic nu a fost schimbat.");
        return outcome;
    }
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
