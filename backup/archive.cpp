#include "backup/archive.h"

#include "backup/chunked_deflate.h"

#include "core/dbf/key_index.h"
#include "core/dbf/rollback_journal.h"
#include "core/file_utils.h"
#include "core/text/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QtEndian>

#include <zlib.h>

#include <limits>
#include <memory>
#include <optional>

namespace vatrix::backup {
namespace {

constexpr qint64 kMaxInt32 = std::numeric_limits<qint32>::max();
constexpr qint64 kChunk = 64 * 1024;  // inflate output pieces

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QByteArray int32Bytes(qint64 value)
{
    // The assert is gone in release builds, where the cast would cut a larger value silently, so
    // file sizes are compared with kMaxInt32 before they get here. 258 becomes the bytes 02 01 00
    // 00.
    Q_ASSERT(value >= 0 && value <= kMaxInt32);
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(static_cast<qint32>(value), bytes.data());
    return bytes;
}

bool writeAll(QFileDevice &out, const char *data, qint64 size)
{
    return out.write(data, size) == size;
}

QString tooLarge(const QString &file)
{
    return QStringLiteral("Fisierul %1 este prea mare pentru o salvare (peste 2 GB)").arg(native(file));
}

// Appends the file's content as one zlib stream; *inputBytes gets the bytes actually read,
// which is what the entry's size field must say even if the file changed since it was listed.
bool deflateFile(QFile &in, AtomicFile &out, const ChunkedDeflateOptions &options, qint64 *inputBytes,
                 QString *error)
{
    const DeflateOutcome outcome = deflateChunked([&](char *buffer, qint64 max) { return in.read(buffer, max); },
                                                  [&](const char *data, qint64 size) { return out.write(data, size); },
                                                  options, kMaxInt32, inputBytes);
    switch (outcome) {
    case DeflateOutcome::Ok: return true;
    case DeflateOutcome::ReadFailed:
        setError(error, QStringLiteral("Nu pot citi fisierul %1").arg(native(in.fileName())));
        return false;
    case DeflateOutcome::TooLarge: setError(error, tooLarge(in.fileName())); return false;
    case DeflateOutcome::WriteFailed: setError(error, out.errorString()); return false;
    case DeflateOutcome::NoMemory:
        setError(error, QStringLiteral("Memorie insuficienta pentru comprimarea fisierului %1").arg(native(in.fileName())));
        return false;
    }
    return false;
}

// Reads the archive in blocks of kArchiveReadBlock; the bytes an inflated stream leaves
// unused stay in the block for the next entry's header.
class ArchiveReader {
public:
    explicit ArchiveReader(QFile &file) : file_(file), block_(std::make_unique<char[]>(kArchiveReadBlock)) {}

    // Joins a field that crosses a block border: with 1 byte left of a 4-byte number, it takes
    // that byte, refills and takes 3 more. The buffer is sized before reading, so callers must
    // bound count first. False means either a read error or an early end; readFailed() tells
    // which.
    bool readBytes(qint64 count, QByteArray *out)
    {
        out->resize(count);
        qint64 done = 0;
        while (done < count) {
            if (pos_ == end_ && !fill())
                return false;
            if (pos_ == end_)
                return false;  // ends before the field does
            const qint64 take = qMin(count - done, end_ - pos_);
            memcpy(out->data() + done, block_.get() + pos_, take);
            pos_ += take;
            done += take;
        }
        return true;
    }

    bool readInt32(qint32 *value)
    {
        QByteArray bytes;
        if (!readBytes(4, &bytes))
            return false;
        *value = qFromLittleEndian<qint32>(bytes.constData());
        return true;
    }

    bool readFailed() const { return readError_; }

    /// Whether nothing follows what has been read; nullopt when the file cannot be read.
    std::optional<bool> atEnd()
    {
        if (pos_ == end_ && !eof_ && !fill())
            return std::nullopt;
        return pos_ == end_;
    }

    // TooLong and TooShort compare the inflated bytes with the size the entry declares; SinkFailed
    // means the receiver of the data refused it, not that the archive is wrong.
    enum class InflateResult { Ok, Truncated, BadData, TooLong, TooShort, SinkFailed, ReadFailed };

    // Inflates one zlib stream into `sink`, which never receives more than `expected` bytes.
    template <typename Sink>
    InflateResult inflateEntry(qint64 expected, Sink &&sink)
    {
        z_stream zs{};
        if (inflateInit(&zs) != Z_OK)
            return InflateResult::BadData;
        std::unique_ptr<z_stream, int (*)(z_stream *)> guard(&zs, inflateEnd);
        auto outBuf = std::make_unique<char[]>(kChunk);
        qint64 total = 0;
        for (;;) {
            if (pos_ == end_ && !eof_ && !fill())
                return InflateResult::ReadFailed;
            zs.next_in = reinterpret_cast<Bytef *>(block_.get() + pos_);
            zs.avail_in = static_cast<uInt>(end_ - pos_);
            zs.next_out = reinterpret_cast<Bytef *>(outBuf.get());
            zs.avail_out = static_cast<uInt>(kChunk);
            const int rc = inflate(&zs, Z_NO_FLUSH);
            // avail_in is what inflate did not use. If the block ends at 140 and 30 bytes are left
            // over, pos_ becomes 110, and after the end of a stream that is where the next entry's
            // name length begins.
            pos_ = end_ - zs.avail_in;
            const qint64 produced = kChunk - zs.avail_out;
            // Tested before the sink sees the data, so a stream that expands beyond its declared
            // size is stopped within one output piece. With 70000 expected and 65536 delivered,
            // the next piece may hold at most 4464 bytes.
            if (produced > expected - total)
                return InflateResult::TooLong;
            if (produced > 0 && !sink(outBuf.get(), produced))
                return InflateResult::SinkFailed;
            total += produced;
            if (rc == Z_STREAM_END)
                return total == expected ? InflateResult::Ok : InflateResult::TooShort;
            if (rc == Z_OK)
                continue;
            // Each turn offers an empty output buffer, so Z_BUF_ERROR with no input left at the
            // end of the file means that the stream was cut off.
            if (rc == Z_BUF_ERROR && pos_ == end_)
                return eof_ ? InflateResult::Truncated : InflateResult::BadData;
            return InflateResult::BadData;  // Z_DATA_ERROR, Z_NEED_DICT, Z_MEM_ERROR
        }
    }

private:
    // Called only when the block is used up.
    bool fill()
    {
        // Drops the old block, hence the rule above. The end of the file is not a failure: it
        // returns true with pos_ equal to end_, and the caller has to test for that.
        pos_ = end_ = 0;
        const qint64 n = file_.read(block_.get(), kArchiveReadBlock);
        if (n < 0) {
            readError_ = true;
            return false;
        }
        if (n == 0)
            eof_ = true;
        end_ = n;
        return true;
    }

    QFile &file_;
    std::unique_ptr<char[]> block_;
    // The unread bytes of block_ run from pos_ up to, but not including, end_.
    qint64 pos_ = 0;
    qint64 end_ = 0;
    bool eof_ = false;
    bool readError_ = false;
};

// What the walk over the entries does with one entry: unpack it or only check it. Answers
// ArchiveFault::None when the entry is done, else the fault with *error filled.
using EntryHandler = std::function<ArchiveFault(const QString &name, qint64 size, ArchiveReader &reader, QString *error)>;

QString damaged(const QString &archive, const QString &reason)
{
    return QStringLiteral("Salvarea %1 este deteriorata sau nu este o salvare Vatrix (%2)").arg(native(archive), reason);
}

QString cannotRead(const QString &archive)
{
    return QStringLiteral("Nu pot citi fisierul %1").arg(native(archive));
}

ArchiveFault inflateFailure(const QString &archive, const QString &name, ArchiveReader::InflateResult result,
                            QString *error)
{
    using R = ArchiveReader::InflateResult;
    switch (result) {
    case R::Truncated:
        setError(error, damaged(archive, QStringLiteral("se termina in mijlocul fisierului %1").arg(name)));
        return ArchiveFault::Damaged;
    case R::TooLong:
    case R::TooShort:
        setError(error, damaged(archive, QStringLiteral("%1 are alta lungime decat cea declarata").arg(name)));
        return ArchiveFault::Damaged;
    case R::ReadFailed:
        setError(error, cannotRead(archive));
        return ArchiveFault::Local;
    case R::BadData:
    case R::SinkFailed:
    case R::Ok: break;
    }
    setError(error, damaged(archive, QStringLiteral("date comprimate gresite in %1").arg(name)));
    return ArchiveFault::Damaged;
}

ArchiveFault walkArchive(const QString &archive, const ArchiveLimits &limits, const ProgressCallback &progress,
                         QString *error, const EntryHandler &handle)
{
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("Nu pot deschide salvarea %1").arg(native(archive)));
        return ArchiveFault::Local;
    }
    ArchiveReader reader(file);
    auto cut = [&](const QString &reason) {
        if (reader.readFailed()) {
            setError(error, cannotRead(archive));
            return ArchiveFault::Local;
        }
        setError(error, damaged(archive, reason));
        return ArchiveFault::Damaged;
    };

    qint32 count = 0;
    if (!reader.readInt32(&count))
        return cut(QStringLiteral("prea scurta"));
    if (count < 0 || count > limits.maxEntries)
        return cut(QStringLiteral("numar de fisiere gresit: %1").arg(count));
    if (progress)
        progress(0, count);

    qint64 totalBytes = 0;
    // The folder an archive is made of holds each name once, whatever its case (Windows).
    QSet<QString> seen;
    for (qint32 i = 1; i <= count; ++i) {
        if (progress)
            progress(i, count);
        qint32 nameLength = 0;
        if (!reader.readInt32(&nameLength))
            return cut(QStringLiteral("se termina inaintea fisierului %1").arg(i));
        if (nameLength <= 0 || nameLength > kMaxEntryNameBytes)
            return cut(QStringLiteral("lungime de nume gresita: %1").arg(nameLength));
        QByteArray rawName;
        if (!reader.readBytes(nameLength, &rawName))
            return cut(QStringLiteral("se termina inaintea fisierului %1").arg(i));
        const QString name = text::fromCp1250(rawName);
        if (!isPlainEntryName(name))
            return cut(QStringLiteral("nume de fisier nepermis: %1").arg(name));
        const QString folded = name.toCaseFolded();
        if (seen.contains(folded))
            return cut(QStringLiteral("fisierul %1 apare de doua ori").arg(name));
        seen.insert(folded);
        qint32 size = 0;
        if (!reader.readInt32(&size))
            return cut(QStringLiteral("se termina inaintea fisierului %1").arg(name));
        if (size < 0)
            return cut(QStringLiteral("dimensiune gresita pentru %1: %2").arg(name).arg(size));
        if (size > limits.maxTotalBytes - totalBytes) {
            setError(error, QStringLiteral("Salvarea %1 depaseste %2 octeti la fisierul %3")
                                .arg(native(archive)).arg(limits.maxTotalBytes).arg(name));
            return ArchiveFault::Damaged;
        }
        totalBytes += size;
        if (const ArchiveFault fault = handle(name, size, reader, error); fault != ArchiveFault::None)
            return fault;
    }
    if (limits.refuseTrailingBytes) {
        const std::optional<bool> atEnd = reader.atEnd();
        if (!atEnd) {
            setError(error, cannotRead(archive));
            return ArchiveFault::Local;
        }
        if (!*atEnd)
            return cut(QStringLiteral("are octeti in plus dupa ultimul fisier"));
    }
    return ArchiveFault::None;
}

}  // namespace

QStringList archivableFiles(const QString &folder)
{
    QStringList names;
    const QFileInfoList infos = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &info : infos) {
        if (isWorkingFileName(info.fileName()))
            continue;
        // A name the reader would refuse (possible here, not on Windows) would make the whole
        // archive unreadable, so such a file stays out.
        if (info.size() > 0 && isPlainEntryName(info.fileName()))
            names.append(info.fileName());
    }
    return names;
}

bool isWorkingFileName(const QString &name)
{
    // The tables' rollback journal belongs to the changes under way in this folder, never to a
    // copy of it: restored elsewhere it could only undo what it does not know. The tables' stored
    // key indexes are rebuilt from the tables wherever they are needed. A temporary file is a
    // write of some process under way (it may be gone the next moment).
    static const QString journal = QFileInfo(dbf::detail::Journal::pathIn(QStringLiteral("."))).fileName();
    return name.compare(journal, Qt::CaseInsensitive) == 0 || dbf::detail::StoredIndex::isIndexFileName(name)
           || isTemporaryFileName(name);
}

bool isPlainEntryName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // Separators could lead out of the target folder, and on Windows a colon marks a drive or
        // an alternate stream. Dots inside a name are fine: "a..b" passes, "..\a" does not.
        if (c == u'\\' || c == u'/' || c == u':' || c.unicode() < 0x20)
            return false;
    }
    // Measured in code page 1250, because the archive's name length counts those bytes.
    return text::toCp1250(name).size() <= kMaxEntryNameBytes;
}

bool writeArchive(const QString &folder, const QString &target, QString *error, const ProgressCallback &progress,
                  const ArchiveWriteOptions &options)
{
    if (!QFileInfo(folder).isDir()) {
        setError(error, QStringLiteral("Nu gasesc folderul %1").arg(native(folder)));
        return false;
    }
    const QStringList names = archivableFiles(folder);
    AtomicFile out(target);
    if (!out.open()) {
        setError(error, out.errorString());
        return false;
    }
    const qint64 count = names.size();
    if (!out.write(int32Bytes(count))) {
        setError(error, out.errorString());
        return false;
    }
    const ChunkedDeflateOptions deflateOptions{options.threads, options.chunkBytes, options.cache};
    const QDir dir(folder);
    for (qint64 i = 0; i < count; ++i) {
        if (progress)
            progress(i, count);
        const QString &name = names[i];
        QFile in(dir.filePath(name));
        if (!in.open(QIODevice::ReadOnly)) {
            setError(error, QStringLiteral("Nu pot citi fisierul %1").arg(native(in.fileName())));
            return false;
        }
        if (in.size() > kMaxInt32) {
            setError(error, tooLarge(in.fileName()));
            return false;
        }
        const QByteArray rawName = text::toCp1250(name);
        // The size goes before the data but is known only after reading the file: a
        // placeholder is written and filled in afterwards.
        if (!out.write(int32Bytes(rawName.size())) || !out.write(rawName)) {
            setError(error, out.errorString());
            return false;
        }
        const qint64 sizeAt = out.pos();
        qint64 size = 0;
        if (!out.write(int32Bytes(0)) || !deflateFile(in, out, deflateOptions, &size, error))
            return false;
        if (!out.overwrite(sizeAt, int32Bytes(size))) {
            setError(error, out.errorString());
            return false;
        }
    }
    if (!out.commit()) {
        setError(error, out.errorString());
        return false;
    }
    return true;
}

bool unpackArchive(const QString &archive, const QString &folder, QString *error, const ProgressCallback &progress,
                   const ArchiveLimits &limits, ArchiveFault *fault)
{
    auto answer = [&](ArchiveFault why) {
        if (fault)
            *fault = why;
        return why == ArchiveFault::None;
    };
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        setError(error, QStringLiteral("Nu pot crea folderul %1").arg(native(folder)));
        return answer(ArchiveFault::Local);
    }
    QStorageInfo storage(dir);
    return answer(walkArchive(archive, limits, progress, error,
                              [&](const QString &name, qint64 size, ArchiveReader &reader, QString *error) {
        const QString path = dir.filePath(name);
        storage.refresh();
        if (storage.isValid() && size > storage.bytesAvailable()) {
            setError(error, QStringLiteral("Nu este loc pe disc pentru %1 (%2 octeti)").arg(native(path)).arg(size));
            return ArchiveFault::Local;
        }
        // Replace whatever lies there, but never write through a link: the new file is
        // created exclusively after the old entry is gone.
        const QFileInfo existing(path);
        if (existing.isDir() && !existing.isSymLink()) {
            setError(error, QStringLiteral("Nu pot scrie fisierul %1: exista un folder cu acest nume").arg(native(path)));
            return ArchiveFault::Local;
        }
        if (existing.isSymLink() || existing.exists())
            QFile::remove(path);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            setError(error, QStringLiteral("Nu pot crea fisierul %1: %2").arg(native(path), out.errorString()));
            return ArchiveFault::Local;
        }
        const auto result = reader.inflateEntry(size, [&](const char *data, qint64 n) { return writeAll(out, data, n); });
        const bool written = result == ArchiveReader::InflateResult::Ok && out.flush();
        const QString writeError = out.errorString();
        out.close();
        if (written && out.error() == QFileDevice::NoError)
            return ArchiveFault::None;
        out.remove();
        if (result == ArchiveReader::InflateResult::Ok || result == ArchiveReader::InflateResult::SinkFailed) {
            setError(error, QStringLiteral("Nu pot scrie fisierul %1: %2").arg(native(path), writeError));
            return ArchiveFault::Local;
        }
        return inflateFailure(archive, name, result, error);
    }));
}

std::optional<QList<ArchiveEntry>> listArchive(const QString &archive, QString *error, const ArchiveLimits &limits)
{
    QList<ArchiveEntry> entries;
    const ArchiveFault fault = walkArchive(archive, limits, {}, error,
                                           [&](const QString &name, qint64 size, ArchiveReader &reader, QString *error) {
        const auto result = reader.inflateEntry(size, [](const char *, qint64) { return true; });
        if (result != ArchiveReader::InflateResult::Ok)
            return inflateFailure(archive, name, result, error);
        entries.append({name, size});
        return ArchiveFault::None;
    });
    if (fault != ArchiveFault::None)
        return std::nullopt;
    return entries;
}

}  // namespace vatrix::backup
