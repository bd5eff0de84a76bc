#pragma once
// What the windows do when a lock held by another PC is not had within the bounded wait: ask the
// clerk whether to keep waiting ("Da") or give the operation up ("Nu").

namespace vatrix {

/// Installs the question as the process-wide handler of timed-out lock waits.
void InstallLockQuestion();

}  // namespace vatrix
