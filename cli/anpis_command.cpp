// anpis: the month's rights for the national agency, Date_<fiscal code>v2.xml in a folder.

#include "cli/commands.h"
#include "cli/invocation.h"
#include "reports/anpis/anpis_export.h"

#include <QDir>

namespace vatrix::cli {

// Runs the export in stages, each of which can end the command: the options are parsed, a session
// is opened on the month, the office's identity is checked, then the target is cleared for writing
// and its folder created. exportAnpis does the work and answers with an outcome, which the switch
// turns into a message and an exit code. The target's path is put out last, so it appears only
// after a written export.
int runAnpisExport(const QStringList &arguments)
{
    Invocation run(QStringLiteral("anpis"),
                   QStringLiteral("Exportul pentru ANPIS al unei luni: cererile cu ajutor de incalzire (TOTAL > 0), cu "
                                  "drepturile si membrii lor, in FOLDER/Date_<cod fiscal>v2.xml."),
                   arguments);
    run.addArgument(QStringLiteral("FOLDER"), QStringLiteral("Folderul in care se scrie XML-ul (creat daca lipseste)."));
    run.addMonthOption();
    run.addReplaceOption(QStringLiteral("fisierul"));
    if (const auto exit = run.parse())
        return *exit;
    const QString title = QStringLiteral("Export Date ANPIS");
    QString month;
    Session *session = run.openSessionOnMonth(&month);
    if (!session)
        return run.exitCode();
    // The file names the office and carries its identity: without it there is nothing to send.
    const OfficeSettings &office = session->office();
    if (const QString problem = office.identityProblem(); !problem.isEmpty())
        return run.fail(title, problem);
    const QString folder = run.pathArgument();
    // exportAnpis receives just the folder, so this path must match the name it writes: the
    // replace check and the path put out at the end both rest on it.
    const QString target = QDir(folder).filePath(anpisFileName(office.fiscalCode));
    if (!run.mayWrite(target, title))
        return Failed;
    if (!QDir().mkpath(folder))
        return run.fail(title, QStringLiteral("\rNu pot crea folderul %1").arg(QDir::toNativeSeparators(folder)));
    run.phase(QStringLiteral("Generez XML-ul..."));
    int count = 0, done = 0;
    QString error;
    // The first callback sets the total that the second one reads, so progress has a real maximum
    // only once the count has arrived.
    const AnpisOutcome outcome = exportAnpis(
        *session, month, folder, &error, [&](int n) { count = n; }, [&] { run.progress(++done, count); });
    switch (outcome) {
    case AnpisOutcome::NoApplications:
        return run.fail(QStringLiteral("Export ANPIS"), QStringLiteral("\rNu aveti nicio cerere aprobata!"));
    case AnpisOutcome::Failed:
        return run.fail(title, u'\r' + error);
    case AnpisOutcome::Written:
        break;
    }
    run.info(QStringLiteral("Cereri exportate: %1").arg(count));
    run.output(QDir::toNativeSeparators(target));
    return Done;
}

}  // namespace vatrix::cli
