// check: the health of the data folder.

#include "backup/data_folder_check.h"
#include "cli/commands.h"
#include "cli/invocation.h"

namespace vatrix::cli {

int runCheck(const QStringList &arguments)
{
    Invocation run(QStringLiteral("check"),
                   QStringLiteral("Verifica folderul de date: antetul fiecarei tabele fata de marimea fisierului, "
                                  "cheile unice, membrii fara cerere, contoarele din Vatrix.set si cererile fara membri "
                                  "(doar atentionare). Nu schimba nimic, in afara de ce face orice deschidere a "
                                  "tabelelor: o modificare intrerupta de o cadere este anulata intai (si spusa pe un "
                                  "rand JURNAL). Iese cu 1 cand gaseste o problema."),
                   arguments);
    if (const auto exit = run.parse())
        return *exit;
    const QString data = run.dataFolder();
    if (data.isEmpty())
        return Failed;
    run.phase(QStringLiteral("Verific baza de date ..."));
    const DataFolderReport report = checkDataFolder(data);
    for (const QString &line : report.mended)
        run.output(QStringLiteral("JURNAL\t") + line);
    for (const QString &line : report.lines)
        run.info(QStringLiteral("ok\t") + line);
    for (const QString &warning : report.warnings)
        run.output(QStringLiteral("ATENTIE\t") + warning);
    for (const QString &problem : report.problems)
        run.output(QStringLiteral("PROBLEMA\t") + problem);
    if (!report.ok())
        return run.fail(QStringLiteral("Verificare date"),
                        QStringLiteral("\rAm gasit %1 probleme in baza de date!").arg(report.problems.size()));
    run.info(report.warnings.isEmpty()
                 ? QStringLiteral("Baza de date este in regula.")
                 : QStringLiteral("Baza de date este in regula (%1 atentionari).").arg(report.warnings.size()));
    return Done;
}

}  // namespace vatrix::cli
