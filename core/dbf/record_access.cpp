#include "core/dbf/record_access.h"

#include "core/dbf/codepages.h"
#include "core/text/romanian_collation.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>

namespace vatrix::dbf::detail {
namespace {

bool compareResult(int op, int cmp)
{
    switch (op) {
    case kOpEq: return cmp == 0;
    case kOpGt: return cmp > 0;
    case kOpGe: return cmp >= 0;
    case kOpLt: return cmp < 0;
    case kOpLe: return cmp <= 0;
    default: return true;
    }
}

// A number's key: equal for equal numbers (5 and 5.0 alike), and in the numbers' order among
// integers (eight bytes, big-endian, sign bit flipped) so that keys appended in ascending order
// arrive in key order.
std::string numberKey(const detail::Number &v)
{
    if (v.kind == detail::Number::Null)
        return "n";
    auto keyOf = [](char kind, quint64 bits) {
        std::string key(9, kind);
        qToBigEndian<quint64>(bits, key.data() + 1);
        return key;
    };
    constexpr quint64 kSign = quint64(1) << 63;
    if (v.kind == detail::Number::Integer)
        return keyOf('i', quint64(v.i) ^ kSign);
    if (v.d == double(qint64(v.d)) && std::abs(v.d) < 9e15)
        return keyOf('i', quint64(qint64(v.d)) ^ kSign);
    quint64 bits;
    memcpy(&bits, &v.d, 8);
    return keyOf('d', bits & kSign ? ~bits : bits ^ kSign);
}

}  // namespace

Filter::Kind filterKindOf(const Field &field)
{
    return field.type == 'C' ? Filter::Text : field.type == 'D' ? Filter::Date : Filter::Number;
}

bool isDateDigits(const unsigned char *p)
{
    for (int i = 0; i < 8; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
    }
    return memcmp(p, "00000000", 8) != 0;
}

bool matchesField(const Filter &f, const unsigned char *p)
{
    const int w = f.field->width;
    switch (f.kind) {
    case Filter::Text: {
        const int n = int(f.key.size());
        if (memcmp(p, f.key.constData(), size_t(n)) != 0)
            return false;
        for (int i = n; i < w; ++i) {
            if (p[i] != ' ' && p[i] != 0)
                return false;
        }
        return true;
    }
    case Filter::TextPrefix: {
        // The prefix must lie inside the value: the trailing blanks of the field are not part of it.
        const int n = int(f.key.size());
        return n <= trimmedWidth(p, w) && memcmp(p, f.key.constData(), size_t(n)) == 0;
    }
    case Filter::Number: {
        const detail::Number v = parseNumber(p, w, f.field->decimals);
        return v.kind != detail::Number::Null && compareResult(f.op, compareNumbers(v, f.number));
    }
    case Filter::Date:
        return w == 8 && isDateDigits(p) && compareResult(f.op, memcmp(p, f.key.constData(), 8));
    }
    return true;
}

std::string keyOfField(const Field &field, Filter::Kind kind, const unsigned char *p)
{
    switch (kind) {
    case Filter::Text:
    case Filter::TextPrefix:
        return std::string(reinterpret_cast<const char *>(p), size_t(trimmedWidth(p, field.width)));
    case Filter::Number:
        return numberKey(parseNumber(p, field.width, field.decimals));
    case Filter::Date:
        return field.width == 8 && isDateDigits(p) ? std::string(reinterpret_cast<const char *>(p), 8) : std::string("n");
    }
    return {};
}

std::string keyOfFilter(const Filter &f)
{
    switch (f.kind) {
    case Filter::Text:
    case Filter::TextPrefix:
    case Filter::Date:
        return f.key.toStdString();
    case Filter::Number:
        return numberKey(f.number);
    }
    return {};
}

SortKey sortKeyOf(const Header &h, const Field &f, const unsigned char *record)
{
    SortKey k;
    const unsigned char *p = record + f.offset;
    switch (f.type) {
    case 'C':
        h.codePage->appendUtf8(p, size_t(trimmedWidth(p, f.width)), k.text);
        break;
    case 'D':
        if (f.width == 8 && isDateDigits(p))
            k.text.assign(reinterpret_cast<const char *>(p), 8);
        else
            k.null = true;
        break;
    default:
        k.number = parseNumber(p, f.width, f.decimals);
        k.null = k.number.kind == detail::Number::Null;
        break;
    }
    return k;
}

int compareKeys(const SortKey &a, const SortKey &b, char type, bool romanian)
{
    if (a.null || b.null)
        return int(b.null) - int(a.null);
    if (type == 'C' && romanian)
        return text::romanianCompareUtf8(a.text.data(), int(a.text.size()), b.text.data(), int(b.text.size()));
    if (type == 'C' || type == 'D')
        return a.text.compare(b.text);
    return compareNumbers(a.number, b.number);
}

std::vector<size_t> sortPermutation(const std::vector<SortKey> &keys, const std::vector<OrderTerm> &order)
{
    const size_t terms = order.size();
    std::vector<size_t> perm(terms ? keys.size() / terms : 0);
    for (size_t k = 0; k < perm.size(); ++k)
        perm[k] = k;
    std::stable_sort(perm.begin(), perm.end(), [&](size_t a, size_t b) {
        for (size_t t = 0; t < terms; ++t) {
            const int cmp = compareKeys(keys[a * terms + t], keys[b * terms + t], order[t].field->type, order[t].romanian);
            if (cmp != 0)
                return order[t].descending ? cmp > 0 : cmp < 0;
        }
        return false;
    });
    return perm;
}

const unsigned char *BlockReader::fetch(qint64 i, bool sequential, qint64 lastNeeded)
{
    if (table_.inTransaction() && table_.hasPending()) {
        if (const unsigned char *p = table_.pendingRecord(i))
            return p;
    }
    if (i < 0 || i >= fileCount_)
        return nullptr;
    const qint64 recLen = table_.header().recordLength;
    if (i >= blockFirst_ && i < blockFirst_ + blockCount_)
        return block_.data() + (i - blockFirst_) * recLen;
    const qint64 want = sequential ? qMax<qint64>(1, (256 * 1024) / recLen) : qMax<qint64>(1, lastNeeded - i + 1);
    const qint64 n = qMin(want, fileCount_ - i);
    block_.resize(size_t(n * recLen));
    const qint64 got = table_.file().readAt(table_.header().headerLength + i * recLen, block_.data(), n * recLen);
    if (got < recLen) {
        blockCount_ = 0;
        error_ = fileError(table_.path(), QStringLiteral("inregistrarea %1 nu poate fi citita").arg(i + 1));
        return nullptr;
    }
    blockFirst_ = i;
    blockCount_ = got / recLen;
    return block_.data();
}

IndexedState indexedState(const TableFile &t, const Field &field, const TableFile::Stamp &stamp)
{
    IndexedState s;
    s.count = stamp.count;
    s.changes = stamp.changes;
    s.size = stamp.size;
    s.modifiedNs = stamp.modifiedNs;
    s.headerLength = t.header().headerLength;
    s.recordLength = t.header().recordLength;
    s.fieldOffset = field.offset;
    s.fieldWidth = field.width;
    s.fieldDecimals = field.decimals;
    s.fieldType = field.type;
    s.fieldName = field.name.toUpper();
    return s;
}

namespace {

// Only an index whose keys group records (a month's applications, an application's members) is
// stored: one of a key unique to each record (the application's number) would be a file nearly
// as large as its field, written again after every change in place, for a lookup of one record.
bool groupsRecords(const KeyIndex &index) { return qint64(index.keyCount()) * 2 <= index.recordCount(); }

// Nor one of a small table, which a scan reads faster than a second file is opened (and whose
// folder - another program's tables, an import - gains no file of ours).
constexpr qint64 kSmallestIndexedTable = 1 << 20;

TableFile::Stamp stampOf(const IndexedState &s) { return {s.count, s.changes, s.size, s.modifiedNs}; }

// Adds the records the index lacks, read through `reader` (only those records).
bool extendIndex(BlockReader &reader, const Field &field, KeyIndex &index, qint64 count)
{
    const Filter::Kind kind = filterKindOf(field);
    return index.append(count - index.recordCount(), field.width, [&](qint64 row, std::string *key, const unsigned char **bytes) {
        const unsigned char *rec = reader.fetch(row, true);
        if (!rec)
            return false;
        *bytes = rec + field.offset;
        *key = keyOfField(field, kind, *bytes);
        return true;
    });
}

}  // namespace

TableFile::FieldCache *currentFieldCache(TableFile &t, BlockReader &reader, const Field &field)
{
    TableFile::Stamp stamp;
    if (t.inTransaction()) {
        // The transaction's lock keeps the file as it was at its start until it is written; the
        // records it changes or appends are added to the index's rows by addPendingRows.
        if (t.written())
            return nullptr;
        stamp = t.stampAtBegin();
    } else if (!t.readStamp(&stamp)) {
        return nullptr;
    }
    if (stamp.count != reader.fileCount())
        return nullptr;  // changed since the count was read: a plain scan
    if (reader.fileCount() * field.width > qint64(64) << 20 || reader.fileCount() >= qint64(std::numeric_limits<quint32>::max()))
        return nullptr;  // a wide field of a huge table: not worth the memory
    const int fieldIndex = int(&field - t.header().fields.constData());
    TableFile::FieldCache &cache = t.fieldCache(fieldIndex);
    const IndexedState now = indexedState(t, field, stamp);
    const IndexedState kept = indexedState(t, field, cache.stamp);
    if (cache.stamp.count >= 0 && now.sameTable(kept))
        return &cache;
    if (t.inTransaction() && t.hasPending())
        return nullptr;  // records read now would show the pending images, not the file's keys

    // What changed since the index in memory (or the stored one) was made: appends by this
    // engine leave the change counter alone and only add records, which are added to it; any
    // other change (or a writer that does not keep the counter, seen by a new time or size at
    // the same count) builds it again.
    bool fromStore = false;
    if (!(cache.stamp.count >= 0 && now.onlyAppendedSince(kept))) {
        KeyIndex stored;
        IndexedState storedState;
        const QString storePath = StoredIndex::pathFor(t.path(), field.name);
        if (StoredIndex::load(storePath, now, &stored, &storedState)
            && (now.sameTable(storedState) || now.onlyAppendedSince(storedState))) {
            cache.index = std::move(stored);
            cache.stamp = stampOf(storedState);
            fromStore = now.sameTable(storedState);
        } else {
            cache.index.clear();
            cache.stamp = {};
        }
    }
    if (!fromStore) {
        if (!extendIndex(reader, field, cache.index, reader.fileCount())) {
            cache.index.clear();
            cache.stamp = {};
            return nullptr;
        }
        // The stamp read before the records: a change made while they were read shows as a
        // newer stamp at the next look, which builds the index again. Stored only when no
        // change came in the meantime, so that the stored one is the file's.
        cache.stamp = stamp;
        TableFile::Stamp after;
        if (groupsRecords(cache.index) && stamp.size >= kSmallestIndexedTable && t.readStamp(&after) && indexedState(t, field, after).sameTable(now))
            StoredIndex::save(StoredIndex::pathFor(t.path(), field.name), cache.index, now);
    }
    Q_ASSERT(cache.index.recordCount() == cache.stamp.count);
    return &cache;
}

void addPendingRows(const TableFile &t, std::vector<qint64> &rows)
{
    if (!t.inTransaction() || !t.hasPending())
        return;
    std::vector<qint64> pending = t.updatedRows();
    for (qint64 i = 0; i < t.pendingAppends(); ++i)
        pending.push_back(t.baseCount() + i);
    std::vector<qint64> merged;
    merged.reserve(rows.size() + pending.size());
    std::set_union(rows.begin(), rows.end(), pending.begin(), pending.end(), std::back_inserter(merged));
    rows.swap(merged);
}

namespace {

// The fields whose index is stored beside the table ("<table file>.<FIELD>.vxi"); not the
// temporary files of an index being written.
std::vector<int> fieldsWithStoredIndex(const TableFile &t)
{
    std::vector<int> out;
    const QFileInfo table(t.path());
    const QString prefix = table.fileName() + u'.';
    const QStringList names = QDir(table.absolutePath()).entryList({prefix + QStringLiteral("*.vxi")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (!name.startsWith(prefix) || !name.endsWith(QStringLiteral(".vxi")))
            continue;
        const QString fieldName = name.mid(prefix.size(), name.size() - prefix.size() - 4);
        for (qsizetype i = 0; i < t.header().fields.size(); ++i) {
            const Field &f = t.header().fields[i];
            if (!f.system && f.name.compare(fieldName, Qt::CaseInsensitive) == 0 && StoredIndex::pathFor(t.path(), f.name) == table.absolutePath() + u'/' + name)
                out.push_back(int(i));
        }
    }
    return out;
}

void carryIndexesOverOrThrow(TableFile &t)
{
    const TableFile::Stamp before = t.stampAtBegin();
    TableFile::Stamp after;
    const bool known = t.readStamp(&after);
    const std::vector<qint64> updated = t.updatedRows();
    const qint64 appended = t.pendingAppends();
    std::vector<int> fields;
    for (const TableFile::FieldCache &c : t.fieldCaches()) {
        if (c.field >= 0)
            fields.push_back(c.field);
    }
    // Appends alone leave the change counter, and a stored index stays good for the records it
    // covers (readers add the new ones); a change in place makes every stored one old.
    if (known && t.changedInPlace()) {
        for (const int f : fieldsWithStoredIndex(t)) {
            if (std::find(fields.begin(), fields.end(), f) == fields.end())
                fields.push_back(f);
        }
    }
    for (const int fieldIndex : fields) {
        const Field &field = t.header().fields[fieldIndex];
        const Filter::Kind kind = filterKindOf(field);
        std::vector<qint64> moved;
        for (const qint64 row : updated) {
            const unsigned char *was = t.originalRecord(row);
            const unsigned char *now = t.pendingRecord(row);
            if (!was || !now || memcmp(was + field.offset, now + field.offset, size_t(field.width)) != 0)
                moved.push_back(row);
        }
        const IndexedState was = indexedState(t, field, before);
        TableFile::FieldCache *cache = t.findFieldCache(fieldIndex);
        const bool current = known && cache && cache->stamp.count >= 0 && was.sameTable(indexedState(t, field, cache->stamp));
        // The keys of the records this change wrote, from their new bytes.
        const auto keyOf = [&](qint64 row, std::string *key, const unsigned char **bytes) {
            const unsigned char *rec = t.pendingRecord(row);
            if (!rec)
                return false;
            *bytes = rec + field.offset;
            *key = keyOfField(field, kind, *bytes);
            return true;
        };
        const auto carry = [&](KeyIndex &index) { return index.rekey(moved, keyOf) && index.append(appended, field.width, keyOf); };
        if (current) {
            if (carry(cache->index)) {
                cache->stamp = after;
            } else {
                cache->index.clear();
                cache->stamp = {};
            }
        }
        if (!known || !t.changedInPlace())
            continue;
        const QString path = StoredIndex::pathFor(t.path(), field.name);
        const IndexedState now = indexedState(t, field, after);
        if (moved.empty() && StoredIndex::restamp(path, was, now))
            continue;
        if (current) {
            if (cache->stamp.count >= 0 && groupsRecords(cache->index) && after.size >= kSmallestIndexedTable)
                StoredIndex::save(path, cache->index, now);
            continue;
        }
        // Keys moved by a writer that never read the index: the stored one, when it was the
        // file's as the change found it, takes the moves (the month index of the applications is
        // a few kilobytes; the next reader would otherwise read every record's key again).
        KeyIndex stored;
        IndexedState storedState;
        if (!moved.empty() && StoredIndex::load(path, was, &stored, &storedState) && storedState.sameTable(was) && carry(stored))
            StoredIndex::save(path, stored, now);
    }
}

}  // namespace

void carryIndexesOver(TableFile &t)
{
    try {
        carryIndexesOverOrThrow(t);
    } catch (...) {
        // Out of memory while moving an index on: dropped, and built again when next asked for.
        for (TableFile::FieldCache &c : t.fieldCaches()) {
            c.index.clear();
            c.stamp = {};
        }
    }
}

std::span<const quint32> rowsWithKey(const TableFile::FieldCache &cache, const Filter &equality)
{
    Q_ASSERT(equality.op == kOpEq && equality.kind != Filter::TextPrefix);
    const auto [rows, n] = cache.index.rowsOf(keyOfFilter(equality));
    return {rows, n};
}

QString checkFieldCache(TableFile &t, const TableFile::FieldCache &cache)
{
    if (cache.field < 0)
        return QStringLiteral("no field");
    const Field &field = t.header().fields[cache.field];
    if (cache.index.recordCount() != cache.stamp.count)
        return QStringLiteral("index does not cover the stamp's records");
    if (const QString broken = cache.index.check(); !broken.isEmpty())
        return broken;
    // Each record under the key of its bytes in the file, while its stamp is the cache's.
    TableFile::Stamp now;
    if (!t.readStamp(&now))
        return QStringLiteral("stamp unreadable");
    if (now.count == cache.stamp.count && now.changes == cache.stamp.changes && now.size == cache.stamp.size
        && now.modifiedNs == cache.stamp.modifiedNs) {
        const qint64 recLen = t.header().recordLength;
        std::vector<unsigned char> rec(static_cast<size_t>(recLen));
        for (size_t k = 0; k < cache.index.keyCount(); ++k) {
            const auto [rows, n] = cache.index.rowsAt(k);
            for (size_t x = 0; x < n; ++x) {
                if (t.file().readAt(t.header().headerLength + qint64(rows[x]) * recLen, rec.data(), recLen) != recLen)
                    return QStringLiteral("record %1 unreadable").arg(rows[x] + 1);
                if (keyOfField(field, filterKindOf(field), rec.data() + field.offset) != cache.index.key(k))
                    return QStringLiteral("record %1 under the wrong key").arg(rows[x] + 1);
            }
        }
    }
    return {};
}

}  // namespace vatrix::dbf::detail
