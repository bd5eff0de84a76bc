#include "app/startup.h"

#include "applications/aid_computation.h"
#include "core/action_log.h"
#include "backup/archive.h"
#include "core/embedded_files.h"
#include "core/file_utils.h"
#include "core/platform/file_association.h"

#include <QCoreApplication>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>
#include "core/text/clock.h"

namespace vatrix {
namespace {

void ensureFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("Nu pot crea folderul %1").arg(QDir::toNativeSeparators(folder)).toStdString());
}

}  // namespace

StartupSequence::StartupSequence(AppContext &context, StartupHooks hooks) : context_(context), hooks_(std::move(hooks)) {}

StartupSequence::~StartupSequence() = default;

QString StartupSequence::caption()
{
    return QStringLiteral("Vatrix  ver.") + QString::fromLatin1(kProgramVersion);
}

bool StartupSequence::serverFolderComplete(const QString &server)
{
    return AppContext::serverFolderComplete(server);
}

void StartupSequence::tidyDataFolder(const QString &folder)
{
    QString error;
    if (!AppContext::tidyDataFolder(folder, &error))
        throw std::runtime_error(error.toStdString());
}

void StartupSequence::prepareFolders()
{
    // What a run that was killed left in the temporary folder goes now, unless a running
    // program (another user's) still uses the folder.
    if (!temporaryFolder_.claim(context_.temporaryFolder))
        ensureFolder(context_.temporaryFolder);
    // The table engine keeps no per-session private folder, so nothing is made for one.
    ensureFolder(context_.dataFolder);
    // Before the first write into it (the settings below).
    tidyDataFolder(context_.dataFolder);

    // The machine settings must be writable; otherwise fall back to the program folder.
    ensureFolder(context_.systemFolder);
    {
        IniFile probe(context_.machineSettingsFile());
        QString error;
        if (!probe.write(QStringLiteral("94"), QStringLiteral("Test"), QStringLiteral("1"), &error))
            context_.systemFolder = context_.programFolder;
    }
    settings_ = std::make_unique<Settings>(context_.dataFolder, context_.programFolder, context_.machineSettingsFile());
    settings_->WriteMachine(QStringLiteral("CALE"), QDir::toNativeSeparators(context_.programFolder));
    settings_->WriteMachine(QStringLiteral("VER"), QString::fromLatin1(kProgramVersion));
    settings_->WriteSetting(QStringLiteral("94"), QStringLiteral("VER"), QString::fromLatin1(kProgramVersion));
}

void StartupSequence::chooseDataFolder()
{
    const QString server = settings_->ReadMachine(QStringLiteral("SERVER")).trimmed();
    if (server.isEmpty())
        return;
    // A restore cut short leaves the tables half in place: it is finished or undone before the
    // folder is judged.
    tidyDataFolder(server);
    if (serverFolderComplete(server)) {
        context_.dataFolder = QDir::cleanPath(server);
        settings_ = std::make_unique<Settings>(context_.dataFolder, context_.programFolder, context_.machineSettingsFile());
        return;
    }
    if (hooks_.error)
        hooks_.error(QStringLiteral("Conectare server"),
                     QStringLiteral("Baza de date ") + server + QStringLiteral("\rNU este accesibila sau este incompleta!")
                         + QStringLiteral("\rVerificati conexiunea si baza si reporniti programul!"));
}

void StartupSequence::prepareTables()
{
    store_ = std::make_unique<Store>(context_.dataFolder, *settings_);
    store_->CreateMissingTables();
    ActionLog(*store_, context_.logUser).TrimLog();
    previousVersion_ = store_->UpgradeDataFolder([this] { WriteMissingFiles(context_.programFolder, context_.dataFolder); },
                                                 [this](int rooms, Currency tariff, Currency percentage) {
                                                     return MonthlyMaximum(office_, rooms, tariff, percentage);
                                                 });
    // The program's own templates that an earlier build wrote give way to this build's; the ones
    // the office edited stay.
    ReplaceSupersededTemplates(context_.dataFolder);
}

void StartupSequence::readCommandLine(const QStringList &arguments)
{
    const QString candidate = arguments.value(0);
    // Without a file to open, the start is used to register the archive type. A file with another
    // suffix does neither and the start goes on as a normal one.
    if (candidate.isEmpty() || !QFileInfo(candidate).isFile()) {
        // failing to register (no rights) must not stop the start
        platform::registerArchiveType(QCoreApplication::applicationFilePath(), context_.programFolder + QStringLiteral("/ico1.ico"));
        return;
    }
    // Setting openedArchive is what switches mode() to Backup. The path is made absolute because
    // openArchive() later changes the current directory, which would make a relative path point
    // elsewhere.
    if (QFileInfo(candidate).suffix().toUpper() == QStringLiteral("VRX"))
        context_.openedArchive = QFileInfo(candidate).absoluteFilePath();
}

void StartupSequence::openArchive()
{
    // work on a scratch copy; the archive itself changes only when the user saves at exit
    const QString scratch = FreshTempFolder(context_.temporaryFolder, QStringLiteral("SAV"));
    if (scratch.isEmpty())
        throw std::runtime_error("Nu pot scrie pe harddisk!");
    // From here on the scratch folder stands in for the program folder, and both data folders are
    // the same. The mode is still Backup, since mode() looks at openedArchive before it compares
    // folders.
    context_.programFolder = scratch;
    context_.dataFolder = context_.localDataFolder = scratch + QStringLiteral("/Data");
    ensureFolder(context_.dataFolder);
    if (hooks_.status)
        hooks_.status(QStringLiteral("Deschid baza de date..."));
    QString error;
    if (!backup::unpackArchive(context_.openedArchive, context_.dataFolder, &error,
                               [this](qint64 position, qint64 maximum) {
                                   // A reported maximum of 0 is passed on as 1, because a progress
                                   // bar whose range is 0 to 0 shows a busy animation instead of a
                                   // share.
                                   if (hooks_.progress)
                                       hooks_.progress(int(position), int(std::max<qint64>(maximum, 1)));
                               }))
        // a partial copy saved back at exit would damage the archive: do not work on it
        throw std::runtime_error(error.toStdString());
    settings_ = std::make_unique<Settings>(context_.dataFolder, context_.programFolder, context_.machineSettingsFile());
    QDir::setCurrent(context_.programFolder);
}

void StartupSequence::run(const QStringList &arguments)
{
    if (context_.logUser.isEmpty())
        context_.logUser = AppContext::currentLogUser();
    if (hooks_.progress)
        hooks_.progress(0, 100);
    prepareFolders();
    readCommandLine(arguments);

    if (context_.mode() == WorkMode::Backup)
        openArchive();
    else
        chooseDataFolder();
    office_.load(*settings_);

    if (hooks_.status)
        hooks_.status(QStringLiteral("Verific baza de date ..."));
    prepareTables();

    int step = 0;
    if (hooks_.progress)
        hooks_.progress(0, 6);
    store_->WeeklyPack(vatrix::clock::today(), [&] {
        if (hooks_.progress)
            hooks_.progress(++step, 6);
    });

    switch (context_.mode()) {
    case WorkMode::Backup:
        statusText_ = QStringLiteral("Lucru in salvarea: ") + QFileInfo(context_.openedArchive).fileName().toUpper() + u'.';
        break;
    case WorkMode::Network:
        statusText_ = QStringLiteral("Lucru in retea: ") + QDir::toNativeSeparators(context_.dataFolder);
        break;
    case WorkMode::Local:
        statusText_ = QStringLiteral("Lucru local.");
        break;
    }
    store_->ReseedKeys();
    WriteMissingFiles(context_.programFolder, context_.dataFolder);
}

}  // namespace vatrix
