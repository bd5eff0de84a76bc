#pragma once
// The little the table engine needs from the operating system: positioned reads and writes and
// byte-range locks that belong to one open file (not to the process). Records are read with
// positioned reads of large blocks, not mapped: a mapping of a file that another program
// truncates kills the process (SIGBUS), a read just comes back short.
// One implementation per system (os_file_posix.cpp here).

#include <QString>

#include <atomic>
#include <memory>

namespace vatrix::dbf::detail {

// Lock ranges far beyond any real offset of a .dbf file, so that they never hide data.
// Write lock: held exclusively by a writer for one statement, shared for a moment by a reader
// that reads the record count. Use lock: held shared by every attachment of the table, taken
// exclusively (without waiting) by pack and alter.
constexpr qint64 kWriteLockOffset = qint64(0x4000000000000000);
constexpr qint64 kUseLockOffset = kWriteLockOffset + 16;

class OsFile {
public:
    enum class Mode { ReadOnly, ReadWrite, CreateNew, OpenOrCreate };
    enum class Lock { Shared, Exclusive };

    /// nullptr with *error set (naming the path and the system's reason) on failure.
    static std::unique_ptr<OsFile> open(const QString &path, Mode mode, QString *error);
    virtual ~OsFile() = default;

    virtual bool writable() const = 0;
    virtual qint64 size() = 0;
    /// Last modification time in nanoseconds (0 when unknown).
    virtual qint64 modifiedNs() = 0;
    /// Reads up to `length` bytes; returns the count read (short at end of file), -1 on error.
    virtual qint64 readAt(qint64 offset, void *buffer, qint64 length) = 0;
    /// Writes all bytes or returns false.
    virtual bool writeAt(qint64 offset, const void *buffer, qint64 length) = 0;
    virtual bool truncate(qint64 size) = 0;
    virtual bool sync() = 0;

    /// Locks [offset, offset+length). `wait` blocks until granted; otherwise false when held
    /// elsewhere. Locking again through the same OsFile converts the lock.
    virtual bool lock(qint64 offset, qint64 length, Lock kind, bool wait) = 0;
    virtual void unlock(qint64 offset, qint64 length) = 0;

    /// Whether `path` still names this open file (pack and alter put a new file in its place).
    virtual bool stillAt(const QString &path) = 0;

    /// The system's text for the last failure.
    virtual QString lastError() const = 0;
};

/// What the process's OsFiles have read and written (calls and bytes), for the benchmarks that
/// weigh a change against the bytes it needs.
struct IoTotals {
    qint64 reads = 0, bytesRead = 0, writes = 0, bytesWritten = 0;
};
inline std::atomic<qint64> g_ioCounters[4];
inline void countIo(bool write, qint64 bytes)
{
    g_ioCounters[write ? 2 : 0].fetch_add(1, std::memory_order_relaxed);
    g_ioCounters[write ? 3 : 1].fetch_add(bytes, std::memory_order_relaxed);
}
inline IoTotals ioTotals()
{
    return {g_ioCounters[0].load(), g_ioCounters[1].load(), g_ioCounters[2].load(), g_ioCounters[3].load()};
}

/// Removes the file at `path` (an open one included, as the journal's holder does).
bool removeFile(const QString &path);

/// Makes the memory [data, data+length) ready to be written at once (large pages where the
/// system gives them, the pages mapped in one call): a fresh buffer of many megabytes otherwise
/// costs a page fault per 4 KiB as it fills, which is much of the time of reading a month's
/// records into it. Only a hint: nothing happens where the system has no such call.
void prepareForWriting(void *data, size_t length);

/// Ends this process at once, as a crash would (no handlers, no flushing): the tests' fault
/// injection.
[[noreturn]] void killThisProcess();

}  // namespace vatrix::dbf::detail
