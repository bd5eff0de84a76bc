// check: the health of the data folder.

#include "applications/stored_values_check.h"
#include "backup/data_folder_check.h"
#include "cli/commands.h"
#include "cli/invocation.h"

namespace vatrix::cli {
namespace {

// The values the program would read as blank or 0 without a word, each printed as a problem:
// fields of Cereri that are not a number or a date, settings of the computation that are not
// numbers. Returns how many. A table that cannot be read at all is the folder check's to report.
qsizetype printUnreadableValues(Invocation &run, const QString &data)
{
    Settings settings(data, data, QString());
    OfficeSettings office = OfficeSettings::defaults();
    QStringList problems;
    try {
        office.load(settings);
        problems = unreadableComputationSettings(office);
    } catch (const std::exception &e) {  // a settings file too large to read
        problems << QString::fromUtf8(e.what());
    }
    dbf::Database db;
    try {
        db.attach(QStringLiteral("Cereri"), Store(data, settings).tablePath(QStringLiteral("Cereri")));
        problems += unreadableApplicationValues(db, QStringLiteral("Cereri"));
    } catch (const dbf::DbError &) {
    }
    for (const QString &problem : problems)
        run.output(QStringLiteral("PROBLEMA\t") + problem);
    return problems.size();
}

}  // namespace

int runCheck(const QStringList &arguments)
{
    Invocation run(QStringLiteral("verificare-date"),
                   QStringLiteral("Verifica folderul de date: antetul fiecarei tabele fata de marimea fisierului, "
                                  "cheile unice, membrii fara cerere, contoarele din Vatrix.set, cererile fara membri "
                                  "(doar atentionare) si valorile care nu se pot citi (campuri numerice sau date ale "
                                  "cererilor, limitele si sumele calculului). Nu schimba nimic, in afara de ce face "
                                  "orice deschidere a tabelelor: o modificare intrerupta de o cadere este anulata intai "
                                  "(si spusa pe un rand JURNAL). Iese cu 1 cand gaseste o problema."),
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
    const qsizetype problems = report.problems.size() + printUnreadableValues(run, data);
    if (problems > 0)
        return run.fail(QStringLiteral("Verificare date"), QStringLiteral("\rAm gasit %1 probleme in baza de date!").arg(problems));
    run.info(report.warnings.isEmpty()
                 ? QStringLiteral("Baza de date este in regula.")
                 : QStringLiteral("Baza de date este in regula (%1 atentionari).").arg(report.warnings.size()));
    return Done;
}

}  // namespace vatrix::cli
