#pragma once
// The backup archive (".VRX"): a whole data folder in one file, readable by the office's
// earlier Windows program and by the other registers' imports.
//
// Layout, every integer 32-bit signed little-endian:
//   N                      number of entries
//   N times:  L, name (L bytes, code page 1250, no folder part), S (bytes before compression),
//             the file's content as one zlib stream (RFC 1950) compressed at level 9.
// The compressed length is not stored: a reader inflates each stream to its end and goes on
// right after the Adler-32 trailer.
//
// Archives come from elsewhere (other offices, e-mail, the remote service), so the reader
// treats them as hostile: every length is checked before use, names are reduced to plain
// file names, sizes are bounded, and the output is streamed to disk.

#include "backup/chunked_deflate.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace vatrix::backup {

/// Bytes the reader takes from the archive file at a time.
inline constexpr qint64 kArchiveReadBlock = 64 * 1024;

/// Longest entry name accepted (Windows' limit for one path component).
inline constexpr qint32 kMaxEntryNameBytes = 255;

/// Called with (position, maximum) as entries are written or unpacked, for the progress window.
using ProgressCallback = std::function<void(qint64 position, qint64 maximum)>;

struct ArchiveEntry {
    QString name;   // as unpacking would name the file
    qint64 size = 0;

    friend bool operator==(const ArchiveEntry &, const ArchiveEntry &) = default;
};

/// Bounds that keep a hostile archive from filling the disk or the memory. The free space of
/// the target folder bounds unpacking too.
struct ArchiveLimits {
    qint64 maxEntries = 10000;
    qint64 maxTotalBytes = qint64(4) << 30;
    /// Bytes after the last entry make the archive damaged. Our writer never leaves any; a
    /// restore wants the archive exactly as written, an import takes what it can read.
    bool refuseTrailingBytes = false;
};

/// Why reading an archive failed: its bytes (damaged, foreign, hostile) or this machine (the
/// archive cannot be opened or read, the folder unpacked into cannot be written or is full).
enum class ArchiveFault { None, Damaged, Local };

/// The files an archive of `folder` holds: plain files (no subfolders) with a size above 0 and
/// a name isPlainEntryName() accepts, none of the program's working files (isWorkingFileName),
/// sorted by name so that two backups of the same folder list
/// their entries alike. Names are stored in code page 1250; a letter it lacks is stored as its
/// nearest letter or "?" (see text::toCp1250).
QStringList archivableFiles(const QString &folder);

/// True for the files of a data folder that belong to work under way rather than to the data:
/// the tables' rollback journal, their stored key indexes, temporary files of any process.
bool isWorkingFileName(const QString &name);

/// True when `name` may be an entry name: not empty, not "." or "..", no "\", "/", ":" and no
/// control characters, at most kMaxEntryNameBytes bytes in code page 1250.
bool isPlainEntryName(const QString &name);

/// How writeArchive compresses. Each file's stream is made of chunks deflated on every core (see
/// chunked_deflate.h); with a cache folder the chunks that an earlier backup compressed are
/// taken from there and the new ones added (see chunk_cache.h). The cache's owner trims it after
/// a backup that succeeded and takes back what a failed one added.
struct ArchiveWriteOptions {
    int threads = 0;  // 0: one per core
    qint64 chunkBytes = kDefaultChunkBytes;
    ChunkCache *cache = nullptr;
};

/// Writes the archivable files of `folder` as an archive into `target`; `progress` gets
/// (index, count) before each file. The archive is written
/// under a temporary name beside the target and renamed only when complete, so a failed write
/// leaves whatever was at `target` before. On failure returns false and fills *error with a
/// text for the user that names the file at fault.
bool writeArchive(const QString &folder, const QString &target, QString *error = nullptr,
                  const ProgressCallback &progress = {}, const ArchiveWriteOptions &options = {});

/// Writes every entry of `archive` into `folder` (created when missing; files of the same name
/// replaced). Fails on the first damaged or foreign entry; the entries written before it stay,
/// the one being written is removed. Two entries of one name (in any case: the folder an archive
/// is made of cannot hold them) make the archive damaged. A count of 0 is a valid, empty
/// archive. `progress` gets (0, count) first, then (i, count) as entry i (from 1) starts.
/// On failure *fault, when given, says whether the archive or this machine is at fault.
bool unpackArchive(const QString &archive, const QString &folder, QString *error = nullptr,
                   const ProgressCallback &progress = {}, const ArchiveLimits &limits = {},
                   ArchiveFault *fault = nullptr);

/// The entries of `archive` with their sizes, in archive order. Inflates every stream to check
/// it (the compressed lengths are not stored), writing nothing. Refuses what unpackArchive refuses.
std::optional<QList<ArchiveEntry>> listArchive(const QString &archive, QString *error = nullptr,
                                               const ArchiveLimits &limits = {});

}  // namespace vatrix::backup
