// months, recalc: the working months and the recalculation of a month.

#include "cli/commands.h"
#include "cli/invocation.h"
#include "cli/month_options.h"
#include "core/text/month_key.h"
#include "months/month_recalculation.h"
#include "months/working_months.h"

namespace vatrix::cli {

QString chosenMonth(Invocation &run, Session &session, int *exit)
{
    if (run.isSet(QStringLiteral("month"))) {
        const QString text = run.value(QStringLiteral("month")).trimmed();
        // Only the program's own form: two-digit month, a point, four-digit year.
        if (text.size() != 7 || MonthKey(text) == 0 || MonthText(MonthKey(text)) != text) {
            *exit = run.usageError(QStringLiteral("--month cere o luna LL.AAAA, de exemplu 11.2026."));
            return QString();
        }
        return text;
    }
    if (session.workMonth().size() <= 6) {
        *exit = run.fail(QStringLiteral("Luna"), QStringLiteral("Alegeti mai intai o luna de la butonul Perioada! "
                                                               "(sau dati --month LL.AAAA)"));
        return QString();
    }
    return session.workMonth();
}

int runMonths(const QStringList &arguments)
{
    Invocation run(QStringLiteral("months"),
                   QStringLiteral("Listeaza lunile de lucru (Luni.lst), cele adaugate ultimele intai; cu --current, "
                                  "doar luna in lucru."),
                   arguments);
    run.addOption({QStringLiteral("current"), QStringLiteral("Doar luna in lucru a programului.")});
    if (const auto exit = run.parse())
        return *exit;
    if (!run.positional().isEmpty())
        return run.usageError(QStringLiteral("Prea multe argumente."));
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
    run.addOption(monthOption());
    if (const auto exit = run.parse())
        return *exit;
    if (!run.positional().isEmpty())
        return run.usageError(QStringLiteral("Prea multe argumente."));
    Session *session = run.openSession();
    if (!session)
        return Failed;
    int exit = Done;
    const QString month = chosenMonth(run, *session, &exit);
    if (month.isEmpty())
        return exit;
    run.phase(QStringLiteral("Recalculez cererile..."));
    try {
        const RecalculationOutcome outcome =
            recalculateApplications(session->store(), session->office(), session->log(), month,
                                    [&](qint64 done, qint64 total) { run.progress(done, total); });
        if (!outcome.ok)
            return run.fail(outcome.title, outcome.message);
        run.output(QStringLiteral("%1\t%2 cereri\t%3 modificate").arg(month).arg(outcome.rows).arg(outcome.changed));
        run.info(outcome.message);
    } catch (const std::exception &e) {
        return run.fail(QStringLiteral("Recalculare cereri"), QString::fromUtf8(e.what()));
    }
    return Done;
}

}  // namespace vatrix::cli
