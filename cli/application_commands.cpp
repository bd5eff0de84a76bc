// number, referate, persons-dbf, cerere, ancheta: the numbering of the dispositions, the referats
// and the persons table of a month, the form and the inquiry of one application, as the list
// window's buttons make them.

#include "applications/disposition_numbering.h"
#include "cli/commands.h"
#include "cli/invocation.h"
#include "core/text/month_key.h"
#include "reports/application_documents/application_documents.h"

#include "core/dbf/sql_database.h"

#include <QDir>
#include <QFileInfo>
#include "core/text/clock.h"

namespace vatrix::cli {

int runNumberDispositions(const QStringList &arguments)
{
    Invocation run(QStringLiteral("numerotare"),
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
    const std::optional<QDate> date = run.date(QStringLiteral("date"), vatrix::clock::today());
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

    return run.onMonth([&](Session *session, const QString &month) -> int {
        const QString title = QStringLiteral("Numerotare dispozitii");
        run.phase(QStringLiteral("Renumerotez ..."));
        return run.guarded(title, [&]() -> int {
            const int numbered = NumberDispositions(session->store(), MonthKey(month), numbering,
                                                    [&](int done, int total) { run.progress(done, total); }, &session->log());
            run.output(QStringLiteral("%1\t%2 dispozitii numerotate").arg(month).arg(numbered));
            run.info(QStringLiteral("Dispozitiile au fost numerotate."));
            return Done;
        });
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
    return run.onMonthToWrite(target, title,[&](Session *session, const QString &month) -> int {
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
    });
}

int runPersonsTable(const QStringList &arguments)
{
    Invocation run(QStringLiteral("persoane-dbf"),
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
    return run.onMonthToWrite(target, title,[&](Session *session, const QString &month) -> int {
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
    });
}

namespace {

// One application of the month, named by its number (--number) or by its key (--key, from
// `list --format json`); nullopt after the refusal was reported.
std::optional<ApplicationFacts> chosenApplication(Invocation &run, Session &session, const QString &month,
                                                  const QString &title)
{
    const bool byKey = run.isSet(QStringLiteral("key"));
    if (byKey == run.isSet(QStringLiteral("number"))) {
        run.usageError(QStringLiteral("Alegeti cererea cu --number NR sau cu --key NRCRT."));
        return std::nullopt;
    }
    const std::optional<qint64> given = run.wholeNumber(byKey ? QStringLiteral("key") : QStringLiteral("number"), 0);
    if (!given) {
        run.usageError(QStringLiteral("Numarul cererii este un numar intreg de cel mult 10 cifre."));
        return std::nullopt;
    }
    QList<qint64> keys;
    dbf::Query q(session.store().db(),
                 byKey ? QStringLiteral("SELECT NRCRT FROM Cereri WHERE LUNACRT=? AND NRCRT=?")
                       : QStringLiteral("SELECT NRCRT FROM Cereri WHERE LUNACRT=? AND NR_CERE=?"),
                 {MonthKey(month), *given});
    while (q.next())
        keys << q.integer(0);
    if (keys.size() > 1) {
        run.fail(title, QStringLiteral("Luna %1 are %2 cereri cu numarul %3; alegeti-o cu --key NRCRT (vatrix-cli lista-cereri "
                                       "--format json).")
                            .arg(month)
                            .arg(keys.size())
                            .arg(*given));
        return std::nullopt;
    }
    std::optional<ApplicationFacts> application = keys.isEmpty() ? std::nullopt : readApplication(session.store(), keys[0]);
    if (!application)
        run.fail(title, QStringLiteral("Luna %1 nu are cererea %2.").arg(month).arg(*given));
    return application;
}

// Declares the option names that chosenApplication reads, so the two must change together. Neither
// option is described as obligatory, because the rule that exactly one is given is applied there.
void addApplicationOptions(Invocation &run)
{
    run.addMonthOption();
    run.addOption({QStringLiteral("number"), QStringLiteral("Numarul cererii in luna."), QStringLiteral("NR")});
    run.addOption({QStringLiteral("key"), QStringLiteral("Cheia cererii (NRCRT), cand numarul se repeta."), QStringLiteral("NRCRT")});
}

}  // namespace

int runApplicationForm(const QStringList &arguments)
{
    Invocation run(QStringLiteral("cerere"),
                   QStringLiteral("Cererea (Anexa 26, sau cu --short forma prescurtata din Anexa 2) a unei cereri a lunii, "
                                  "completata din sablonul ModCerere.rtf (ModCerereS.rtf) al folderului de date."),
                   arguments);
    run.addArgument(QStringLiteral("FISIER"), QStringLiteral("Documentul .rtf care se scrie."));
    addApplicationOptions(run);
    run.addOption({QStringLiteral("short"), QStringLiteral("Forma prescurtata (Anexa 2).")});
    run.addReplaceOption(QStringLiteral("documentul"));
    if (const auto exit = run.parse())
        return *exit;
    const QString target = run.pathArgument();
    const QString title = QStringLiteral("Listare Cerere");
    return run.onMonthToWrite(target, title,[&](Session *session, const QString &month) -> int {
        return run.guarded(title, [&]() -> int {
            const std::optional<ApplicationFacts> application = chosenApplication(run, *session, month, title);
            if (!application)
                return run.exitCode();
            const QString templateName = QString::fromLatin1(run.isSet(QStringLiteral("short")) ? kShortApplicationFormTemplate
                                                                                               : kApplicationFormTemplate);
            const QString document = QDir(run.scratchFolder()).filePath(QStringLiteral("Cerere.rtf"));
            QString error;
            if (!writeApplicationForm(QDir(session->folders().data).filePath(templateName), document, *application,
                                      session->office(), &error))
                return run.fail(title, QStringLiteral("\rNu pot scrie pe harddisk!\r") + error);
            if (!run.deliver(document, target, title))
                return Failed;
            run.output(QDir::toNativeSeparators(target));
            return Done;
        });
    });
}

int runInquiry(const QStringList &arguments)
{
    Invocation run(QStringLiteral("ancheta"),
                   QStringLiteral("Ancheta sociala a unei cereri a lunii (butonul Adauga din Anchete): fisierul A<CNP>.rtf "
                                  "din folderul de date, din sablonul ModelAncheta2.rtf. O ancheta existenta se inlocuieste "
                                  "doar cu --replace."),
                   arguments);
    addApplicationOptions(run);
    run.addReplaceOption(QStringLiteral("ancheta existenta"));
    if (const auto exit = run.parse())
        return *exit;
    return run.onMonth([&](Session *session, const QString &month) -> int {
        const QString title = QStringLiteral("Adauga Ancheta");
        return run.guarded(title, [&]() -> int {
            const std::optional<ApplicationFacts> application = chosenApplication(run, *session, month, title);
            if (!application)
                return run.exitCode();
            // The inquiry file is named by the CNP: one that cannot name a file gets no inquiry.
            const QString path = inquiryFilePath(session->folders().data, application->cnp);
            if (path.isEmpty())
                return run.fail(title, QStringLiteral("\rCererea nu are un CNP valid!\rAncheta nu poate fi creata."));
            // The office may have completed an existing inquiry by hand.
            if (!run.mayWrite(path, title))
                return Failed;
            QString error;
            if (!writeInquiry(QDir(session->folders().data).filePath(QString::fromLatin1(kInquiryTemplate)), path, *application,
                              session->office(), vatrix::clock::today(), &error))
                return run.fail(title, QStringLiteral("\rNu pot scrie pe harddisk!\r") + error);
            run.output(QDir::toNativeSeparators(path));
            return Done;
        });
    });
}

}  // namespace vatrix::cli
