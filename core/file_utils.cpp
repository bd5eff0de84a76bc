#include "core/file_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace vatrix {

QString TempFileName(const QString &temporaryFolder, const QString &prefix, const QString &extension)
{
    const QString folder = temporaryFolder + QStringLiteral("/TmpL226");
    if (!QDir().mkpath(folder))
        return QString();
    for (int n = 0; n <= 999; ++n) {
        const QString candidate = folder + u'/' + prefix + QString::number(n) + extension;
        if (!QFileInfo::exists(candidate) || QFile::remove(candidate))
            return candidate;
    }
    return QString();
}

QString FreshTempFolder(const QString &temporaryFolder, const QString &name)
{
    for (int n = 0; n < 100; ++n) {
        const QString candidate = temporaryFolder + u'/' + name + QString::number(n);
        if (QFileInfo::exists(candidate) && !DeleteFolder(candidate))
            continue;
        if (QDir().mkpath(candidate))
            return candidate;
    }
    return QString();
}

bool DeleteFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    QDir dir(path);
    if (!dir.exists())
        return !QFileInfo::exists(path);
    return dir.removeRecursively();
}

bool MoveByCopy(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            return false;
    }
    if (!out.flush())
        return false;
    out.close();
    in.close();
    // the copy must be whole before the source goes
    if (QFileInfo(target).size() != QFileInfo(source).size())
        return false;
    return QFile::remove(source);
}

bool moveFileReplacing(const QString &source, const QString &target, QString *error)
{
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    // another file system: copy next to the target first, then rename there
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(source, part) || QFileInfo(part).size() != QFileInfo(source).size()
        || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        if (error)
            *error = QStringLiteral("Nu pot scrie fisierul %1").arg(QDir::toNativeSeparators(target));
        return false;
    }
    QFile::remove(source);
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Nu pot scrie fisierul %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

}  // namespace vatrix
