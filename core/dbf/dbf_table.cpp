#include "core/dbf/dbf_table.h"

#include "core/dbf/codepages.h"
#include "core/dbf/dbf_format.h"
#include "core/dbf/os_file.h"
#include "core/dbf/rollback_journal.h"
#include "core/file_utils.h"
#include "core/platform/lock_wait.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <functional>
#include "core/text/clock.h"

namespace vatrix::dbf {

using namespace detail;

namespace {

// Returns false so that a bool function can report and leave in one statement. A null error
// pointer is allowed and just loses the text.
bool setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The folder's journal lock, held by a pack or alter: no change is under way meanwhile, and a
// change that a crash cut short is put back before the file is rewritten.
struct JournalHold {
    std::unique_ptr<Journal> journal;
    JournalHold() = default;
    // Declaring the destructor suppresses the implicit move, which openExclusive needs to return
    // its result. The moved-from object is left with a null journal, so its destructor releases
    // nothing.
    JournalHold(JournalHold &&) = default;
    ~JournalHold()
    {
        // When enter failed, the journal object exists but holds no lock, and leave must not be
        // called for it.
        if (journal && journal->holdsLock())
            journal->leave(nullptr, true);
    }
};

// The table opened for a rewrite: nobody else has it attached, nobody writes it.
struct ExclusiveTable {
    JournalHold journal;  // first: released last
    std::unique_ptr<OsFile> file;
    Header header;
};

std::optional<ExclusiveTable> openExclusive(const QString &path, QString *error)
{
    ExclusiveTable t;
    t.journal.journal = std::make_unique<Journal>(QFileInfo(path).absolutePath());
    if (!t.journal.journal->enter(nullptr, QFileInfo(path).fileName(), error))
        return std::nullopt;
    QString openError;
    t.file = OsFile::open(path, OsFile::Mode::ReadWrite, &openError);
    if (!t.file) {
        setError(error, fileError(path, QStringLiteral("tabela nu poate fi deschisa pentru scriere (%1)")
                                            .arg(openError.section(QStringLiteral(": "), -1))));
        return std::nullopt;
    }
    if (!t.file->lock(kUseLockOffset, 1, OsFile::Lock::Exclusive, false)) {
        setError(error, fileError(path, QStringLiteral("tabela este folosita de alt utilizator")));
        return std::nullopt;
    }
    if (!waitForLock(*t.file, kWriteLockOffset, 1, OsFile::Lock::Exclusive, path, error))
        return std::nullopt;
    auto header = readHeader(*t.file, path, error);
    if (!header || !sizeFitsCount(path, t.file->size(), *header, header->recordCount, error))
        return std::nullopt;
    t.header = std::move(*header);
    return t;
}

std::unique_ptr<OsFile> openForReading(const QString &path, QString *error)
{
    QString openError;
    auto file = OsFile::open(path, OsFile::Mode::ReadOnly, &openError);
    if (!file)
        setError(error, fileError(path, QStringLiteral("tabela nu poate fi deschisa (%1)").arg(openError.section(QStringLiteral(": "), -1))));
    return file;
}

// The complete base name drops just the last suffix, so "a.b.dbf" leads to "a.b.mdx".
QString indexPathOf(const QString &path, bool upper)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + (upper ? QStringLiteral(".MDX") : QStringLiteral(".mdx")));
}

void removeProductionIndexFile(const QString &path)
{
    // Both spellings are tried because a case-sensitive file system treats them as different
    // files. The results are ignored, since a table without an index is normal.
    QFile::remove(indexPathOf(path, false));
    QFile::remove(indexPathOf(path, true));
}

// Writes `header`, then every record of `source` that `convert` turns into output bytes,
// then the end mark, to a temporary file that replaces `path` only when all went well.
bool rewrite(const QString &path, ExclusiveTable &source, QByteArray header, int newRecordLength,
             const std::function<bool(const unsigned char *, QByteArray &)> &convert, QString *error)
{
    AtomicFile out(path);
    // The writer's own text names the table and says what the system answered.
    auto failed = [&] { return setError(error, out.errorString()); };
    if (!out.open() || !out.write(header))
        return failed();
    const Header &h = source.header;
    const qint64 perBlock = qMax<qint64>(1, (1 << 20) / h.recordLength);
    QByteArray block;
    QByteArray outBlock;
    qint64 written = 0;
    for (qint64 first = 0; first < h.recordCount; first += perBlock) {
        const qint64 n = qMin(perBlock, h.recordCount - first);
        block.resize(n * h.recordLength);
        if (source.file->readAt(h.headerLength + first * h.recordLength, block.data(), block.size()) != block.size())
            return setError(error, fileError(path, QStringLiteral("citire esuata (%1)").arg(source.file->lastError())));
        outBlock.clear();
        QByteArray record;
        for (qint64 i = 0; i < n; ++i) {
            record.clear();
            if (convert(reinterpret_cast<const unsigned char *>(block.constData()) + i * h.recordLength, record)) {
                Q_ASSERT(record.size() == newRecordLength);
                outBlock.append(record);
                ++written;
            }
        }
        if (!out.write(outBlock))
            return failed();
        crashPoint();
    }
    if (!out.write(QByteArrayView(&kEndMark, 1)))
        return failed();
    // The record count is known only now.
    stampHeader(reinterpret_cast<unsigned char *>(header.data()), written, vatrix::clock::today());
    if (!out.overwrite(0, QByteArrayView(header).first(8)) || !out.commit())
        return failed();
    crashPoint();
    return true;
}

}  // namespace

bool createTable(const QString &path, const QList<FieldSpec> &fields, QString *error)
{
    QString reason;
    if (!checkWritableFields(fields, &reason))
        return setError(error, fileError(path, reason));
    if (QFileInfo::exists(path))
        return setError(error, fileError(path, QStringLiteral("fisierul exista deja")));
    QString openError;
    auto file = OsFile::open(path, OsFile::Mode::CreateNew, &openError);
    if (!file)
        return setError(error, fileError(path, QStringLiteral("tabela nu poate fi creata (%1)").arg(openError.section(QStringLiteral(": "), -1))));
    // With zero records the end mark comes directly after the header.
    const QByteArray bytes = buildHeader(fields, 0, kOurLanguageDriver) + QByteArray(1, kEndMark);
    if (!file->writeAt(0, bytes.constData(), bytes.size())) {
        // The reason is fetched before the file object goes away, and the file is closed before
        // removal because Windows does not normally delete an open file. Removing it lets a later
        // attempt pass the existence check above.
        const QString why = file->lastError();
        file.reset();
        QFile::remove(path);
        return setError(error, fileError(path, QStringLiteral("tabela nu poate fi scrisa (%1)").arg(why)));
    }
    return true;
}

std::optional<QList<FieldSpec>> readFields(const QString &path, QString *error)
{
    auto file = openForReading(path, error);
    if (!file)
        return std::nullopt;
    const auto header = readHeader(*file, path, error);
    if (!header)
        return std::nullopt;
    QList<FieldSpec> out;
    for (const Field &f : header->fields) {
        if (!f.system)
            out.append({f.name, f.type, f.width, f.decimals});
    }
    return out;
}

std::optional<int> declaredCodePage(const QString &path, QString *error)
{
    auto file = openForReading(path, error);
    if (!file)
        return std::nullopt;
    // The size check is off: a table with missing records can still tell which code page it names.
    const auto header = readHeader(*file, path, error, false);
    if (!header)
        return std::nullopt;
    return codePageNumberOfDriver(header->languageDriver);
}

bool isKnownCodePage(int number)
{
    return codePageNumbered(number) != nullptr;
}

namespace {

// The file opened for reading and its header, read under the short shared lock that keeps
// a writer's statement whole.
struct ReadableTable {
    std::unique_ptr<OsFile> file;
    Header header;
};

// The lock covers the header read alone. The caller gets an open file without a lock, together
// with a record count that was consistent at that moment; records appended later lie beyond that
// count and are not visited.
std::optional<ReadableTable> openLockedForReading(const QString &path, QString *error)
{
    auto file = openForReading(path, error);
    if (!file)
        return std::nullopt;
    if (!waitForLock(*file, kWriteLockOffset, 1, OsFile::Lock::Shared, path, error))
        return std::nullopt;
    auto header = readHeader(*file, path, error);
    // Released before the header is tested, so that success and failure both give the lock back.
    file->unlock(kWriteLockOffset, 1);
    if (!header)
        return std::nullopt;
    return ReadableTable{std::move(file), std::move(*header)};
}

}  // namespace

std::optional<qint64> recordCount(const QString &path, QString *error)
{
    const auto table = openLockedForReading(path, error);
    return table ? std::optional<qint64>(table->header.recordCount) : std::nullopt;
}

std::optional<qint64> deletedRecordCount(const QString &path, QString *error)
{
    auto table = openLockedForReading(path, error);
    if (!table)
        return std::nullopt;
    OsFile *file = table->file.get();
    const Header *header = &table->header;
    // Only the flag byte of each record matters, but records are read a block at a time: a
    // read per record would cost more than the bytes.
    const qint64 recLen = header->recordLength;
    // 256 KiB per read, or one record if that is larger: 200-byte records come 1310 at a time.
    const qint64 perBlock = qMax<qint64>(1, (256 * 1024) / recLen);
    std::vector<unsigned char> block(size_t(perBlock * recLen));
    qint64 deleted = 0;
    for (qint64 first = 0; first < header->recordCount; first += perBlock) {
        const qint64 n = qMin(perBlock, header->recordCount - first);
        if (file->readAt(header->headerLength + first * recLen, block.data(), n * recLen) != n * recLen) {
            // The number is one-based and names the first record of the block that failed, not
            // necessarily the exact record.
            setError(error, fileError(path, QStringLiteral("inregistrarea %1 nu poate fi citita").arg(first + 1)));
            return std::nullopt;
        }
        // The deletion flag is byte 0 of a record, so stepping by the record length lands on the
        // flags; each comparison adds 0 or 1.
        for (qint64 k = 0; k < n; ++k)
            deleted += block[size_t(k * recLen)] == kDeletedFlag;
    }
    return deleted;
}

std::optional<TableShape> readTableShape(const QString &path, QString *error)
{
    QString openError;
    auto file = OsFile::open(path, OsFile::Mode::ReadOnly, &openError);
    if (!file) {
        setError(error, fileError(path, QStringLiteral("tabela nu poate fi deschisa (%1)").arg(openError.section(QStringLiteral(": "), -1))));
        return std::nullopt;
    }
    const bool locked = platform::WaitForLock(
        [&] { return file->lock(kWriteLockOffset, 1, OsFile::Lock::Shared, false); }, QFileInfo(path).fileName());
    if (!locked) {
        setError(error, fileError(path, platform::LockTimeoutError(QFileInfo(path).fileName())));
        return std::nullopt;
    }
    // Without the size check, a file whose length disagrees with its header still yields a shape,
    // and the caller can compare fileSize with expectedSize().
    const auto header = readHeader(*file, path, error, false);
    TableShape shape;
    if (header) {
        shape.recordCount = header->recordCount;
        shape.headerLength = header->headerLength;
        shape.recordLength = header->recordLength;
        // Taken under the same lock as the header, so size and count describe the same state of
        // the table.
        shape.fileSize = file->size();
    }
    file->unlock(kWriteLockOffset, 1);
    if (!header)
        return std::nullopt;
    return shape;
}

// The special members are defined here because the header merely forward-declares OsFile, and
// destroying a unique_ptr to it needs the complete type.
TableLock::TableLock() = default;
TableLock::~TableLock() { release(); }
TableLock::TableLock(TableLock &&) noexcept = default;
TableLock &TableLock::operator=(TableLock &&other) noexcept
{
    // The lock held so far is dropped before the other one is taken over; afterwards other holds
    // nothing.
    release();
    file_ = std::move(other.file_);
    return *this;
}

bool TableLock::acquire(const QString &path, Kind kind, QString *error)
{
    // Any earlier lock is given up first, so a failed acquire leaves the object holding nothing,
    // even if it held a lock before the call.
    release();
    QString openError;
    // An exclusive lock needs a file opened for writing.
    auto file = OsFile::open(path, kind == Kind::NoUsers ? OsFile::Mode::ReadWrite : OsFile::Mode::ReadOnly, &openError);
    if (!file)
        return setError(error, fileError(path, QStringLiteral("tabela nu poate fi deschisa (%1)")
                                                   .arg(openError.section(QStringLiteral(": "), -1))));
    // NoWriters shares the write byte, so it can coexist with readers that share it too. NoUsers
    // takes the use byte exclusively, the same lock openExclusive asks for.
    const qint64 offset = kind == Kind::NoWriters ? kWriteLockOffset : kUseLockOffset;
    const OsFile::Lock mode = kind == Kind::NoWriters ? OsFile::Lock::Shared : OsFile::Lock::Exclusive;
    const QString name = QFileInfo(path).fileName();
    if (!platform::WaitForLock([&] { return file->lock(offset, 1, mode, false); }, name))
        return setError(error, platform::LockTimeoutError(name));
    // Stored after the lock is granted, so isHeld() stands for a lock and not just an open file.
    // On the failure paths the local file closes itself.
    file_ = std::move(file);
    return true;
}

void TableLock::release()
{
    // Closing the file drops its locks.
    file_.reset();
}

// Checks the whole request against the locked header before any output is written, then lays out
// kept fields first and added ones after them. The header, the record length and the converter
// must all follow that same order.
bool alterTable(const QString &path, const QList<FieldSpec> &add, const QStringList &drop, QString *error)
{
    auto table = openExclusive(path, error);
    if (!table)
        return false;
    const Header &h = table->header;

    QSet<QString> dropped;
    for (const QString &name : drop) {
        bool found = false;
        // Names match without regard to case. System fields are skipped, so asking to drop one is
        // answered as if it did not exist.
        for (const Field &f : h.fields)
            found |= !f.system && f.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!found)
            return setError(error, fileError(path, QStringLiteral("campul %1 nu exista").arg(name)));
        dropped.insert(name.toUpper());
    }
    QList<const Field *> kept;
    QList<FieldSpec> fieldList;
    QSet<QString> names;
    for (const Field &f : h.fields) {
        if (f.system || dropped.contains(f.name.toUpper()))
            continue;
        // Values are copied as raw bytes into a dBase IV layout, so a field of a type outside
        // these five stops the change instead of being carried over.
        if (!QByteArrayView("CNFDL").contains(f.type))
            return setError(error, fileError(path, QStringLiteral("campul %1 (tip %2) nu poate fi pastrat la modificarea structurii")
                                                       .arg(f.name, QString(QChar(f.type)))));
        // Points into the header inside table, which has to stay alive and unchanged until rewrite
        // returns.
        kept.append(&f);
        fieldList.append({f.name, f.type, f.width, f.decimals});
        names.insert(f.name.toUpper());
    }
    if (!add.isEmpty()) {
        QString reason;
        if (!checkWritableFields(add, &reason))
            return setError(error, fileError(path, reason));
        for (const FieldSpec &f : add) {
            // names holds the kept fields alone, so a name present in both drop and add passes:
            // the old column goes and a blank one takes its name.
            if (names.contains(f.name.toUpper()))
                return setError(error, fileError(path, QStringLiteral("campul %1 exista deja").arg(f.name)));
        }
    }
    fieldList += add;
    if (fieldList.isEmpty())
        return setError(error, fileError(path, QStringLiteral("tabela trebuie sa aiba cel putin un camp")));

    // The language driver is carried over because text bytes are copied without conversion and
    // must keep their meaning. The count of 0 is replaced by rewrite.
    QByteArray header = buildHeader(fieldList, 0, h.languageDriver);
    // Kept fields keep their names byte for byte (case, code page).
    for (qsizetype i = 0; i < kept.size(); ++i) {
        QByteArray name = h.codePage->encode(kept[i]->name).left(10);
        // Descriptors of 32 bytes follow a 32-byte prefix, and kept fields come first in
        // fieldList, so kept field 2 has its descriptor at 32 + 64 = 96. Its first 11 bytes are
        // the name, cleared beforehand so that a shorter name ends in zeros.
        char *d = header.data() + 32 + 32 * i;
        memset(d, 0, 11);
        memcpy(d, name.constData(), size_t(name.size()));
    }
    // Starts at 1 for the deletion flag: fields of 20 and 8 bytes make a 29-byte record.
    int newLength = 1;
    for (const FieldSpec &f : fieldList)
        newLength += f.width;
    const bool ok = rewrite(path, *table, header, newLength, [&](const unsigned char *rec, QByteArray &out) {
        // The flag is copied too, so records marked deleted stay in the table, still marked.
        out.append(char(rec[0]));
        for (const Field *f : kept)
            out.append(reinterpret_cast<const char *>(rec + f->offset), f->width);
        for (const FieldSpec &f : add)
            out.append(QByteArray(f.width, ' '));
        return true;
    }, error);
    if (ok)
        removeProductionIndexFile(path);  // it indexes the former layout
    return ok;
}

bool packTable(const QString &path, QString *error)
{
    auto table = openExclusive(path, error);
    if (!table)
        return false;
    const Header &h = table->header;
    // The header is reused byte for byte, so names, system fields and anything after the
    // descriptors survive. Just the index flag, date and count change.
    QByteArray header(h.headerLength, Qt::Uninitialized);
    if (table->file->readAt(0, header.data(), h.headerLength) != h.headerLength)
        return setError(error, fileError(path, QStringLiteral("antetul nu poate fi citit")));
    // Clears bit 0 and leaves the others, so 0x03 becomes 0x02.
    header[28] = char(static_cast<unsigned char>(header[28]) & ~0x01);  // the index no longer matches
    const bool ok = rewrite(path, *table, header, h.recordLength, [&](const unsigned char *rec, QByteArray &out) {
        if (rec[0] == kDeletedFlag)
            return false;
        out.append(reinterpret_cast<const char *>(rec), h.recordLength);
        return true;
    }, error);
    if (ok)
        removeProductionIndexFile(path);
    return ok;
}

namespace {

// What the waits for a folder's change lock and their errors name.
QString folderResource(const QString &folder)
{
    return QStringLiteral("Folderul %1").arg(QDir::toNativeSeparators(folder));
}

// A journal that this user may only read (a folder shared read-only): a change it holds cannot
// be put back from here, so the tables it describes are not to be read.
std::optional<Recovery> checkUnwritableJournal(const QString &folder, const QString &path, QString *error, LiveChange live)
{
    QString openError;
    auto file = OsFile::open(path, OsFile::Mode::ReadOnly, &openError);
    if (!file) {
        setError(error, fileError(path, QStringLiteral("jurnalul modificarilor nu poate fi deschis (%1)")
                                            .arg(openError.section(QStringLiteral(": "), -1))));
        return std::nullopt;
    }
    if (!holdsJournal(*file))
        return Recovery::Nothing;
    auto shared = [&] { return file->lock(kWriteLockOffset, 1, OsFile::Lock::Shared, false); };
    if (!shared()) {
        if (live == LiveChange::LeaveAlone)
            return Recovery::LeftToHolder;
        if (!platform::WaitForLock(shared, folderResource(folder))) {
            setError(error, platform::LockTimeoutError(folderResource(folder)));
            return std::nullopt;
        }
    }
    if (!holdsJournal(*file))
        return Recovery::Nothing;  // its writer finished it
    setError(error, fileError(path, QStringLiteral("o modificare intrerupta de o cadere nu poate fi anulata: jurnalul "
                                                   "modificarilor nu poate fi deschis pentru scriere")));
    return std::nullopt;
}

}  // namespace

std::optional<Recovery> recoverInterruptedChange(const QString &folder, QString *error, LiveChange live)
{
    const QString path = Journal::pathIn(folder);
    for (int attempt = 0; attempt < 10; ++attempt) {
        auto file = OsFile::open(path, OsFile::Mode::ReadWrite, nullptr);
        if (!file)
            return QFileInfo::exists(path) ? checkUnwritableJournal(folder, path, error, live) : Recovery::Nothing;
        auto exclusive = [&] { return file->lock(kWriteLockOffset, 1, OsFile::Lock::Exclusive, false); };
        // Held: a live process is in the middle of its change (J2). Until it writes, its tables
        // are whole; once it writes, a reader waits for the end of the change.
        if (!exclusive()) {
            if (live == LiveChange::LeaveAlone || !holdsJournal(*file))
                return Recovery::LeftToHolder;
            if (!platform::WaitForLock(exclusive, folderResource(folder))) {
                setError(error, platform::LockTimeoutError(folderResource(folder)));
                return std::nullopt;
            }
        }
        if (!file->stillAt(path))
            continue;  // its holder removed it as we took the lock
        bool rolledBack = false;
        if (!putBack(*file, folder, path, &rolledBack, error))
            return std::nullopt;
        removeFile(path);
        return rolledBack ? Recovery::RolledBack : Recovery::Nothing;
    }
    return Recovery::Nothing;
}

ChangeLock::ChangeLock() = default;
ChangeLock::~ChangeLock() { release(); }
ChangeLock::ChangeLock(ChangeLock &&) noexcept = default;
ChangeLock &ChangeLock::operator=(ChangeLock &&other) noexcept
{
    release();
    journal_ = std::move(other.journal_);
    return *this;
}

bool ChangeLock::acquire(const QString &folder, QString *error)
{
    release();
    auto journal = std::make_unique<Journal>(folder);
    if (journal->enter(nullptr, folderResource(folder), error)) {
        journal_ = std::move(journal);
        return true;
    }
    if (journal->isOpen())
        return false;  // the wait was given up, or the change left could not be put back
    // No journal this user can write: nobody changes the tables through this user either, and a
    // change another one left must not be read.
    return recoverInterruptedChange(folder, error, LiveChange::WaitForWrites).has_value();
}

void ChangeLock::release()
{
    if (journal_ && journal_->holdsLock())
        journal_->leave(nullptr, true);
    journal_.reset();
}

void dropProductionIndex(const QString &path)
{
    auto file = OsFile::open(path, OsFile::Mode::ReadWrite, nullptr);
    if (!file || file->size() < 32)
        return;
    const char zero = 0;
    // The flag is cleared before the index files go. If this write fails they stay, so the header
    // does not announce an index that was just deleted.
    if (!file->writeAt(28, &zero, 1))
        return;
    file.reset();
    removeProductionIndexFile(path);
}

}  // namespace vatrix::dbf
