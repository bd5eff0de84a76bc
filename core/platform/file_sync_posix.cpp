#include "core/platform/file_sync.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vatrix::platform {

bool SyncFileHandle(int handle)
{
    int rc;
    do {
        rc = ::fsync(handle);
    } while (rc < 0 && errno == EINTR);
    return rc == 0 || errno == EINVAL || errno == ENOTSUP;
}

bool RenameReplacing(const QString &source, const QString &target, QString *reason)
{
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    if (reason)
        *reason = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

void SyncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // a folder on a file system that cannot sync it (some network shares) is not an error of the write
    ::fsync(fd);
    ::close(fd);
}

}  // namespace vatrix::platform
