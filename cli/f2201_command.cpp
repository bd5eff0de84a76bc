// f2201: form F 2201 for ANAF, the adult members of a month's approved applications as
// F2201_1.xml, F2201_2.xml ... in a folder.

#include "cli/commands.h"
#include "cli/invocation.h"
#include "core/text/month_key.h"
#include "reports/f2201/f2201_export.h"

#include <QDir>

namespace vatrix::cli {

int runF2201(const QStringList &arguments)
{
    Invocation run(QStringLiteral("f2201"),
                   QStringLiteral("Formularul F 2201 ANAF: membrii majori ai cererilor aprobate ale lunii, scrisi in "
                                  "FOLDER/F2201_1.xml, F2201_2.xml ... (cel mult 500 de inregistrari pe fisier)."),
                   arguments);
    run.addArgument(QStringLiteral("FOLDER"), QStringLiteral("Folderul in care se scriu fisierele XML."));
    run.addMonthOption();
    run.addReplaceOption(QStringLiteral("fisierele F2201_n.xml"));
    if (const auto exit = run.parse())
        return *exit;
    const QString folder = run.pathArgument();
    QString month;
    Session *session = run.openSessionOnMonth(&month);
    if (!session)
        return run.exitCode();
    if (const QString problem = OfficeSettings::fiscalCodeProblem(session->office().fiscalCode); !problem.isEmpty())
        return run.fail(QStringLiteral("F 2201"), problem);
    const QString title = QStringLiteral("ANAF F2201");
    return run.guarded(title, [&]() -> int {
        const QList<F2201Person> people = f2201People(session->store().db(), MonthKey(month));
        if (people.isEmpty())
            return run.fail(QStringLiteral("F 2201"), QStringLiteral("\rNu aveti nicio persoana pe luna curenta!"));
        // The new files take the place of the earlier run's set as a whole, whatever their number.
        for (const QString &name : f2201FilesIn(folder))
            if (!run.mayWrite(QDir(folder).filePath(name), title))
                return Failed;
        run.phase(QStringLiteral("Generez XML-ul..."));
        F2201Options options;
        options.folder = folder;
        options.fiscalCode = session->office().fiscalCode;
        options.progress = [&](qsizetype done, qsizetype all) { run.progress(done, all); };
        const F2201Outcome outcome = writeF2201(people, options);
        if (!outcome.ok)
            return run.fail(title, u'\r' + outcome.error);
        for (const QString &file : outcome.files)
            run.output(QDir::toNativeSeparators(file));
        run.info(QStringLiteral("%1 persoane in %2 fisiere.").arg(outcome.written).arg(outcome.files.size()));
        return Done;
    });
}

}  // namespace vatrix::cli
