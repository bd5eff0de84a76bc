#include "core/dbf/rollback_journal.h"

#include "core/dbf/dbf_format.h"
#include "core/dbf/dbf_table.h"
#include "core/dbf/table_file.h"
#include "core/platform/lock_wait.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace vatrix::dbf::detail {

namespace {

constexpr char kMagic[8] = {'V', 'T', 'X', 'J', 'R', 'N', 'L', '1'};
constexpr int kHeaderSize = 24;  // magic, body length, checksum
// A journal holds the before-images of one change; far larger than any real one means damage.
constexpr qint64 kMaxJournalSize = qint64(1) << 31;

quint64 checksum(QByteArrayView bytes)
{
    // FNV-1a: enough to tell a torn or half-written journal from a complete one.
    quint64 h = 1469598103934665603ull;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}
    template <typename T>
    bool get(T *value)
    {
        if (bytes_.size() - pos_ < qsizetype(sizeof(T)))
            return false;
        *value = qFromLittleEndian<T>(bytes_.data() + pos_);
        pos_ += sizeof(T);
        return true;
    }
    bool take(qsizetype n, QByteArrayView *out)
    {
        if (n < 0 || bytes_.size() - pos_ < n)
            return false;
        *out = bytes_.sliced(pos_, n);
        pos_ += n;
        return true;
    }
    qsizetype left() const { return bytes_.size() - pos_; }

private:
    QByteArrayView bytes_;
    qsizetype pos_ = 0;
};

// A table name from the journal is used as a path: it must name a file of the folder itself.
bool plainFileName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\')
        && !name.contains(u':') && !name.contains(QChar(0));
}

}  // namespace

bool clearJournal(OsFile &file);

bool putBack(OsFile &journal, const QString &folder, const QString &path, bool *rolledBack, QString *error)
{
    if (rolledBack)
        *rolledBack = false;
    const qint64 size = journal.size();
    if (size == 0 || (size > 0 && !holdsJournal(journal)))
        return true;
    auto fail = [&](const QString &why) {
        if (error)
            *error = fileError(path, why);
        return false;
    };
    if (size < 0 || size > kMaxJournalSize)
        return fail(QStringLiteral("jurnalul modificarilor nu poate fi citit (%1)").arg(journal.lastError()));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (journal.readAt(0, bytes.data(), size) != size)
        return fail(QStringLiteral("jurnalul modificarilor nu poate fi citit (%1)").arg(journal.lastError()));
    // An incomplete journal: its writer died before syncing it, before any table byte changed.
    if (const auto tables = decodeJournal(bytes)) {
        if (!restoreTables(folder, *tables, error))
            return false;
        if (rolledBack)
            *rolledBack = true;
    }
    if (!clearJournal(journal) || !syncChange(journal))
        return fail(QStringLiteral("jurnalul modificarilor nu poate fi golit (%1)").arg(journal.lastError()));
    return true;
}

namespace {
// VATRIX_DBF_SYNC=off: the test suite's default, where no power is ever cut and thousands of
// changes would each wait for the disk twice.
SyncMode initialSyncMode()
{
    const char *v = std::getenv("VATRIX_DBF_SYNC");
    return v && std::strcmp(v, "off") == 0 ? SyncMode::None : SyncMode::Full;
}
std::atomic<SyncMode> g_syncMode{initialSyncMode()};
}  // namespace

}  // namespace vatrix::dbf::detail

namespace vatrix::dbf {

void setSyncMode(SyncMode mode) { detail::g_syncMode.store(mode); }
SyncMode syncMode() { return detail::g_syncMode.load(); }

}  // namespace vatrix::dbf

namespace vatrix::dbf::detail {

bool syncChange(OsFile &file)
{
    return g_syncMode.load(std::memory_order_relaxed) == SyncMode::None || file.sync();
}

namespace {
std::atomic<long long> g_crashAt{-1};  // -1: not read from the environment yet
std::atomic<long long> g_steps{0};
}  // namespace

void crashAfterSteps(long long steps)
{
    g_steps.store(0);
    g_crashAt.store(steps);
}

long long stepsTaken()
{
    return g_steps.load();
}

void crashPoint()
{
    long long at = g_crashAt.load(std::memory_order_relaxed);
    if (at < 0) {
        const char *v = std::getenv("VATRIX_DBF_CRASH_AFTER");
        at = v ? std::atoll(v) : 0;
        g_crashAt.store(at);
    }
    const long long step = ++g_steps;
    if (at > 0 && step >= at)
        killThisProcess();
}

QByteArray encodeJournal(const std::vector<JournalTable> &tables)
{
    // Sized first and written in place: a recalculation's journal holds tens of thousands of
    // small regions.
    qsizetype size = 4;
    for (const JournalTable &t : tables) {
        size += 2 + t.fileName.toUtf8().size() + 8 + 4;
        for (const JournalTable::Region &r : t.regions)
            size += 8 + 4 + r.bytes.size();
    }
    QByteArray out(kHeaderSize + size, Qt::Uninitialized);
    char *p = out.data() + kHeaderSize;
    auto put = [&p](auto value) {
        qToLittleEndian(value, p);
        p += sizeof value;
    };
    put(quint32(tables.size()));
    for (const JournalTable &t : tables) {
        const QByteArray name = t.fileName.toUtf8();
        Q_ASSERT(plainFileName(t.fileName) && name.size() <= 0xFFFF);
        put(quint16(name.size()));
        memcpy(p, name.constData(), size_t(name.size()));
        p += name.size();
        put(qint64(t.size));
        put(quint32(t.regions.size()));
        for (const JournalTable::Region &r : t.regions) {
            Q_ASSERT(r.offset >= 0 && r.offset + r.bytes.size() <= t.size);  // J3
            put(qint64(r.offset));
            put(quint32(r.bytes.size()));
            memcpy(p, r.bytes.constData(), size_t(r.bytes.size()));
            p += r.bytes.size();
        }
    }
    Q_ASSERT(p == out.data() + out.size());
    const QByteArrayView body(out.constData() + kHeaderSize, size);
    memcpy(out.data(), kMagic, sizeof kMagic);
    qToLittleEndian(quint64(size), out.data() + 8);
    qToLittleEndian(checksum(body), out.data() + 16);
    return out;
}

std::optional<std::vector<JournalTable>> decodeJournal(QByteArrayView bytes)
{
    if (bytes.size() < kHeaderSize || memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    const quint64 length = qFromLittleEndian<quint64>(bytes.data() + 8);
    if (length > quint64(bytes.size() - kHeaderSize))
        return std::nullopt;
    const QByteArrayView body = bytes.sliced(kHeaderSize, qsizetype(length));
    if (checksum(body) != qFromLittleEndian<quint64>(bytes.data() + 16))
        return std::nullopt;

    Reader in(body);
    quint32 count = 0;
    if (!in.get(&count) || count > quint32(in.left() / 14))
        return std::nullopt;
    std::vector<JournalTable> tables;
    tables.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        JournalTable t;
        quint16 nameLength = 0;
        QByteArrayView name;
        quint32 regions = 0;
        if (!in.get(&nameLength) || !in.take(nameLength, &name) || !in.get(&t.size) || !in.get(&regions))
            return std::nullopt;
        t.fileName = QString::fromUtf8(name);
        if (!plainFileName(t.fileName) || t.size < 0 || regions > quint32(in.left() / 12))
            return std::nullopt;
        for (const JournalTable &other : tables) {
            if (other.fileName.compare(t.fileName, Qt::CaseInsensitive) == 0)
                return std::nullopt;
        }
        t.regions.reserve(regions);
        for (quint32 k = 0; k < regions; ++k) {
            JournalTable::Region r;
            quint32 size = 0;
            QByteArrayView data;
            if (!in.get(&r.offset) || !in.get(&size) || !in.take(qsizetype(size), &data))
                return std::nullopt;
            if (r.offset < 0 || r.offset > t.size || qint64(size) > t.size - r.offset)  // J3
                return std::nullopt;
            r.bytes = data.toByteArray();
            t.regions.push_back(std::move(r));
        }
        tables.push_back(std::move(t));
    }
    if (in.left() != 0)
        return std::nullopt;
    return tables;
}

bool restoreTables(const QString &folder, const std::vector<JournalTable> &tables, QString *error)
{
    for (const JournalTable &t : tables) {
        const QString path = QDir(folder).filePath(t.fileName);
        QString openError;
        auto file = OsFile::open(path, OsFile::Mode::ReadWrite, &openError);
        if (!file) {
            if (error)
                *error = fileError(path, QStringLiteral("tabela nu poate fi readusa la starea dinaintea unei modificari intrerupte (%1)")
                                             .arg(openError.section(QStringLiteral(": "), -1)));
            return false;
        }
        if (!waitForLock(*file, kWriteLockOffset, 1, OsFile::Lock::Exclusive, path, error))
            return false;
        // Changes only ever grow a table while its journal lives (pack and alter put back the
        // journal before they shrink one): a smaller table is not the one the journal was
        // written for, and its before-images would only do harm.
        if (file->size() < t.size) {
            if (error)
                *error = fileError(path, QStringLiteral("tabela nu corespunde jurnalului modificarilor %1 (are %2 octeti, jurnalul %3)")
                                             .arg(Journal::pathIn(folder)).arg(file->size()).arg(t.size));
            return false;
        }
        // The change counter moves on past whatever a reader may have cached of the half change
        // (the records come back, the counter does not).
        unsigned char counter[4] = {};
        const bool counted = file->readAt(kChangeCounterOffset, counter, 4) == 4;
        // Only the regions that the change reached are written: one it failed before (a full
        // disk, a file size limit) may be as unwritable now, and needs nothing.
        bool ok = true;
        QByteArray now;
        for (const JournalTable::Region &r : t.regions) {
            now.resize(r.bytes.size());
            if (file->readAt(r.offset, now.data(), now.size()) != now.size() || now != r.bytes)
                ok = file->writeAt(r.offset, r.bytes.constData(), r.bytes.size());
            crashPoint();
            if (!ok)
                break;
        }
        if (ok && counted && t.size >= 32) {
            qToLittleEndian(qFromLittleEndian<quint32>(counter) + 1, counter);
            ok = file->writeAt(kChangeCounterOffset, counter, 4);
        }
        // Rows a dead append left past the former end go.
        if (ok && file->size() > t.size)
            ok = file->truncate(t.size);
        ok = ok && syncChange(*file);
        crashPoint();
        if (!ok) {
            if (error)
                *error = fileError(path, QStringLiteral("tabela nu poate fi readusa la starea dinaintea unei modificari intrerupte (%1)")
                                             .arg(file->lastError()));
            return false;
        }
        file->unlock(kWriteLockOffset, 1);
    }
    return true;
}

// --- Journal ---------------------------------------------------------------------------------

bool holdsJournal(OsFile &file)
{
    char magic[sizeof kMagic];
    return file.readAt(0, magic, sizeof magic) == qint64(sizeof magic) && memcmp(magic, kMagic, sizeof magic) == 0;
}

bool clearJournal(OsFile &file)
{
    static const char zeros[sizeof kMagic] = {};
    return file.size() < qint64(sizeof zeros) || file.writeAt(0, zeros, sizeof zeros);
}

Journal::Journal(const QString &folder) : folder_(folder), path_(pathIn(folder)) {}

Journal::~Journal()
{
    // Tables leave before their connection drops the journal.
    Q_ASSERT(depth_ == 0);
    if (depth_ > 0) {
        depth_ = 0;
        release();
    }
    // The file goes with the last connection that used it; one that another process holds or
    // that still holds a change stays.
    if (file_ && file_->lock(kWriteLockOffset, 1, OsFile::Lock::Exclusive, false)) {
        if (file_->stillAt(path_) && !holdsJournal(*file_))
            removeFile(path_);
        file_->unlock(kWriteLockOffset, 1);
    }
}

QString Journal::pathIn(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("Vatrix.jnl"));
}

bool Journal::enter(TableFile *table, const QString &resource, QString *error)
{
    if (depth_ > 0) {
        ++depth_;
        if (table)
            tables_.push_back(table);
        return true;
    }
    Q_ASSERT(tables_.empty() && !protected_ && !damaged_);
    // The file stays open between changes; whoever removes it (the last connection to close,
    // a recovery at start) does so under the lock, so a lock taken on a removed file is taken
    // again on the file the path names now.
    for (int attempt = 0;; ++attempt) {
        if (!file_) {
            QString openError;
            file_ = OsFile::open(path_, OsFile::Mode::OpenOrCreate, &openError);
            if (!file_) {
                if (error)
                    *error = fileError(path_, QStringLiteral("jurnalul modificarilor nu poate fi creat (%1)")
                                                  .arg(openError.section(QStringLiteral(": "), -1)));
                return false;
            }
        }
        OsFile &f = *file_;
        if (!platform::WaitForLock([&f] { return f.lock(kWriteLockOffset, 1, OsFile::Lock::Exclusive, false); }, resource)) {
            if (error)
                *error = platform::LockTimeoutError(resource);
            return false;
        }
        if (file_->stillAt(path_))
            break;
        file_.reset();
        if (attempt >= 100) {
            if (error)
                *error = fileError(path_, QStringLiteral("jurnalul modificarilor nu poate fi blocat"));
            return false;
        }
    }
    depth_ = 1;
    if (table)
        tables_.push_back(table);
    // J2: a journal found under our lock is a dead writer's.
    bool rolledBack = false;
    const bool putBackOk = putBack(*file_, folder_, path_, &rolledBack, error);
    putBacks_ += rolledBack;
    if (!putBackOk) {
        tables_.clear();
        depth_ = 0;
        file_->unlock(kWriteLockOffset, 1);  // the journal stays for the next one
        return false;
    }
    return true;
}

namespace {
std::atomic<bool> g_lookBeforeReads{true};
}  // namespace

void setLookBeforeReads(bool on) { g_lookBeforeReads.store(on); }

bool Journal::settleForRead(QString *error)
{
    // Within this connection's own change the tables are what the change made of them.
    if (depth_ > 0 || !g_lookBeforeReads.load(std::memory_order_relaxed))
        return true;
    // The connection's own descriptor when it has one; the path may name a newer file (the last
    // connection removed it, or a recovery did, and someone created it again).
    OsFile *file = file_ && file_->stillAt(path_) ? file_.get() : nullptr;
    if (!file) {
        if (!peek_ || !peek_->stillAt(path_))
            peek_ = OsFile::open(path_, OsFile::Mode::ReadOnly, nullptr);
        if (!peek_)
            return true;  // no journal, nothing to put back
        file = peek_.get();
    }
    if (!holdsJournal(*file))
        return true;
    const std::optional<Recovery> found = recoverInterruptedChange(folder_, error, LiveChange::WaitForWrites);
    if (!found)
        return false;
    putBacks_ += *found == Recovery::RolledBack;
    return true;
}

bool Journal::protect(QString *error)
{
    Q_ASSERT(depth_ > 0 && file_);
    if (protected_)
        return true;
    Q_ASSERT(!holdsJournal(*file_));  // J4
    std::vector<JournalTable> tables;
    for (TableFile *t : tables_) {
        if (!t->hasWrites())
            continue;
        JournalTable entry;
        if (!t->beforeImages(&entry, error))
            return false;
        tables.push_back(std::move(entry));
    }
    // Written over the former journal (the bytes past its end are never read): a write within
    // the file's size syncs without touching the folder.
    const QByteArray bytes = encodeJournal(tables);
    bool ok = file_->writeAt(0, bytes.constData(), bytes.size());
    crashPoint();
    ok = ok && syncChange(*file_);
    crashPoint();
    if (!ok) {
        const QString why = file_->lastError();
        clearJournal(*file_);  // J4; nothing of the tables changed
        if (error)
            *error = fileError(path_, QStringLiteral("jurnalul modificarilor nu poate fi scris (%1)").arg(why));
        return false;
    }
    protected_ = true;
    return true;
}

void Journal::leave(TableFile *table, bool intact)
{
    Q_ASSERT(depth_ > 0);
    if (depth_ <= 0)
        return;
    if (table) {
        auto it = std::find(tables_.begin(), tables_.end(), table);
        if (it != tables_.end())
            tables_.erase(it);
    }
    damaged_ |= !intact;
    if (--depth_ > 0)
        return;
    release();
}

void Journal::release()
{
    Q_ASSERT(depth_ == 0 && file_);
    if (protected_) {
        QString error;
        if (damaged_) {
            // A change that failed after writing: its tables come back from the journal now;
            // when that fails too, the journal stays for whoever comes next.
            putBack(*file_, folder_, path_, nullptr, &error);
        } else {
            // The tables are synced (writePending): the journal is no longer needed. Not synced
            // itself: after a power cut it could at worst take back this last complete change,
            // which leaves the tables whole.
            clearJournal(*file_);
            crashPoint();
        }
    }
    file_->unlock(kWriteLockOffset, 1);
    tables_.clear();
    protected_ = false;
    damaged_ = false;
}

}  // namespace vatrix::dbf::detail
