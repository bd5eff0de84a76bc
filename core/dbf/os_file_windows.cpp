/*
 * Implements the table engine's file access on top of the Win32 API, together with deletion by
 * path and abrupt process exit. OsFile::open turns a mode into access and creation flags and hands
 * the resulting handle to a WindowsFile, which owns it and closes it on destruction. Reads, writes
 * and locks carry their own 64-bit offset, so they don't depend on a shared file position.
 * Failures that are reported through lastError() are first stored as a code in err_, and become
 * text when asked for.
 */
#include "core/dbf/os_file.h"

// Windows: byte-range locks of LockFileEx belong to the handle, as the OFD locks on Linux do.
// Lock offsets beyond the end of the file are allowed, so the sentinel ranges work unchanged.

#include <windows.h>

#include <cstdlib>

namespace vatrix::dbf::detail {
namespace {

QString systemText(DWORD err)
{
    wchar_t *buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and writes its address into the pointer,
    // hence the cast of &buffer. IGNORE_INSERTS leaves placeholders such as %1 in a message alone,
    // as no arguments are passed for them.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err, 0,
                   reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    // System messages end in a line break, which trimmed() removes. A code without a message
    // leaves buffer null and gives, for code 5, "eroarea 5".
    const QString text = buffer ? QString::fromWCharArray(buffer).trimmed() : QStringLiteral("eroarea %1").arg(err);
    LocalFree(buffer);
    return text;
}

// Splits an offset into the two 32-bit halves Win32 takes: 4 GiB + 16 becomes Offset 16,
// OffsetHigh 1. The handle is opened without FILE_FLAG_OVERLAPPED, so the structure merely carries
// the position and the calls still block.
OVERLAPPED at(qint64 offset)
{
    OVERLAPPED o{};
    o.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    o.OffsetHigh = DWORD(quint64(offset) >> 32);
    return o;
}

class WindowsFile : public OsFile {
public:
    WindowsFile(HANDLE h, bool writable) : h_(h), writable_(writable) {}
    ~WindowsFile() override { CloseHandle(h_); }

    bool writable() const override { return writable_; }
    qint64 size() override
    {
        LARGE_INTEGER s;
        if (!GetFileSizeEx(h_, &s)) {
            err_ = GetLastError();
            return -1;
        }
        return s.QuadPart;
    }
    qint64 modifiedNs() override
    {
        FILETIME written;
        if (!GetFileTime(h_, nullptr, nullptr, &written))
            return 0;
        return qint64((quint64(written.dwHighDateTime) << 32) | written.dwLowDateTime) * 100;
    }
    qint64 readAt(qint64 offset, void *buffer, qint64 length) override
    {
        qint64 done = 0;
        while (done < length) {
            OVERLAPPED o = at(offset + done);
            DWORD got = 0;
            // One call counts bytes in 32 bits, so larger requests go in pieces of at most 1 GiB:
            // 2.5 GiB takes reads of 1, 1 and 0.5 GiB.
            const DWORD want = DWORD(qMin<qint64>(length - done, 1 << 30));
            if (!ReadFile(h_, static_cast<char *>(buffer) + done, want, &got, &o)) {
                // Reading at or past the end with an explicit offset fails with this code. It ends
                // the loop as a short read, so callers must compare the returned count with the
                // length they asked for; -1 means a real error.
                if (GetLastError() == ERROR_HANDLE_EOF)
                    break;
                err_ = GetLastError();
                return -1;
            }
            if (got == 0)
                break;
            done += got;
        }
        countIo(false, done);
        return done;
    }
    bool writeAt(qint64 offset, const void *buffer, qint64 length) override
    {
        countIo(true, length);
        qint64 done = 0;
        while (done < length) {
            OVERLAPPED o = at(offset + done);
            DWORD put = 0;
            const DWORD want = DWORD(qMin<qint64>(length - done, 1 << 30));
            if (!WriteFile(h_, static_cast<const char *>(buffer) + done, want, &put, &o)) {
                err_ = GetLastError();
                return false;
            }
            done += put;
        }
        return true;
    }
    bool truncate(qint64 size) override
    {
        // Sets the end of file directly, without moving the handle's file position.
        FILE_END_OF_FILE_INFO info{};
        info.EndOfFile.QuadPart = size;
        if (SetFileInformationByHandle(h_, FileEndOfFileInfo, &info, sizeof info))
            return true;
        err_ = GetLastError();
        return false;
    }
    bool sync() override
    {
        if (FlushFileBuffers(h_))
            return true;
        err_ = GetLastError();
        return false;
    }
    // When this returns false, the handle no longer holds the lock it had on this range before the
    // call.
    bool lock(qint64 offset, qint64 length, Lock kind, bool wait) override
    {
        // LockFileEx does not convert a lock the handle already holds; drop it first.
        unlock(offset, length);
        OVERLAPPED o = at(offset);
        DWORD flags = kind == Lock::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
        // Without this flag the call blocks until the range is free.
        if (!wait)
            flags |= LOCKFILE_FAIL_IMMEDIATELY;
        if (LockFileEx(h_, flags, 0, DWORD(quint64(length) & 0xFFFFFFFFu), DWORD(quint64(length) >> 32), &o))
            return true;
        err_ = GetLastError();
        return false;
    }
    void unlock(qint64 offset, qint64 length) override
    {
        // Windows releases a range only when offset and length match those it was locked with;
        // part of a locked range cannot be unlocked.
        OVERLAPPED o = at(offset);
        UnlockFileEx(h_, 0, DWORD(quint64(length) & 0xFFFFFFFFu), DWORD(quint64(length) >> 32), &o);
    }
    bool stillAt(const QString &path) override
    {
        // Access 0 is enough to query the file's identity without asking to read or write its
        // data.
        const HANDLE other = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), 0,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (other == INVALID_HANDLE_VALUE)
            return false;
        BY_HANDLE_FILE_INFORMATION a{}, b{};
        // Volume serial number and file index together identify a file. After another file is
        // renamed onto the path, the index differs and the result is false, although h_ still
        // works on the old file.
        const bool same = GetFileInformationByHandle(h_, &a) && GetFileInformationByHandle(other, &b)
            && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh
            && a.nFileIndexLow == b.nFileIndexLow;
        CloseHandle(other);
        return same;
    }
    QString lastError() const override { return systemText(err_); }

private:
    HANDLE h_;
    bool writable_;
    DWORD err_ = 0;
};

}  // namespace

std::unique_ptr<OsFile> OsFile::open(const QString &path, Mode mode, QString *error)
{
    const DWORD access = mode == Mode::ReadOnly ? GENERIC_READ : (GENERIC_READ | GENERIC_WRITE);
    // CREATE_NEW fails if the file exists, OPEN_ALWAYS creates it when missing, and the remaining
    // modes need it to exist.
    const DWORD disposition = mode == Mode::CreateNew ? CREATE_NEW : mode == Mode::OpenOrCreate ? OPEN_ALWAYS : OPEN_EXISTING;
    // Other users share the file; FILE_SHARE_DELETE lets pack and alter put a new file in place.
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), access,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, systemText(GetLastError()));
        return nullptr;
    }
    return std::make_unique<WindowsFile>(h, mode != Mode::ReadOnly);
}

bool removeFile(const QString &path)
{
    // A file that is already gone counts as removed; a missing folder gives a different code and
    // returns false.
    return DeleteFileW(reinterpret_cast<const wchar_t *>(path.utf16())) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

void prepareForWriting(void *, size_t) {}

void killThisProcess()
{
    // Ends the process at once with exit code 9, running no destructors or exit handlers.
    TerminateProcess(GetCurrentProcess(), 9);
    std::abort();
}

}  // namespace vatrix::dbf::detail
