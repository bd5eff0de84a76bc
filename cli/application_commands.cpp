// number, referate, persons-dbf: the numbering of the dispositions, the referats and the persons
// table of a month, as the list window's buttons make them.

#include "applications/disposition_numbering.h"
#include "cli/commands.h"
#include "cli/invocation.h"
#include "core/text/month_key.h"
#include "documents/rtf/application_documents.h"

#include <QDir>

namespace vatrix::cli {

int runNumberDispositions(const QStringList &arguments)
{
    Invocation run(QStringLiteral("number"),
                   QStringLiteral("Numeroteaza dispozitiile cererilor unei luni cu numerele de cerere intre --from si --to, "
                                  "in ordinea numerelor de cerere (ca butonul Numeroteaza dispozitiile)."),
                   arguments);
    run.addMonthOption();
    run.addOption({QStringLiteral("from"), QStringLiteral("Primul numar de cerere (obligatoriu)."), QStringLiteral("NR")});
    run.addOption({QStringLiteral("to"), QStringLiteral("Ultimul numar de cerere (obligatoriu)."), QStringLiteral("NR")});
    run.addOption({QStringLiteral("start"), QStringLiteral("Primul numar de dispozitie (obligatoriu)."), QStringLiteral("NR")});
    run.addOption({QStringLiteral("date"), QStringLiteral("Data dispozitiei, zz.ll.aaaa (implicit azi)."), QStringLiteral("DATA")});
    run.addOption({QStringLiteral("only"),
                   QStringLiteral("Doar dispozitiile: toate (implicit), aprobate, modificate (aprobate cu modificare) sau respinse."),
                   QStringLiteral("CATEGORIE"), QStringLiteral("toate")});
    run.addOption({QStringLiteral("same-number"), QStringLiteral("Toate cererile alese primesc acelasi numar, --start.")});
    run.addOption({QStringLiteral("clear"),
                   QStringLiteral("Sterge intai numerele si datele dispozitiilor tuturor cererilor lunii.")});
    if (const auto exit = run.parse())
        return *exit;
    DispositionNumbering numbering;
    const std::optional<qint64> from = run.wholeNumber(QStringLiteral("from"), 0);
    const std::optional<qint64> to = run.wholeNumber(QStringLiteral("to"), 0);
    const std::optional<qint64> start = run.wholeNumber(QStringLiteral("start"), 0);
    const std::optional<QDate> date = run.date(QStringLiteral("date"), QDate::currentDate());
    if (!from || !to || !start)
        return run.usageError(QStringLiteral("Numerele sunt numere intregi de cel mult 10 cifre."));
    if (!date)
        return run.usageError(QStringLiteral("Data se scrie zz.ll.aaaa."));
    static const QStringList categories{QStringLiteral("toate"), QStringLiteral("aprobate"), QStringLiteral("modificate"),
                                        QStringLiteral("respinse")};
    const qsizetype category = categories.indexOf(run.value(QStringLiteral("only")).toLower());
    if (category < 0)
        return run.usageError(QStringLiteral("--only este toate, aprobate, modificate sau respinse."));
    numbering.fromApplication = *from;
    numbering.toApplication = *to;
    numbering.firstNumber = *start;
    numbering.date = *date;
    numbering.category = DispositionCategory(category);
    numbering.sameNumber = run.isSet(QStringLiteral("same-number"));
    numbering.clearOthers = run.isSet(QStringLiteral("clear"));
    switch (checkNumbering(numbering)) {
    case NumberingProblem::FromZero:
    case NumberingProblem::ToZero:
    case NumberingProblem::FirstNumberZero:
        return run.usageError(QStringLiteral("Numar incorect! (--from, --to si --start sunt cel putin 1)"));
    case NumberingProblem::RangeReversed:
        return run.usageError(QStringLiteral("Intervalul ales este incorect!"));
    case NumberingProblem::None:
        break;
    }

    QString month;
    Session *session = run.openSessionOnMonth(&month);
    if (!session)
        return run.exitCode();
    const QString title = QStringLiteral("Numerotare dispozitii");
    run.phase(QStringLiteral("Renumerotez ..."));
    return run.guarded(title, [&]() -> int {
        const int numbered = NumberDispositions(session->store(), MonthKey(month), numbering,
                                                [&](int done, int total) { run.progress(done, total); });
        session->log().LogAction(QStringLiteral("Numerotare Dispozitii."));
        run.output(QStringLiteral("%1\t%2 dispozitii numerotate").arg(month).arg(numbered));
        run.info(QStringLiteral("Dispozitiile au fost numerotate."));
        return Done;
    });
}

int runReferats(const QStringList &arguments)
{
    Invocation run(QStringLiteral("referate"),
                   QStringLiteral("Referatele cererilor aprobate ale unei luni cu numerele de cerere intre --from si --to, "
                                  "din sablonul Referat.rtf al folderului de date, scrise in FOLDER/Referat_DE-LA_PANA-LA.rtf."),
                   arguments);
    run.addArgument(QStringLiteral("FOLDER"), QStringLiteral("Folderul in care se scrie documentul."));
    run.addMonthOption();
    run.addRangeOptions(QStringLiteral("cerere"));
    run.addReplaceOption(QStringLiteral("documentul"));
    if (const auto exit = run.parse())
        return *exit;
    const auto range = run.range();
    if (!range)
        return Usage;
    const auto [first, last] = *range;
    const QString folder = run.pathArgument();
    const QString target = QDir(folder).filePath(QStringLiteral("Referat_%1-%2.rtf").arg(first).arg(last));
    const QString title = QStringLiteral("Listare Referate");
    if (!run.mayWrite(target, title))
        return Failed;

    QString month;
    Session *session = run.openSessionOnMonth(&month);
    if (!session)
        return run.exitCode();
    return run.guarded(title, [&]() -> int {
        const ReferatsOutcome done =
            writeMonthReferats(session->store(), session->office(), MonthKey(month), first, last, session->folders().data,
                               [&] { return QDir(run.scratchFolder()).filePath(QStringLiteral("Referat.rtf")); });
        if (!done.written)
            return run.fail(title, done.message);
        if (!run.deliver(done.path, target, title))
            return Failed;
        run.info(QStringLiteral("%1 referate").arg(done.count));
        run.output(QDir::toNativeSeparators(target));
        return Done;
    });
}

int runPersonsTable(const QStringList &arguments)
{
    Invocation run(QStringLiteral("persons-dbf"),
                   QStringLiteral("Tabelul DBF al persoanelor unei luni (NUME, CNP, NR_CERE, TIPC), ca butonul "
                                  "Export DBF persoane."),
                   arguments);
    run.addArgument(QStringLiteral("FISIER"), QStringLiteral("Tabelul .dbf care se scrie."));
    run.addMonthOption();
    run.addReplaceOption(QStringLiteral("tabelul"));
    if (const auto exit = run.parse())
        return *exit;
    const QString target = run.pathArgument();
    const QString title = QStringLiteral("Creare DBF Persoane");
    if (!run.mayWrite(target, title))
        return Failed;

    QString month;
    Session *session = run.openSessionOnMonth(&month);
    if (!session)
        return run.exitCode();
    return run.guarded(title, [&]() -> int {
        QString error;
        switch (writePersonsTable(session->store(), MonthKey(month), target, run.scratchFolder(), &error)) {
        case PersonsTableResult::Written:
            break;
        case PersonsTableResult::TargetInUse:
            return run.fail(title, QStringLiteral("\rFisierul ales este in utilizare!"));
        case PersonsTableResult::Failed:
            return run.fail(title, QStringLiteral("\rNu pot crea fisierul ") + target + u'\r' + error);
        }
        run.output(QDir::toNativeSeparators(target));
        return Done;
    });
}

}  // namespace vatrix::cli
