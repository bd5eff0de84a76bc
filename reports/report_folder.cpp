#include "reports/report_folder.h"

#include "core/file_utils.h"
#include "core/platform/file_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace vatrix {

QString ReportFile::path() const
{
    return QDir(folder).filePath(name);
}

bool ReportFile::exists() const
{
    return QFileInfo::exists(path());
}

QString replacementQuestion(const ReportFile &file)
{
    if (!file.exists())
        return {};
    return QStringLiteral("\r Fisierul ") + file.name + QStringLiteral(" exista!\rDoriti sa-l inlocuim?");
}

bool deliverWorkFile(const QString &document, const QString &target, QString *error)
{
    if (QDir().mkpath(QFileInfo(target).absolutePath()) && moveFileReplacing(document, target, error))
        return true;
    QFile::remove(document);
    return false;
}

FileSet::FileSet(QString folder) : folder_(QDir::cleanPath(std::move(folder))) {}

FileSet::~FileSet() = default;

bool FileSet::fail(const QString &error)
{
    error_ = error;
    return false;
}

bool FileSet::open()
{
    names_.clear();
    error_.clear();
    scratch_.reset();
    if (!QDir().mkpath(folder_))
        return fail(QStringLiteral("Nu pot crea folderul %1").arg(QDir::toNativeSeparators(folder_)));
    // What a process killed in the middle of its set left here goes first; a live one's stays.
    removeLeftoversOfEndedProcesses(folder_, {QStringLiteral(".vatrix-set-*")});
    // Inside the target folder: the only place sure to be on its disk (its parent may not be).
    auto scratch = std::make_unique<QTemporaryDir>(folder_ + QStringLiteral("/.vatrix-set-") + processTag()
                                                   + QStringLiteral("XXXXXX"));
    if (!scratch->isValid())
        return fail(QStringLiteral("Nu pot crea un folder de lucru in %1: %2")
                        .arg(QDir::toNativeSeparators(folder_), scratch->errorString()));
    scratch_ = std::move(scratch);
    return true;
}

bool FileSet::write(const QString &name, const QByteArray &bytes)
{
    if (!scratch_)
        return fail(QStringLiteral("Nu pot scrie fisierul %1: setul nu este deschis")
                        .arg(QDir::toNativeSeparators(QDir(folder_).filePath(name))));
    AtomicFile file(scratch_->filePath(name));
    if (!file.open() || !file.write(bytes) || !file.commit())
        // named as the user will look for it: in the target folder
        return fail(QString(file.errorString()).replace(QDir::toNativeSeparators(scratch_->path()),
                                                        QDir::toNativeSeparators(folder_)));
    if (!names_.contains(name))
        names_ << name;
    return true;
}

bool FileSet::commit(const QStringList &previous)
{
    if (!scratch_)
        return fail(QStringLiteral("Nu pot scrie in folderul %1: setul nu este deschis").arg(QDir::toNativeSeparators(folder_)));
    const QString aside = scratch_->filePath(QStringLiteral(".vechi"));
    if (!QDir().mkpath(aside))
        return fail(QStringLiteral("Nu pot crea un folder de lucru in %1").arg(QDir::toNativeSeparators(folder_)));
    const QDir target(folder_);
    QStringList replaced = previous;
    replaced += names_;
    replaced.removeDuplicates();
    QStringList movedAside, placed;
    // Whatever was moved comes back, in the reverse order, when a rename is refused.
    auto undo = [&] {
        for (const QString &name : placed)
            platform::RenameReplacing(target.filePath(name), scratch_->filePath(name), nullptr);
        for (const QString &name : movedAside)
            platform::RenameReplacing(aside + u'/' + name, target.filePath(name), nullptr);
        platform::SyncFolder(folder_);
    };
    QString reason;
    for (const QString &name : replaced) {
        if (!QFileInfo(target.filePath(name)).isFile())
            continue;
        if (!platform::RenameReplacing(target.filePath(name), aside + u'/' + name, &reason)) {
            undo();
            return fail(QStringLiteral("Nu pot inlocui fisierul %1: %2").arg(QDir::toNativeSeparators(target.filePath(name)), reason));
        }
        movedAside << name;
    }
    for (const QString &name : names_) {
        if (!platform::RenameReplacing(scratch_->filePath(name), target.filePath(name), &reason)) {
            undo();
            return fail(QStringLiteral("Nu pot scrie fisierul %1: %2").arg(QDir::toNativeSeparators(target.filePath(name)), reason));
        }
        placed << name;
    }
    platform::SyncFolder(folder_);
    scratch_.reset();  // the previous set goes with the scratch folder
    return true;
}

}  // namespace vatrix
