#pragma once
// Where vatrix-server keeps the bytes of the stored copies, behind the few operations it needs,
// so that a county that outgrows one disk can put them on an S3-compatible object store (one
// object per copy, the key built as key() builds the path) without touching the requests.

#include <QByteArray>
#include <QString>

#include <optional>

namespace vatrix::server {

class CopyStorage {
public:
    virtual ~CopyStorage() = default;
    /// Stores the whole copy or nothing; false with *error.
    virtual bool put(qint64 account, qint64 copy, const QByteArray &bytes, QString *error) = 0;
    virtual std::optional<QByteArray> get(qint64 account, qint64 copy, QString *error) = 0;
    virtual bool remove(qint64 account, qint64 copy) = 0;
    /// "<account>/<copy>": the same key on every kind of storage.
    static QString key(qint64 account, qint64 copy)
    {
        return QString::number(account) + u'/' + QString::number(copy);
    }
};

/// The copies as files of a folder: <folder>/<account>/<copy>, each written atomically.
class FolderStorage : public CopyStorage {
public:
    explicit FolderStorage(QString folder) : folder_(std::move(folder)) {}
    bool put(qint64 account, qint64 copy, const QByteArray &bytes, QString *error) override;
    std::optional<QByteArray> get(qint64 account, qint64 copy, QString *error) override;
    bool remove(qint64 account, qint64 copy) override;

private:
    QString folder_;
};

}  // namespace vatrix::server
