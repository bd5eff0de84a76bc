#pragma once
// What the SQL module and the record cursor share to pick rows: filters on raw field bytes,
// sort keys, blocks of records read with one system call, and the kept key index of a field.
// Internal to the table engine.

#include "core/dbf/dbf_format.h"
#include "core/dbf/dbf_values.h"
#include "core/dbf/table_file.h"

#include <QByteArray>
#include <QString>

#include <span>
#include <string>
#include <vector>

namespace vatrix::dbf::detail {

// One constraint evaluated on the raw field bytes. A filter may let through a row that the
// SQL comparison would drop (SQLite checks again), never drop one that it keeps.
struct Filter {
    enum Kind { Text, Number, Date, TextPrefix } kind = Text;
    int op = 2;  // SQLITE_INDEX_CONSTRAINT_EQ and friends
    const Field *field = nullptr;
    QByteArray key;           // Text, TextPrefix: encoded bytes; Date: "YYYYMMDD"
    detail::Number number;
};

constexpr int kOpEq = 2, kOpGt = 4, kOpLe = 8, kOpLt = 16, kOpGe = 32;  // SQLite's constraint codes

/// The filter's kind for a field: Text for C, Date for D, Number otherwise.
Filter::Kind filterKindOf(const Field &field);
bool isDateDigits(const unsigned char *p);
bool matchesField(const Filter &f, const unsigned char *fieldBytes);
inline bool matches(const Filter &f, const unsigned char *record) { return matchesField(f, record + f.field->offset); }

/// The value a field is indexed under: equal keys for every pair of field contents an
/// equality filter finds equal. keyOfFilter gives the key an equality filter looks up.
std::string keyOfField(const Field &field, Filter::Kind kind, const unsigned char *fieldBytes);
std::string keyOfFilter(const Filter &f);

// One ORDER BY key of one row, compared as SQLite compares the column's values (BINARY
// collation on the UTF-8 text, numbers by value, NULL first).
struct SortKey {
    bool null = false;
    std::string text;
    detail::Number number;
};
SortKey sortKeyOf(const Header &h, const Field &f, const unsigned char *record);
int compareKeys(const SortKey &a, const SortKey &b, char type, bool romanian = false);

struct OrderTerm {
    const Field *field;
    bool descending;
    // Texts in Romanian alphabetical order (the program's lists) instead of SQL's byte order.
    // Never for DISTINCT: that order calls "Ion" and "ION" equal.
    bool romanian = false;
};
/// The order of rows whose keys are `keys` (one per term, row after row): a stable sort, so
/// that ties keep the file's order.
std::vector<size_t> sortPermutation(const std::vector<SortKey> &keys, const std::vector<OrderTerm> &order);

/// Records of one table read a block at a time. Sees the pending images of the table's
/// transaction; beyond `fileCount` only the records appended by it.
class BlockReader {
public:
    BlockReader(TableFile &table, qint64 fileCount) : table_(table), fileCount_(fileCount) {}
    /// The record `i`, nullptr past the end or on a read error (then error() says which). A
    /// sequential read takes a block starting there; `lastNeeded` (a later record the caller
    /// wants) widens a single read up to it.
    const unsigned char *fetch(qint64 i, bool sequential, qint64 lastNeeded = -1);
    qint64 fileCount() const { return fileCount_; }
    /// The record `i` is in the block read last: fetching it reads nothing, so a caller need
    /// not work out how far a read should reach.
    bool holds(qint64 i) const { return i >= blockFirst_ && i < blockFirst_ + blockCount_; }
    const QString &error() const { return error_; }

private:
    TableFile &table_;
    qint64 fileCount_;
    std::vector<unsigned char> block_;
    qint64 blockFirst_ = 0;
    qint64 blockCount_ = 0;
    QString error_;
};

/// The last of `rows[from..]` that one read of at most 256 KiB from rows[from] covers, stepping
/// over no more than 4 KiB of records nobody asked for at a time: rows in another order than the
/// file's (an ordered read that reads its records again) are read one by one, not with the
/// quarter megabyte around each.
template <typename Rows>
qint64 spanEnd(const Rows &rows, size_t from, int recordLength)
{
    const qint64 first = qint64(rows[from]);
    const qint64 limit = first + qMax<qint64>(1, (256 * 1024) / recordLength);
    const qint64 gap = qMax<qint64>(1, 4096 / recordLength);
    qint64 last = first;
    for (size_t k = from + 1; k < rows.size() && qint64(rows[k]) > last && qint64(rows[k]) < limit
                              && qint64(rows[k]) - last <= gap + 1 && k < from + 4096; ++k)
        last = qint64(rows[k]);
    return last;
}

/// The state of the table (as `stamp` gives it) and the layout of `field` that a key index of
/// the field is valid for.
IndexedState indexedState(const TableFile &table, const Field &field, const TableFile::Stamp &stamp);

/// Brings the key index of `field` up to the file's `fileCount` records: the one kept in memory
/// or stored beside the table when it is for the file as it is now (or only records were
/// appended since, which are added), else built by reading the field of every record and then
/// stored. nullptr when no index can be used (a transaction of this table under way, the file
/// changed since the count was read, too large) or on a read error (reader.error() set).
TableFile::FieldCache *currentFieldCache(TableFile &table, BlockReader &reader, const Field &field);

/// Adds to `rows` (ascending) the records a transaction under way has changed or appended, whose
/// keys the index does not know yet; the caller checks every row against its filters.
void addPendingRows(const TableFile &table, std::vector<qint64> &rows);

/// After a change was written, under its lock: the kept key indexes of the table move on to the
/// file as the change left it (the records it moved to another key, the ones it appended), and
/// the indexes stored beside the table with them: a change that left every key in place only
/// rewrites the stored index's head, one that moved keys stores the kept index again. An index
/// that cannot follow is dropped (and the next reader builds it).
void carryIndexesOver(TableFile &table);

/// The rows whose `field` holds the equality filter's value, ascending, from a current field
/// cache. Valid until the cache changes.
std::span<const quint32> rowsWithKey(const TableFile::FieldCache &cache, const Filter &equality);

/// Checks the invariants of a field cache and its key index against the bytes of the file;
/// empty when they hold, else what is wrong. For tests and debug checks.
QString checkFieldCache(TableFile &table, const TableFile::FieldCache &cache);

}  // namespace vatrix::dbf::detail
