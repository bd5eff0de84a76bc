/*
 * Takes an exclusive lock on a whole file and holds it through an open descriptor until unlock()
 * or destruction. Locking first drops a lock already held, then opens or creates the file, polls
 * through WaitForLock and checks that the path still names the locked file. Only then is the
 * descriptor stored, so a non-negative fd_ means the lock is held.
 */
#include "core/platform/file_lock.h"

#include "core/platform/lock_wait.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vatrix::platform {

FileLock::~FileLock()
{
    unlock();
}

bool FileLock::lockExclusive(const QString &path, QString *error)
{
    unlock();
    const QByteArray native = QFile::encodeName(path);
    const QString resource = QFileInfo(path).fileName();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (error)
                *error = QStringLiteral("Nu pot deschide fisierul %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // The braces zero l_pid, which F_OFD_SETLK demands; start 0 with length 0 covers the file
        // to its end, however far it grows.
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 0;
        int failure = 0;
        // a holder that never lets go (a frozen PC) must not hang us: bounded wait, then the question
        const bool locked = WaitForLock(
            [&] {
                if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
                    return true;
                if (errno != EAGAIN && errno != EACCES && errno != EINTR)
                    failure = errno;
                // A hard error also answers true, which ends the wait at once instead of running
                // out the limit; failure then tells it from a real lock.
                return failure != 0;
            },
            resource);
        if (!locked || failure != 0) {
            if (error)
                *error = failure != 0 ? QStringLiteral("Nu pot bloca fisierul %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(failure)))
                                      : LockTimeoutError(resource);
            ::close(fd);
            return false;
        }
        struct stat held {}, current {};
        // The lock sits on the inode, not the name, so without this comparison two processes could
        // hold locks on different files under one path.
        if (::fstat(fd, &held) == 0 && ::stat(native.constData(), &current) == 0 && held.st_ino == current.st_ino
            && held.st_dev == current.st_dev) {
            fd_ = fd;
            return true;
        }
        ::close(fd);  // the file was replaced while we waited: lock the new one
    }
    if (error)
        *error = QStringLiteral("Nu pot bloca fisierul %1").arg(path);
    return false;
}

void FileLock::unlock()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace vatrix::platform
