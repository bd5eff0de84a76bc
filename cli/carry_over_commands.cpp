// carry-over, delete-existing, set-months, set-date: the bulk edits of a month's applications.

#include "cli/commands.h"
#include "cli/invocation.h"
#include "applications/month_carry_over.h"
#include "months/working_months.h"
#include "core/text/clock.h"

namespace vatrix::cli {
namespace {

// The session on the month worked on (--month, else the work month) and the other month of a
// carry-over or deletion, given by `option`: one of the working months (as the dialog lists them),
// not the month worked on. nullptr after a refusal reported; exitCode() says how to end.
Session *openWithOtherMonth(Invocation &run, const QString &option, const QString &title, QString *month, QString *other)
{
    // The session has to be open first: it fills in *month, which the last test below compares
    // with, and its data folder is where the list of working months is read from.
    Session *session = run.openSessionOnMonth(month);
    if (!session)
        return nullptr;
    *other = run.value(option).trimmed();
    // The order of the tests picks the message. A missing or blank option is caught before the
    // list lookup, so it is reported as a month not chosen rather than as an unknown one. The last
    // test compares the text of the two months, so it relies on both being written in the same
    // form.
    if (other->isEmpty())
        run.fail(title, QStringLiteral("Alegeti mai intai o luna! (--%1 LL.AAAA)").arg(option));
    else if (!WorkingMonths(session->folders().data).load().contains(*other))
        run.fail(title, QStringLiteral("Luna %1 nu este in lista lunilor de lucru.").arg(*other));
    else if (*other == *month)
        run.fail(title, QStringLiteral("Luna %1 este chiar luna in care se lucreaza.").arg(*other));
    else
        return session;
    // The refusing branches all end here, dropping the value fail() returns. Callers therefore
    // have to ask run.exitCode() when they get a null session.
    return nullptr;
}

}  // namespace

int runCarryOver(const QStringList &arguments)
{
    Invocation run(QStringLiteral("preluare-cereri"),
                   QStringLiteral("Adauga in luna (--month, implicit luna in lucru) cererile neincetate si nerespinse ale "
                                  "lunii --from-month, cu membrii lor, numarul de luni scazut cu unu (ca butonul Adauga "
                                  "cereri din alta luna). Nu adauga nimic daca un CNP are deja cerere in luna."),
                   arguments);
    run.addMonthOption();
    run.addOption({QStringLiteral("from-month"), QStringLiteral("Luna din care se copiaza cererile, LL.AAAA."),
                   QStringLiteral("LUNA")});
    if (const auto exit = run.parse())
        return *exit;
    const QString title = QStringLiteral("Adaugare Cereri");
    QString month, source;
    Session *session = openWithOtherMonth(run, QStringLiteral("from-month"), title, &month, &source);
    if (!session)
        return run.exitCode();
    run.phase(QStringLiteral("Copii cererile..."));
    return run.guarded(title, [&]() -> int {
        const CarryOverOutcome outcome = CarryOverApplications(session->store(), session->log(), source, month,
                                                               [&](int done, int total) { run.progress(done, total); });
        if (outcome.conflicts > 0)
            return run.fail(title, carryOverConflictMessage(outcome));
        run.output(carryOverDoneMessage(outcome, source, month));
        return Done;
    });
}

int runDeleteExisting(const QStringList &arguments)
{
    Invocation run(QStringLiteral("stergere-existente"),
                   QStringLiteral("Sterge din luna (--month, implicit luna in lucru) cererile, cu membrii lor, ale caror "
                                  "CNP-uri au cerere si in luna --in-month (ca butonul Sterge cereri din alta luna)."),
                   arguments);
    run.addMonthOption();
    run.addOption({QStringLiteral("in-month"), QStringLiteral("Luna cu care se compara, LL.AAAA."), QStringLiteral("LUNA")});
    if (const auto exit = run.parse())
        return *exit;
    const QString title = QStringLiteral("Stergere Cereri");
    QString month, other;
    Session *session = openWithOtherMonth(run, QStringLiteral("in-month"), title, &month, &other);
    if (!session)
        return run.exitCode();
    run.phase(QStringLiteral("Sterg cererile..."));
    return run.guarded(title, [&]() -> int {
        const int deleted = DeleteApplicationsInOtherMonth(session->store(), session->log(), other, month);
        run.output(QStringLiteral("%1\t%2 cereri sterse").arg(month).arg(deleted));
        return Done;
    });
}

int runSetMonths(const QStringList &arguments)
{
    Invocation run(QStringLiteral("setare-luni"),
                   QStringLiteral("Pune numarul de luni N (1-5) la toate cererile lunii si recalculeaza totalul celor "
                                  "aprobate (ca butonul Modificare Numar luni)."),
                   arguments);
    run.addArgument(QStringLiteral("N"), QStringLiteral("Noul numar de luni, 1-5."));
    run.addMonthOption();
    if (const auto exit = run.parse())
        return *exit;
    bool ok = false;
    const int months = run.positional().first().toInt(&ok);
    if (!ok || !validMonthCount(months))
        return run.usageError(QStringLiteral("Numar de luni incorect! (1-5): %1").arg(run.positional().first()));
    return run.onMonth([&](Session *session, const QString &month) -> int {
        run.phase(QStringLiteral("Recalculez cererile..."));
        return run.guarded(QStringLiteral("Modificare Numar luni"), [&]() -> int {
            const int rows = SetMonthCount(session->store(), session->log(), month, months,
                                           [&](int done, int total) { run.progress(done, total); });
            run.output(QStringLiteral("%1\t%2 cereri").arg(month).arg(rows));
            run.info(QStringLiteral("Recalcularea s-a incheiat cu succes!"));
            return Done;
        });
    });
}

int runSetDate(const QStringList &arguments)
{
    Invocation run(QStringLiteral("setare-data"),
                   QStringLiteral("Pune data cererii (--date) la cererile lunii cu numerele intre --from si --to (ca "
                                  "butonul Modificare Data cereri)."),
                   arguments);
    run.addMonthOption();
    run.addRangeOptions(QStringLiteral("cerere"));
    run.addOption({QStringLiteral("date"), QStringLiteral("Data de pus, zz.ll.aaaa (implicit azi)."), QStringLiteral("DATA")});
    if (const auto exit = run.parse())
        return *exit;
    // A script that forgets the range must not date application 1 by default.
    if (!run.isSet(QStringLiteral("from")))
        return run.usageError(QStringLiteral("Lipseste --from, primul numar de cerere."));
    const auto range = run.range();
    if (!range)
        return Usage;
    const auto [from, to] = *range;
    const std::optional<QDate> date = run.date(QStringLiteral("date"), vatrix::clock::today());
    if (!date)
        return run.usageError(QStringLiteral("Data se scrie zz.ll.aaaa."));
    if (checkApplicationRange(from, to) != RangeProblem::None)
        return run.usageError(QStringLiteral("Numar incorect! (--from si --to sunt cel putin 1)"));
    return run.onMonth([&](Session *session, const QString &month) -> int {
        return run.guarded(QStringLiteral("Cereri"), [&]() -> int {
            const int changed = SetApplicationDate(session->store(), month, from, to, *date, &session->log());
            run.output(QStringLiteral("%1\t%2 cereri").arg(month).arg(changed));
            run.info(QStringLiteral("Cererilor specificate li s-a setat data."));
            return Done;
        });
    });
}

}  // namespace vatrix::cli
