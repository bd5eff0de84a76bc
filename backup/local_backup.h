#pragma once
// Backup and restore of the data folder through archives (see archive.h), without windows:
// the backup window, the automatic backup at exit and the command-line mode call these and
// show the result's message.

#include "backup/archive.h"
#include "core/dbf/dbf_table.h"

#include <QString>

#include <functional>
#include <vector>

namespace vatrix::backup {

/// The outcome of an operation as the message dialog shows it: `title` and `message` (an
/// error when !ok, an information otherwise; both empty when a success needs no message).
/// `detail` names the file and the reason, for the action log.
struct BackupResult {
    bool ok = false;
    QString title;
    QString message;
    QString detail;

    /// What the user is told: the message, then the detail when the message does not hold it.
    QString text() const
    {
        return detail.isEmpty() || message.contains(detail) ? message : message + u'\r' + detail;
    }
};

/// Clears a table's production-index flag and removes its .mdx (applied to staged copies only).
using DropProductionIndex = std::function<void(const QString &tablePath)>;

/// Told the caption of each step of a longer operation ("Pregatesc datele...", "Salvez datele...").
using PhaseCallback = std::function<void(const QString &caption)>;

/// Takes `kind` on every table (".DBF") of `dataFolder`, waiting as the lock policy says, into
/// *locks (released when the vector goes). On a wait given up, releases what it took and fails
/// with `title` and a message naming the table.
BackupResult lockTables(const QString &dataFolder, dbf::TableLock::Kind kind, const QString &title,
                        std::vector<dbf::TableLock> *locks);

/// Takes the change lock of `dataFolder` into *lock (see dbf::ChangeLock: no change under way,
/// one a crash cut short put back), waiting as the lock policy says. When it cannot be had,
/// fails with `title` and a message naming the folder.
BackupResult lockChanges(const QString &dataFolder, const QString &title, dbf::ChangeLock *lock);

/// Copies the archivable files of `dataFolder` (plain files with a size above 0) into
/// `stagingFolder`, which is created and must not hold anything yet. Fails when the folder
/// cannot be made or filled, or when there is nothing to copy. Every table is copied while no
/// other user can be in the middle of changing it (and all of them at once, so that the
/// applications and their members agree); a wait for that which is given up fails the copy. A
/// change that a crash cut short is put back first; one that cannot be fails the copy too.
BackupResult stageDataFolder(const QString &dataFolder, const QString &stagingFolder);

/// Where the backups of `dataFolder` keep their compressed chunks (see chunk_cache.h): beside it,
/// in "<parent>/.vatrix-cache/<data folder's name>". Outside the data folder, a backup changes
/// nothing there and the cache can never reach an archive or a restore.
QString chunkCacheFolder(const QString &dataFolder);

/// A complete archive of `dataFolder` into `target`: the files are staged in `stagingFolder`
/// (missing or empty; removed afterwards), each staged ".DBF" loses its production index, and
/// the staged copy is written, taking the chunks that did not change since the last backup from
/// `cache` when given (see ArchiveWriteOptions). `target` is replaced only by a complete archive.
BackupResult buildArchive(const QString &dataFolder, const QString &target, const QString &stagingFolder,
                          const DropProductionIndex &dropProductionIndex = {}, const PhaseCallback &phase = {},
                          const ProgressCallback &progress = {}, ChunkCache *cache = nullptr);

/// Replaces the files of `dataFolder` with those of `archive`, all or nothing, also across a
/// crash. The archive is unpacked into `unpackFolder` (missing or empty; removed afterwards) and
/// checked there as unpackForRestore() says before the data folder is touched; a change of the
/// tables that a crash cut short is taken back; then swapDataFolderFiles() puts the new files in
/// place, keeping the current ones (with a size above 0) in `safetyFolder`. Files the archive
/// does not hold leave the data folder (they stay in the safety folder); empty files and
/// subfolders stay unless the archive replaces them. A failure leaves the data folder and the
/// safety folder as they were, and its detail says what happened.
/// A caller other than the program holding the data open first takes every table with
/// lockTables(NoUsers), so that nobody works on files that are being replaced.
BackupResult restoreArchive(const QString &archive, const QString &dataFolder, const QString &unpackFolder,
                            const QString &safetyFolder, const ProgressCallback &progress = {});

}  // namespace vatrix::backup
