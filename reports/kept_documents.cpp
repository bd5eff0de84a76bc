#include "reports/kept_documents.h"

#include "core/file_utils.h"
#include "core/text/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vatrix {

namespace {

const QString kFolderName = QStringLiteral("Documente");

}  // namespace

QString besideFolder(const QString &folder, const QString &name)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (QDir(info.filePath()).isRoot())
        return QDir(info.filePath()).filePath(name);
    return QDir(info.path()).filePath(name);
}

QString keptDocumentsFolder(const Session::Folders &folders)
{
    if (!folders.openedArchive.isEmpty())
        return QFileInfo(folders.openedArchive).absoluteDir().filePath(kFolderName);
    return besideFolder(folders.data, kFolderName);
}

QString keptMonthFolderName(int monthKey)
{
    // Outside a work month (a blank form) the copy goes with the month it was made in.
    if (monthKey <= 2) {
        const QDate today = clock::today();
        monthKey = today.year() * 12 + today.month() - 1;
    }
    return QStringLiteral("%1-%2").arg(monthKey / 12, 4, 10, QLatin1Char('0')).arg(monthKey % 12 + 1, 2, 10, QLatin1Char('0'));
}

QString plainDocumentName(const QString &name)
{
    // A document's name reads better with blanks where the file system refuses a character; what is left
    // (dots that climb, device names, trailing dots) is the one reduction every output name goes through.
    static const QRegularExpression refused(QStringLiteral(R"([\x00-\x1f<>:"/\\|?*\s]+)"));
    const QString plain = plainFileName(QString(name).replace(refused, QStringLiteral(" ")).trimmed());
    return plain == QStringLiteral("_") ? QStringLiteral("Document") : plain.left(120);
}

KeptDocument keepDocument(const QString &root, const QString &produced, int monthKey, const QString &kind,
                          const QString &name)
{
    KeptDocument result;
    const QString folder = QDir(root).filePath(keptMonthFolderName(monthKey) + u'/' + plainDocumentName(kind));
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("Nu pot crea dosarul ") + QDir::toNativeSeparators(folder);
        return result;
    }
    const QString suffix = QFileInfo(produced).suffix();
    const QString extension = suffix.isEmpty() ? QString() : u'.' + suffix;
    const QString base = plainDocumentName(name);
    for (int n = 1; n <= 999; ++n) {
        const QString target =
            QDir(folder).filePath(n == 1 ? base + extension : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(extension));
        // The name is taken by creating it: a name another print (or another PC) holds is passed by.
        QFile reservation(target);
        if (!reservation.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(target))
                continue;
            result.error = QStringLiteral("Nu pot scrie fisierul ") + QDir::toNativeSeparators(target) + QStringLiteral(": ")
                         + reservation.errorString();
            return result;
        }
        reservation.close();
        QString error;
        if (!copyFileReplacing(produced, target, &error)) {
            QFile::remove(target);
            result.error = error;
            return result;
        }
        result.path = target;
        return result;
    }
    result.error = QStringLiteral("Dosarul ") + QDir::toNativeSeparators(folder) + QStringLiteral(" este plin.");
    return result;
}

}  // namespace vatrix
