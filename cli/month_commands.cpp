// months, month-add, month-delete, recalc: the working months and the recalculation of a month.

#include "cli/commands.h"
#include "cli/invocation.h"
#include "months/month_recalculation.h"
#include "months/working_months.h"

#include <QRegularExpression>

namespace vatrix::cli {

int runMonths(const QStringList &arguments)
{
    Invocation run(QStringLiteral("lista-luni"),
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
    // A deletion cut short is finished or undone by opening the data folder, before the list is read.
    if (WorkingMonths(data).hasInterruptedDeletion() && !run.openSession())
        return Failed;
    for (const QString &month : WorkingMonths(data).load())
        run.output(month);
    return Done;
}

namespace {

// "MM.YYYY" as the add dialog makes it (a month of 2006 .. next year), else empty.
QString monthArgument(const QString &text)
{
    // One or two digits for the month and exactly four for the year: "3.2024" and "03.2024" both
    // reach newMonthText as 3 and 2024, so they end as the same text. The callers compare and
    // store that text, not the one typed.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,2})\\.([0-9]{4})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    return m.hasMatch() ? WorkingMonths::newMonthText(m.captured(1).toInt(), m.captured(2).toInt()) : QString();
}

}  // namespace

int runAddMonth(const QStringList &arguments)
{
    Invocation run(QStringLiteral("adaugare-luna"),
                   QStringLiteral("Adauga o luna de lucru in lista lunilor (ca butonul Adauga luna al ferestrei Perioada); "
                                  "cu --work devine si luna in lucru."),
                   arguments);
    run.addArgument(QStringLiteral("LUNA"), QStringLiteral("Luna, LL.AAAA (din 2006 pana anul viitor)."));
    run.addOption({QStringLiteral("work"), QStringLiteral("Luna adaugata devine luna in lucru a programului.")});
    if (const auto exit = run.parse())
        return *exit;
    const QString month = monthArgument(run.positional().first());
    if (month.isEmpty())
        return run.usageError(QStringLiteral("Luna se scrie LL.AAAA, din 2006 pana anul viitor: %1").arg(run.positional().first()));
    Session *session = run.openSession();
    if (!session)
        return Failed;
    const QString title = QStringLiteral("Perioada in lucru");
    const WorkingMonths list(session->folders().data);
    QStringList months = list.load();
    if (months.contains(month))
        return run.fail(title, QStringLiteral("Luna aleasa exista deja!"));
    months.prepend(month);
    QString error;
    if (!list.save(months, &error))
        return run.fail(title, error);
    if (run.isSet(QStringLiteral("work")))
        session->setWorkMonth(month);
    run.output(month);
    return Done;
}

int runDeleteMonth(const QStringList &arguments)
{
    Invocation run(QStringLiteral("stergere-luna"),
                   QStringLiteral("Sterge o luna de lucru cu toate cererile ei si membrii lor (ca butonul Sterge luna al "
                                  "ferestrei Perioada). Cere --yes."),
                   arguments);
    run.addArgument(QStringLiteral("LUNA"), QStringLiteral("Luna, LL.AAAA."));
    run.addOption({QStringLiteral("yes"), QStringLiteral("Confirma stergerea cererilor lunii.")});
    if (const auto exit = run.parse())
        return *exit;
    const QString month = monthArgument(run.positional().first());
    if (month.isEmpty())
        return run.usageError(QStringLiteral("Luna se scrie LL.AAAA: %1").arg(run.positional().first()));
    const QString title = QStringLiteral("Stergere luna");
    if (!run.isSet(QStringLiteral("yes")))
        return run.fail(title, QStringLiteral("Stergerea lunii %1 sterge toate cererile ei; confirmati cu --yes.").arg(month));
    Session *session = run.openSession();
    if (!session)
        return Failed;
    const WorkingMonths list(session->folders().data);
    QStringList months = list.load();
    if (!months.contains(month))
        return run.fail(title, QStringLiteral("Luna %1 nu este in lista lunilor de lucru.").arg(month));
    return run.guarded(title, [&]() -> int {
        MonthDeletion deletion{month, months, std::nullopt, QStringLiteral("Stergere luna %1.").arg(month)};
        deletion.remaining.removeAll(month);
        if (session->workMonth() == month)
            deletion.workMonth = deletion.remaining.value(0);
        const int deleted = WorkingMonths::deleteMonth(*session, deletion);
        run.output(QStringLiteral("%1\t%2 cereri sterse").arg(month).arg(deleted));
        return Done;
    });
}

int runRecalculate(const QStringList &arguments)
{
    Invocation run(QStringLiteral("recalculare"),
                   QStringLiteral("Recalculeaza cererile unei luni cu limitele, procentele si suplimentele memorate in "
                                  "Vatrix.set (comanda \"Recalculeaza cererile\" din administrare)."),
                   arguments);
    run.addMonthOption();
    if (const auto exit = run.parse())
        return *exit;
    return run.onMonth([&](Session *session, const QString &month) -> int {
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
    });
}

}  // namespace vatrix::cli
