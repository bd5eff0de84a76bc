// persons-age, members-situation, risk-control: the control lists of a month, each filled from
// its template and written to a FILE.xls.

#include "cli/commands.h"
#include "cli/invocation.h"
#include "core/text/month_key.h"
#include "reports/control_lists/control_lists.h"
#include "months/working_months.h"

#include <QDate>

#include <functional>
#include "core/text/clock.h"

namespace vatrix::cli {
namespace {

using Build = std::function<bool(Session &session, int monthKey, QString *workFile, QString *error)>;

// What the three commands share: the file to write, the month, the list made and delivered.
int runControlList(Invocation &run, const QString &title, const std::function<std::optional<int>()> &check,
                   const Build &build)
{
    // Options of a single command, such as --pay-month, must already have been added by the
    // caller, because parse() is called below.
    run.addArgument(QStringLiteral("FISIER"), QStringLiteral("Fisierul .xls de scris."));
    run.addMonthOption();
    run.addReplaceOption(QStringLiteral("FISIER"));
    if (const auto exit = run.parse())
        return *exit;
    // An empty check means that the command has nothing more to verify; calling an empty
    // std::function would throw, hence the test. A real check needs the parsed values, so it runs
    // after parse(), and before the session is opened, so a bad value stops the command early.
    if (check)
        if (const auto exit = check())
            return *exit;
    const QString target = run.pathArgument();
    QString month;
    // The target is settled before the list is built, so a refusal here comes before any of that
    // work.
    Session *session = run.openSessionToWrite(target, title, &month);
    if (!session)
        return run.exitCode();
    QString workFile;
    const int exit = run.guarded(title, [&]() -> int {
        run.phase(title + QStringLiteral("..."));
        QString error;
        // The message handed to fail() has to begin with a carriage return, which is added only
        // when the builder has not put one there already.
        if (!build(*session, MonthKey(month), &workFile, &error))
            return run.fail(title, error.startsWith(u'\r') ? error : u'\r' + error);
        return Done;
    });
    // Called after a failed build too, when workFile may still be empty. For that reason the
    // build's exit code is passed along and the result of this call becomes the command's.
    return run.deliverWorkFile(exit, workFile, target, title);
}

}  // namespace

// Supplies only the texts and the builder; runControlList does the rest. The empty braces stand
// for no further check.
int runPersonsAgeList(const QStringList &arguments)
{
    Invocation run(QStringLiteral("persons-age"),
                   QStringLiteral("Lista persoanelor si varsta: membrii familiilor cu ajutor pentru energie termica din "
                                  "cererile aprobate ale lunii, cu venit, calitate, varsta si data nasterii, in FISIER.xls."),
                   arguments);
    return runControlList(run, QStringLiteral("Lista persoanelor si varsta"), {},
                          [](Session &session, int monthKey, QString *workFile, QString *error) {
                              return buildPersonsAgeList(session, monthKey, false, workFile, error);
                          });
}

int runMembersSituation(const QStringList &arguments)
{
    Invocation run(QStringLiteral("members-situation"),
                   QStringLiteral("Situatia membrilor: titularii cererilor aprobate ale lunii si membrii lor, cu numele "
                                  "despartite in nume si prenume, in FISIER.xls."),
                   arguments);
    return runControlList(run, QStringLiteral("Situatia membrilor"), {},
                          [](Session &session, int monthKey, QString *workFile, QString *error) {
                              return buildMembersSituation(session, monthKey, false, workFile, error);
                          });
}

int runRiskControlList(const QStringList &arguments)
{
    Invocation run(QStringLiteral("risk-control"),
                   QStringLiteral("Control bazat pe profilul de risc: cererile aprobate ale lunii, cu luna si anul platii "
                                  "date, in FISIER.xls."),
                   arguments);
    const int lastYear = lastPayYear(vatrix::clock::today());
    run.addOption({QStringLiteral("pay-month"),
                   QStringLiteral("Luna platii: 11, 12, 01, 02 sau 03 (implicit luna lucrata, cand e din sezon, altfel 11)."),
                   QStringLiteral("LL")});
    run.addOption({QStringLiteral("year"),
                   QStringLiteral("Anul platii, de la 2010 la al doilea an al sezonului (implicit anul lunii lucrate)."),
                   QStringLiteral("AAAA")});
    // the months and years the chooser of the window offers; what is not given comes from the
    // month worked on, as the chooser proposes it
    std::optional<QString> month;
    std::optional<int> year;
    auto check = [&]() -> std::optional<int> {
        if (run.isSet(QStringLiteral("pay-month"))) {
            month = run.value(QStringLiteral("pay-month")).trimmed();
            if (!QStringLiteral("11 12 01 02 03").split(u' ').contains(*month))
                return run.usageError(QStringLiteral("Luna platii este una din: 11 12 01 02 03"));
        }
        if (run.isSet(QStringLiteral("year"))) {
            const auto given = run.wholeNumber(QStringLiteral("year"), 0);
            if (!given || *given < 2010 || *given > lastYear)
                return run.usageError(QStringLiteral("An incorect! (de la 2010 la %1)").arg(lastYear));
            year = int(*given);
        }
        return std::nullopt;
    };
    return runControlList(run, QStringLiteral("Control bazat pe profilul de risc"), check,
                          [&](Session &session, int monthKey, QString *workFile, QString *error) {
                              const auto [proposedMonth, proposedYear] = proposedPayMonth(monthKey, vatrix::clock::today());
                              const PaymentMonth payment{month.value_or(proposedMonth), year.value_or(proposedYear)};
                              return buildRiskControlList(session, monthKey, payment, false, workFile, error);
                          });
}

}  // namespace vatrix::cli
