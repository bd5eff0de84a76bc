#include "core/embedded_files.h"

#include "core/file_utils.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace vatrix {
namespace {

QString resourcePath(const QString &type, const QString &name)
{
    return QStringLiteral(":/embedded/") + type.toLower() + u'/' + name.toLower();
}

}  // namespace

const QList<EmbeddedTemplate> &templatesWrittenWhenMissing()
{
    static const QList<EmbeddedTemplate> list{
        {"Model", "Ancheta", "ModelAncheta2.rtf"}, {"Model", "Cerere", "ModCerere.rtf"},
        {"Model", "CerereS", "ModCerereS.rtf"},    {"Model", "Referat", "Referat.rtf"},
        {"Model", "Stat", "Stat.xls"},             {"Model", "Respingere", "Respingere.rtf"},
        {"Model", "Stabilire", "Stabilire.rtf"},   {"Model", "StabilireU", "StabilireU.xls"},
        {"Model", "Modificare", "Modificare.rtf"}, {"Model", "Anexa17", "Anexa17.xls"},
        {"Model", "Anexa16", "Anexa16.xls"},       {"Model", "Anexa15", "Anexa15.xls"},
        {"Model", "Anexa14", "Anexa14.xls"},
    };
    return list;
}

bool hasResource(const QString &type, const QString &name)
{
    return QFileInfo::exists(resourcePath(type, name));
}

QByteArray resourceBytes(const QString &type, const QString &name)
{
    QFile file(resourcePath(type, name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error(QStringLiteral("Resursa %1/%2 lipseste din program").arg(type, name).toStdString());
    return file.readAll();
}

bool SaveResource(const QString &name, const QString &type, const QString &path)
{
    const QByteArray bytes = resourceBytes(type, name);
    // Replaced in one rename rather than deleted first: when the new bytes cannot be written
    // whole (a full disk) the old file stays; a file held open by another program refuses the
    // rename where the system locks open files.
    return writeFileAtomically(path, bytes, nullptr);
}

bool templatePresent(const QString &path)
{
    // a 0-byte file is what a failed write of an earlier version left: not a template
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

QStringList WriteMissingFiles(const QString &programFolder, const QString &dataFolder)
{
    QStringList written;
    const QString icon = programFolder + QStringLiteral("/ico1.ico");
    if (!templatePresent(icon) && SaveResource(QStringLiteral("ICO"), QStringLiteral("POZA"), icon))
        written << icon;
    // The database engine's two library files of the old program have no place here: the table
    // engine is part of the program.
    for (const EmbeddedTemplate &t : templatesWrittenWhenMissing()) {
        const QString type = QString::fromLatin1(t.type), name = QString::fromLatin1(t.name);
        const QString path = dataFolder + u'/' + QString::fromLatin1(t.fileName);
        if (templatePresent(path) || !hasResource(type, name))
            continue;
        if (SaveResource(name, type, path))
            written << path;
    }
    return written;
}

}  // namespace vatrix
