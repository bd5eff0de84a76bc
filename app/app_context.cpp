#include "app/app_context.h"

#include "backup/data_folder_swap.h"
#include "core/file_utils.h"
#include "core/store.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

namespace vatrix {
namespace {

bool folderIsWritable(const QString &folder)
{
    return QDir().mkpath(folder) && folderAcceptsNewFiles(folder);
}

bool fileExistsAnyCase(const QString &folder, const QString &fileName)
{
    // The exact name is tried first; only a miss costs a listing of the folder, which matters on
    // file systems that tell upper from lower case.
    if (QFileInfo::exists(folder + u'/' + fileName))
        return true;
    for (const QString &entry : QDir(folder).entryList(QDir::Files))
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

bool AppContext::serverFolderComplete(const QString &folder)
{
    for (const QString &table : Store::tableNames())
        if (!fileExistsAnyCase(folder, table + QStringLiteral(".dbf")))
            return false;
    return true;
}

bool AppContext::tidyDataFolder(const QString &folder, QString *error)
{
    if (!QFileInfo(folder).isDir())
        return true;
    if (!backup::recoverInterruptedSwap(folder, error))
        return false;
    removeLeftoversOfEndedProcesses(folder, {QStringLiteral("*.tmp")});
    return true;
}

AppContext AppContext::forInstalledProgram(const QString &executableFolder)
{
    AppContext c;
    c.programFolder = QDir::cleanPath(executableFolder);
    if (!folderIsWritable(c.programFolder)) {
        const QString perUser = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        c.programFolder = QDir::cleanPath(perUser + QStringLiteral("/Vatrix"));
    }
    c.localDataFolder = c.dataFolder = c.programFolder + QStringLiteral("/Data");
    c.temporaryFolder = c.programFolder + QStringLiteral("/Temp");
    c.systemFolder = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                     + QStringLiteral("/Vatrix"));
    c.logUser = currentLogUser();
    return c;
}

QString AppContext::currentLogUser()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty())
        user = QStringLiteral("Necunoscut");
    // A computer called OFFICE-COMPUTER-01 is logged as OFFICE-COMPUTER.
    return QSysInfo::machineHostName().left(15) + QStringLiteral(" - ") + user;
}

}  // namespace vatrix
