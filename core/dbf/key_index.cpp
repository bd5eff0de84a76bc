#include "core/dbf/key_index.h"

#include "core/dbf/os_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <unordered_map>

namespace vatrix::dbf::detail {

// --- KeyIndex ----------------------------------------------------------------------------------

size_t KeyIndex::lowerBound(std::string_view k) const
{
    size_t lo = 0, hi = entries_.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (key(mid) < k)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::pair<const quint32 *, size_t> KeyIndex::rowsOf(std::string_view k) const
{
    const size_t at = lowerBound(k);
    if (at < entries_.size() && key(at) == k)
        return rowsAt(at);
    return {nullptr, 0};
}

std::vector<qint64> KeyIndex::rowsWhere(const std::function<bool(const unsigned char *)> &accept) const
{
    std::vector<qint64> out;
    size_t picked = 0;
    for (size_t k = 0; k < entries_.size(); ++k) {
        if (!accept(samples_.data() + k * size_t(width_)))
            continue;
        const auto [rows, n] = rowsAt(k);
        out.insert(out.end(), rows, rows + n);
        ++picked;
    }
    if (picked > 1)
        std::sort(out.begin(), out.end());
    return out;
}

bool KeyIndex::append(qint64 n, int width, const KeyOf &keyOf)
{
    if (n <= 0)
        return true;
    if (entries_.empty())
        width_ = width;
    Q_ASSERT(width == width_);
    const qint64 first = recordCount();
    if (first + n > qint64(std::numeric_limits<quint32>::max()))
        return false;
    const size_t oldEntries = entries_.size();

    // Each new record's entry: an old one (found by its key) or a new key.
    std::vector<quint32> refOfRow(static_cast<size_t>(n));
    std::unordered_map<std::string, quint32> newIds;
    std::vector<std::string> newKeys;
    std::vector<unsigned char> newSamples;
    std::vector<quint32> added(oldEntries, 0);
    std::string k, lastKey;
    quint32 lastRef = std::numeric_limits<quint32>::max();
    // While the new keys come in ascending order above the old ones (records appended in the
    // order of their keys: months, application numbers), each new key is simply the next
    // entry; the first one out of order puts them all into a hash and the rest go through it.
    bool ascending = true;
    for (qint64 i = 0; i < n; ++i) {
        const unsigned char *bytes = nullptr;
        if (!keyOf(first + i, &k, &bytes))
            return false;
        quint32 ref;
        if (lastRef != std::numeric_limits<quint32>::max() && k == lastKey) {
            ref = lastRef;  // neighbours mostly share a key
        } else {
            const bool aboveOld = oldEntries == 0 || key(oldEntries - 1) < std::string_view(k);
            if (ascending && aboveOld && (newKeys.empty() || newKeys.back() < k)) {
                ref = quint32(oldEntries + newKeys.size());
                newKeys.push_back(k);
                newSamples.insert(newSamples.end(), bytes, bytes + width_);
                added.push_back(0);
            } else {
                if (ascending) {
                    ascending = false;
                    for (size_t id = 0; id < newKeys.size(); ++id)
                        newIds.emplace(newKeys[id], quint32(id));
                }
                const size_t at = aboveOld ? oldEntries : lowerBound(k);
                if (at < oldEntries && key(at) == k) {
                    ref = quint32(at);
                } else {
                    auto [it, inserted] = newIds.try_emplace(k, quint32(newKeys.size()));
                    if (inserted) {
                        newKeys.push_back(k);
                        newSamples.insert(newSamples.end(), bytes, bytes + width_);
                        added.push_back(0);
                    }
                    ref = quint32(oldEntries + it->second);
                }
            }
            lastKey = k;
            lastRef = ref;
        }
        refOfRow[size_t(i)] = ref;
        ++added[ref];
    }

    // The old and the new keys merged in key order; each entry's old records first, then the
    // new ones, which all come after them.
    std::vector<quint32> newOrder(newKeys.size());
    std::iota(newOrder.begin(), newOrder.end(), 0u);
    if (!ascending)
        std::sort(newOrder.begin(), newOrder.end(), [&](quint32 a, quint32 b) { return newKeys[a] < newKeys[b]; });
    std::vector<Entry> entries;
    entries.reserve(oldEntries + newKeys.size());
    std::string keys;
    keys.reserve(keys_.size());
    std::vector<unsigned char> samples;
    samples.reserve((oldEntries + newKeys.size()) * size_t(width_));
    decltype(rows_) rows(size_t(first + n));
    std::vector<quint32> nextOf(oldEntries + newKeys.size());
    quint32 at = 0;
    size_t i = 0, j = 0;
    while (i < oldEntries || j < newKeys.size()) {
        const bool takeOld = j == newKeys.size() || (i < oldEntries && key(i) < std::string_view(newKeys[newOrder[j]]));
        Entry e;
        e.keyOffset = quint32(keys.size());
        e.start = at;
        if (takeOld) {
            const std::string_view name = key(i);
            keys.append(name);
            e.keyLength = quint32(name.size());
            e.count = entries_[i].count + added[i];
            samples.insert(samples.end(), samples_.begin() + qsizetype(i * size_t(width_)),
                           samples_.begin() + qsizetype((i + 1) * size_t(width_)));
            const auto [old, count] = rowsAt(i);
            std::copy(old, old + count, rows.begin() + at);
            nextOf[i] = at + quint32(count);
            ++i;
        } else {
            const quint32 r = newOrder[j];
            keys.append(newKeys[r]);
            e.keyLength = quint32(newKeys[r].size());
            e.count = added[oldEntries + r];
            samples.insert(samples.end(), newSamples.begin() + qsizetype(r * size_t(width_)),
                           newSamples.begin() + qsizetype((r + 1) * size_t(width_)));
            nextOf[oldEntries + r] = at;
            ++j;
        }
        at += e.count;
        entries.push_back(e);
    }
    for (qint64 r = 0; r < n; ++r)
        rows[nextOf[refOfRow[size_t(r)]]++] = quint32(first + r);
    entries_ = std::move(entries);
    keys_ = std::move(keys);
    samples_ = std::move(samples);
    rows_ = std::move(rows);
    Q_ASSERT(at == rows_.size());
    return true;
}

bool KeyIndex::rekey(const std::vector<qint64> &changed, const KeyOf &keyOf)
{
    if (changed.empty())
        return true;
    std::vector<quint32> entryOf(rows_.size());
    for (size_t k = 0; k < entries_.size(); ++k) {
        const auto [rows, n] = rowsAt(k);
        for (size_t x = 0; x < n; ++x)
            entryOf[rows[x]] = quint32(k);
    }
    // Built again in one pass over the records: a key change in place is rare (a month moved),
    // and the pass costs a few milliseconds even for half a million records.
    KeyIndex rebuilt;
    size_t next = 0;
    const bool ok = rebuilt.append(recordCount(), width_, [&](qint64 row, std::string *k, const unsigned char **bytes) {
        if (next < changed.size() && changed[next] == row) {
            ++next;
            return keyOf(row, k, bytes);
        }
        const quint32 e = entryOf[size_t(row)];
        k->assign(key(e));
        *bytes = samples_.data() + size_t(e) * size_t(width_);
        return true;
    });
    if (!ok)
        return false;
    *this = std::move(rebuilt);
    return true;
}

QString KeyIndex::check() const
{
    if (samples_.size() != entries_.size() * size_t(width_))
        return QStringLiteral("samples do not match the keys");
    std::vector<quint64> seen((rows_.size() + 63) / 64, 0);
    quint64 at = 0;
    for (size_t k = 0; k < entries_.size(); ++k) {
        const Entry &e = entries_[k];
        if (quint64(e.keyOffset) + e.keyLength > keys_.size())
            return QStringLiteral("key %1 outside the keys").arg(k);
        if (k > 0 && !(key(k - 1) < key(k)))
            return QStringLiteral("keys out of order at %1").arg(k);
        if (e.start != at || e.count == 0)
            return QStringLiteral("entry %1 does not follow the one before").arg(k);
        at += e.count;
        if (at > rows_.size())
            return QStringLiteral("entry %1 beyond the records").arg(k);
        for (quint32 x = e.start; x < e.start + e.count; ++x) {
            const quint32 r = rows_[x];
            if (r >= rows_.size())
                return QStringLiteral("record %1 beyond the indexed ones").arg(r);
            if (x > e.start && rows_[x - 1] >= r)
                return QStringLiteral("records of a key out of order");
            if (seen[r / 64] & (quint64(1) << (r % 64)))
                return QStringLiteral("record %1 under two keys").arg(r);
            seen[r / 64] |= quint64(1) << (r % 64);
        }
    }
    if (at != rows_.size())
        return QStringLiteral("a record missing from the index");
    return {};
}

// --- The stored index --------------------------------------------------------------------------
//
// Little-endian: "VTXKEYS1", u32 head checksum, u32 format, u64 file length, i64 record count,
// u32 change counter, u32 body checksum, i64 table size, i64 table modification time (ns), i32
// header length, i32 record length, i32 field offset, i32 width, i32 decimals, u8 type, u8 0,
// u16 name length, u32 keys, u32 records, u32 key bytes (96 bytes); the field name (padded to 4).
// That is the head; its checksum (zlib CRC-32) covers its bytes after the checksum. The body
// follows: the entries (4 x u32 each); the samples (width bytes each, padded to 4); the key bytes
// (padded to 4); the records of each key in turn as u32 words: a run of two or more consecutive
// records is its first record with the top bit set and then its length, a lone record is its
// number. The body checksum covers it all. A month's applications lie together: the records of a
// month are one run, and the index of a table of half a million records is a few kilobytes. A
// change that leaves every key where it was rewrites only the head (restamp).

namespace {

constexpr char kMagic[8] = {'V', 'T', 'X', 'K', 'E', 'Y', 'S', '1'};
constexpr quint32 kFormat = 4;  // 2: numbers keyed in their order; 3: head and body checked apart; 4: runs
constexpr quint32 kRunBit = 0x80000000u;
constexpr int kFixed = 96;

qint64 padded(qint64 n) { return (n + 3) & ~qint64(3); }

bool plainFieldName(const QString &name)
{
    if (name.isEmpty() || name.size() > 32)
        return false;
    for (QChar c : name) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    }
    return true;
}

quint32 crcOf(const void *data, qint64 length, uLong crc = crc32(0L, Z_NULL, 0))
{
    const auto *p = static_cast<const Bytef *>(data);
    while (length > 0) {
        const uInt n = uInt(qMin<qint64>(length, 1 << 30));
        crc = crc32(crc, p, n);
        p += n;
        length -= n;
    }
    return quint32(crc);
}

qint64 headLengthOf(qint64 nameLength) { return kFixed + padded(nameLength); }

void putStamp(unsigned char *p, const IndexedState &state)
{
    qToLittleEndian<qint64>(state.count, p + 28);
    qToLittleEndian<quint32>(state.changes, p + 36);
    qToLittleEndian<qint64>(state.size, p + 44);
    qToLittleEndian<qint64>(state.modifiedNs, p + 52);
}

void sealHead(unsigned char *p, qint64 headLength) { qToLittleEndian<quint32>(crcOf(p + 16, headLength - 16), p + 12); }

// The state and layout a head names, when it is whole and of this format; its counts in *entries,
// *rows, *keyBytes. `head` holds headLength bytes (the fixed part and the name).
bool readHead(const unsigned char *p, qint64 headLength, IndexedState &s, qint64 *entries, qint64 *rows, qint64 *keyBytes)
{
    if (headLength < kFixed || memcmp(p, kMagic, 8) != 0 || qFromLittleEndian<quint32>(p + 16) != kFormat)
        return false;
    const qint64 nameLength = qFromLittleEndian<quint16>(p + 82);
    if (headLengthOf(nameLength) != headLength || crcOf(p + 16, headLength - 16) != qFromLittleEndian<quint32>(p + 12))
        return false;
    s.count = qFromLittleEndian<qint64>(p + 28);
    s.changes = qFromLittleEndian<quint32>(p + 36);
    s.size = qFromLittleEndian<qint64>(p + 44);
    s.modifiedNs = qFromLittleEndian<qint64>(p + 52);
    s.headerLength = qFromLittleEndian<qint32>(p + 60);
    s.recordLength = qFromLittleEndian<qint32>(p + 64);
    s.fieldOffset = qFromLittleEndian<qint32>(p + 68);
    s.fieldWidth = qFromLittleEndian<qint32>(p + 72);
    s.fieldDecimals = qFromLittleEndian<qint32>(p + 76);
    s.fieldType = char(p[80]);
    s.fieldName = QString::fromLatin1(reinterpret_cast<const char *>(p + kFixed), qsizetype(nameLength));
    *entries = qFromLittleEndian<quint32>(p + 84);
    *rows = qFromLittleEndian<quint32>(p + 88);
    *keyBytes = qFromLittleEndian<quint32>(p + 92);
    return true;
}

// The head's length from its fixed part (before its checksum is known to hold).
qint64 headLengthIn(const unsigned char *fixed)
{
    const qint64 nameLength = qFromLittleEndian<quint16>(fixed + 82);
    return nameLength > 64 ? -1 : headLengthOf(nameLength);
}

}  // namespace

QString StoredIndex::pathFor(const QString &tablePath, const QString &fieldName)
{
    if (!plainFieldName(fieldName))
        return {};
    return tablePath + u'.' + fieldName.toUpper() + QStringLiteral(".vxi");
}

bool StoredIndex::isIndexFileName(const QString &fileName)
{
    // .vxk: the highest key kept beside the table (highest_key.h)
    return fileName.endsWith(QStringLiteral(".vxi"), Qt::CaseInsensitive) || fileName.endsWith(QStringLiteral(".vxk"), Qt::CaseInsensitive);
}

QByteArray StoredIndex::encode(const KeyIndex &index, const IndexedState &state)
{
    Q_ASSERT(index.rows_.size() < kRunBit);
    std::vector<quint32> words;
    words.reserve(index.entries_.size() * 2);
    for (size_t k = 0; k < index.entries_.size(); ++k) {
        const auto [rows, n] = index.rowsAt(k);
        for (size_t x = 0; x < n;) {
            size_t end = x + 1;
            while (end < n && rows[end] == rows[end - 1] + 1)
                ++end;
            if (end - x >= 2) {
                words.push_back(rows[x] | kRunBit);
                words.push_back(quint32(end - x));
            } else {
                words.push_back(rows[x]);
            }
            x = end;
        }
    }
    const QByteArray name = state.fieldName.toLatin1();
    const qint64 entries = qint64(index.entries_.size());
    const qint64 headLength = headLengthOf(name.size());
    const qint64 length = headLength + entries * 16 + padded(qint64(index.samples_.size())) + padded(qint64(index.keys_.size()))
        + qint64(words.size()) * 4;
    QByteArray out(qsizetype(length), '\0');
    auto *p = reinterpret_cast<unsigned char *>(out.data());
    memcpy(p, kMagic, 8);
    qToLittleEndian<quint32>(kFormat, p + 16);
    qToLittleEndian<quint64>(quint64(length), p + 20);
    putStamp(p, state);
    qToLittleEndian<qint32>(state.headerLength, p + 60);
    qToLittleEndian<qint32>(state.recordLength, p + 64);
    qToLittleEndian<qint32>(state.fieldOffset, p + 68);
    qToLittleEndian<qint32>(state.fieldWidth, p + 72);
    qToLittleEndian<qint32>(state.fieldDecimals, p + 76);
    p[80] = static_cast<unsigned char>(state.fieldType);
    qToLittleEndian<quint16>(quint16(name.size()), p + 82);
    qToLittleEndian<quint32>(quint32(entries), p + 84);
    qToLittleEndian<quint32>(quint32(index.rows_.size()), p + 88);
    qToLittleEndian<quint32>(quint32(index.keys_.size()), p + 92);
    memcpy(p + kFixed, name.constData(), size_t(name.size()));
    qint64 at = headLength;
    for (const KeyIndex::Entry &e : index.entries_) {
        qToLittleEndian<quint32>(e.keyOffset, p + at);
        qToLittleEndian<quint32>(e.keyLength, p + at + 4);
        qToLittleEndian<quint32>(e.start, p + at + 8);
        qToLittleEndian<quint32>(e.count, p + at + 12);
        at += 16;
    }
    if (!index.samples_.empty())
        memcpy(p + at, index.samples_.data(), index.samples_.size());
    at += padded(qint64(index.samples_.size()));
    memcpy(p + at, index.keys_.data(), index.keys_.size());
    at += padded(qint64(index.keys_.size()));
    qToLittleEndian<quint32>(words.data(), qsizetype(words.size()), p + at);
    at += qint64(words.size()) * 4;
    Q_ASSERT(at == length);
    qToLittleEndian<quint32>(crcOf(p + headLength, length - headLength), p + 40);
    sealHead(p, headLength);
    return out;
}

// Decodes an index of `size` bytes that `read(offset, length, into)` gives, reading the records
// straight into their vector: a fresh process touches each byte of them once.
bool StoredIndex::decodeWith(qint64 size, const std::function<bool(qint64, qint64, void *)> &read,
                             const IndexedState &layout, KeyIndex &k, IndexedState &s)
{
    unsigned char fixed[kFixed];
    if (size < kFixed || !read(0, kFixed, fixed))
        return false;
    const qint64 headLength = headLengthIn(fixed);
    if (headLength < 0 || headLength > size || qFromLittleEndian<quint64>(fixed + 20) != quint64(size))
        return false;
    unsigned char headBytes[kFixed + 64];
    memcpy(headBytes, fixed, kFixed);
    qint64 entries = 0, rows = 0, keyBytes = 0;
    if (!read(kFixed, headLength - kFixed, headBytes + kFixed) || !readHead(headBytes, headLength, s, &entries, &rows, &keyBytes))
        return false;
    if (!s.sameLayout(layout) || s.fieldWidth <= 0 || s.fieldWidth > 255 || s.count != rows || entries > rows)
        return false;
    const qint64 sampleBytes = entries * s.fieldWidth;
    const qint64 tableLength = entries * 16 + padded(sampleBytes) + padded(keyBytes);
    const qint64 wordBytes = size - headLength - tableLength;
    // One word per record at most, and a run takes two: words beyond that are no index.
    if (wordBytes < 0 || wordBytes % 4 != 0 || wordBytes > rows * 4 || rows >= qint64(kRunBit))
        return false;
    // Runs let a small file name many records: never more than the table has now (an index is
    // used only for as many records as the table holds, or fewer).
    if (layout.count >= 0 && rows > layout.count)
        return false;
    // Each part straight into its vector (no copy of the body first: for the members' index that
    // would be tens of megabytes more to touch), the checksum taken over them in file order.
    static_assert(sizeof(KeyIndex::Entry) == 16);
    k.width_ = s.fieldWidth;
    // (Mapped before they are first written: resizing clears them.)
    k.entries_.reserve(size_t(entries));
    k.samples_.reserve(size_t(sampleBytes));
    k.keys_.reserve(size_t(keyBytes));
    prepareForWriting(k.entries_.data(), size_t(entries) * 16);
    prepareForWriting(k.samples_.data(), size_t(sampleBytes));
    prepareForWriting(k.keys_.data(), size_t(keyBytes));
    k.entries_.resize(size_t(entries));
    k.samples_.resize(size_t(sampleBytes));
    k.keys_.resize(size_t(keyBytes));
    std::vector<quint32, UninitialisedAllocator<quint32>> words(size_t(wordBytes / 4));
    prepareForWriting(words.data(), size_t(wordBytes));
    uLong crc = crc32(0L, Z_NULL, 0);
    qint64 at = headLength;
    const auto part = [&](void *into, qint64 length, qint64 paddedLength) {
        unsigned char padding[4] = {};
        if (!read(at, length, into) || !read(at + length, paddedLength - length, padding))
            return false;
        crc = crcOf(padding, paddedLength - length, crcOf(into, length, crc));
        at += paddedLength;
        return true;
    };
    if (!part(k.entries_.data(), entries * 16, entries * 16) || !part(k.samples_.data(), sampleBytes, padded(sampleBytes))
        || !part(k.keys_.data(), keyBytes, padded(keyBytes)) || !part(words.data(), wordBytes, wordBytes))
        return false;
    if (quint32(crc) != qFromLittleEndian<quint32>(headBytes + 40))
        return false;
    if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
        for (KeyIndex::Entry &e : k.entries_) {
            e.keyOffset = qFromLittleEndian(e.keyOffset);
            e.keyLength = qFromLittleEndian(e.keyLength);
            e.start = qFromLittleEndian(e.start);
            e.count = qFromLittleEndian(e.count);
        }
    }

    // The runs expanded key by key; each key's words give exactly its count of records.
    k.rows_.resize(size_t(rows));
    prepareForWriting(k.rows_.data(), size_t(rows) * 4);
    size_t w = 0, out = 0;
    for (const KeyIndex::Entry &e : k.entries_) {
        if (e.start != out)
            return false;
        for (quint64 left = e.count; left > 0;) {
            if (w >= words.size())
                return false;
            const quint32 v = qFromLittleEndian(words[w++]);
            if (v & kRunBit) {
                if (w >= words.size())
                    return false;
                const quint64 first = v & ~kRunBit, n = qFromLittleEndian(words[w++]);
                if (n < 2 || n > left || first + n > quint64(rows))
                    return false;
                for (quint64 r = 0; r < n; ++r)
                    k.rows_[out++] = quint32(first + r);
                left -= n;
            } else {
                if (v >= quint64(rows))
                    return false;
                k.rows_[out++] = v;
                --left;
            }
        }
    }
    if (w != words.size() || out != size_t(rows))
        return false;
    // The checksums say the file is whole; this says it is an index (a file written by a
    // faulty or hostile program must not send a reader outside its vectors).
    return k.check().isEmpty();
}

bool StoredIndex::decode(QByteArrayView bytes, const IndexedState &layout, KeyIndex *index, IndexedState *state)
{
    KeyIndex k;
    IndexedState s;
    const auto read = [&](qint64 offset, qint64 length, void *into) {
        if (offset + length > bytes.size())
            return false;
        memcpy(into, bytes.data() + offset, size_t(length));
        return true;
    };
    if (!decodeWith(bytes.size(), read, layout, k, s))
        return false;
    *index = std::move(k);
    *state = s;
    return true;
}

bool StoredIndex::load(const QString &path, const IndexedState &layout, KeyIndex *index, IndexedState *state)
{
    if (path.isEmpty())
        return false;
    std::unique_ptr<OsFile> file = OsFile::open(path, OsFile::Mode::ReadOnly, nullptr);
    if (!file)
        return false;
    const qint64 size = file->size();
    // No index of a table of at most 2^32 records is larger; a bigger file is not read.
    if (size > (qint64(1) << 34))
        return false;
    KeyIndex k;
    IndexedState s;
    const auto read = [&](qint64 offset, qint64 length, void *into) { return file->readAt(offset, into, length) == length; };
    if (!decodeWith(size, read, layout, k, s))
        return false;
    *index = std::move(k);
    *state = s;
    return true;
}

bool StoredIndex::save(const QString &path, const KeyIndex &index, const IndexedState &state)
{
    if (path.isEmpty() || index.rows_.size() >= kRunBit)
        return false;
    return saveBeside(path, encode(index, state), QStringLiteral(".vxi"));
}

bool saveBeside(const QString &path, const QByteArray &bytes, const QString &ending)
{
    // A name of its own (processes of other PCs on a shared folder may have the same number);
    // it ends like the file so that no archive takes it even when a crash leaves it behind.
    const QString temporary = path
        + QStringLiteral(".%1-%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'))
        + ending;
    bool ok = false;
    {
        std::unique_ptr<OsFile> file = OsFile::open(temporary, OsFile::Mode::CreateNew, nullptr);
        if (!file)
            return false;  // a read-only folder
        ok = file->writeAt(0, bytes.constData(), bytes.size());
        // Not synced: after a power cut a torn file fails its checksum and is built again.
    }
    if (ok) {
        std::error_code error;
        std::filesystem::rename(QFileInfo(temporary).filesystemFilePath(), QFileInfo(path).filesystemFilePath(), error);
        ok = !error;
    }
    if (!ok)
        removeFile(temporary);
    return ok;
}

void StoredIndex::fitChecksums(QByteArray &bytes)
{
    if (bytes.size() < kFixed)
        return;
    auto *p = reinterpret_cast<unsigned char *>(bytes.data());
    const qint64 headLength = qMin<qint64>(qMax<qint64>(headLengthIn(p), kFixed), bytes.size());
    qToLittleEndian<quint32>(crcOf(p + headLength, bytes.size() - headLength), p + 40);
    sealHead(p, headLength);
}

bool StoredIndex::restamp(const QString &path, const IndexedState &before, const IndexedState &after)
{
    if (path.isEmpty() || after.count < before.count)
        return false;
    std::unique_ptr<OsFile> file = OsFile::open(path, OsFile::Mode::ReadWrite, nullptr);
    if (!file)
        return false;
    unsigned char head[kFixed + 64];
    if (file->readAt(0, head, kFixed) != kFixed)
        return false;
    const qint64 headLength = headLengthIn(head);
    IndexedState s;
    qint64 entries = 0, rows = 0, keyBytes = 0;
    if (headLength < 0 || file->readAt(kFixed, head + kFixed, headLength - kFixed) != headLength - kFixed
        || !readHead(head, headLength, s, &entries, &rows, &keyBytes) || !s.sameLayout(before) || !s.sameLayout(after))
        return false;
    IndexedState target;
    if (s.sameTable(before) && after.count == before.count) {
        target = after;
    } else if (s.sameTable(before) || before.onlyAppendedSince(s)) {
        // Records past the stored ones: the index stays that of its own records, under the new
        // counter, so that a reader adds the others.
        target = s;
        target.changes = after.changes;
    } else {
        return false;
    }
    putStamp(head, target);
    sealHead(head, headLength);
    // One write of the head: a reader that meets it half written finds its checksum wrong and
    // builds the index again, as after a crash here.
    return file->writeAt(0, head, headLength);
}

}  // namespace vatrix::dbf::detail
