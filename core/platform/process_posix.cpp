#include "core/platform/process.h"

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace vatrix::platform {

qint64 CurrentProcessId()
{
    return qint64(::getpid());
}

bool ProcessIsRunning(qint64 pid)
{
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    // Signal 0 checks without sending; EPERM means it runs under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

}  // namespace vatrix::platform
