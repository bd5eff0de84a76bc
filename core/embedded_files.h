#pragma once
// Files carried inside the program (templates, icon) and written out when needed. A resource is
// named by a type and a name, both compared without regard to case.

#include <QByteArray>
#include <QList>
#include <QString>

namespace vatrix {

struct EmbeddedTemplate {
    const char *type;
    const char *name;
    const char *fileName;   // written into the data folder under this name
};

/// The templates written into the data folder when they are missing, in writing order.
const QList<EmbeddedTemplate> &templatesWrittenWhenMissing();

/// One version of a template as a build of this program wrote it into data folders.
struct ShippedTemplate {
    const char *fileName;
    const char *sha256;  // of its bytes, in lower-case hex
};

/// Every version of the program's own templates that a build has written, the current ones
/// included. A template holding one of them byte for byte is the program's, never edited.
const QList<ShippedTemplate> &shippedTemplateVersions();

/// SHA-256 of the bytes, in lower-case hex.
QByteArray templateHash(const QByteArray &bytes);

bool hasResource(const QString &type, const QString &name);
/// The bytes of a resource. A missing resource is a fault of the build: std::logic_error.
QByteArray resourceBytes(const QString &type, const QString &name);

/// Writes the resource over the file. False, leaving the old file whole, when it cannot be
/// replaced (open in another program, no rights, a full disk).
bool SaveResource(const QString &name, const QString &type, const QString &path);

/// True when a template (or the icon) is in place: a file with something in it.
bool templatePresent(const QString &path);

/// Replaces each template of the data folder that is, byte for byte, one of the `shipped`
/// versions but not the one this build carries: an unedited template of an earlier build. A
/// template the office edited, or one that a newer build wrote, matches none and stays as it
/// is. A template that cannot be replaced now stays too (tried again at the next start).
/// Returns the files replaced.
QStringList ReplaceSupersededTemplates(const QString &dataFolder,
                                       const QList<ShippedTemplate> &shipped = shippedTemplateVersions());

/// Writes the icon into the program folder and every template missing (or empty) in the data folder.
/// Templates this build does not carry are left out. Returns the files written.
QStringList WriteMissingFiles(const QString &programFolder, const QString &dataFolder);

}  // namespace vatrix
