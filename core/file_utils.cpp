#include "core/file_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "core/platform/file_sync.h"
#include "core/platform/process.h"

#include <cerrno>
#include <cstring>

namespace vatrix {
namespace {
constexpr qsizetype kBufferSize = 64 * 1024;

// The machine's name as it can stand in a file name on every system.
QString machineInTag()
{
    static const QString name = [] {
        QString cleaned;
        for (const QChar c : QSysInfo::machineHostName())
            if (c.isLetterOrNumber() && c.unicode() < 0x80)
                cleaned += c;
        return cleaned.isEmpty() ? QStringLiteral("pc") : cleaned.left(32);
    }();
    return name;
}
}  // namespace

QString plainFileName(const QString &name)
{
    QString plain;
    plain.reserve(name.size());
    for (const QChar c : name) {
        const bool refused = c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0)
                             || QStringView(u"<>:\"/\\|?*").contains(c) || c.category() == QChar::Separator_Line
                             || c.category() == QChar::Separator_Paragraph;
        plain += refused ? u'_' : c;
    }
    // ".." would climb out of the folder wherever the name is used as a path component.
    static const QRegularExpression dots(QStringLiteral("\\.{2,}"));
    plain.replace(dots, QStringLiteral("_"));
    // Windows drops trailing dots and blanks, so "x." and "x" would be one file there.
    while (!plain.isEmpty() && (plain.back() == u'.' || plain.back().isSpace()))
        plain.chop(1);
    if (plain.isEmpty())
        return QStringLiteral("_");
    // "NUL.xml" and "com1 .rtf" are devices on Windows, whatever follows the first dot.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])\\s*(\\.|$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (device.match(plain).hasMatch())
        plain.prepend(u'_');
    return plain;
}

QString processTag()
{
    return processTag(platform::CurrentProcessId());
}

QString processTag(qint64 pid)
{
    return QStringLiteral("~%1_%2_").arg(machineInTag()).arg(pid);
}

bool leftByEndedProcess(const QString &name)
{
    static const QRegularExpression tag(QStringLiteral("~([A-Za-z0-9]{1,32})_([0-9]{1,10})_"));
    const QRegularExpressionMatch m = tag.match(name);
    if (!m.hasMatch() || m.captured(1).compare(machineInTag(), Qt::CaseInsensitive) != 0)
        return false;  // another machine's: whether its process runs cannot be told from here
    const qint64 pid = m.captured(2).toLongLong();
    return pid != platform::CurrentProcessId() && !platform::ProcessIsRunning(pid);
}

int removeLeftoversOfEndedProcesses(const QString &folder, const QStringList &nameFilters)
{
    int removed = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(nameFilters, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (!leftByEndedProcess(entry.fileName()))
            continue;
        const bool gone = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                               : QFile::remove(entry.filePath());
        removed += gone ? 1 : 0;
    }
    return removed;
}

bool isTemporaryFileName(const QString &fileName)
{
    return fileName.endsWith(QStringLiteral(".tmp"), Qt::CaseInsensitive)
           || fileName.startsWith(QStringLiteral(".vatrix-probe-"));
}

bool folderAcceptsNewFiles(const QString &folder, QString *why)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".vatrix-probe-XXXXXX")));
    if (probe.open())
        return true;
    if (why)
        *why = QStringLiteral("Nu pot scrie in folderul %1: %2").arg(QDir::toNativeSeparators(folder), probe.errorString());
    return false;
}

// Returns the first of 1000 numbered names that is free or whose old file can be removed; a file
// that cannot be removed is passed over. Only the folder is created, not the file. An empty string
// means failure.
QString TempFileName(const QString &temporaryFolder, const QString &prefix, const QString &extension)
{
    const QString folder = temporaryFolder + QStringLiteral("/TmpL226");
    if (!QDir().mkpath(folder))
        return QString();
    for (int n = 0; n <= 999; ++n) {
        const QString candidate = folder + u'/' + prefix + QString::number(n) + extension;
        if (!QFileInfo::exists(candidate) || QFile::remove(candidate))
            return candidate;
    }
    return QString();
}

// Unlike TempFileName, this creates what it names. A leftover folder is emptied by deleting it
// whole, and if that fails the next number is tried.
QString FreshTempFolder(const QString &temporaryFolder, const QString &name)
{
    for (int n = 0; n < 100; ++n) {
        const QString candidate = temporaryFolder + u'/' + name + QString::number(n);
        if (QFileInfo::exists(candidate) && !DeleteFolder(candidate))
            continue;
        if (QDir().mkpath(candidate))
            return candidate;
    }
    return QString();
}

// A folder that does not exist counts as deleted, but a plain file under that name gives false and
// is left alone.
bool DeleteFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    QDir dir(path);
    if (!dir.exists())
        return !QFileInfo::exists(path);
    return dir.removeRecursively();
}

bool MoveByCopy(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            return false;
    }
    // QFile buffers its writes, so a full disk may show only here.
    if (!out.flush())
        return false;
    out.close();
    in.close();
    // the copy must be whole before the source goes
    if (QFileInfo(target).size() != QFileInfo(source).size())
        return false;
    return QFile::remove(source);
}

bool copyFileReplacing(const QString &source, const QString &target, QString *error, bool *targetRefused)
{
    if (targetRefused)
        *targetRefused = false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Nu pot citi fisierul %1: %2").arg(QDir::toNativeSeparators(source), in.errorString());
        return false;
    }
    AtomicFile out(target);
    bool copied = out.open();
    QByteArray buffer;
    while (copied && !in.atEnd()) {
        buffer = in.read(256 * 1024);
        copied = !buffer.isEmpty() && out.write(buffer);
    }
    if (copied && out.commit())
        return true;
    out.cancel();
    if (targetRefused)
        *targetRefused = out.targetRefused();
    if (error)
        *error = out.errorString().isEmpty()
                     ? QStringLiteral("Nu pot citi fisierul %1: %2").arg(QDir::toNativeSeparators(source), in.errorString())
                     : out.errorString();
    return false;
}

bool moveFileReplacing(const QString &source, const QString &target, QString *error, bool *targetRefused)
{
    if (targetRefused)
        *targetRefused = false;
    if (platform::RenameReplacing(source, target, nullptr)) {
        platform::SyncFolder(QFileInfo(target).absolutePath());
        return true;
    }
    // another file system: copy next to the target first, then rename there
    if (!copyFileReplacing(source, target, error, targetRefused))
        return false;
    QFile::remove(source);
    return true;
}

AtomicFile::AtomicFile(QString path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile()
{
    cancel();
}

// Keeps the first reason: later calls fail only as a consequence, and their message would hide the
// cause. It returns false so that callers can return its result directly.
bool AtomicFile::fail(const QString &reason)
{
    if (!failed_)
        error_ = QStringLiteral("Nu pot scrie fisierul %1: %2").arg(QDir::toNativeSeparators(path_), reason);
    failed_ = true;
    return false;
}

bool AtomicFile::failIo(const QString &qtReason)
{
    // Said in the office's words; the system's text stays for whoever looks further.
    const int code = errno;
    if (code == ENOSPC)
        return fail(QStringLiteral("discul este plin (%1)").arg(qtReason));
    return fail(qtReason);
}

bool AtomicFile::open()
{
    cancel();
    failed_ = false;
    targetRefused_ = false;
    error_.clear();
    handedOn_ = 0;
    const QFileInfo target(path_);
    if (target.isDir()) {
        targetRefused_ = true;
        return fail(QStringLiteral("in locul lui este un folder"));
    }
    // Unbuffered: our own buffer hands the bytes on, and each error of the system shows at its call.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Tagged with this process, so that a start after a crash can tell its leftover from
        // another PC's write under way.
        file_.setFileName(path_ + u'.' + processTag() + QString::number(QRandomGenerator::global()->bounded(1000000))
                          + QStringLiteral(".tmp"));
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            if (target.exists())
                file_.setPermissions(target.permissions());
            return true;
        }
        if (file_.error() != QFileDevice::OpenError || !QFileInfo::exists(file_.fileName()))
            break;
    }
    return failIo(file_.errorString());
}

bool AtomicFile::write(QByteArrayView bytes)
{
    if (failed_ || !file_.isOpen())
        return fail(QStringLiteral("fisierul nu este deschis"));
    buffer_.append(bytes);
    // True may mean only that the bytes are in memory: 65535 bytes wait, and one more sends all
    // 65536 to the file. A disk error can therefore show at a later write or at commit.
    return buffer_.size() < kBufferSize || writeBuffer();
}

bool AtomicFile::overwrite(qint64 offset, QByteArrayView bytes)
{
    if (failed_ || !file_.isOpen())
        return fail(QStringLiteral("fisierul nu este deschis"));
    Q_ASSERT(offset >= 0 && offset + bytes.size() <= pos());
    if (offset < 0 || offset + bytes.size() > pos())
        return fail(QStringLiteral("scriere in afara fisierului"));
    if (offset >= handedOn_) {
        std::memcpy(buffer_.data() + (offset - handedOn_), bytes.data(), size_t(bytes.size()));
        return true;
    }
    // Partly or wholly in the file already: the buffer goes first, so the file holds every byte.
    if (!writeBuffer())
        return false;
    if (!file_.seek(offset))
        return failIo(file_.errorString());
    if (!writeToFile(bytes.data(), bytes.size()))
        return false;
    if (!file_.seek(handedOn_))
        return failIo(file_.errorString());
    return true;
}

bool AtomicFile::writeToFile(const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file_.write(data + done, size - done);
        if (n <= 0)
            return failIo(file_.errorString());
        done += n;
    }
    return true;
}

bool AtomicFile::writeBuffer()
{
    if (!writeToFile(buffer_.constData(), buffer_.size()))
        return false;
    handedOn_ += buffer_.size();
    buffer_.clear();
    return true;
}

bool AtomicFile::commit()
{
    if (failed_ || !file_.isOpen()) {
        fail(QStringLiteral("fisierul nu este deschis"));
        cancel();
        return false;
    }
    if (!writeBuffer()) {
        cancel();
        return false;
    }
    if (!file_.flush() || !platform::SyncFileHandle(file_.handle())) {
        const QString reason = file_.error() != QFileDevice::NoError ? file_.errorString()
                                                                     : QString::fromLocal8Bit(std::strerror(errno));
        failIo(reason);
        cancel();
        return false;
    }
    file_.close();
    if (file_.error() != QFileDevice::NoError) {
        failIo(file_.errorString());
        cancel();
        return false;
    }
    QString reason;
    if (!platform::RenameReplacing(file_.fileName(), path_, &reason)) {
        targetRefused_ = true;
        fail(reason);
        cancel();
        return false;
    }
    platform::SyncFolder(QFileInfo(path_).absolutePath());
    file_.setFileName(QString());
    return true;
}

// Leaves failed_ and error_ as they are, so the reason can still be read afterwards. Repeated
// calls do nothing.
void AtomicFile::cancel()
{
    if (file_.fileName().isEmpty())
        return;
    buffer_.clear();
    file_.close();
    QFile::remove(file_.fileName());
    file_.setFileName(QString());
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    AtomicFile file(path);
    // The chain stops at the first failure, and the destructor then removes the temporary file.
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

}  // namespace vatrix
