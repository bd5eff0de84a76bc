#pragma once
// The key index of one field of a table (the month of the applications, the application of the
// members): the records of each value, and its stored copy beside the table, so that a fresh
// process finds a month's records without reading the whole file. Internal to the table engine.
//
// Invariants (checked by check(), asserted after building):
//  K1 The entries are ordered by key, keys distinct; entry k owns rows[start_k, start_k+count_k),
//     the entries' ranges follow one another and cover rows[] exactly.
//  K2 Every record 0..recordCount()-1 is under exactly one key, ascending within its key.
//  K3 A stored index is used only for the table state it names (record count, change counter,
//     size, modification time, layout of the field) and only when its checksums hold; appends
//     extend it only while the change counter is the one it was built under.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vatrix::dbf::detail {

// A vector element left uninitialised until written: records read from a file go straight
// into memory that nothing cleared first.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U> &) noexcept {}
    template <typename U>
    void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args) { ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...); }
};

class KeyIndex {
public:
    /// Records covered: 0..recordCount()-1.
    qint64 recordCount() const { return qint64(rows_.size()); }
    size_t keyCount() const { return entries_.size(); }
    bool empty() const { return rows_.empty() && entries_.empty(); }
    void clear() { *this = KeyIndex(); }

    /// The records of `key`, ascending (nullptr and 0 when none).
    std::pair<const quint32 *, size_t> rowsOf(std::string_view key) const;

    /// The records of every key whose sample (the field bytes of one of its records) passes
    /// `accept`, ascending.
    std::vector<qint64> rowsWhere(const std::function<bool(const unsigned char *sample)> &accept) const;

    /// Adds the records recordCount() .. recordCount()+n-1, whose key and field bytes `keyOf`
    /// gives (called once per record, in order; false stops: the index stays as it was). A new
    /// key keeps the `width` field bytes of its first record as its sample.
    using KeyOf = std::function<bool(qint64 row, std::string *key, const unsigned char **bytes)>;
    bool append(qint64 n, int width, const KeyOf &keyOf);
    /// Puts the records `changed` (ascending, each already indexed) under the key that `keyOf`
    /// gives them now; the others keep theirs. false when `keyOf` fails (the index stays as it was).
    bool rekey(const std::vector<qint64> &changed, const KeyOf &keyOf);

    /// Empty when K1 and K2 hold, else what is wrong.
    QString check() const;
    std::string_view key(size_t k) const { return std::string_view(keys_).substr(entries_[k].keyOffset, entries_[k].keyLength); }
    std::pair<const quint32 *, size_t> rowsAt(size_t k) const { return {rows_.data() + entries_[k].start, entries_[k].count}; }

    struct Entry {
        quint32 keyOffset = 0;
        quint32 keyLength = 0;
        quint32 start = 0;
        quint32 count = 0;
    };

private:
    friend struct StoredIndex;
    size_t lowerBound(std::string_view key) const;

    std::vector<Entry> entries_;
    std::string keys_;              // the keys' bytes, one after another
    std::vector<unsigned char> samples_;  // width bytes per entry
    int width_ = 0;
    std::vector<quint32, UninitialisedAllocator<quint32>> rows_;  // grouped by entry, ascending within each
};

/// What a stored index was built for: the table's state and the field's layout.
struct IndexedState {
    qint64 count = -1;
    quint32 changes = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    int headerLength = 0;
    int recordLength = 0;
    int fieldOffset = 0;
    int fieldWidth = 0;
    int fieldDecimals = 0;
    char fieldType = 0;
    QString fieldName;

    bool sameLayout(const IndexedState &o) const
    {
        return headerLength == o.headerLength && recordLength == o.recordLength && fieldOffset == o.fieldOffset
            && fieldWidth == o.fieldWidth && fieldDecimals == o.fieldDecimals && fieldType == o.fieldType
            && fieldName == o.fieldName;
    }
    bool sameTable(const IndexedState &o) const
    {
        return count == o.count && changes == o.changes && size == o.size && modifiedNs == o.modifiedNs;
    }
    /// Only records were added since `before`: the counter of in-place changes is the same and
    /// the count grew. (Another program that appends without the counter is taken at its word.)
    bool onlyAppendedSince(const IndexedState &before) const { return changes == before.changes && count > before.count; }
};

struct StoredIndex {
    /// The file that holds the index of `fieldName` of the table at `tablePath`: beside the table,
    /// "<table file name>.<field>.vxi". Empty when the field's name is not a plain one.
    static QString pathFor(const QString &tablePath, const QString &fieldName);
    /// Whether a file of a data folder is a stored index or one being written (no table, nothing
    /// an archive keeps).
    static bool isIndexFileName(const QString &fileName);

    static QByteArray encode(const KeyIndex &index, const IndexedState &state);
    /// false when the bytes are not a whole, intact index of a field laid out as `layout` says,
    /// of at most layout.count records when that is known (then *index and *state are untouched).
    static bool decode(QByteArrayView bytes, const IndexedState &layout, KeyIndex *index, IndexedState *state);

    /// Reads the stored index of the table's field; false when there is none that is intact.
    static bool load(const QString &path, const IndexedState &layout, KeyIndex *index, IndexedState *state);
    /// Writes it under a temporary name and renames it into place: a reader finds the old file or
    /// the whole new one. A folder that cannot take it (read-only, full) keeps no index: false,
    /// nothing left behind.
    static bool save(const QString &path, const KeyIndex &index, const IndexedState &state);
    /// A change took the table from state `before` to `after` and left every key of the field
    /// where it was (it may have appended records): the stored index, when it was good for
    /// `before` (or for fewer records under its counter), is made good for `after` (or for its own
    /// records under the new counter) by rewriting its head only. false, the file untouched,
    /// when it cannot be.
    /// Makes the checksums of `bytes` (an index, or what is left of one) fit them: for tests that
    /// check what decoding does with damage that the checksums would otherwise catch.
    static void fitChecksums(QByteArray &bytes);
    static bool restamp(const QString &path, const IndexedState &before, const IndexedState &after);

private:
    static bool decodeWith(qint64 size, const std::function<bool(qint64, qint64, void *)> &read, const IndexedState &layout,
                           KeyIndex &index, IndexedState &state);
};

/// Writes `bytes` under a temporary name beside `path` (ending in `ending`, so that no archive
/// takes one a crash leaves behind) and renames it into place: a reader finds the old file or
/// the whole new one. false, nothing left behind, when the folder cannot take it.
bool saveBeside(const QString &path, const QByteArray &bytes, const QString &ending);

}  // namespace vatrix::dbf::detail
