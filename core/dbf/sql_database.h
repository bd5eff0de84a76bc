#pragma once
// SQL over .dbf tables, run by SQLite through a virtual-table module.
//
// A Database is one in-memory SQLite connection. attach() makes a .dbf file visible under a
// table name; rows are decoded lazily from the file, column by column. Every value reaches
// SQLite as a bound parameter, never as statement text.
//
// Column values as SQLite sees them:
//   C          TEXT, trailing blanks removed ('' for a blank field)
//   N, F       INTEGER when the field has no decimals, else REAL; NULL when blank
//   D          TEXT "YYYY-MM-DD" (sorts and compares as dates); NULL when blank
//   L          INTEGER 1 / 0; NULL when blank or '?'
//   I, +       INTEGER;  O, B (FoxPro double), Y  REAL;  T, @  TEXT "YYYY-MM-DD HH:MM:SS"
//   M, G, P    NULL (memo files are not read)
// Values written: for N, a TEXT value is parsed exactly ("123.4567"), so money is bound as text
// (Currency::toFixed) and never passes through a double; INTEGER and REAL are accepted too.
// D takes "YYYY-MM-DD" or "dd.MM.yyyy" text, or NULL for a blank date.
//
// Errors throw DbError, whose text names the table file and the reason.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace vatrix {
class Currency;
}

namespace vatrix::dbf {

struct FieldSpec;
namespace detail {
class TableFile;
}

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message);
    QString message() const { return message_; }

private:
    QString message_;
};

class Query;

class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    /// Makes the table file visible as `name` (letters, digits, underscore). Replaces an
    /// earlier attachment of the same name; the same file under two names shares one open
    /// file (and its locks). Throws DbError when the file cannot be opened.
    void attach(const QString &name, const QString &path);
    /// The same for a table whose language-driver byte names no code page (see
    /// declaredCodePage): its text is decoded with `codePageIfUnknown` (850, 1250, ...; 0 for
    /// the engine's default, 1250). A table that names its code page keeps it.
    void attach(const QString &name, const QString &path, int codePageIfUnknown);
    void detach(const QString &name);
    bool isAttached(const QString &name) const;
    QString pathOf(const QString &name) const;

    /// Runs a statement that returns no rows, binding `params` to its "?" in order.
    /// Returns the number of rows changed.
    int exec(const QString &sql, const QVariantList &params = {});
    /// Runs `work` as one change: every statement of it is kept, or none when it throws
    /// (the exception then goes on).
    void transaction(const std::function<void()> &work);
    /// Inside a transaction: takes the write lock of the attached table now rather than at its
    /// first change, so that what the transaction reads of it stays as read until it ends (no
    /// other user's change can come between a read and the change computed from it).
    void holdForChange(const QString &name);

    /// Runs structural changes on an attached table (see alterTable), then attaches it again.
    void alter(const QString &name, const QList<FieldSpec> &add, const QStringList &drop);

    /// Packs an attached table (see packTable), then attaches it again.
    void pack(const QString &name);

    sqlite3 *handle() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
    /// The open table attached as `name`; nullptr when none is.
    std::shared_ptr<detail::TableFile> attachedTable(const QString &name) const;
    friend class Query;
    friend class RecordCursor;
    friend qint64 highestKey(Database &db, const QString &table, const QString &field);
};

/// One prepared statement. Bind with bind()/the constructor, step with next(), read columns.
class Query {
public:
    Query(Database &db, const QString &sql, const QVariantList &params = {});
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    /// Binds a value to the 1-based parameter: null QVariant -> NULL, integers -> INTEGER,
    /// double -> REAL, QDate -> TEXT "YYYY-MM-DD", anything else -> TEXT.
    void bind(int index, const QVariant &value);
    /// Steps to the next row; false when there is none (and on every call after that, until
    /// reset() or bind(): a finished statement is never run again by accident).
    bool next();
    /// Back to before the first row, keeping the bindings.
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    int columnIndex(const QString &name) const;  // case-insensitive; -1 when absent

    bool isNull(int column) const;
    QVariant value(int column) const;
    QString text(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    /// The column as money: REAL through its shortest decimal text, TEXT parsed exactly.
    Currency currency(int column) const;
    QDate date(int column) const;

    QVariant value(const QString &name) const { return value(columnIndex(name)); }
    QString text(const QString &name) const { return text(columnIndex(name)); }
    qint64 integer(const QString &name) const { return integer(columnIndex(name)); }
    Currency currency(const QString &name) const;
    QDate date(const QString &name) const { return date(columnIndex(name)); }

private:
    Database &db_;
    sqlite3_stmt *stmt_ = nullptr;
    QString sql_;
    bool done_ = false;
    int columns_ = 0;
};

}  // namespace vatrix::dbf
