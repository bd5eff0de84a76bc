// Vatrix: the register of heating-aid applications.

#include "app/app_context.h"
#include "app/lock_question.h"
#include "app/startup.h"
#include "app/startup_window.h"
#include "applications/application_editor.h"
#include "applications/applications_list.h"
#include "backup/automatic_backup.h"
#include "backup/backup_window.h"
#include "core/dialogs/message_dialog.h"
#include "core/dialogs/qt_translations.h"
#include "core/file_utils.h"
#include "core/platform/single_instance.h"
#include "core/session.h"
#include "months/working_months.h"
#include "ui/admin_window.h"
#include "ui/login_dialog.h"
#include "ui/main_window.h"
#include "ui/recalculation.h"

#include <QApplication>
#include <QTimer>
#include "core/text/clock.h"

using namespace vatrix;

namespace {

// The day's automatic backup, or the save into the opened archive, after the main window closed.
void runAutomaticBackup(const Session &session, const AppContext &context, const Settings &settings)
{
    QString target;
    const backup::BackupResult result =
        backup::automaticBackup({context.dataFolder, context.temporaryFolder}, context.openedArchive,
                                settings.ReadMachine(QStringLiteral("CALESALVARI")), vatrix::clock::today(), &target);
    Q_UNUSED(session);
    if (!result.ok)
        dialogs::Mesaj(result.title, result.message, dialogs::OK, dialogs::Error);
}

// An error that no window catches (a table that cannot be written, say) is shown with its own
// text and the program goes on, instead of ending in the middle of the user's work.
class VatrixApplication : public QApplication {
public:
    using QApplication::QApplication;
    // Modal windows dispatch their events through here too, so an exception from a click handler
    // is caught at this level and does not reach the try blocks in main(). Only std::exception and
    // its descendants are caught.
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            dialogs::Mesaj(QStringLiteral("Eroare"), QString::fromUtf8(e.what()), dialogs::OK, dialogs::Error);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char *argv[])
{
    VatrixApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vatrix"));
    QLocale::setDefault(QLocale::c());  // numbers and dates never follow the machine's locale
    dialogs::installQtTranslations(app);
    InstallLockQuestion();  // a PC frozen with a lock held is met with a question, not an endless wait

    platform::SingleInstance instance(QStringLiteral("Vatrix"));
    if (!instance.claim())
        return 0;  // the running program was asked to come to the front

    AppContext context = AppContext::forInstalledProgram(QCoreApplication::applicationDirPath());

    auto *startupWindow = new TForm1;
    startupWindow->show();

    StartupHooks hooks;
    hooks.status = [&](const QString &text) { startupWindow->setStatus(text); };
    hooks.progress = [&](int position, int maximum) { startupWindow->setProgress(position, maximum); };
    hooks.error = [&](const QString &title, const QString &text) { dialogs::Mesaj(title, text, dialogs::OK, dialogs::Error); };
    StartupSequence startup(context, hooks);

    int exitCode = 0;
    QTimer::singleShot(100, [&] {
        try {
            startup.run(QCoreApplication::arguments().mid(1));
        } catch (const std::exception &e) {
            startupWindow->hide();
            dialogs::Mesaj(QStringLiteral("Eroare"), QString::fromUtf8(e.what()), dialogs::OK, dialogs::Error);
            exitCode = 1;
            QApplication::quit();
            return;
        }
        startupWindow->hide();
        startupWindow->unsetCursor();

        Session session({context.programFolder, context.dataFolder, context.localDataFolder, context.temporaryFolder,
                         context.openedArchive},
                        startup.settings(), startup.store(), startup.office(), context.logUser);
        try {
            WorkingMonths::finishInterruptedDeletion(session);
        } catch (const std::exception &) {
            // A table held by another user: the month's deletion cut short is finished at a later start.
        }
        TForm3 mainWindow(session);
        mainWindow.setWindowTitle(StartupSequence::caption());
        mainWindow.setStatusText(startup.statusText());
        QObject::connect(&instance, &platform::SingleInstance::activationRequested, &mainWindow, [&] {
            if (mainWindow.isMinimized())
                mainWindow.showNormal();
            mainWindow.raise();
            mainWindow.activateWindow();
        });
        TForm5 loginPrompt(&mainWindow);
        mainWindow.login = [&](TForm3::Rights rights) {
            return TForm3::Rights(LoginFlow::Login(startup.settings(), loginPrompt, rights));
        };
        TForm4 administration(startup.office(), startup.settings(),
                              {context.programFolder, context.dataFolder, context.localDataFolder,
                               context.mode() == WorkMode::Network},
                              &mainWindow);
        administration.LoadSettings();
        administration.setRecalculation([&] { Recalculeaza(session); });
        mainWindow.openAdministration = [&] {
            if (administration.Execute())
                mainWindow.closeWithoutQuestions();  // a new server folder takes effect at the next start
        };
        TCereriF applications(session, &mainWindow);
        TAddCerereF applicationEditor(session, &applications);
        applications.editor = [&](std::optional<qint64> key) { return applicationEditor.editAndStore(key); };
        mainWindow.openApplications = [&] { applications.ShowList(); };
        TForm21 backupWindow(session, &mainWindow);
        mainWindow.openBackupWindow = [&] { return backupWindow.Execute(); };
        mainWindow.automaticBackupFolder = [&] { return administration.automaticBackupFolder(); };
        try {
            if (mainWindow.Run())
                runAutomaticBackup(session, context, startup.settings());
        } catch (const std::exception &e) {
            dialogs::Mesaj(QStringLiteral("Eroare"), QString::fromUtf8(e.what()), dialogs::OK, dialogs::Error);
            exitCode = 1;
        }
        QApplication::quit();
    });
    const int result = app.exec();
    delete startupWindow;
    startup.releaseTemporaryFolder();
    return exitCode ? exitCode : result;
}
