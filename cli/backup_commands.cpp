// backup, restore, verify: the backup window's operations on archives.

#include "app/app_context.h"
#include "backup/automatic_backup.h"
#include "backup/local_backup.h"
#include "cli/commands.h"
#include "cli/invocation.h"
#include "core/action_log.h"
#include "core/dbf/dbf_table.h"
#include "core/settings.h"
#include "core/store.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include "core/text/clock.h"

namespace vatrix::cli {
namespace {

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// A failure of the backup logic: the message the window shows, then the file and reason.
int failWith(Invocation &run, const backup::BackupResult &result)
{
    QString message = result.message;
    if (!result.detail.isEmpty() && !message.contains(result.detail))
        message += u'\r' + result.detail;
    return run.fail(result.title, message);
}

}  // namespace

int runBackup(const QStringList &arguments)
{
    Invocation run(QStringLiteral("backup"),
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
    Invocation run(QStringLiteral("restore"),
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

    // A change that a crash cut short is put back onto the tables it was made on, before they
    // go: left in the folder, it would be put back onto the restored ones. No change starts
    // until the swap is over.
    dbf::ChangeLock noChange;
    if (const backup::BackupResult held = backup::lockChanges(data, QStringLiteral("Restaurare date"), &noChange); !held.ok)
        return failWith(run, held);
    // Nobody may work on files that are about to be replaced: every table is taken as pack
    // takes it, and held until the swap is over.
    std::vector<dbf::TableLock> locks;
    const backup::BackupResult held =
        backup::lockTables(data, dbf::TableLock::Kind::NoUsers, QStringLiteral("Restaurare date"), &locks);
    if (!held.ok)
        return run.fail(held.title, QStringLiteral("\rDatele sunt deschise in alt program (Vatrix pe acest calculator sau "
                                                   "pe altul). Inchideti-l si incercati din nou.\r")
                                        + held.detail);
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
    noChange.release();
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
    Invocation run(QStringLiteral("verify"),
                   QStringLiteral("Verifica o arhiva .VRX: fiecare fisier se dezarhiveaza la marimea declarata si fiecare "
                                  "tabela se poate citi. Folderul de date nu este atins."),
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
    const QString unpacked = scratch + QStringLiteral("/verify");
    const QString damaged = QStringLiteral("\rSalvarea %1 este deteriorata!\r").arg(native(archive));
    QString error;
    if (!backup::unpackArchive(archive, unpacked, &error, [&](qint64 position, qint64 maximum) { run.progress(position, maximum); }))
        return run.fail(title, damaged + error);
    const QDir folder(unpacked);
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : files) {
        if (QFileInfo(name).suffix().toUpper() != QLatin1String("DBF"))
            continue;
        if (!dbf::readFields(folder.filePath(name), &error))
            return run.fail(title, damaged + error.replace(folder.filePath(name), name));
    }
    for (const QString &name : files)
        run.output(QStringLiteral("%1\t%2").arg(name).arg(QFileInfo(folder.filePath(name)).size()));
    run.info(QStringLiteral("Salvarea este in regula: %1 fisiere.").arg(files.size()));
    return Done;
}

}  // namespace vatrix::cli
