#include "server/account_store.h"

#include <sqlite3.h>

#include <QVariant>

namespace vatrix::server {

namespace {

// A prepared statement with its values bound in order, finalized when it goes.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql, const QVariantList &values)
    {
        ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK;
        for (int i = 0; ok_ && i < values.size(); ++i) {
            const QVariant &v = values[i];
            int rc;
            if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Bool) {
                rc = sqlite3_bind_int64(stmt_, i + 1, v.toLongLong());
            } else {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt_, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
            ok_ = rc == SQLITE_OK;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    bool ok() const { return ok_; }
    /// SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    qint64 integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column)),
                                 sqlite3_column_bytes(stmt_, column));
    }
    QDateTime moment(int column) const { return QDateTime::fromString(text(column), Qt::ISODate); }

private:
    sqlite3_stmt *stmt_ = nullptr;
    bool ok_ = false;
};

QString iso(const QDateTime &moment)
{
    return moment.toString(Qt::ISODate);
}

}  // namespace

AccountStore::~AccountStore()
{
    sqlite3_close(db_);
}

bool AccountStore::fail()
{
    error_ = QString::fromUtf8(sqlite3_errmsg(db_));
    return false;
}

bool AccountStore::exec(const char *sql)
{
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK || fail();
}

bool AccountStore::open(const QString &path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return fail();
    sqlite3_busy_timeout(db_, 5000);
    return exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;"
                "CREATE TABLE IF NOT EXISTS accounts (id INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE COLLATE NOCASE,"
                " hash TEXT NOT NULL, created TEXT NOT NULL, confirmed INTEGER NOT NULL DEFAULT 0, code TEXT NOT NULL,"
                " reset_code TEXT NOT NULL DEFAULT '', reset_until TEXT NOT NULL DEFAULT '');"
                "CREATE TABLE IF NOT EXISTS copies (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                " account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
                " stamp TEXT NOT NULL, note TEXT NOT NULL, size INTEGER NOT NULL);"
                "CREATE INDEX IF NOT EXISTS copies_account ON copies(account);");
}

std::optional<Account> AccountStore::find(const QString &email)
{
    Statement s(db_, "SELECT id, email, hash, created, confirmed, code, reset_code, reset_until FROM accounts WHERE email = ?",
                {email});
    if (s.step() != SQLITE_ROW)
        return std::nullopt;
    return Account{s.integer(0), s.text(1), s.text(2), s.moment(3), s.integer(4) != 0, s.text(5), s.text(6), s.moment(7)};
}

qint64 AccountStore::create(const QString &email, const QString &passwordHash, const QDateTime &created,
                            const QString &code)
{
    Statement s(db_, "INSERT INTO accounts (email, hash, created, code) VALUES (?, ?, ?, ?)",
                {email, passwordHash, iso(created), code});
    if (s.step() != SQLITE_DONE)
        return fail(), 0;
    return sqlite3_last_insert_rowid(db_);
}

bool AccountStore::setConfirmed(qint64 account)
{
    Statement s(db_, "UPDATE accounts SET confirmed = 1, code = '' WHERE id = ?", {account});
    return s.step() == SQLITE_DONE || fail();
}

bool AccountStore::setPasswordHash(qint64 account, const QString &hash)
{
    Statement s(db_, "UPDATE accounts SET hash = ?, reset_code = '', reset_until = '' WHERE id = ?", {hash, account});
    return s.step() == SQLITE_DONE || fail();
}

bool AccountStore::setResetCode(qint64 account, const QString &code, const QDateTime &until)
{
    Statement s(db_, "UPDATE accounts SET reset_code = ?, reset_until = ? WHERE id = ?", {code, iso(until), account});
    return s.step() == SQLITE_DONE || fail();
}

int AccountStore::removeUnconfirmedBefore(const QDateTime &before)
{
    Statement s(db_, "DELETE FROM accounts WHERE confirmed = 0 AND created < ?", {iso(before)});
    if (s.step() != SQLITE_DONE)
        return fail(), 0;
    return sqlite3_changes(db_);
}

QList<CopyRecord> AccountStore::copies(qint64 account)
{
    QList<CopyRecord> out;
    Statement s(db_, "SELECT id, account, stamp, note, size FROM copies WHERE account = ? ORDER BY id", {account});
    while (s.step() == SQLITE_ROW)
        out.append({s.integer(0), s.integer(1), s.moment(2), s.text(3), s.integer(4)});
    return out;
}

std::optional<CopyRecord> AccountStore::copy(qint64 account, qint64 id)
{
    Statement s(db_, "SELECT id, account, stamp, note, size FROM copies WHERE account = ? AND id = ?", {account, id});
    if (s.step() != SQLITE_ROW)
        return std::nullopt;
    return CopyRecord{s.integer(0), s.integer(1), s.moment(2), s.text(3), s.integer(4)};
}

qint64 AccountStore::storedBytes(qint64 account)
{
    Statement s(db_, "SELECT COALESCE(SUM(size), 0) FROM copies WHERE account = ?", {account});
    return s.step() == SQLITE_ROW ? s.integer(0) : 0;
}

bool AccountStore::begin()
{
    return exec("BEGIN IMMEDIATE");
}

bool AccountStore::commit()
{
    return exec("COMMIT");
}

void AccountStore::rollback()
{
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

qint64 AccountStore::addCopy(const CopyRecord &record)
{
    Statement s(db_, "INSERT INTO copies (account, stamp, note, size) VALUES (?, ?, ?, ?)",
                {record.account, iso(record.stamp), record.note, record.size});
    if (s.step() != SQLITE_DONE)
        return fail(), 0;
    return sqlite3_last_insert_rowid(db_);
}

bool AccountStore::removeCopy(qint64 account, qint64 id)
{
    Statement s(db_, "DELETE FROM copies WHERE account = ? AND id = ?", {account, id});
    if (s.step() != SQLITE_DONE)
        return fail();
    return sqlite3_changes(db_) == 1;
}

}  // namespace vatrix::server
