#pragma once
// Faults for the tests of code that writes files: a small file system that fills up (a tmpfs
// mounted for the test, where the system allows it) and a limit on the size of any file the
// process writes (works everywhere on Linux, no rights needed).

#include <QDir>
#include <QMap>
#include <QStringList>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

namespace vatrix::test {

/// A tmpfs of `kilobytes` mounted on a fresh folder; unmounted when dropped. `mounted()` is false
/// (with `why()`) where mounting is not allowed: the caller skips.
class SmallDisk {
public:
    explicit SmallDisk(int kilobytes)
    {
        if (!folder_.isValid()) {
            why_ = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        if (::mount("tmpfs", QFile::encodeName(folder_.path()).constData(), "tmpfs", 0, options.constData()) != 0)
            why_ = QStringLiteral("cannot mount a tmpfs here (needs root): ") + QString::fromLocal8Bit(strerror(errno));
        else
            mounted_ = true;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    /// From now on nothing on it can be written (a disk mounted read-only).
    bool makeReadOnly()
    {
        return mounted_
               && ::mount("tmpfs", QFile::encodeName(folder_.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    const QString &why() const { return why_; }
    QString path() const { return folder_.path(); }
    QString filePath(const QString &name) const { return folder_.filePath(name); }

    /// Writes a filler file until the file system has no room left.
    void fill()
    {
        QFile filler(filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'f');
        while (filler.write(byte) == 1) {
        }
    }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
    QString why_;
};

/// While alive, no file of this process can grow beyond `bytes` (writes past it fail with EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

/// The number of a process of this machine that has ended (a child that ran and was waited
/// for): whose temporary files a start may remove.
inline qint64 endedProcessId()
{
    QProcess child;
    child.start(QStringLiteral("true"), QStringList());
    if (!child.waitForStarted())
        qFatal("cannot start true");
    const qint64 pid = child.processId();
    child.waitForFinished();
    return pid;
}

/// The names in a folder, for checking that no temporary file was left behind.
inline QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

/// The files of a folder (not its subfolders) by name, with their bytes.
inline QMap<QString, QByteArray> filesWithBytes(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : filesIn(folder))
        files.insert(name, readAll(folder + u'/' + name));
    return files;
}

// Vatrix.set without its key store: keys drawn for a change that then failed are not given back
// (another PC may have drawn the next ones), and a skipped key harms nobody.
inline QByteArray withoutKeyStore(const QByteArray &settings)
{
    QByteArray kept;
    bool keys = false;
    for (const QByteArray &line : settings.split('\n')) {
        if (line.trimmed().startsWith('['))
            keys = line.trimmed().toUpper() == "[INDEX]";
        if (!keys)
            kept += line + '\n';
    }
    return kept;
}

// The files of `after` that differ from `before` (with the first bytes that differ), or that one
// of them lacks.
inline QStringList changedFiles(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
{
    QStringList changed;
    QStringList names = before.keys() + after.keys();
    names.removeDuplicates();
    for (const QString &name : names) {
        QByteArray a = before.value(name, "<missing>"), b = after.value(name, "<missing>");
        if (name == QStringLiteral("Vatrix.set")) {
            a = withoutKeyStore(a);
            b = withoutKeyStore(b);
        }
        // A change taken back moves the table's change counter on, so that no reader keeps what
        // it cached of the half change; the records are what they were.
        if (name.endsWith(QStringLiteral(".dbf")) && a.size() >= 20 && b.size() >= 20) {
            a.replace(16, 4, QByteArray(4, '\0'));
            b.replace(16, 4, QByteArray(4, '\0'));
        }
        if (a != b) {
            QString where;
            for (qsizetype i = 0; i < std::min(a.size(), b.size()) && where.size() < 200; ++i)
                if (a[i] != b[i])
                    where += QStringLiteral(" %1:%2>%3").arg(i).arg(quint8(a[i]), 0, 16).arg(quint8(b[i]), 0, 16);
            changed << name + QStringLiteral(" (%1 -> %2 bytes%3)").arg(a.size()).arg(b.size()).arg(where);
        }
    }
    return changed;
}

}  // namespace vatrix::test
