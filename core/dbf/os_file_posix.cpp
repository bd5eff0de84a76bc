/*
 * Implements positioned file access and byte-range locks on Linux system calls. OsFile::open turns
 * a path into a descriptor, and the PosixFile it returns owns that descriptor until destruction;
 * reads and writes carry their own offsets, so no call depends on a shared file position. Failing
 * reads, writes, truncations, syncs and locks leave their errno in one field, which lastError
 * turns into text, so ask for it before another call on the same object fails.
 */
#include "core/dbf/os_file.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vatrix::dbf::detail {
namespace {

QString systemText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

class PosixFile : public OsFile {
public:
    PosixFile(int fd, bool writable) : fd_(fd), writable_(writable) {}
    // Closing the descriptor also releases the locks taken through it.
    ~PosixFile() override { ::close(fd_); }

    bool writable() const override { return writable_; }
    qint64 size() override
    {
        struct stat st;
        if (::fstat(fd_, &st) != 0) {
            err_ = errno;
            return -1;
        }
        return st.st_size;
    }
    // Gives 0 on failure and leaves err_ alone, so lastError does not explain a 0 from here.
    qint64 modifiedNs() override
    {
        struct stat st;
        if (::fstat(fd_, &st) != 0)
            return 0;
        // Seconds are widened to 64 bits before scaling: 2 s and 5 ns give 2000000005.
        return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    // Loops because pread may deliver less than asked before the end. Asking for 100 bytes at
    // offset 950 of a 1000-byte file gets 50, then 0, and returns 50. An error after some progress
    // still returns -1, and those bytes are not counted.
    qint64 readAt(qint64 offset, void *buffer, qint64 length) override
    {
        qint64 done = 0;
        while (done < length) {
            const ssize_t n = ::pread(fd_, static_cast<char *>(buffer) + done, size_t(length - done), off_t(offset + done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                err_ = errno;
                return -1;
            }
            if (n == 0)
                break;
            done += n;
        }
        countIo(false, done);
        return done;
    }
    // On false a leading part of the bytes may already be in the file; the counters have taken the
    // full length beforehand.
    bool writeAt(qint64 offset, const void *buffer, qint64 length) override
    {
        countIo(true, length);
        qint64 done = 0;
        while (done < length) {
            const ssize_t n = ::pwrite(fd_, static_cast<const char *>(buffer) + done, size_t(length - done), off_t(offset + done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                err_ = errno;
                return false;
            }
            done += n;
        }
        return true;
    }
    bool truncate(qint64 size) override
    {
        if (::ftruncate(fd_, off_t(size)) == 0)
            return true;
        err_ = errno;
        return false;
    }
    bool sync() override
    {
        // fdatasync flushes the data and the metadata needed to read it back, such as a new size,
        // but may leave timestamps for later.
        if (::fdatasync(fd_) == 0)
            return true;
        err_ = errno;
        return false;
    }
    // Open-file-description locks: they belong to this descriptor, so closing another
    // descriptor of the same file (Qt, a second attachment) does not drop them.
    bool lock(qint64 offset, qint64 length, Lock kind, bool wait) override
    {
        // The zeroed structure matters: these lock commands require l_pid to be 0.
        struct flock fl {};
        fl.l_type = kind == Lock::Shared ? F_RDLCK : F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = off_t(offset);
        fl.l_len = off_t(length);
        for (;;) {
            if (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
                return true;
            // A signal can interrupt a waiting lock; retrying keeps that from looking like a
            // refusal.
            if (errno == EINTR)
                continue;
            err_ = errno;
            return false;
        }
    }
    void unlock(qint64 offset, qint64 length) override
    {
        struct flock fl {};
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = off_t(offset);
        fl.l_len = off_t(length);
        while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
        }
    }
    bool stillAt(const QString &path) override
    {
        struct stat mine, there;
        if (::fstat(fd_, &mine) != 0 || ::stat(QFile::encodeName(path).constData(), &there) != 0)
            return false;
        // An inode number is unique only within its device, so both are compared. The open
        // descriptor keeps its inode from being reused, even after the name is unlinked.
        return mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
    }
    QString lastError() const override { return systemText(err_); }

private:
    int fd_;
    bool writable_;
    int err_ = 0;
};

}  // namespace

std::unique_ptr<OsFile> OsFile::open(const QString &path, Mode mode, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    // Close-on-exec keeps a started program from inheriting the descriptor, which would hold the
    // locks beyond this object's life.
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::ReadOnly: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    // O_EXCL makes an existing file an error instead of opening it.
    case Mode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case Mode::OpenOrCreate: flags |= O_RDWR | O_CREAT; break;
    }
    int fd;
    do {
        fd = ::open(name.constData(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, systemText(errno));
        return nullptr;
    }
    struct stat st;
    // A read-only open of a directory succeeds, so it has to be turned away here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("%1: is a folder").arg(path);
        return nullptr;
    }
    return std::make_unique<PosixFile>(fd, mode != Mode::ReadOnly);
}

bool removeFile(const QString &path)
{
    // A file that is already absent counts as removed.
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

void prepareForWriting(void *data, size_t length)
{
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    // Rounds the start up and the end down to whole pages, so neighbouring memory is untouched:
    // with 4096-byte pages, 0x1001 becomes 0x2000.
    const uintptr_t from = (uintptr_t(data) + page - 1) & ~(page - 1);
    const uintptr_t to = (uintptr_t(data) + length) & ~(page - 1);
    if (to <= from + (1u << 20))
        return;  // a small buffer faults in quickly enough
#ifdef MADV_HUGEPAGE
    // Asked for before populating, so that the pages mapped next can already be large ones.
    madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#endif
}

void killThisProcess()
{
    ::kill(::getpid(), SIGKILL);
    std::abort();
}

}  // namespace vatrix::dbf::detail
