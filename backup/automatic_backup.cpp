#include "backup/automatic_backup.h"

#include "backup/chunk_cache.h"

#include "core/dbf/dbf_table.h"
#include "core/file_utils.h"

#include <QDir>
#include <QFileInfo>

namespace vatrix::backup {

bool isDataFolderForBackup(const QString &folder, const QString &dataFolder, const QString &localDataFolder)
{
    auto cleaned = [](const QString &f) { return QDir::cleanPath(QFileInfo(f).absoluteFilePath()).toUpper(); };
    const QString candidate = cleaned(folder);
    return candidate == cleaned(dataFolder) || candidate == cleaned(localDataFolder);
}

QString automaticBackupTarget(const QString &folder, QDate day)
{
    // On 5 March 2024, with _0 and _2 present, the answer is 05032024_1.VRX: the first gap is
    // taken, so a higher number is not always a later backup.
    const QString base = folder + u'/' + day.toString(QStringLiteral("ddMMyyyy"));
    for (int n = 0;; ++n) {
        const QString candidate = base + u'_' + QString::number(n) + QStringLiteral(".VRX");
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

BackupResult saveDataFolderTo(const BackupPlaces &places, const QString &target, const PhaseCallback &phase,
                              const ProgressCallback &progress)
{
    const QString temporary = TempFileName(places.temporaryFolder, QStringLiteral("TmpSv"), QStringLiteral(".sav"));
    const QString staging = FreshTempFolder(places.temporaryFolder, QStringLiteral("SaveRA"));
    if (temporary.isEmpty() || staging.isEmpty()) {
        DeleteFolder(staging);
        return {false, QStringLiteral("Salvare"), QStringLiteral("\rNu pot scrie pe harddisk!!"), places.temporaryFolder};
    }
    // The chunks of the last backup make this one quick; a backup that fails changes nothing,
    // so what it added to the cache goes again.
    ChunkCache cache(chunkCacheFolder(places.dataFolder));
    BackupResult result = buildArchive(places.dataFolder, temporary, staging,
                                       [](const QString &table) { dbf::dropProductionIndex(table); }, phase, progress,
                                       &cache);
    DeleteFolder(staging);
    if (!result.ok) {
        QFile::remove(temporary);
        cache.discardAdded();
        return result;
    }
    QString error;
    if (!moveFileReplacing(temporary, target, &error)) {
        QFile::remove(temporary);
        cache.discardAdded();
        return {false, QStringLiteral("Salvare"), u'\r' + error, target};
    }
    cache.trim();
    return result;
}

BackupResult automaticBackup(const BackupPlaces &places, const QString &openedArchive, const QString &backupFolder,
                             QDate day, QString *target)
{
    QString destination = openedArchive;
    if (destination.isEmpty()) {
        if (!QDir().mkpath(backupFolder))
            return {false, QStringLiteral("Salvare automata"), QStringLiteral("\rEroare la salvare!"), backupFolder};
        destination = automaticBackupTarget(backupFolder, day);
    }
    // Set before saving, so the caller learns the name even when the save fails; if the backup
    // folder cannot be made, it stays untouched.
    if (target)
        *target = destination;
    BackupResult result = saveDataFolderTo(places, destination);
    if (!result.ok)
        return {false, QStringLiteral("Salvare automata"), QStringLiteral("\rEroare la salvare!"), result.detail};
    return result;
}

}  // namespace vatrix::backup
