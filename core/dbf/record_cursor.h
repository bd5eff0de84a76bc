#pragma once
// Bulk reads without SQL: the records of one attached table, filtered and ordered, with the
// values of the columns asked for decoded straight from the file's bytes.
//
// For the program's hot paths whose statement is a plain filter and order over one table (the
// lists, the exports, scans): numbers come as integers or Currency, dates as day numbers,
// texts are converted only when asked for, and no cell costs an allocation. Values agree
// with what SQL gives for the same column (see sql_database.h): value() is Query::value().
// The rules of SQL reads hold: the record count is read once under the short shared lock,
// deleted records are left out, the changes of the connection's transaction under way are
// seen, and a filter on a field's value uses that field's kept key index when it is current.
//
// Errors throw DbError, whose text names the table file and the reason.

#include "core/dbf/field_decoding.h"
#include "core/text/currency.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace vatrix::dbf {

class Database;

namespace detail {
struct Field;
struct FieldValue;
struct Header;
class TableFile;
}

/// The columns of a table's records: decodes record bytes kept by a caller (a list that
/// keeps the records of its rows and turns only the cells shown into text).
class RecordLayout {
public:
    int columnCount() const { return int(columns_.size()); }
    QString columnName(int column) const { return names_.value(column); }
    /// Case-insensitive; -1 when absent.
    int columnIndex(const QString &name) const;
    int recordLength() const;

    bool isNull(const unsigned char *record, int column) const;
    /// Integer columns (and N without decimals) as integers; a REAL value cut to its whole part.
    qint64 integer(const unsigned char *record, int column) const
    {
        quint64 digits = 0;
        bool negative = false;
        if (const Column *c = numberColumn(record, column); c && c->decimals == 0
            && detail::rightAlignedDigits(record + c->end, c->number, &digits, &negative))
            return negative ? -qint64(digits) : qint64(digits);
        return generalInteger(record, column);
    }
    /// The column as money, exactly from its digits.
    Currency currency(const unsigned char *record, int column) const
    {
        qint64 raw = 0;
        if (const Column *c = numberColumn(record, column); c && detail::rightAlignedMoney(record + c->end, c->number, &raw))
            return Currency::fromRaw(raw);
        return generalCurrency(record, column);
    }
    /// A date column as a Julian day number; 0 when blank or not a date.
    qint64 dayNumber(const unsigned char *record, int column) const
    {
        if (record && unsigned(column) < unsigned(plainCount_) && plain_[size_t(column)].kind == Column::Date) {
            const Column &c = plain_[size_t(column)];
            return c.width == 8 ? detail::julianDayOfDigits(record + c.offset) : 0;
        }
        return generalDayNumber(record, column);
    }
    QDate date(const unsigned char *record, int column) const;
    /// Text columns decoded from the table's code page; other columns as SQL shows them.
    QString text(const unsigned char *record, int column) const;
    /// text() decoded into the memory of `buffer`, which is kept from call to call (it only
    /// grows, and may hold more than the text): a scan converts its texts without an allocation
    /// per value. The text is the view returned, valid until `buffer` changes.
    Q_ALWAYS_INLINE QStringView text(const unsigned char *record, int column, QString &buffer) const
    {
        if (record && unsigned(column) < unsigned(plainCount_) && plain_[size_t(column)].kind == Column::Text) {
            const Column &c = plain_[size_t(column)];
            const unsigned char *p = record + c.offset;
            const int n = c.shortLoad ? detail::trimmedShortWidth(p, c.width) : detail::trimmedWidth(p, c.width);
            if (n == 0)
                return QStringView(u"");
            // Past the text the buffer has room for whole blocks of sixteen.
            if (buffer.size() < c.room)
                buffer.resize(c.room);
            char16_t *out = reinterpret_cast<char16_t *>(buffer.data());
            if (c.wholeBlocks)
                detail::widenBlocks(p, n, c.unicode, out);
            else
                detail::widen(p, size_t(n), size_t(c.readable), c.unicode, out, size_t(c.room));
            return QStringView(out, n);
        }
        return generalText(record, column, buffer);
    }
    /// The value as Query::value() gives it for the same column.
    QVariant value(const unsigned char *record, int column) const;

private:
    friend class RecordCursor;
    // What the typed reads need of a column, looked up once: a scan asks for every value.
    struct Column {
        enum Kind : unsigned char { General, Text, Number, Date };
        Kind kind = General;  // Text, Number, Date: a C, N/F or D field that cannot be NULL
        bool endLoad = false;  // the sixteen bytes up to the field's end are in the record
        bool shortLoad = false;  // endLoad, and the field is no wider than sixteen
        bool numberInPlace = false;  // a Number whose shape is usable, and endLoad
        bool wholeBlocks = false;  // blocks of sixteen from the field's start up to room are in the record
        int offset = 0;
        int width = 0;
        int decimals = 0;
        int readable = 0;      // bytes from the field's start to the record's end
        int room = 0;          // the width rounded up to sixteen
        int end = 0;           // the field's end in the record
        const char16_t *unicode = nullptr;  // Text: the code page's character of each byte
        detail::NumberShape number;  // Number: read sixteen bytes at a time when usable
    };
    // The column when its numbers can be read sixteen bytes at a time in place.
    const Column *numberColumn(const unsigned char *record, int column) const
    {
        if (!record || unsigned(column) >= unsigned(plainCount_))
            return nullptr;
        const Column &c = plain_[size_t(column)];
        return c.numberInPlace ? &c : nullptr;
    }
    qint64 generalInteger(const unsigned char *record, int column) const;
    Currency generalCurrency(const unsigned char *record, int column) const;
    qint64 generalDayNumber(const unsigned char *record, int column) const;
    QStringView generalText(const unsigned char *record, int column, QString &buffer) const;
    void setHeader(std::shared_ptr<const detail::Header> header, const std::vector<int> &columns, const QStringList &names);
    bool decode(const unsigned char *record, int column, detail::FieldValue *out) const;
    std::vector<Column> plain_;
    int plainCount_ = 0;
    std::shared_ptr<const detail::Header> header_;
    std::vector<int> columns_;  // indexes into the header's fields
    std::vector<const detail::Field *> fields_;  // those fields, in the copy of the header
    QStringList names_;
};

class RecordCursor {
public:
    /// A cursor over the table attached as `table`. Throws DbError when none is.
    RecordCursor(Database &db, const QString &table);
    ~RecordCursor();
    RecordCursor(const RecordCursor &) = delete;
    RecordCursor &operator=(const RecordCursor &) = delete;

    const RecordLayout &layout() const { return layout_; }
    int columnIndex(const QString &name) const { return layout_.columnIndex(name); }

    /// Keeps only the rows whose column equals `value` as SQL's "column = ?" would (a number,
    /// a text, a QDate). Conditions add up. Throws DbError for an unknown column.
    void whereEquals(const QString &column, const QVariant &value);
    /// Keeps only the rows whose number column holds one of `values` (SQL's "column IN (...)"):
    /// the members of a month's applications in one read, through the field's key index when it
    /// is current. Rows come in file order unless ordered. Throws DbError for a column that is
    /// not a number; at most one such condition.
    void whereIn(const QString &column, std::vector<qint64> values);
    /// Keeps only the rows whose text column starts with `prefix` (SQL's
    /// substr(column, 1, length(?)) = ?).
    void whereStartsWith(const QString &column, const QString &prefix);
    /// Orders by the column (SQL's ORDER BY; ties keep the earlier terms' and then the file's order).
    /// Texts go in Romanian alphabetical order (as ORDER BY ... COLLATE RO), case not counting.
    void orderBy(const QString &column, bool descending = false);

    /// The caller keeps every record it is given (a list that takes them with takeRecords): an
    /// ordered read then keeps them all, however many, so that none is read twice. Without it an
    /// ordered read keeps records up to a bound and reads the rest again in its order.
    void keepEveryRecord() { keepAll_ = true; }
    /// An ordered read keeps at most `bytes` of records (a caller that writes each row out and
    /// wants its memory bounded); the others are read again, one by one, in its order.
    void keepAtMost(size_t bytes) { keepAtMost_ = bytes; }

    /// Steps to the next row (the first call reads the matching rows); false at the end.
    bool next();
    /// The most rows the cursor gives in all, known before they are stepped through (for a
    /// caller that keeps them). Starts the reading: no condition can be added after it.
    qint64 rowsAtMost();
    /// Moves the records of every row into `out`, one after another in the cursor's order, when
    /// an ordered read kept them all in memory (a list that keeps its rows takes them without a
    /// copy); the cursor is then at its end. false, with nothing moved, otherwise (or once a row
    /// was stepped to): the caller steps with next().
    bool takeRecords(std::vector<unsigned char> *out);
    /// The row's record number (SQL's rowid).
    qint64 rowid() const { return rowid_; }
    /// The row's record bytes (valid until the next call of next()).
    const unsigned char *record() const { return record_; }

    bool isNull(int column) const { return layout_.isNull(record_, column); }
    qint64 integer(int column) const { return layout_.integer(record_, column); }
    Currency currency(int column) const { return layout_.currency(record_, column); }
    qint64 dayNumber(int column) const { return layout_.dayNumber(record_, column); }
    QDate date(int column) const { return layout_.date(record_, column); }
    QString text(int column) const { return layout_.text(record_, column); }
    QStringView text(int column, QString &buffer) const { return layout_.text(record_, column, buffer); }
    QVariant value(int column) const { return layout_.value(record_, column); }

private:
    struct Private;
    bool start();
    int columnOf(const QString &name) const;

    std::unique_ptr<Private> d;
    RecordLayout layout_;
    const unsigned char *record_ = nullptr;
    qint64 rowid_ = 0;
    bool keepAll_ = false;
    size_t keepAtMost_ = size_t(-1);
};

namespace detail {
/// The most bytes of records an ordered read keeps for a caller that steps through them (tests
/// set a small one to reach past it).
void setOrderedReadMemory(size_t bytes);
}

}  // namespace vatrix::dbf
