#include "core/dbf/record_access.h"

#include "core/dbf/codepages.h"
#include "core/text/romanian_collation.h"

#include <QtEndian>

#include <algorithm>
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
    if (t.inTransaction())
        return nullptr;  // the pending images are not in the index
    TableFile::Stamp stamp;
    if (!t.readStamp(&stamp) || stamp.count != reader.fileCount())
        return nullptr;  // changed since the count was read: a plain scan
    if (reader.fileCount() * field.width > qint64(64) << 20 || reader.fileCount() >= qint64(std::numeric_limits<quint32>::max()))
        return nullptr;  // a wide field of a huge table: not worth the memory
    const int fieldIndex = int(&field - t.header().fields.constData());
    TableFile::FieldCache &cache = t.fieldCache(fieldIndex);
    const IndexedState now = indexedState(t, field, stamp);
    const IndexedState kept = indexedState(t, field, cache.stamp);
    if (cache.stamp.count >= 0 && now.sameTable(kept))
        return &cache;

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
