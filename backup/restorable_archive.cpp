#include "backup/restorable_archive.h"

#include "core/dbf/dbf_table.h"
#include "core/store.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vatrix::backup {
namespace {

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

ArchiveCheck damaged(const QString &archive, const QString &reason)
{
    return {ArchiveFault::Damaged,
            QStringLiteral("Salvarea %1 nu este o salvare Vatrix care poate fi incarcata: %2").arg(native(archive), reason),
            {}};
}

bool isTable(const QString &name)
{
    return QFileInfo(name).suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<QString> tableShapeProblem(const QString &path, qint64 *records)
{
    const QString name = QFileInfo(path).fileName();
    QString error;
    const auto shape = dbf::readTableShape(path, &error);
    if (!shape)
        return error;
    if (records)
        *records = shape->recordCount;
    const qint64 expected = shape->expectedSize();
    if (shape->fileSize < expected) {
        const qint64 room = shape->recordLength > 0 ? (shape->fileSize - shape->headerLength) / shape->recordLength : 0;
        return QStringLiteral("%1: antetul declara %2 inregistrari, dar fisierul are loc pentru %3")
            .arg(name)
            .arg(shape->recordCount)
            .arg(std::max<qint64>(room, 0));
    }
    if (shape->fileSize > expected + 1)
        return QStringLiteral("%1: antetul declara %2 inregistrari, dar fisierul are %3 octeti in plus")
            .arg(name)
            .arg(shape->recordCount)
            .arg(shape->fileSize - expected);
    return std::nullopt;
}

ArchiveCheck unpackForRestore(const QString &archive, const QString &folder, const ProgressCallback &progress)
{
    ArchiveCheck check;
    const QDir unpacked(folder);
    if (unpacked.exists() && !unpacked.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        check.fault = ArchiveFault::Local;
        check.detail = QStringLiteral("Folderul %1 nu este gol").arg(native(folder));
        return check;
    }
    ArchiveLimits exact;
    exact.refuseTrailingBytes = true;
    if (!unpackArchive(archive, folder, &check.detail, progress, exact, &check.fault))
        return check;
    // Each name comes once (the reader sees to it), so the folder holds exactly the entries.
    QList<ArchiveEntry> entries;
    for (const QFileInfo &file : unpacked.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        entries.append({file.fileName(), file.size()});
    if (entries.isEmpty())
        return damaged(archive, QStringLiteral("nu contine niciun fisier"));
    for (const ArchiveEntry &entry : entries) {
        if (isWorkingFileName(entry.name))
            return damaged(archive, QStringLiteral("contine %1, un fisier de lucru al programului, nu o data").arg(entry.name));
    }

    for (const QString &table : Store::tableNames()) {
        const QString fileName = table + QStringLiteral(".dbf");
        const bool there = std::any_of(entries.cbegin(), entries.cend(), [&](const ArchiveEntry &e) {
            return e.size > 0 && e.name.compare(fileName, Qt::CaseInsensitive) == 0;
        });
        if (!there)
            return damaged(archive, QStringLiteral("lipseste tabela %1").arg(fileName));
    }
    for (const ArchiveEntry &entry : entries) {
        if (!isTable(entry.name) || entry.size == 0)
            continue;
        const QString path = unpacked.filePath(entry.name);
        QString error;
        const auto fields = dbf::readFields(path, &error);
        if (!fields)
            return damaged(archive, error.replace(path, entry.name));
        if (const auto problem = tableShapeProblem(path))
            return damaged(archive, QString(*problem).replace(path, entry.name));
        const QString table = QFileInfo(entry.name).completeBaseName();
        if (const auto problem = programTableFieldsProblem(table, *fields))
            return damaged(archive, *problem);
    }
    check.files = entries;
    return check;
}

}  // namespace vatrix::backup
