#pragma once
// What a restore demands of an archive before a file of the data folder moves: the archive read
// exactly as our writer makes it, and what it holds usable by the program as a data folder.
// `vatrix-cli verify` asks the same, so that it passes exactly what a restore would take.

#include "backup/archive.h"

#include <QList>
#include <QString>

#include <optional>

namespace vatrix::backup {

/// The outcome of unpackForRestore().
struct ArchiveCheck {
    /// None: the unpacked files may replace a data folder's. Damaged: the archive is damaged,
    /// foreign or not a data folder of the program. Local: this machine failed (the archive
    /// cannot be read, the scratch folder cannot be written or is full).
    ArchiveFault fault = ArchiveFault::None;
    QString detail;              ///< what is wrong, naming the archive, the entry or the table
    QList<ArchiveEntry> files;   ///< the files unpacked, by name
    bool ok() const { return fault == ArchiveFault::None; }
};

/// Unpacks `archive` into `folder` (missing or empty) and checks it as a restore needs it:
/// at least one entry and nothing after the last one, each name once, no name of the program's
/// working files (a journal, an index, a temporary file), the three tables of the program
/// present, every table readable with a header that matches its file, and the program's
/// tables holding the program's fields (those an upgrade adds at the next start may be
/// missing). The unpacked files stay in `folder` either way.
ArchiveCheck unpackForRestore(const QString &archive, const QString &folder, const ProgressCallback &progress = {});

/// What is wrong with a table's header against its file ("<name>: antetul declara ..."), or
/// nullopt when the file has the size the header's counts call for (the end mark after the
/// last record is optional). *records gets the header's record count when it can be read.
std::optional<QString> tableShapeProblem(const QString &path, qint64 *records = nullptr);

}  // namespace vatrix::backup
