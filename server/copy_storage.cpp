#include "server/copy_storage.h"

#include "core/file_utils.h"

#include <QDir>
#include <QFile>

namespace vatrix::server {

bool FolderStorage::put(qint64 account, qint64 copy, const QByteArray &bytes, QString *error)
{
    const QString path = QDir(folder_).filePath(key(account, copy));
    if (!QDir().mkpath(QDir(folder_).filePath(QString::number(account)))) {
        *error = QStringLiteral("Nu pot crea folderul contului ") + QString::number(account);
        return false;
    }
    return writeFileAtomically(path, bytes, error);
}

std::optional<QByteArray> FolderStorage::get(qint64 account, qint64 copy, QString *error)
{
    QFile file(QDir(folder_).filePath(key(account, copy)));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (bytes.size() != file.size()) {
        *error = QStringLiteral("citire incompleta");
        return std::nullopt;
    }
    return bytes;
}

bool FolderStorage::remove(qint64 account, qint64 copy)
{
    return QFile::remove(QDir(folder_).filePath(key(account, copy)));
}

}  // namespace vatrix::server
