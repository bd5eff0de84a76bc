/*
 * Registers the archive type by writing two files under the user's data folder, a MIME description
 * and a desktop entry, and then runs the desktop's tools so that they take effect. The files are
 * compared with what is on disk first, so a repeated call with the same paths writes nothing and
 * starts no process. Opening a path is left to Qt's desktop services.
 */
#include "core/platform/file_association.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace vatrix::platform {
namespace {

// Sets *changed only after a write and never clears it, so the caller must start it at false. A
// folder that cannot be created shows up as a failed open.
bool writeIfDifferent(const QString &path, const QByteArray &content, bool *changed)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return true;
    existing.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size())
        return false;
    *changed = true;
    return true;
}

// Desktop entries quote arguments with double quotes and escape \ " ` $ inside them.
QString desktopQuoted(const QString &path)
{
    QString escaped = path;
    // The backslash must come first: done later, it would double the backslashes just added before
    // the other characters.
    for (const char *special : {"\\", "\"", "`", "$"})
        escaped.replace(QString::fromLatin1(special), QStringLiteral("\\") + QString::fromLatin1(special));
    return u'"' + escaped + u'"';
}

}  // namespace

bool registerArchiveType(const QString &programPath, const QString &iconPath)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return false;
    const QByteArray mime =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/x-vatrix-backup\">\n"
        "    <comment>Salvare Vatrix</comment>\n"
        "    <glob pattern=\"*.VRX\" case-sensitive=\"false\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    QByteArray desktop = "[Desktop Entry]\nType=Application\nName=Vatrix\nComment=Registrul cererilor de ajutor pentru incalzire\n"
                         "MimeType=application/x-vatrix-backup;\nTerminal=false\nNoDisplay=true\n";
    // The field code %f, which the desktop replaces with the file's path, stays outside the
    // quotes, as the desktop entry format requires.
    desktop += "Exec=" + desktopQuoted(programPath).toUtf8() + " %f\n";
    if (!iconPath.isEmpty())
        desktop += "Icon=" + iconPath.toUtf8() + "\n";

    bool mimeChanged = false, desktopChanged = false;
    const bool ok = writeIfDifferent(dataHome + QStringLiteral("/mime/packages/vatrix-vrx.xml"), mime, &mimeChanged)
                    && writeIfDifferent(dataHome + QStringLiteral("/applications/vatrix.desktop"), desktop, &desktopChanged);
    if (!ok)
        return false;
    // Tell the desktop; the tools may be missing on a bare system, which is harmless.
    if (mimeChanged)
        QProcess::execute(QStringLiteral("update-mime-database"), {dataHome + QStringLiteral("/mime")});
    // A new program or icon path alters the entry and leads here again; otherwise a default the
    // user chose later is left alone.
    if (desktopChanged) {
        QProcess::execute(QStringLiteral("update-desktop-database"), {dataHome + QStringLiteral("/applications")});
        QProcess::execute(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QStringLiteral("vatrix.desktop"),
                                                       QStringLiteral("application/x-vatrix-backup")});
    }
    return true;
}

bool openWithDesktop(const QString &path)
{
    // True means the request was handed over, not that the other program managed to open the file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace vatrix::platform
