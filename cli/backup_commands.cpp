// backup, restore, verify: the backup window's operations on archives.

#include "app/app_context.h"
#include "backup/automatic_backup.h"
#include "backup/local_backup.h"
#include "backup/restorable_archive.h"
#include "cli/commands.h"
#include "cli/invocation.h"
#include "core/action_log.h"
#include "core/dbf/dbf_table.h"
#include "core/file_utils.h"
#include "core/settings.h"
#include "core/store.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include "core/text/clock.h"

namespace vatrix::cli {
namespace {

// Saves the data folder into an archive, puts an archive back in its place, or checks an archive
// by unpacking it aside. The commands make the refusals themselves and leave the archive work to
// the backup functions, passing them callbacks for progress. An empty data or scratch folder path
// ends a command with Failed. Only restore replaces data, so it alone asks for --yes and holds the
// tables locked during the swap.
QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// Every table of the folder can be opened for writing (opening changes nothing).
bool tablesAcceptWrites(const QString &folder, QString *why)
{
    for (const QFileInfo &table : QDir(folder).entryInfoList({QStringLiteral("*.dbf")}, QDir::Files)) {
        QFile file(table.filePath());
        if (!file.open(QIODevice::ReadWrite)) {
            *why = QStringLiteral("Nu pot scrie tabela %1: %2").arg(native(table.filePath()), file.errorString());
            return false;
        }
    }
    return true;
}

// A failure of the backup logic: the message the window shows, then the file and reason.
int failWith(Invocation &run, const backup::BackupResult &result)
{
    return run.fail(result.title, result.text());
}

}  // namespace

int runBackup(const QStringList &arguments)
{
    Invocation run(QStringLiteral("salvare"),
                   QStringLiteral("Salveaza folderul de date intr-o arhiva .VRX (acelasi format si aceeasi pregatire ca "
                                  "fereastra de salvare). Tabelele sunt copiate cand nimeni nu le scrie."),
                   arguments);
    run.addArgument(QStringLiteral("ARHIVA"), QStringLiteral("Fisierul .VRX de scris (fara --auto)."), false);
    run.addOption({QStringLiteral("auto"), QStringLiteral("Scrie in FOLDER sub numele zilei, ddMMyyyy_N.VRX (pentru cron)."),
                   QStringLiteral("FOLDER")});
    run.addReplaceOption(QStringLiteral("ARHIVA"));
    if (const auto exit = run.parse())
        return *exit;
    const bool automatic = run.isSet(QStringLiteral("auto"));
    if (automatic == !run.positional().isEmpty())
        return run.usageError(QStringLiteral("Dati fie ARHIVA, fie --auto FOLDER."));

    const QString data = run.dataFolder();
    if (data.isEmpty())
        return Failed;
    if (!AppContext::serverFolderComplete(data))
        return run.fail(QStringLiteral("Salvare"), QStringLiteral("\rFolderul %1 nu contine tabelele programului!").arg(native(data)));

    QString target;
    if (automatic) {
        const QString folder = run.pathOption(QStringLiteral("auto"));
        if (!QDir().mkpath(folder))
            return run.fail(QStringLiteral("Salvare automata"), QStringLiteral("\rEroare la salvare!\rNu pot crea folderul %1").arg(native(folder)));
        if (backup::isDataFolderForBackup(folder, data, data))
            return run.fail(QStringLiteral("Salvare date"), QStringLiteral("\rNu puteti salva aici!"));
        target = backup::automaticBackupTarget(folder, vatrix::clock::today());
    } else {
        target = run.pathArgument();
        if (QFileInfo(target).suffix().isEmpty())
            target += QStringLiteral(".VRX");
        if (backup::isDataFolderForBackup(QFileInfo(target).absolutePath(), data, data))
            return run.fail(QStringLiteral("Salvare date"), QStringLiteral("\rNu puteti salva aici!"));
        if (!run.mayWrite(target, QStringLiteral("Atentionare")))
            return Failed;
    }
    const QString scratch = run.scratchFolder();
    if (scratch.isEmpty())
        return Failed;
    const backup::BackupResult result = backup::saveDataFolderTo(
        {data, scratch}, target, [&](const QString &caption) { run.phase(caption); },
        [&](qint64 position, qint64 maximum) { run.progress(position, maximum); });
    if (!result.ok)
        return failWith(run, result);
    run.output(native(target));
    run.info(QStringLiteral("Salvare incheiata cu succes !"));
    return Done;
}

int runRestore(const QStringList &arguments)
{
    Invocation run(QStringLiteral("restaurare"),
                   QStringLiteral("Inlocuieste datele cu cele dintr-o arhiva .VRX, totul sau nimic (ca fereastra de "
                                  "salvare). Refuza cat timp datele sunt deschise in Vatrix, aici sau pe alt calculator. "
                                  "Datele de dinainte raman in folderul DataBAK al programului (cu --data, langa "
                                  "folderul de date)."),
                   arguments);
    run.addArgument(QStringLiteral("ARHIVA"), QStringLiteral("Salvarea .VRX de incarcat."));
    run.addOption({QStringLiteral("yes"), QStringLiteral("Confirma inlocuirea datelor curente.")});
    if (const auto exit = run.parse())
        return *exit;
    const QString archive = run.pathArgument();
    const QString title = QStringLiteral("Incarcare date");
    if (!run.isSet(QStringLiteral("yes")))
        return run.fail(title, QStringLiteral("Prin preluarea datelor dintr-o salvare anterioara,\rse sterg datele curente "
                                              "si sunt inlocuite cu cele din salvare!\rConfirmati cu --yes."));
    if (!QFileInfo(archive).isFile())
        return run.fail(title, QStringLiteral("\rSalvarea %1 nu exista!").arg(native(archive)));
    const QString data = run.dataFolder();
    if (data.isEmpty())
        return Failed;

    // Nobody may work on files that are about to be replaced: every table is taken as pack
    // takes it, and held until the swap is over.
    std::vector<dbf::TableLock> locks;
    const backup::BackupResult held =
        backup::lockTables(data, dbf::TableLock::Kind::NoUsers, QStringLiteral("Restaurare date"), &locks);
    if (!held.ok) {
        // A table that cannot be opened for writing is no sign of another program.
        QString why;
        if (!folderAcceptsNewFiles(data, &why) || !tablesAcceptWrites(data, &why))
            return run.fail(held.title, QStringLiteral("\r%1\rDatele nu au fost schimbate.").arg(why));
        return run.fail(held.title, QStringLiteral("\rDatele sunt deschise in alt program (Vatrix pe acest calculator sau "
                                                   "pe altul). Inchideti-l si incercati din nou.\r")
                                        + held.detail);
    }
    const QString scratch = run.scratchFolder();
    if (scratch.isEmpty())
        return Failed;
    run.phase(QStringLiteral("Desfac baza de date..."));
    // As the window keeps it: in the program folder of this machine, also in network mode.
    const QString safety = run.programFolder() + QStringLiteral("/DataBAK");
    const backup::BackupResult result = backup::restoreArchive(
        archive, data, scratch + QStringLiteral("/GMT"), safety,
        [&](qint64 position, qint64 maximum) { run.progress(position, maximum); });
    locks.clear();
    if (!result.ok)
        return failWith(run, result);

    // The restored log says who brought these data back, and from where.
    try {
        Session *session = run.openSession();
        if (!session)
            return Failed;
        session->log().LogAction(QStringLiteral("Restaurare date din ") + QFileInfo(archive).fileName());
    } catch (const std::exception &e) {
        return run.fail(QStringLiteral("Jurnal"), QStringLiteral("\rDatele au fost restaurate, dar nu am putut scrie in "
                                                                 "jurnal: ") + QString::fromUtf8(e.what()));
    }
    run.info(QStringLiteral("Restaurare incheiata cu succes !"));
    return Done;
}

int runVerify(const QStringList &arguments)
{
    Invocation run(QStringLiteral("verificare-arhiva"),
                   QStringLiteral("Verifica o arhiva .VRX ca restaurarea: fiecare fisier se dezarhiveaza la marimea "
                                  "declarata, o singura data, fara octeti in plus; tabelele programului sunt acolo, "
                                  "fiecare tabela se poate citi si are campurile programului. Folderul de date nu este "
                                  "atins."),
                   arguments);
    run.addArgument(QStringLiteral("ARHIVA"), QStringLiteral("Salvarea .VRX de verificat."));
    if (const auto exit = run.parse())
        return *exit;
    const QString archive = run.pathArgument();
    const QString title = QStringLiteral("Verificare salvare");
    if (!QFileInfo(archive).isFile())
        return run.fail(title, QStringLiteral("\rSalvarea %1 nu exista!").arg(native(archive)));
    const QString scratch = run.scratchFolder();
    if (scratch.isEmpty())
        return Failed;
    // Exactly what a restore checks, in the same way.
    const backup::ArchiveCheck check = backup::unpackForRestore(
        archive, scratch + QStringLiteral("/verify"), [&](qint64 position, qint64 maximum) { run.progress(position, maximum); });
    if (check.fault == backup::ArchiveFault::Local)
        return run.fail(title, QStringLiteral("\rNu pot verifica salvarea %1 (nu este vina salvarii):\r%2")
                                   .arg(native(archive), check.detail));
    if (!check.ok())
        return run.fail(title, QStringLiteral("\rSalvarea %1 este deteriorata!\r").arg(native(archive)) + check.detail);
    for (const backup::ArchiveEntry &file : check.files)
        run.output(QStringLiteral("%1\t%2").arg(file.name).arg(file.size));
    run.info(QStringLiteral("Salvarea este in regula: %1 fisiere.").arg(check.files.size()));
    return Done;
}

}  // namespace vatrix::cli
