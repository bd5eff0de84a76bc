// payments: the payment statement of a month ("Situatie Plati").

#include "cli/commands.h"
#include "cli/invocation.h"
#include "cli/month_options.h"
#include "core/file_utils.h"
#include "core/text/month_key.h"
#include "documents/payment_statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    run.addOption(monthOption());
    run.addOption({QStringLiteral("locality"), QStringLiteral("Doar localitatea data (implicit toate)."), QStringLiteral("LOCALITATE")});
    run.addOption({QStringLiteral("first"), QStringLiteral("Prima litera a numelor (implicit A)."), QStringLiteral("LITERA")});
    run.addOption({QStringLiteral("last"), QStringLiteral("Ultima litera a numelor (implicit Z)."), QStringLiteral("LITERA")});
    run.addOption({QStringLiteral("period"), QStringLiteral("Textul perioadei (implicit cel memorat de fereastra)."), QStringLiteral("TEXT")});
    run.addReplaceOption(QStringLiteral("FISIER"));
    if (const auto exit = run.parse())
        return *exit;
    if (run.positional().size() > 1)
        return run.usageError(QStringLiteral("Prea multe argumente."));
    PaymentStatementChoice choice;
    if (!letterOption(run, QStringLiteral("first"), &choice.firstLetter) || !letterOption(run, QStringLiteral("last"), &choice.lastLetter))
        return run.usageError(QStringLiteral("Litera este una din: %1").arg(paymentStatementLetters().join(u' ')));
    const QString target = QDir::cleanPath(QDir().absoluteFilePath(run.positional().first()));
    const QString title = QStringLiteral("Situatie Plati");
    if (!run.mayWrite(target, title))
        return Failed;

    Session *session = run.openSession();
    if (!session)
        return Failed;
    int exit = Done;
    const QString month = chosenMonth(run, *session, &exit);
    if (month.isEmpty())
        return exit;
    choice.period = run.isSet(QStringLiteral("period"))
                        ? run.value(QStringLiteral("period"))
                        : session->settings().ReadSetting(QStringLiteral("CONST"), QStringLiteral("PERSTAT"));
    QString error;
    QString workFile;
    try {
        if (run.isSet(QStringLiteral("locality"))) {
            choice.locality = run.value(QStringLiteral("locality")).trimmed();
            // Only a locality the dialog would offer: one that has applications in the month.
            if (!paymentStatementLocalities(session->store().db(), MonthKey(month)).contains(choice.locality))
                return run.fail(title, QStringLiteral("\rLocalitatea %1 nu are cereri in luna %2!").arg(choice.locality, month));
        }
        run.phase(QStringLiteral("Situatie Plati..."));
        if (!buildPaymentStatement(*session, choice, MonthKey(month), false, &workFile, &error)) {
            if (!workFile.isEmpty())
                QFile::remove(workFile);
            return run.fail(title, u'\r' + error);
        }
    } catch (const std::exception &e) {
        return run.fail(title, u'\r' + QString::fromUtf8(e.what()));
    }
    if (!moveFileReplacing(workFile, target, &error)) {
        QFile::remove(workFile);
        return run.fail(title, u'\r' + error);
    }
    run.output(QDir::toNativeSeparators(target));
    return Done;
}

}  // namespace vatrix::cli
