// months, recalc: the working months and the recalculation of a month.

#include "cli/commands.h"
#include "cli/invocation.h"
#include "months/month_recalculation.h"
#include "months/working_months.h"

namespace vatrix::cli {

int runMonths(const QStringList &arguments)
{
    Invocation run(QStringLiteral("months"),
                   QStringLiteral("Listeaza lunile de lucru (Luni.lst), cele adaugate ultimele intai; cu --current, "
                                  "doar luna in lucru."),
                   arguments);
    run.addOption({QStringLiteral("current"), QStringLiteral("Doar luna in lucru a programului.")});
    if (const auto exit = run.parse())
        return *exit;
    if (run.isSet(QStringLiteral("current"))) {
        Session *session = run.openSession();
        if (!session)
            return Failed;
        if (session->workMonth().isEmpty())
            return run.fail(QStringLiteral("Luna"), QStringLiteral("Nu este aleasa o luna de lucru."));
        run.output(session->workMonth());
        return Done;
    }
    const QString data = run.dataFolder();
    if (data.isEmpty())
        return Failed;
    for (const QString &month : WorkingMonths(data).load())
        run.output(month);
    return Done;
}

int runRecalculate(const QStringList &arguments)
{
    Invocation run(QStringLiteral("recalc"),
                   QStringLiteral("Recalculeaza cererile unei luni cu limitele, procentele si suplimentele memorate in "
                                  "Vatrix.set (comanda \"Recalculeaza cererile\" din administrare)."),
                   arguments);
    run.addMonthOption();
    if (const auto exit = run.parse())
        return *exit;
    QString month;
    Session *session = run.openSessionOnMonth(&month);
    if (!session)
        return run.exitCode();
    run.phase(QStringLiteral("Recalculez cererile..."));
    return run.guarded(QStringLiteral("Recalculare cereri"), [&]() -> int {
        const RecalculationOutcome outcome =
            recalculateApplications(session->store(), session->office(), session->log(), month,
                                    [&](qint64 done, qint64 total) { run.progress(done, total); });
        if (!outcome.ok)
            return run.fail(outcome.title, outcome.message);
        run.output(QStringLiteral("%1\t%2 cereri\t%3 modificate").arg(month).arg(outcome.rows).arg(outcome.changed));
        run.info(outcome.message);
        return Done;
    });
}

}  // namespace vatrix::cli
