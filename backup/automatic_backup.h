#pragma once
// Backups made by the program itself: the day's automatic copy at exit and the copy on demand,
// both through a temporary file moved into place only when complete.

#include "backup/local_backup.h"

#include <QDate>
#include <QString>
#include "core/text/clock.h"

namespace vatrix::backup {

/// True when an archive may not be written into `folder`: it is the data folder or the local
/// data folder (compared as the office's Windows program compares them: cleaned, upper case),
/// so an archive never lands among the files it copies.
bool isDataFolderForBackup(const QString &folder, const QString &dataFolder, const QString &localDataFolder);

/// The first "<folder>/<ddMMyyyy>_<n>.VRX" (n = 0, 1, ...) that does not exist.
QString automaticBackupTarget(const QString &folder, QDate day);

struct BackupPlaces {
    QString dataFolder;
    QString temporaryFolder;
};

/// Builds a complete archive of the data folder and puts it at `target` (replacing a file
/// there). The tables lose their production index in the staged copy only.
BackupResult saveDataFolderTo(const BackupPlaces &places, const QString &target, const PhaseCallback &phase = {},
                              const ProgressCallback &progress = {});

/// The automatic backup at exit: into the opened archive in backup mode, otherwise into the
/// next free dated name of `backupFolder` (created when missing). On failure the result
/// carries "Salvare automata" / "\rEroare la salvare!".
BackupResult automaticBackup(const BackupPlaces &places, const QString &openedArchive, const QString &backupFolder,
                             QDate day = vatrix::clock::today(), QString *target = nullptr);

}  // namespace vatrix::backup
