#pragma once
// How long this process waits for a lock that another process (often another PC on the shared
// folder) holds, and what happens when the wait runs out. The windows ask the clerk whether to
// keep waiting; the command-line tool gives up. Nothing waits forever, and a wait that is given
// up leaves nothing half done: the caller has not changed anything yet when it waits.

#include <QString>

#include <functional>

namespace vatrix::platform {

/// Asked when a lock on `resource` (a table's file name, or "Vatrix.set") could not be had
/// within the wait. Returns true to wait once more, false to give up.
using LockTimeoutHandler = std::function<bool(const QString &resource)>;

/// The bounded wait, in milliseconds (10 000 unless set).
int LockWaitMilliseconds();
void SetLockWaitMilliseconds(int milliseconds);

/// The process-wide handler; without one (or with an empty one) a timed-out wait gives up.
void SetLockTimeoutHandler(LockTimeoutHandler handler);

/// Tries `tryLock` (which must not block) until it succeeds or the wait runs out, sleeping a
/// little longer between attempts; on time-out asks the handler and starts over while it says so.
/// Returns false when the wait was given up.
bool WaitForLock(const std::function<bool()> &tryLock, const QString &resource);

/// The text shown to the clerk when the wait runs out (the question of the windows).
QString LockTimeoutQuestion(const QString &resource);
/// The text of the error when the wait was given up.
QString LockTimeoutError(const QString &resource);

}  // namespace vatrix::platform
