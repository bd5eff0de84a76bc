#include "core/embedded_files.h"

#include "core/file_utils.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace vatrix {
namespace {

QString resourcePath(const QString &type, const QString &name)
{
    return QStringLiteral(":/embedded/") + type.toLower() + u'/' + name.toLower();
}

// Far above any template the program has shipped: a larger file is the office's own.
constexpr qint64 kLargestShippedTemplate = 8 << 20;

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

const QList<ShippedTemplate> &shippedTemplateVersions()
{
    // When a template changes, the hash of its new bytes is added here (a test names it), so that
    // the folders holding any earlier version get the new one at their next start.
    static const QList<ShippedTemplate> list{
        {"ModCerere.rtf", "02ef4d31b53cc59b9ea591dd67b3d704d22c2dc75bc91b025aac86b697526339"},
        {"ModCerere.rtf", "142e0db814a2001ba8e2ad215cf1f77f8d948e9ea55e1bc89a255c928c4bbf59"},
        {"ModCerere.rtf", "1e538e74d8764c1ef9eeb45a4434c222382751c54bd086e602ddc46179f8a5bb"},
        {"ModCerereS.rtf", "5b21bf27e7596a612192aa571ef8f3b198d7b9ffb20da649c5edb9f3786e3c15"},
        {"ModCerereS.rtf", "bdc8ee7c6d54ac29d4377c35c82229b04a35fef5d5a44d2c0a7e70e4532e32f4"},
        {"ModCerereS.rtf", "fceafe43ee6b435fb9c2a55ff6d8da64c9ee9d44a1ced020bf43c090e514673f"},
        {"ModelAncheta2.rtf", "4fce1b2812f558473e2f900b29b741492646d4a6fdcf86de2d7e99159eaa079c"},
        {"ModelAncheta2.rtf", "5629aca77a9396dbd0d1312b1f76cf0d1e435c99244fcc8ea8827035559f45fb"},
        {"ModelAncheta2.rtf", "a8a6f1667cf1b6ca0238328b77afc73a236b3ff45ed6c3ad883940a84d715639"},
        {"Referat.rtf", "4963e09c95fdb825033606dc324ec78d316d4f51540900e1787f3dcd717e7102"},
        {"Referat.rtf", "6a5a71d86012790675c69105f533a86e2e2e1623d77d799ce296f034fc3d37c4"},
        {"Modificare.rtf", "d4a2fe43c7c7424b4650f514179e3500e45f341a4a6e3d4fb242acd6f78ff197"},
        {"Modificare.rtf", "b0b8f6ab0f9a8a30b0d5a85583191a8579aa7e8c6bb260111929c68098b1c566"},
        {"Modificare.rtf", "995a2d00de2574e0002a61ef4c0d6fbf1e8c8d9baa4b807374b5314baec38e03"},
        {"Modificare.rtf", "fc791497c7dd93a662ae9d9b4069fc1ea9a39433b6810500b36816665622ce58"},
        {"Respingere.rtf", "55980b30d57e3bd89ba2bd75d068f6fb2fb76935f630abded90cf41de2a87cde"},
        {"Respingere.rtf", "9b65ac05436f1f9cf3b4d99b00d95917506f48451dbceb8985c8d2574e01f66c"},
        {"Respingere.rtf", "2e6d54d54ac4ec5b6c1f2945da8953d3d18979a09a4a89a7a5979cfe05b614fe"},
        {"Stabilire.rtf", "87905b7698abb4225221679c1429d590544a9b3d1a5f4778267aa48231e05e2a"},
        {"Stabilire.rtf", "455376bc26c99af6d6df69c5b9aead39eaa81688d5416d64b9f6962a99d67151"},
        {"Stabilire.rtf", "17bee17cd5d628958ff05bd8d3ee90b91ea50938fc56468ae3b672b4ca0b0d1c"},
        {"Stabilire.rtf", "87abc5bfbfd88736fba5bfaf8e4ae953b8dacdf0736f5b16d890708365f2e81e"},
        // written by the build with the program's workbook engine
        {"Stat.xls", "5354948d912fe52c2400b1c9d067807b847d9c615bf18756b3ab3fe01da84fcd"},
        {"StabilireU.xls", "6e4667203b8212c8cae042a51645c0a4bcf8cfccebede6001c770013c08f771f"},
        {"Anexa14.xls", "60a848499fdc2a4bd62ffab874f40d0a495ff5e63f707a2b13464a448203a139"},
        {"Anexa15.xls", "3ab1a7ac44dc734f65bed5c9322c82171df5781d75fcb6f74e88cce4528a6fa6"},
        {"Anexa16.xls", "670a1f6a5a412c99cf3bf0aed9b26036c123ab067e872b3ab6e6cf8d6a2b9526"},
        {"Anexa17.xls", "b90c18715cbe14e2f3fba49c38a277ce36a61fcde9113d94b11409397d05d8a0"},
    };
    return list;
}

QByteArray templateHash(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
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

QStringList ReplaceSupersededTemplates(const QString &dataFolder, const QList<ShippedTemplate> &shipped)
{
    QStringList replaced;
    for (const EmbeddedTemplate &t : templatesWrittenWhenMissing()) {
        const QString type = QString::fromLatin1(t.type), name = QString::fromLatin1(t.name);
        const QString path = dataFolder + u'/' + QString::fromLatin1(t.fileName);
        const QFileInfo info(path);
        if (!hasResource(type, name) || !templatePresent(path) || info.size() > kLargestShippedTemplate)
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray found = templateHash(file.readAll());
        file.close();
        const bool ours = std::any_of(shipped.begin(), shipped.end(), [&](const ShippedTemplate &s) {
            return qstrcmp(s.fileName, t.fileName) == 0 && found == s.sha256;
        });
        if (!ours || found == templateHash(resourceBytes(type, name)))
            continue;
        if (SaveResource(name, type, path))
            replaced << path;
    }
    return replaced;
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
