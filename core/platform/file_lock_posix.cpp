#include "core/platform/file_lock.h"

#include <QFile>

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
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (error)
                *error = QStringLiteral("Nu pot deschide fisierul %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 0;
        int rc;
        do {
            rc = ::fcntl(fd, F_OFD_SETLKW, &fl);
        } while (rc < 0 && errno == EINTR);
        if (rc < 0) {
            if (error)
                *error = QStringLiteral("Nu pot bloca fisierul %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            return false;
        }
        struct stat held {}, current {};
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
