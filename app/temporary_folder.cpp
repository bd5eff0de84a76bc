#include "app/temporary_folder.h"

#include "core/file_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>

namespace vatrix {
namespace {

const QString kMarkPrefix = QStringLiteral(".in-use");

// Two programs starting at the same moment must not both find the folder unused.
class ClaimGuard {
public:
    // Bounded: a frozen program holding it must not keep this one from starting.
    explicit ClaimGuard(const QString &folder) : lock_(folder + QStringLiteral(".lock")) { lock_.tryLock(5000); }

private:
    QLockFile lock_;
};

bool usedByAnother(const QString &folder, const QString &ownMark)
{
    removeLeftoversOfEndedProcesses(folder, {kMarkPrefix + u'*'});
    const QStringList marks = QDir(folder).entryList({kMarkPrefix + u'*'}, QDir::Files | QDir::Hidden);
    return std::any_of(marks.cbegin(), marks.cend(), [&](const QString &mark) { return mark != ownMark; });
}

}  // namespace

bool TemporaryFolderClaim::claim(const QString &folder)
{
    release();
    if (!QDir().mkpath(QFileInfo(folder).absolutePath()))
        return false;
    const ClaimGuard guard(folder);
    const QString mark = kMarkPrefix + processTag();
    if (QFileInfo(folder).isDir() && !usedByAnother(folder, mark))
        DeleteFolder(folder);
    if (!QDir().mkpath(folder))
        return false;
    QFile file(QDir(folder).filePath(mark));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    folder_ = folder;
    mark_ = file.fileName();
    return true;
}

void TemporaryFolderClaim::release()
{
    if (folder_.isEmpty())
        return;
    const ClaimGuard guard(folder_);
    QFile::remove(mark_);
    if (!usedByAnother(folder_, QString()))
        DeleteFolder(folder_);
    folder_.clear();
    mark_.clear();
}

}  // namespace vatrix
