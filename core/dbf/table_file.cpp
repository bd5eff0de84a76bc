#include "core/dbf/table_file.h"

#include "core/dbf/record_access.h"

#include <QDate>
#include <QFileInfo>
#include <QtEndian>
#include <QSet>

#include <algorithm>
#include <cstring>
#include "core/text/clock.h"

namespace vatrix::dbf::detail {

// The largest block of records read ahead for a change (64 KiB of 1 KiB records).
constexpr qint64 kReadAheadRecords = 64;

std::unique_ptr<TableFile> TableFile::open(const QString &path, QString *error, int codePageIfUnknown)
{
    std::unique_ptr<TableFile> t(new TableFile);
    t->path_ = path;
    // Pack and alter replace the file while they hold the use lock exclusively; whoever
    // waited for that lock opens the new file.
    for (int attempt = 0;; ++attempt) {
        QString openError;
        t->file_ = OsFile::open(path, OsFile::Mode::ReadWrite, &openError);
        if (!t->file_)
            t->file_ = OsFile::open(path, OsFile::Mode::ReadOnly, nullptr);
        if (!t->file_) {
            if (error)
                *error = fileError(path, QStringLiteral("tabela nu poate fi deschisa (%1)").arg(openError.section(QStringLiteral(": "), -1)));
            return nullptr;
        }
        if (!waitForLock(*t->file_, kUseLockOffset, 1, OsFile::Lock::Shared, path, error))
            return nullptr;
        if (t->file_->stillAt(path) || attempt >= 10)
            break;
    }
    // The header is read under the write lock so that no statement of another user is half done.
    if (!waitForLock(*t->file_, kWriteLockOffset, 1, OsFile::Lock::Shared, path, error))
        return nullptr;
    auto header = readHeader(*t->file_, path, error, true, codePageIfUnknown);
    t->file_->unlock(kWriteLockOffset, 1);
    if (!header)
        return nullptr;
    t->header_ = std::move(*header);

    QSet<QString> used;
    for (int i = 0; i < int(t->header_.fields.size()); ++i) {
        const Field &f = t->header_.fields[i];
        if (f.system)
            continue;
        QString name = f.name.isEmpty() ? QStringLiteral("FIELD%1").arg(i + 1) : f.name;
        // Some writers repeat a field name; SQLite needs them distinct.
        if (used.contains(name.toUpper())) {
            int n = 2;
            while (used.contains(QStringLiteral("%1_%2").arg(name).arg(n).toUpper()))
                ++n;
            name = QStringLiteral("%1_%2").arg(name).arg(n);
        }
        used.insert(name.toUpper());
        t->columns_.push_back(i);
        t->columnNames_.append(name);
    }
    if (t->columns_.empty()) {
        if (error)
            *error = fileError(path, QStringLiteral("tabela nu are campuri"));
        return nullptr;
    }
    return t;
}

TableFile::~TableFile()
{
    if (inTransaction_)
        rollback();
}

qint64 TableFile::currentRecordCount(QString *error)
{
    const bool lock = !inTransaction_;  // a writer already holds the exclusive lock
    // A read: first a change that a writer died in the middle of is put back, and what this
    // table kept of records that the put-back changed is forgotten.
    if (lock && journal_) {
        if (!journal_->settleForRead(error))
            return -1;
        if (journal_->putBacks() != putBacksSeen_) {
            putBacksSeen_ = journal_->putBacks();
            for (FieldCache &c : caches_) {
                c.index.clear();
                c.stamp = {};
            }
        }
    }
    if (lock && !waitForLock(*file_, kWriteLockOffset, 1, OsFile::Lock::Shared, path_, error))
        return -1;
    unsigned char head[8];
    const qint64 got = file_->readAt(0, head, 8);
    const qint64 size = file_->size();
    if (lock)
        file_->unlock(kWriteLockOffset, 1);
    if (got != 8 || size < 0) {
        if (error)
            *error = fileError(path_, QStringLiteral("antetul nu poate fi citit (%1)").arg(file_->lastError()));
        return -1;
    }
    const qint64 count = storedRecordCount(head);
    const qint64 held = size < header_.headerLength ? 0 : (size - header_.headerLength) / header_.recordLength;
    if (held < count) {
        if (error)
            *error = fileError(path_, QStringLiteral("fisier trunchiat: antetul declara %1 inregistrari, fisierul cuprinde %2")
                                          .arg(count).arg(held));
        return -1;
    }
    return count;
}

bool TableFile::begin(QString *error)
{
    if (inTransaction_)
        return true;
    if (!file_->writable()) {
        if (error)
            *error = fileError(path_, QStringLiteral("tabela poate fi doar citita"));
        return false;
    }
    Q_ASSERT(journal_);
    // The journal lock before the table's: one order for every writer (and for recovery,
    // which takes the tables' locks while it holds the journal's).
    const QString resource = QFileInfo(path_).fileName();
    if (!journal_->enter(this, resource, error))
        return false;
    if (!waitForLock(*file_, kWriteLockOffset, 1, OsFile::Lock::Exclusive, path_, error)) {
        journal_->leave(this, true);
        return false;
    }
    inTransaction_ = true;
    baseCount_ = currentRecordCount(error);
    if (baseCount_ < 0 || !readStamp(&stampAtBegin_)) {
        if (baseCount_ >= 0 && error)
            *error = fileError(path_, QStringLiteral("starea tabelei nu poate fi citita (%1)").arg(file_->lastError()));
        rollback();
        return false;
    }
    // Records past the count would be overwritten by this change's appends; reads, which stop
    // at the count, go on.
    if (!sizeFitsCount(path_, stampAtBegin_.size, header_, baseCount_, error)) {
        rollback();
        return false;
    }
    return true;
}

std::vector<qint64> TableFile::updatedRows() const
{
    std::vector<qint64> rows;
    rows.reserve(updated_.size());
    for (const auto &entry : updated_)
        rows.push_back(entry.first);
    std::sort(rows.begin(), rows.end());
    return rows;
}

const unsigned char *TableFile::originalRecord(qint64 index) const
{
    const auto it = originals_.find(index);
    return it == originals_.end() ? nullptr : it->second;
}

const unsigned char *TableFile::pendingRecord(qint64 index) const
{
    if (index >= baseCount_) {
        const qint64 k = index - baseCount_;
        return k < qint64(appended_.size()) ? reinterpret_cast<const unsigned char *>(appended_[size_t(k)].constData()) : nullptr;
    }
    auto it = updated_.find(index);
    return it == updated_.end() ? nullptr : it->second;
}

bool TableFile::readRecord(qint64 index, QByteArray *out, QString *error)
{
    const qint64 recLen = header_.recordLength;
    // Into the caller's buffer: one kept by the caller costs no allocation per record.
    out->resize(recLen);
    const unsigned char *p = pendingRecord(index);
    if (!p && inTransaction_ && index < baseCount_ && !(p = recordForChange(index, error)))
        return false;
    if (p) {
        memcpy(out->data(), p, size_t(recLen));
        return true;
    }
    if (file_->readAt(header_.headerLength + index * recLen, out->data(), recLen) != recLen) {
        if (error)
            *error = fileError(path_, QStringLiteral("inregistrarea %1 nu poate fi citita").arg(index + 1));
        return false;
    }
    return true;
}

const unsigned char *TableFile::recordForChange(qint64 index, QString *error)
{
    Q_ASSERT(inTransaction_ && !written_);
    if (const unsigned char *p = pendingRecord(index))
        return p;
    if (index < 0 || index >= baseCount_)
        return nullptr;
    auto it = originals_.find(index);
    if (it == originals_.end()) {
        // Read under the write lock: no other writer can change them before this change ends.
        // Records asked for one after the other are read ahead in growing blocks.
        readAhead_ = index == readAheadFrom_ ? qMin<qint64>(readAhead_ * 2, kReadAheadRecords) : 1;
        qint64 n = qMin(readAhead_, baseCount_ - index);
        const qint64 recLen = header_.recordLength;
        auto block = std::make_unique_for_overwrite<unsigned char[]>(size_t(n * recLen));
        const qint64 got = file_->readAt(header_.headerLength + index * recLen, block.get(), n * recLen);
        if (got < recLen) {
            if (error)
                *error = fileError(path_, QStringLiteral("inregistrarea %1 nu poate fi citita").arg(index + 1));
            return nullptr;
        }
        n = got / recLen;
        for (qint64 k = 0; k < n; ++k)
            originals_.emplace(index + k, block.get() + k * recLen);  // a record read before keeps its bytes
        originalBlocks_.push_back(std::move(block));
        readAheadFrom_ = index + n;
        it = originals_.find(index);
    }
    return it->second;
}

unsigned char *TableFile::newPendingImage()
{
    const qint64 recLen = header_.recordLength;
    if (pendingFree_ == 0) {
        pendingBlocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(size_t(kReadAheadRecords * recLen)));
        pendingFree_ = kReadAheadRecords;
    }
    return pendingBlocks_.back().get() + (kReadAheadRecords - pendingFree_--) * recLen;
}

bool TableFile::putRecord(qint64 index, QByteArrayView bytes, QString *error)
{
    Q_ASSERT(inTransaction_ && bytes.size() == header_.recordLength);
    // A pending image is overwritten in place, never replaced: a cursor may point into it.
    if (index >= baseCount_) {
        QByteArray &slot = appended_[size_t(index - baseCount_)];
        if (!savepoints_.empty())
            undo_.push_back({index, true, QByteArray(slot.constData(), slot.size())});
        memcpy(slot.data(), bytes.constData(), size_t(bytes.size()));
        return true;
    }
    auto it = updated_.find(index);
    // The file's bytes stay beside the image: they decide what is written and are its
    // before-image.
    if (it == updated_.end() && !recordForChange(index, error))
        return false;
    if (!savepoints_.empty())
        undo_.push_back({index, it != updated_.end(),
                         it != updated_.end() ? QByteArray(reinterpret_cast<const char *>(it->second), bytes.size()) : QByteArray()});
    if (it == updated_.end())
        it = updated_.emplace(index, newPendingImage()).first;
    memcpy(it->second, bytes.constData(), size_t(bytes.size()));
    return true;
}

qint64 TableFile::appendRecord(QByteArray bytes)
{
    Q_ASSERT(inTransaction_ && bytes.size() == header_.recordLength);
    appended_.push_back(std::move(bytes));
    return baseCount_ + qint64(appended_.size()) - 1;
}

void TableFile::savepoint(int level)
{
    savepoints_.push_back({level, undo_.size(), appended_.size()});
}

void TableFile::rollbackTo(int level)
{
    auto it = std::find_if(savepoints_.begin(), savepoints_.end(), [&](const Savepoint &s) { return s.level >= level; });
    if (it == savepoints_.end())
        return;
    while (undo_.size() > it->undoSize) {
        Undo u = std::move(undo_.back());
        undo_.pop_back();
        if (u.index >= baseCount_) {
            const size_t k = size_t(u.index - baseCount_);
            if (k < appended_.size())
                memcpy(appended_[k].data(), u.previous.constData(), size_t(u.previous.size()));
        } else if (u.had) {
            memcpy(updated_.at(u.index), u.previous.constData(), size_t(u.previous.size()));
        } else {
            updated_.erase(u.index);
        }
    }
    appended_.resize(it->appendedSize);
    savepoints_.erase(it + 1, savepoints_.end());
}

void TableFile::release(int level)
{
    auto it = std::find_if(savepoints_.begin(), savepoints_.end(), [&](const Savepoint &s) { return s.level >= level; });
    savepoints_.erase(it, savepoints_.end());
    if (savepoints_.empty())
        undo_.clear();
}

namespace {

// Changed bytes of the held records closer than this are written as one range, the unchanged
// bytes between them included: a separate write costs more than copying a few hundred bytes.
// Only the bytes that differ go to the journal: bytes written with the value they already
// hold need no before-image, whatever a crash does to the write.
constexpr qint64 kWriteGap = 256;
// Closer differing bytes share one journal region (a region's own header is 12 bytes).
constexpr qint64 kJournalGap = 12;

// The first index in [from, n) where a and b differ, n when none.
qint64 firstDifference(const unsigned char *a, const unsigned char *b, qint64 from, qint64 n)
{
    qint64 k = from;
    for (; k + 8 <= n; k += 8) {
        quint64 x, y;
        memcpy(&x, a + k, 8);
        memcpy(&y, b + k, 8);
        if (x != y)
            break;
    }
    while (k < n && a[k] == b[k])
        ++k;
    return k;
}

}  // namespace

void TableFile::planWrites()
{
    if (planned_)
        return;
    planned_ = true;
    writes_.clear();
    changes_.clear();
    const qint64 recLen = header_.recordLength;
    const qint64 headerLen = header_.headerLength;
    const std::vector<qint64> rows = updatedRows();
    qint64 lastRow = -2;  // the record in which the last range ends
    auto extend = [](std::vector<Range> &ranges, qint64 from, qint64 to, qint64 gap, bool joinable) {
        if (joinable && !ranges.empty() && from - (ranges.back().offset + ranges.back().length) <= gap)
            ranges.back().length = to - ranges.back().offset;
        else
            ranges.push_back({from, to - from});
    };
    for (const qint64 row : rows) {
        const unsigned char *now = updated_.at(row);
        const unsigned char *was = originals_.at(row);
        const qint64 base = headerLen + row * recLen;
        qint64 k = firstDifference(now, was, 0, recLen);
        while (k < recLen) {
            qint64 end = k + 1;
            while (end < recLen && now[end] != was[end])
                ++end;
            // A range grows only over bytes this change holds: its own record or the one before.
            const bool joinable = lastRow >= row - 1;
            extend(writes_, base + k, base + end, kWriteGap, joinable);
            extend(changes_, base + k, base + end, kJournalGap, joinable);
            lastRow = row;
            k = firstDifference(now, was, end, recLen);
        }
    }
}

QByteArray TableFile::rangeBytes(const Range &r, bool after) const
{
    const qint64 recLen = header_.recordLength;
    const qint64 headerLen = header_.headerLength;
    auto recordAt = [&](qint64 row) { return reinterpret_cast<const char *>(after ? updated_.at(row) : originals_.at(row)); };
    const qint64 first = (r.offset - headerLen) / recLen;
    const qint64 within = r.offset - headerLen - first * recLen;
    if (within + r.length <= recLen)
        return QByteArray::fromRawData(recordAt(first) + within, qsizetype(r.length));
    QByteArray out(qsizetype(r.length), Qt::Uninitialized);
    qint64 pos = r.offset;
    while (pos < r.offset + r.length) {
        const qint64 row = (pos - headerLen) / recLen;
        const qint64 at = pos - headerLen - row * recLen;
        const qint64 n = qMin(recLen - at, r.offset + r.length - pos);
        memcpy(out.data() + (pos - r.offset), recordAt(row) + at, size_t(n));
        pos += n;
    }
    return out;
}

bool TableFile::hasWrites()
{
    if (!appended_.empty())
        return true;
    planWrites();
    return !writes_.empty();
}

bool TableFile::beforeImages(JournalTable *out, QString *error)
{
    Q_ASSERT(inTransaction_ && !written_);
    const qint64 recLen = header_.recordLength;
    const qint64 headerLen = header_.headerLength;
    out->fileName = QFileInfo(path_).fileName();
    out->size = file_->size();
    out->regions.clear();
    auto keep = [&](qint64 offset, qint64 length) {
        length = qMin(length, out->size - offset);
        if (length <= 0)
            return true;
        QByteArray bytes(qsizetype(length), Qt::Uninitialized);
        if (file_->readAt(offset, bytes.data(), length) != length)
            return false;
        out->regions.push_back({offset, std::move(bytes)});
        return true;
    };
    bool ok = out->size >= 0 && keep(0, 32);
    // The records' former bytes were read under this transaction's lock: kept, not read again.
    planWrites();
    out->regions.reserve(changes_.size() + 2);
    for (const Range &r : changes_)
        out->regions.push_back({r.offset, rangeBytes(r, false)});
    // An append covers the end mark and whatever lay past the count (rows of a crashed writer
    // of another program): those bytes come back too.
    if (ok && !appended_.empty())
        ok = keep(headerLen + baseCount_ * recLen, qint64(appended_.size()) * recLen + 1);
    if (!ok && error)
        *error = fileError(path_, QStringLiteral("inregistrarile de dinaintea modificarii nu pot fi citite (%1)").arg(file_->lastError()));
    return ok;
}

bool TableFile::writePending(QString *error)
{
    if (!inTransaction_ || written_ || !hasPending())
        return true;
    // Images equal to the file's bytes change nothing: no journal, no write, no new counter.
    if (!hasWrites())
        return true;
    if (!journal_->protect(error)) {
        rollback();
        return false;
    }
    Q_ASSERT(journal_->holdsLock() && journal_->isProtected());  // J1
    bool ok = true;
    const qint64 recLen = header_.recordLength;
    const qint64 headerLen = header_.headerLength;
    written_ = true;
    for (const Range &r : writes_) {
        Q_ASSERT(r.offset >= headerLen && r.offset + r.length <= headerLen + baseCount_ * recLen);
        const QByteArray bytes = rangeBytes(r, true);
        ok = file_->writeAt(r.offset, bytes.constData(), bytes.size());
        crashPoint();
        if (!ok)
            break;
    }
    if (ok && !appended_.empty()) {
        // Records and end mark first, the count last: a failure in between leaves records
        // past the count, which every reader ignores until the journal takes them away.
        QByteArray block;
        block.reserve(int(qint64(appended_.size()) * recLen + 1));
        for (const QByteArray &r : appended_)
            block.append(r);
        block.append(kEndMark);
        ok = file_->writeAt(headerLen + baseCount_ * recLen, block.constData(), block.size());
        crashPoint();
    }
    // The header once per change: count, date and (for records changed in place) the counter.
    if (ok) {
        unsigned char head[20];
        ok = file_->readAt(0, head, 20) == 20;
        if (ok) {
            stampHeader(head, baseCount_ + qint64(appended_.size()), vatrix::clock::today());
            if (!writes_.empty())
                qToLittleEndian(qFromLittleEndian<quint32>(head + kChangeCounterOffset) + 1, head + kChangeCounterOffset);
            ok = file_->writeAt(0, head, 20);
            crashPoint();
        }
    }
    // Synced before the journal goes, or a power cut could keep neither the change nor the
    // means to take it back.
    if (ok) {
        ok = syncChange(*file_);
        crashPoint();
    }
    if (!ok) {
        if (error)
            *error = fileError(path_, QStringLiteral("modificarea nu a putut fi scrisa (%1)").arg(file_->lastError()));
        rollback();
    }
    return ok;
}

bool TableFile::readStamp(Stamp *out)
{
    unsigned char head[20];
    if (file_->readAt(0, head, 20) != 20)
        return false;
    out->count = storedRecordCount(head);
    out->changes = qFromLittleEndian<quint32>(head + kChangeCounterOffset);
    out->size = file_->size();
    out->modifiedNs = file_->modifiedNs();
    return out->size >= 0;
}

TableFile::FieldCache *TableFile::findFieldCache(int field)
{
    for (FieldCache &c : caches_) {
        if (c.field == field)
            return &c;
    }
    return nullptr;
}

TableFile::FieldCache &TableFile::fieldCache(int field)
{
    if (FieldCache *c = findFieldCache(field))
        return *c;
    // Two fields at most: the month key and perhaps one other.
    if (caches_.size() >= 2)
        caches_.erase(caches_.begin());
    caches_.push_back({});
    caches_.back().field = field;
    return caches_.back();
}

void TableFile::finish()
{
    // Still under the write lock: the indexes move on to the file as this change left it.
    if (written_) {
        carryIndexesOver(*this);
        crashPoint();  // the indexes moved on, the journal not yet cleared: recovery puts the table back
    }
    written_ = false;  // the change stays
    rollback();
}

void TableFile::rollback()
{
    const bool intact = !written_;
    written_ = false;
    updated_.clear();
    pendingBlocks_.clear();
    pendingFree_ = 0;
    originals_.clear();
    originalBlocks_.clear();
    readAheadFrom_ = -1;
    readAhead_ = 1;
    appended_.clear();
    writes_.clear();
    changes_.clear();
    planned_ = false;
    undo_.clear();
    savepoints_.clear();
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    // The table's lock first: a change that wrote is put back by the journal, under the
    // tables' locks, when its last table leaves.
    file_->unlock(kWriteLockOffset, 1);
    journal_->leave(this, intact);
}

}  // namespace vatrix::dbf::detail
