#pragma once
// Whole-file advisory locks that several processes (several PCs on one shared folder) respect.
// On Linux these are open-file-description locks, which, unlike classic POSIX record locks,
// are not dropped when some other descriptor of the same file is closed.

#include <QString>

namespace vatrix::platform {

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    /// Opens (creating when missing) `path` and waits for an exclusive lock on it, for the
    /// bounded time of WaitForLock (the question of the windows included); false with *error
    /// when the wait is given up. When the file is replaced by a rename while we wait, the lock
    /// is taken again on the new file, so the holder always owns the file that the path names.
    bool lockExclusive(const QString &path, QString *error);
    void unlock();
    bool isLocked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace vatrix::platform
