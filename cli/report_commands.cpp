// payments: the payment statement of a month ("Situatie Plati"); and every report of the list
// (reports/report_list.h), run the one way its needs say.

#include "cli/commands.h"
#include "cli/invocation.h"
#include "core/text/month_key.h"
#include "reports/payment_statement/payment_statement.h"
#include "reports/output_record.h"
#include "reports/report.h"


namespace vatrix::cli {
namespace {

// A letter option: one of the letters the dialog offers.
bool letterOption(Invocation &run, const QString &name, QChar *letter)
{
    // An absent option is a success that leaves *letter alone, so the default of
    // PaymentStatementChoice stays in force. False means that a value was given and refused.
    if (!run.isSet(name))
        return true;
    // Trimmed and upper-cased before the lookup, so " b" is looked up as "B". The whole text must
    // equal an entry of the list.
    const QString text = run.value(name).trimmed().toUpper();
    if (!paymentStatementLetters().contains(text))
        return false;
    *letter = text.front();
    return true;
}

}  // namespace

int runPaymentStatement(const QStringList &arguments)
{
    Invocation run(QStringLiteral("situatie-plati"),
                   QStringLiteral("Situatia platilor unei luni (\"Situatie Plati\"): cererile aprobate pe cele trei foi ale "
                                  "sablonului Stat.xls din folderul de date, scrise in FISIER.xls."),
                   arguments);
    run.addArgument(QStringLiteral("FISIER"), QStringLiteral("Fisierul .xls de scris."));
    run.addMonthOption();
    run.addOption({QStringLiteral("locality"), QStringLiteral("Doar localitatea data (implicit toate)."), QStringLiteral("LOCALITATE")});
    run.addOption({QStringLiteral("first"), QStringLiteral("Prima litera a numelor (implicit A)."), QStringLiteral("LITERA")});
    run.addOption({QStringLiteral("last"), QStringLiteral("Ultima litera a numelor (implicit Z)."), QStringLiteral("LITERA")});
    run.addOption({QStringLiteral("period"), QStringLiteral("Textul perioadei (implicit cel memorat de fereastra)."), QStringLiteral("TEXT")});
    run.addReplaceOption(QStringLiteral("FISIER"));
    if (const auto exit = run.parse())
        return *exit;
    PaymentStatementChoice choice;
    if (!letterOption(run, QStringLiteral("first"), &choice.firstLetter) || !letterOption(run, QStringLiteral("last"), &choice.lastLetter))
        return run.usageError(QStringLiteral("Litera este una din: %1").arg(paymentStatementLetters().join(u' ')));
    const QString target = run.pathArgument();
    const QString title = QStringLiteral("Situatie Plati");
    return run.onMonthToWrite(target, title,[&](Session *session, const QString &month) -> int {
        choice.period = run.isSet(QStringLiteral("period"))
                            ? run.value(QStringLiteral("period"))
                            : session->settings().ReadSetting(QStringLiteral("CONST"), QStringLiteral("PERSTAT"));
        QString workFile;
        const int exit = run.guarded(title, [&]() -> int {
            if (run.isSet(QStringLiteral("locality"))) {
                choice.locality = run.value(QStringLiteral("locality")).trimmed();
                // Only a locality the dialog would offer: one that has applications in the month.
                if (!paymentStatementLocalities(session->store().db(), MonthKey(month)).contains(choice.locality))
                    return run.fail(title, QStringLiteral("\rLocalitatea %1 nu are cereri in luna %2!").arg(choice.locality, month));
            }
            run.phase(QStringLiteral("Situatie Plati..."));
            QString error;
            if (!buildPaymentStatement(*session, choice, MonthKey(month), false, &workFile, &error))
                return run.fail(title, u'\r' + error);
            return Done;
        });
        return run.deliverWorkFile(exit, workFile, target, title);
    });
}

int runReport(const Report &report, const QStringList &arguments)
{
    Invocation run(report.name(), report.description(), arguments);
    for (const ReportOption &option : report.options())
        run.addOption({option.name, option.description, option.valueName});
    const ReportTarget target = report.target();
    run.addArgument(target.argument, target.description);
    run.addMonthOption();
    run.addReplaceOption(target.replaced);
    if (const auto exit = run.parse())
        return *exit;
    ReportRequest request;
    for (const ReportOption &option : report.options())
        if (run.isSet(option.name))
            request.options.insert(option.name, run.value(option.name));
    if (const QString problem = report.optionsProblem(request.options); !problem.isEmpty())
        return run.usageError(problem);
    const QString path = run.pathArgument();
    const QString title = report.messageTitle();
    const bool workFile = report.needs() & Report::WorkFile;
    if (!workFile)
        request.target = path;
    request.mayReplace = [&run](const QString &file, const QString &what) { return run.mayWrite(file, what); };
    request.phase = [&run](const QString &caption) { run.phase(caption); };
    request.progress = [&run](qint64 done, qint64 all) { run.progress(done, all); };
    const auto work = [&](Session *session, const QString &month) -> int {
        request.session = session;
        request.month = month;
        ReportOutcome outcome;
        auto build = [&]() -> int {
            makeReport(report, request, &outcome, workFile ? QFileInfo(path).absoluteFilePath() : QString());
            if (outcome.refused)
                return Failed;
            return outcome.error.isEmpty() ? Done : run.fail(outcome.title, outcome.error);
        };
        const int exit = report.titlesTableErrors() ? run.guarded(title, build) : build();
        if (workFile)
            return run.deliverWorkFile(exit, outcome.workFile, path, title);
        if (exit != Done)
            return exit;
        for (const ReportOutcome::Line &line : outcome.lines) {
            if (line.result)
                run.output(line.text);
            else
                run.info(line.text);
        }
        return Done;
    };
    return workFile ? run.onMonthToWrite(path, title, work) : run.onMonth(work);
}

}  // namespace vatrix::cli
