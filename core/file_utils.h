#pragma once
// File and folder helpers shared by every part of the program.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

namespace vatrix {

/// A free name temporaryFolder/TmpL226/<prefix><n><extension> for n = 0..999: the first that
/// does not exist or can be deleted. Empty when every name is taken.
QString TempFileName(const QString &temporaryFolder, const QString &prefix, const QString &extension);

/// A fresh folder temporaryFolder/<name><n> for n = 0..99: the first that does not exist or can be
/// deleted whole; it is created. Empty when none can be had.
QString FreshTempFolder(const QString &temporaryFolder, const QString &name);

/// `name`, built from data (a fiscal code, a CNP, a month), made a plain file name that stays
/// in the folder it is joined to and that Windows and its shares can hold too: path separators,
/// the characters <>:"|?* and control characters become "_", so does every run of dots ("..");
/// trailing dots and blanks go; a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or
/// without an extension) gets a "_" in front; an empty result is "_".
QString plainFileName(const QString &name);

/// Deletes a folder with everything in it. True when it is gone (or was never there).
bool DeleteFolder(const QString &path);

/// "~<machine>_<process>_": the mark in the names of the program's temporary files and folders
/// that tells which process made them, so that a later start can remove what a process that is
/// gone left behind without touching what a running one (here, or on another PC of a shared
/// folder) still uses.
QString processTag();
/// The same mark for the process `pid` of this machine.
QString processTag(qint64 pid);

/// True when `name` carries the processTag() of a process of this machine that has ended.
bool leftByEndedProcess(const QString &name);

/// Removes the entries of `folder` whose names match one of `nameFilters` (wildcards) and carry
/// the tag of a process of this machine that has ended: files, and folders with everything in
/// them; a link goes itself, never what it points to. Returns how many went.
int removeLeftoversOfEndedProcesses(const QString &folder, const QStringList &nameFilters);

/// True for the names of the program's own temporary files (a document being written beside its
/// target, "*.tmp"; a probe of a folder): they belong to a write under way, never to the data.
bool isTemporaryFileName(const QString &fileName);

/// True when a new file can be made in `folder`; otherwise false with *why saying why (a
/// read-only disk, no rights). The probe file is removed at once.
bool folderAcceptsNewFiles(const QString &folder, QString *why = nullptr);

/// Copies source to target (created or truncated), then deletes the source. False, with nothing
/// deleted, when the source cannot be read or the target cannot be written completely.
bool MoveByCopy(const QString &source, const QString &target);

/// Moves a file over `target` so that the target is always either the old file or the whole
/// new one: a rename where possible, otherwise a copy beside the target renamed into place.
/// *targetRefused (when given) tells a target that would not give way (a folder in its place,
/// a file the system would not let be replaced) from a copy that could not be written (a full
/// disk).
bool moveFileReplacing(const QString &source, const QString &target, QString *error, bool *targetRefused = nullptr);

/// Copies `source` over `target` as writeFileAtomically writes: the target is the old file or the
/// whole copy, flushed and synced, never half of it. False with *error naming the file at fault;
/// *targetRefused as for moveFileReplacing.
bool copyFileReplacing(const QString &source, const QString &target, QString *error, bool *targetRefused = nullptr);

/// Writes the bytes under a temporary name in the same folder, flushes them to disk and renames
/// over `path`, so a reader sees the old file or the new one, never half of one. A failed write,
/// flush or sync (a full disk) leaves the old file as it was and answers false with *error set.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error);

/// A file written in pieces that replaces `path` only when every piece, the flush and the sync
/// succeeded: the bytes go to a temporary file beside the target, commit() renames it over the
/// target. Dropped (or cancelled) before commit, it leaves the target as it was and removes the
/// temporary file. Unlike QSaveFile, no error of the last flush or of the sync is overlooked.
class AtomicFile {
public:
    explicit AtomicFile(QString path);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    bool open();
    /// Takes every byte or fails; after a failure every later write and the commit fail too.
    /// Bytes are passed on in large pieces: a failure may show only at a later write or at commit.
    bool write(QByteArrayView bytes);
    bool write(const char *data, qint64 size) { return write(QByteArrayView(data, size)); }
    /// Bytes written so far: where the next write goes.
    qint64 pos() const { return handedOn_ + buffer_.size(); }
    /// Writes over bytes already written at `offset` (a length or count known only at the end);
    /// the range must lie below pos(). Later writes go on at pos().
    bool overwrite(qint64 offset, QByteArrayView bytes);
    bool commit();
    /// Gives the document up: the target stays as it was.
    void cancel();
    bool isOpen() const { return file_.isOpen(); }
    /// "Nu pot scrie fisierul <target>: <reason>" after a failure; a full disk is said as such.
    const QString &errorString() const { return error_; }
    /// After a failure: the bytes were not what failed, the target was (a folder stands in its
    /// place, or the system refused to put the finished file there).
    bool targetRefused() const { return targetRefused_; }

private:
    bool fail(const QString &reason);
    /// fail() with the reason of the system call that just failed.
    bool failIo(const QString &qtReason);
    bool writeBuffer();
    bool writeToFile(const char *data, qint64 size);

    QString path_;
    QFile file_;
    QByteArray buffer_;  // many small writes (RTF lines) go to the system in large pieces
    qint64 handedOn_ = 0;  // bytes already in the file, before buffer_
    bool failed_ = false;
    bool targetRefused_ = false;
    QString error_;
};

}  // namespace vatrix
