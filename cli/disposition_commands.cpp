// The mayor's dispositions of a month: disp-stabilire, disp-modificare, disp-respingere (one page
// per application, RTF) and disp-unica (the unique disposition's workbook).

#include "cli/commands.h"
#include "cli/invocation.h"
#include "core/text/month_key.h"
#include "reports/dispositions/dispositions.h"

#include <QDate>
#include <QDir>

#include <optional>
#include "core/text/clock.h"

namespace vatrix::cli {
namespace {

int runSeparate(DispositionKind kind, const char *command, const QString &what, const QStringList &arguments)
{
    Invocation run(QString::fromLatin1(command),
                   QStringLiteral("Dispozitiile %1 ale unei luni, cate o pagina de fiecare cerere cu numarul de dispozitie "
                                  "intre --from si --to (0 si 0: cererile fara numar), din sablonul %2 al folderului de "
                                  "date, scrise in FOLDER/%3_DE-LA_PANA-LA.rtf.")
                       .arg(what, dispositionTemplateName(kind), dispositionTemplateName(kind).chopped(4)),
                   arguments);
    run.addArgument(QStringLiteral("FOLDER"), QStringLiteral("Folderul in care se scrie documentul."));
    run.addMonthOption();
    run.addRangeOptions(QStringLiteral("dispozitie"));
    run.addOption({QStringLiteral("start"),
                   QStringLiteral("Data de la care se acorda ajutorul, zz.ll.aaaa (implicit intai a lunii de dupa luna lucrata)."),
                   QStringLiteral("DATA")});
    run.addReplaceOption(QStringLiteral("documentul"));
    if (const auto exit = run.parse())
        return *exit;
    const auto range = run.range();
    if (!range)
        return Usage;
    const auto [first, last] = *range;
    // a null default: proposed from the month worked on, once it is known
    const std::optional<QDate> start = run.date(QStringLiteral("start"), QDate());
    if (!start)
        return run.usageError(QStringLiteral("Data se scrie zz.ll.aaaa."));
    const QString folder = run.pathArgument();
    const QString target = QDir(folder).filePath(QStringLiteral("%1_%2-%3.rtf")
                                                     .arg(dispositionTemplateName(kind).chopped(4))
                                                     .arg(first)
                                                     .arg(last));
    const QString title = QStringLiteral("Listare Dispozitii");
    return run.onMonthToWrite(target, title,[&](Session *session, const QString &month) -> int {
        run.phase(title + QStringLiteral("..."));
        // Written in this run's scratch folder, then moved: the names the window reuses in its own
        // Temp folder must not take the place of a document in the folder the user gave.
        DispositionOutcome done = writeSeparateDispositions(session->store(), session->office(), MonthKey(month),
                                                                  {kind, first, last,
                                                                   start->isValid() ? *start
                                                                                    : firstDayOfAid(MonthKey(month), vatrix::clock::today())},
                                                                  session->folders().data,
                                                                  run.scratchFolder());
        recordDispositions(*session, MonthKey(month), done, false);
        if (done.status != DispositionOutcome::Written)
            return run.fail(done.title, done.message);
        if (!run.deliver(done.path, target, title))
            return Failed;
        run.info(QStringLiteral("%1 dispozitii").arg(done.count));
        run.output(QDir::toNativeSeparators(target));
        return Done;
    });
}

}  // namespace

// The command's name is repeated from its row in commandTable(), which is the one runTool matches,
// so renaming a command means changing both places.
int runEstablishmentDispositions(const QStringList &arguments)
{
    return runSeparate(DispositionKind::Establishment, "disp-stabilire", QStringLiteral("de stabilire separate"), arguments);
}

int runModificationDispositions(const QStringList &arguments)
{
    return runSeparate(DispositionKind::Modification, "disp-modificare", QStringLiteral("de modificare"), arguments);
}

int runRejectionDispositions(const QStringList &arguments)
{
    return runSeparate(DispositionKind::Rejection, "disp-respingere", QStringLiteral("de respingere"), arguments);
}

int runUniqueDisposition(const QStringList &arguments)
{
    Invocation run(QStringLiteral("disp-unica"),
                   QStringLiteral("Dispozitia unica de stabilire a unei luni: cererile aprobate cu numarul de dispozitie "
                                  "--number, pe foile sablonului StabilireU.xls din folderul de date, scrise in "
                                  "FOLDER/DispozitieUnicaNR.xls. Textele nedate sunt cele memorate de fereastra."),
                   arguments);
    run.addArgument(QStringLiteral("FOLDER"), QStringLiteral("Folderul in care se scrie registrul."));
    run.addMonthOption();
    run.addOption({QStringLiteral("number"), QStringLiteral("Numarul dispozitiei (obligatoriu)."), QStringLiteral("NR")});
    run.addOption({QStringLiteral("start"), QStringLiteral("Data de la care se stabileste, zz.ll.aaaa (implicit azi)."),
                   QStringLiteral("DATA")});
    run.addOption({QStringLiteral("period"), QStringLiteral("Perioada."), QStringLiteral("TEXT")});
    run.addOption({QStringLiteral("payment-date"), QStringLiteral("Data platii."), QStringLiteral("TEXT")});
    run.addOption({QStringLiteral("court"), QStringLiteral("Tribunalul pentru solutionari."), QStringLiteral("TEXT")});
    run.addReplaceOption(QStringLiteral("registrul"));
    if (const auto exit = run.parse())
        return *exit;
    const std::optional<qint64> number = run.wholeNumber(QStringLiteral("number"), 0);
    if (!number || *number < 1)
        return run.usageError(QStringLiteral("De emotie, ati uitat sa scrieti numarul de Dispozitie de listat!"));
    const std::optional<QDate> start = run.date(QStringLiteral("start"), vatrix::clock::today());
    if (!start)
        return run.usageError(QStringLiteral("Data se scrie zz.ll.aaaa."));
    const QString folder = run.pathArgument();
    const QString title = QStringLiteral("Listare Dispozitie Unica");
    return run.onMonthToWrite(QDir(folder).filePath(QStringLiteral("DispozitieUnica%1.xls").arg(*number)), title,[&](Session *session, const QString &month) -> int {
        auto text = [&](const char *option, const char *key) {
            const QString name = QString::fromLatin1(option);
            return run.isSet(name) ? run.value(name)
                                   : session->settings().ReadSetting(QStringLiteral("DISPCUM"), QString::fromLatin1(key));
        };
        const UniqueDispositionRequest request{QString::number(*number), *start, text("period", "PERIOADA"),
                                               text("payment-date", "DATAP"), text("court", "TRIBUNAL")};
        run.phase(title + QStringLiteral("..."));
        DispositionOutcome done = writeUniqueDisposition(session->store(), session->office(), MonthKey(month), request,
                                                               session->folders().data, run.scratchFolder(), folder);
        recordDispositions(*session, MonthKey(month), done, true);
        if (done.status != DispositionOutcome::Written)
            return run.fail(done.title, done.message);
        run.info(QStringLiteral("%1 titulari in anexa 1").arg(done.count));
        run.output(QDir::toNativeSeparators(done.path));
        return Done;
    });
}

}  // namespace vatrix::cli
