#include "backup/local_backup.h"

#include "backup/data_folder_swap.h"
#include "backup/restorable_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace vatrix::backup {
namespace {

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

BackupResult failure(const QString &title, const QString &message, const QString &detail)
{
    return {false, title, message, detail};
}

BackupResult cannotStage(const QString &detail)
{
    return failure(QStringLiteral("Salvare"), QStringLiteral("Nu pot scrie pe harddisk!!"), detail);
}

BackupResult restoreFailed(const QString &detail)
{
    return failure(QStringLiteral("Restaurare date"), QStringLiteral("Restaurare esuata!"), detail);
}

// A working folder handed in by the caller is removed afterwards, so it must hold nothing of
// value: it is accepted only when it is missing or empty.
bool makeEmptyFolder(const QString &folder, QString *detail)
{
    const QDir dir(folder);
    // An empty name is refused first, because QDir would take it as the current folder.
    // mkpath(".") makes the folder with its missing parents and also succeeds when it is there
    // already.
    if (folder.isEmpty() || !dir.mkpath(QStringLiteral("."))) {
        *detail = QStringLiteral("Nu pot crea folderul %1").arg(native(folder));
        return false;
    }
    // Hidden and system entries count too, since removing the folder later would delete them with
    // the rest.
    if (!dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        *detail = QStringLiteral("Folderul %1 nu este gol").arg(native(folder));
        return false;
    }
    return true;
}

QStringList plainFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool copyReplacing(const QString &from, const QString &to, QString *detail)
{
    // QFile::copy does not overwrite, so a file in the way is removed first. The link test catches
    // a link whose target is gone, for which isFile() is false; a folder of that name is left, and
    // the copy fails.
    if (QFileInfo(to).isFile() || QFileInfo(to).isSymLink())
        QFile::remove(to);
    if (QFile::copy(from, to))
        return true;
    *detail = QStringLiteral("Nu pot copia %1 in %2").arg(native(from), native(to));
    return false;
}

// A working folder that turned out to be the data folder would be emptied or removed.
bool sameFolder(const QString &a, const QString &b)
{
    auto resolved = [](const QString &folder) {
        const QFileInfo info(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
        // An existing folder is compared by its canonical path, so a link to the data folder is
        // recognised. canonicalFilePath() is empty for a missing one, which would make two
        // different missing folders look equal; those use the cleaned absolute path instead.
        return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    };
    return resolved(a) == resolved(b);
}

}  // namespace

BackupResult lockTables(const QString &dataFolder, dbf::TableLock::Kind kind, const QString &title,
                        std::vector<dbf::TableLock> *locks)
{
    locks->clear();
    const QDir data(dataFolder);
    for (const QString &name : plainFiles(dataFolder)) {
        if (QFileInfo(name).suffix().toUpper() != QLatin1String("DBF"))
            continue;
        dbf::TableLock lock;
        QString error;
        if (!lock.acquire(data.filePath(name), kind, &error)) {
            // Releases the tables locked so far, so a failure leaves the caller holding none.
            locks->clear();
            return failure(title, u'\r' + error, error);
        }
        locks->push_back(std::move(lock));
    }
    return {true, {}, {}, {}};
}

BackupResult lockChanges(const QString &dataFolder, const QString &title, dbf::ChangeLock *lock)
{
    QString error;
    if (lock->acquire(dataFolder, &error))
        return {true, {}, {}, {}};
    return failure(title,
                   QStringLiteral("\rTabelele din folderul %1 sunt in mijlocul unei modificari (a altui utilizator, sau una "
                                  "intrerupta care nu a putut fi anulata). Operatia nu a fost facuta; incercati mai tarziu.")
                       .arg(native(dataFolder)),
                   error);
}

BackupResult stageDataFolder(const QString &dataFolder, const QString &stagingFolder)
{
    QString detail;
    if (sameFolder(stagingFolder, dataFolder))
        return cannotStage(QStringLiteral("Folderul %1 este chiar folderul datelor").arg(native(stagingFolder)));
    if (!makeEmptyFolder(stagingFolder, &detail))
        return cannotStage(detail);
    // From here on the folder is ours: a failure leaves nothing of it behind.
    auto removeStaging = qScopeGuard([&] { QDir(stagingFolder).removeRecursively(); });
    const QStringList names = archivableFiles(dataFolder);
    if (names.isEmpty())
        return cannotStage(QStringLiteral("Folderul %1 nu contine date").arg(native(dataFolder)));
    // No change may be under way or left half done in the tables copied: the change lock first
    // (a dead writer's change is put back under it), then the tables', as every writer takes them.
    dbf::ChangeLock noChange;
    if (BackupResult held = lockChanges(dataFolder, QStringLiteral("Salvare"), &noChange); !held.ok)
        return held;
    std::vector<dbf::TableLock> locks;
    BackupResult locked = lockTables(dataFolder, dbf::TableLock::Kind::NoWriters, QStringLiteral("Salvare"), &locks);
    if (!locked.ok)
        return locked;
    const QDir from(dataFolder);
    const QDir to(stagingFolder);
    for (const QString &name : names) {
        if (!copyReplacing(from.filePath(name), to.filePath(name), &detail))
            return cannotStage(detail);
    }
    removeStaging.dismiss();
    return {true, {}, {}, {}};
}

QString chunkCacheFolder(const QString &dataFolder)
{
    const QFileInfo data(QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath()));
    return data.absolutePath() + QStringLiteral("/.vatrix-cache/") + data.fileName();
}

BackupResult buildArchive(const QString &dataFolder, const QString &target, const QString &stagingFolder,
                          const DropProductionIndex &dropProductionIndex, const PhaseCallback &phase,
                          const ProgressCallback &progress, ChunkCache *cache)
{
    if (phase)
        phase(QStringLiteral("Pregatesc datele..."));
    BackupResult staged = stageDataFolder(dataFolder, stagingFolder);
    if (!staged.ok)
        return staged;
    const auto removeStaging = qScopeGuard([&] { QDir(stagingFolder).removeRecursively(); });

    // The index files would not match tables restored elsewhere; the data folder itself keeps them.
    const QDir staging(stagingFolder);
    for (const QString &name : archivableFiles(stagingFolder)) {
        if (dropProductionIndex && QFileInfo(name).suffix().toUpper() == QLatin1String("DBF"))
            dropProductionIndex(staging.filePath(name));
    }

    if (phase)
        phase(QStringLiteral("Salvez datele..."));
    QString error;
    ArchiveWriteOptions options;
    options.cache = cache;
    if (!writeArchive(stagingFolder, target, &error, progress, options))
        return failure(QStringLiteral("Salvare"), error, error);
    return {true, {}, {}, {}};
}

BackupResult restoreArchive(const QString &archive, const QString &dataFolder, const QString &unpackFolder,
                            const QString &safetyFolder, const ProgressCallback &progress)
{
    const QString unchanged = QStringLiteral("\rDatele din %1 nu au fost schimbate.").arg(native(dataFolder));
    const QDir data(dataFolder);
    if (!data.exists())
        return restoreFailed(QStringLiteral("Folderul %1 nu exista").arg(native(dataFolder)));
    if (sameFolder(unpackFolder, dataFolder) || sameFolder(safetyFolder, dataFolder))
        return restoreFailed(QStringLiteral("Folderele de lucru nu pot fi chiar folderul datelor %1").arg(native(dataFolder)));

    QString detail;
    if (!makeEmptyFolder(unpackFolder, &detail))
        return failure(QStringLiteral("Incarcare date"), QStringLiteral("\rNu pot scrie pe harddisk!"), detail + unchanged);
    const auto removeUnpacked = qScopeGuard([&] { QDir(unpackFolder).removeRecursively(); });

    // Everything is unpacked and checked before the data folder is touched.
    const ArchiveCheck check = unpackForRestore(archive, unpackFolder, progress);
    if (!check.ok())
        return restoreFailed(check.detail + unchanged);

    // A change of the tables that a crash cut short is taken back first: its journal belongs to
    // the tables that are about to leave, and must not be applied to the restored ones.
    QString error;
    const std::optional<dbf::Recovery> recovered = dbf::recoverInterruptedChange(dataFolder, &error);
    if (!recovered)
        return restoreFailed(error + unchanged);
    if (*recovered == dbf::Recovery::LeftToHolder)
        return restoreFailed(QStringLiteral("Alt program este in mijlocul unei modificari a tabelelor din %1")
                                 .arg(native(dataFolder))
                             + unchanged);

    const SwapOutcome swapped = swapDataFolderFiles(dataFolder, unpackFolder, safetyFolder);
    if (!swapped.ok && swapped.leftForNextStart)
        return restoreFailed(swapped.detail + QStringLiteral("\rDatele de dinainte vor fi puse la loc in %1 la urmatoarea "
                                                            "pornire a programului.")
                                                  .arg(native(dataFolder)));
    if (!swapped.ok)
        return restoreFailed(swapped.detail + unchanged);
    return {true, QStringLiteral("Informatie"),
            QStringLiteral("Restaurare incheiata cu succes !\r\nVa rog sa porniti programul din nou !"), {}};
}

}  // namespace vatrix::backup
