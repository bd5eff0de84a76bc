#include "backup/local_backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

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
    if (folder.isEmpty() || !dir.mkpath(QStringLiteral("."))) {
        *detail = QStringLiteral("Nu pot crea folderul %1").arg(native(folder));
        return false;
    }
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
        return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    };
    return resolved(a) == resolved(b);
}

// The renames of a restore, so that a failure can undo them in reverse order.
class MoveJournal {
public:
    bool move(const QString &from, const QString &to, QString *detail)
    {
        if (!QFile::rename(from, to)) {
            *detail = QStringLiteral("Nu pot muta %1 in %2").arg(native(from), native(to));
            return false;
        }
        moves_.append({from, to});
        return true;
    }

    // Returns the files that could not be put back.
    QStringList undo()
    {
        QStringList stuck;
        for (auto it = moves_.crbegin(); it != moves_.crend(); ++it) {
            if (!QFile::rename(it->to, it->from))
                stuck.append(native(it->to));
        }
        moves_.clear();
        return stuck;
    }

private:
    struct Move {
        QString from;
        QString to;
    };
    QList<Move> moves_;
};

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

BackupResult buildArchive(const QString &dataFolder, const QString &target, const QString &stagingFolder,
                          const DropProductionIndex &dropProductionIndex, const PhaseCallback &phase,
                          const ProgressCallback &progress)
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
    if (!writeArchive(stagingFolder, target, &error, progress))
        return failure(QStringLiteral("Salvare"), error, error);
    return {true, {}, {}, {}};
}

BackupResult restoreArchive(const QString &archive, const QString &dataFolder, const QString &unpackFolder,
                            const QString &safetyFolder, const ProgressCallback &progress)
{
    const QDir data(dataFolder);
    if (!data.exists())
        return restoreFailed(QStringLiteral("Folderul %1 nu exista").arg(native(dataFolder)));
    if (sameFolder(unpackFolder, dataFolder) || sameFolder(safetyFolder, dataFolder))
        return restoreFailed(QStringLiteral("Folderele de lucru nu pot fi chiar folderul datelor %1").arg(native(dataFolder)));

    QString detail;
    if (!makeEmptyFolder(unpackFolder, &detail))
        return failure(QStringLiteral("Incarcare date"), QStringLiteral("\rNu pot scrie pe harddisk!"), detail);
    const auto removeUnpacked = qScopeGuard([&] { QDir(unpackFolder).removeRecursively(); });

    // Everything is unpacked and checked before the data folder is touched.
    if (!unpackArchive(archive, unpackFolder, &detail, progress))
        return restoreFailed(detail);
    if (archivableFiles(unpackFolder).isEmpty())
        return restoreFailed(QStringLiteral("Salvarea %1 nu contine date").arg(native(archive)));

    if (!QDir().mkpath(safetyFolder))
        return restoreFailed(QStringLiteral("Nu pot crea folderul %1").arg(native(safetyFolder)));

    // The new files are copied next to the old ones first (a folder inside the data folder is
    // on the same file system), so that the swap itself is only renames.
    QTemporaryDir work(data.filePath(QStringLiteral(".vatrix-restore-XXXXXX")));
    const QDir workDir(work.path());
    if (!work.isValid() || !workDir.mkdir(QStringLiteral("new")) || !workDir.mkdir(QStringLiteral("old")))
        return restoreFailed(QStringLiteral("Nu pot scrie in folderul %1").arg(native(dataFolder)));
    const QDir incoming(workDir.filePath(QStringLiteral("new")));
    const QDir outgoing(workDir.filePath(QStringLiteral("old")));
    const QDir unpacked(unpackFolder);
    const QStringList newNames = plainFiles(unpackFolder);
    for (const QString &name : newNames) {
        if (!copyReplacing(unpacked.filePath(name), incoming.filePath(name), &detail))
            return restoreFailed(detail);
    }

    // The safety copy is complete before the first file of the data folder moves.
    const QDir safety(safetyFolder);
    for (const QString &name : plainFiles(safetyFolder)) {
        if (!QFile::remove(safety.filePath(name)))
            return restoreFailed(QStringLiteral("Nu pot sterge %1").arg(native(safety.filePath(name))));
    }
    const QStringList oldNames = archivableFiles(dataFolder);
    for (const QString &name : oldNames) {
        if (!copyReplacing(data.filePath(name), safety.filePath(name), &detail))
            return restoreFailed(detail);
    }

    MoveJournal journal;
    bool swapped = true;
    for (const QString &name : oldNames) {
        if (!journal.move(data.filePath(name), outgoing.filePath(name), &detail)) {
            swapped = false;
            break;
        }
    }
    for (qsizetype i = 0; swapped && i < newNames.size(); ++i) {
        const QString &name = newNames[i];
        const QString target = data.filePath(name);
        // An empty file of the same name stayed behind; it makes way like the others.
        const bool emptyInTheWay = QFileInfo(target).isFile();
        swapped = (!emptyInTheWay || journal.move(target, outgoing.filePath(name), &detail))
                  && journal.move(incoming.filePath(name), target, &detail);
    }
    if (!swapped) {
        const QStringList stuck = journal.undo();
        if (!stuck.isEmpty()) {
            work.setAutoRemove(false);
            detail += QStringLiteral("; nu am putut pune inapoi: %1 (copia datelor este in %2)")
                          .arg(stuck.join(QStringLiteral(", ")), native(safetyFolder));
        }
        return restoreFailed(detail);
    }
    return {true, QStringLiteral("Informatie"),
            QStringLiteral("Restaurare incheiata cu succes !\r\nVa rog sa porniti programul din nou !"), {}};
}

}  // namespace vatrix::backup
