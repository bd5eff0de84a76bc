#pragma once
// Getting written bytes onto the disk and putting a finished file in place, as each system does it.

#include <QString>

namespace vatrix::platform {

/// Flushes an open file's bytes to the disk. False (errno kept) when the system reports an error;
/// a file system that cannot sync at all (EINVAL) counts as synced.
bool SyncFileHandle(int handle);

/// Renames `source` over `target` in one step (the target is replaced, never missing for a
/// moment). False, with *reason set, when the system refuses.
bool RenameReplacing(const QString &source, const QString &target, QString *reason);

/// Makes a rename inside `folder` durable (POSIX syncs the folder; nothing to do elsewhere).
void SyncFolder(const QString &folder);

}  // namespace vatrix::platform
