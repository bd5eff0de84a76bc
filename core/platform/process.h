#pragma once
// Whether a process of this machine still runs: the test that lets a start remove what a
// process that is gone left behind, and never what a running one still uses.

#include <QtGlobal>

namespace vatrix::platform {

/// The number of this process.
qint64 CurrentProcessId();

/// True while the process `pid` of this machine runs (also when it belongs to another user).
/// A number the system has since given to another process counts as running: the caller
/// keeps what it would have removed, never the other way round.
bool ProcessIsRunning(qint64 pid);

}  // namespace vatrix::platform
