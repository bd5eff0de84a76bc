// payments: the payment statement of a month ("Situatie Plati").

#include "cli/commands.h"
#include "cli/invocation.h"
#include "core/text/month_key.h"
#include "reports/payment_statement/payment_statement.h"


namespace vatrix::cli {
namespace {

// A letter option: one of the letters the dialog offers.
bool letterOption(Invocation &run, const QString &name, QChar *letter)
{
    if (!run.isSet(name))
        return true;
    const QString text = run.value(name).trimmed().toUpper();
    if (!paymentStatementLetters().contains(text))
        return false;
    *letter = text.front();
    return true;
}

}  // namespace

int runPaymentStatement(const QStringList &arguments)
{
    Invocation run(QStringLiteral("payments"),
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
    QString month;
    Session *session = run.openSessionToWrite(target, title, &month);
    if (!session)
        return run.exitCode();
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
}

}  // namespace vatrix::cli
