#include "core/dbf/record_access.h"

#include "core/dbf/codepages.h"
#include "core/text/romanian_collation.h"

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

std::string numberKey(const detail::Number &v)
{
    if (v.kind == detail::Number::Null)
        return "n";
    if (v.kind == detail::Number::Integer)
        return "i" + std::to_string(v.i);
    if (v.d == double(qint64(v.d)) && std::abs(v.d) < 9e15)
        return "i" + std::to_string(qint64(v.d));
    return "d" + std::to_string(v.d) + std::string(reinterpret_cast<const char *>(&v.d), 8);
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

TableFile::FieldCache *currentFieldCache(TableFile &t, BlockReader &reader, const Field &field)
{
    if (t.inTransaction())
        return nullptr;  // the pending images are not in the cache
    TableFile::Stamp stamp;
    if (!t.readStamp(&stamp) || stamp.count != reader.fileCount())
        return nullptr;  // changed since the count was read: a plain scan
    if (reader.fileCount() * field.width > qint64(64) << 20)
        return nullptr;  // a wide field of a huge table: not worth the memory
    const int fieldIndex = int(&field - t.header().fields.constData());
    TableFile::FieldCache &cache = t.fieldCache(fieldIndex);
    const bool unchanged = cache.stamp.size == stamp.size && cache.stamp.modifiedNs == stamp.modifiedNs
        && cache.stamp.count == stamp.count && cache.stamp.changes == stamp.changes;
    // Appends by this engine leave the change counter alone and only add records; any other
    // change (or a writer that does not keep the counter, seen by a new time at the same
    // count) starts the cache again.
    const bool onlyAppended = cache.stamp.changes == stamp.changes && stamp.count > cache.stamp.count && cache.rows == cache.stamp.count;
    if (!unchanged && !onlyAppended) {
        cache.rows = 0;
        cache.bytes.clear();
        cache.rowsOfKey.clear();
        cache.indexedRows = 0;
    }
    const int w = field.width;
    const qint64 count = reader.fileCount();
    if (cache.rows < count) {
        cache.bytes.reserve(size_t(count) * size_t(w));
        for (qint64 i = cache.rows; i < count; ++i) {
            const unsigned char *rec = reader.fetch(i, true);
            if (!rec) {
                cache.rows = 0;
                cache.bytes.clear();
                cache.rowsOfKey.clear();
                cache.indexedRows = 0;
                cache.stamp = {};
                return nullptr;
            }
            cache.bytes.insert(cache.bytes.end(), rec + field.offset, rec + field.offset + w);
        }
        cache.rows = count;
    }
    // The stamp read before the bytes: a change made while they were read shows as a newer
    // stamp at the next look, which starts the cache again.
    cache.stamp = stamp;
    Q_ASSERT(qint64(cache.bytes.size()) == cache.rows * w && cache.indexedRows <= cache.rows);
    return &cache;
}

const std::vector<quint32> &rowsWithKey(TableFile::FieldCache &cache, const Filter &equality)
{
    Q_ASSERT(equality.op == kOpEq && equality.kind != Filter::TextPrefix);
    const Field &field = *equality.field;
    const int w = field.width;
    if (cache.indexedRows < cache.rows) {
        const unsigned char *p = cache.bytes.data() + cache.indexedRows * w;
        for (qint64 i = cache.indexedRows; i < cache.rows; ++i, p += w)
            cache.rowsOfKey[keyOfField(field, equality.kind, p)].push_back(quint32(i));
        cache.indexedRows = cache.rows;
    }
    static const std::vector<quint32> none;
    auto it = cache.rowsOfKey.find(keyOfFilter(equality));
    return it == cache.rowsOfKey.end() ? none : it->second;
}

QString checkFieldCache(TableFile &t, const TableFile::FieldCache &cache)
{
    if (cache.field < 0)
        return QStringLiteral("no field");
    const Field &field = t.header().fields[cache.field];
    const int w = field.width;
    if (qint64(cache.bytes.size()) != cache.rows * w)
        return QStringLiteral("bytes do not match the row count");
    if (cache.indexedRows > cache.rows)
        return QStringLiteral("index covers rows the cache lacks");
    // Every indexed row in exactly one key's list, lists ascending, keys those of the bytes.
    std::vector<char> seen(size_t(cache.indexedRows), 0);
    for (const auto &[key, rows] : cache.rowsOfKey) {
        for (size_t k = 0; k < rows.size(); ++k) {
            const qint64 r = rows[k];
            if (r >= cache.indexedRows)
                return QStringLiteral("row %1 beyond the indexed rows").arg(r);
            if (k > 0 && rows[k - 1] >= rows[k])
                return QStringLiteral("rows of a key out of order");
            if (seen[size_t(r)]++)
                return QStringLiteral("row %1 under two keys").arg(r);
            if (keyOfField(field, filterKindOf(field), cache.bytes.data() + r * w) != key)
                return QStringLiteral("row %1 under the wrong key").arg(r);
        }
    }
    for (char s : seen) {
        if (!s)
            return QStringLiteral("a row missing from the index");
    }
    // The bytes are those of the file while its stamp is the cache's.
    TableFile::Stamp now;
    if (!t.readStamp(&now))
        return QStringLiteral("stamp unreadable");
    if (now.count == cache.stamp.count && now.changes == cache.stamp.changes && now.size == cache.stamp.size
        && now.modifiedNs == cache.stamp.modifiedNs) {
        const qint64 recLen = t.header().recordLength;
        std::vector<unsigned char> rec(static_cast<size_t>(recLen));
        for (qint64 i = 0; i < cache.rows; ++i) {
            if (t.file().readAt(t.header().headerLength + i * recLen, rec.data(), recLen) != recLen)
                return QStringLiteral("record %1 unreadable").arg(i + 1);
            if (memcmp(rec.data() + field.offset, cache.bytes.data() + i * w, size_t(w)) != 0)
                return QStringLiteral("record %1 differs from the kept bytes").arg(i + 1);
        }
    }
    return {};
}

}  // namespace vatrix::dbf::detail
