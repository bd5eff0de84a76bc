#pragma once
// vatrix-server's accounts and the list of their stored copies, in one SQLite file. Only an
// argon2id hash of each password is kept; every value reaches SQLite as a bound parameter.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct sqlite3;

namespace vatrix::server {

struct Account {
    qint64 id = 0;
    QString email;
    QString passwordHash;
    QDateTime created;
    bool confirmed = false;
    QString confirmationCode;
    QString resetCode;
    QDateTime resetUntil;
};

struct CopyRecord {
    qint64 id = 0;
    qint64 account = 0;
    QDateTime stamp;
    QString note;
    qint64 size = 0;
};

class AccountStore {
public:
    AccountStore() = default;
    ~AccountStore();
    AccountStore(const AccountStore &) = delete;
    AccountStore &operator=(const AccountStore &) = delete;

    /// Opens (creating when missing) the database file. False with errorString().
    bool open(const QString &path);
    const QString &errorString() const { return error_; }

    std::optional<Account> find(const QString &email);
    /// The new account's id, or 0.
    qint64 create(const QString &email, const QString &passwordHash, const QDateTime &created, const QString &code);
    bool setConfirmed(qint64 account);
    bool setPasswordHash(qint64 account, const QString &hash);
    bool setResetCode(qint64 account, const QString &code, const QDateTime &until);
    /// Removes the accounts never confirmed that were created before `before`; their number.
    int removeUnconfirmedBefore(const QDateTime &before);

    QList<CopyRecord> copies(qint64 account);
    /// The copy when it belongs to `account`.
    std::optional<CopyRecord> copy(qint64 account, qint64 id);
    qint64 storedBytes(qint64 account);

    // A copy is added in a transaction around the write of its bytes, so that a row never
    // names bytes that were not written.
    bool begin();
    bool commit();
    void rollback();
    /// The new copy's id, or 0.
    qint64 addCopy(const CopyRecord &record);
    bool removeCopy(qint64 account, qint64 id);

private:
    bool exec(const char *sql);
    bool fail();

    sqlite3 *db_ = nullptr;
    QString error_;
};

}  // namespace vatrix::server
