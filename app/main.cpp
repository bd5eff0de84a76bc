// Vatrix: the register of heating-aid applications.

#include "app/app_context.h"
#include "app/startup.h"
#include "app/startup_window.h"
#include "core/dialogs/message_dialog.h"
#include "core/file_utils.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

using namespace vatrix;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vatrix"));
    QLocale::setDefault(QLocale::c());  // numbers and dates never follow the machine's locale

    AppContext context = AppContext::forInstalledProgram(QCoreApplication::applicationDirPath());

    TForm1 startupWindow;
    startupWindow.show();

    QMainWindow mainWindow;
    int exitCode = 0;
    StartupHooks hooks;
    hooks.status = [&](const QString &text) { startupWindow.setStatus(text); };
    hooks.progress = [&](int position, int maximum) { startupWindow.setProgress(position, maximum); };
    hooks.error = [&](const QString &title, const QString &text) {
        dialogs::Mesaj(title, text, dialogs::OK, dialogs::Error);
    };
    StartupSequence startup(context, hooks);

    QTimer::singleShot(100, [&] {
        try {
            startup.run(QCoreApplication::arguments().mid(1));
        } catch (const std::exception &e) {
            startupWindow.hide();
            dialogs::Mesaj(QStringLiteral("Eroare"), QString::fromUtf8(e.what()), dialogs::OK, dialogs::Error);
            exitCode = 1;
            QApplication::quit();
            return;
        }
        startupWindow.hide();
        mainWindow.setWindowTitle(StartupSequence::caption());
        mainWindow.setCentralWidget(new QLabel(QStringLiteral("Luna in lucru: ")
                                               + startup.settings().ReadSetting(QStringLiteral("VARIABILE"),
                                                                                QStringLiteral("LUNA_LUCRU"))));
        mainWindow.statusBar()->showMessage(startup.statusText());
        mainWindow.resize(900, 600);
        mainWindow.show();
    });
    const int result = app.exec();
    DeleteFolder(context.temporaryFolder);
    return exitCode ? exitCode : result;
}
