// Saves pictures of the program's windows (PNG) into the folder given on the command line, so
// their look can be reviewed without clicking through the program:
//   QT_QPA_PLATFORM=offscreen build/tools/vatrix_screens /tmp/screens

#include "app/startup_window.h"
#include "backup/backup_window.h"
#include "core/dialogs/message_dialog.h"
#include "core/dialogs/progress_window.h"
#include "core/session.h"
#include "months/period_window.h"
#include "months/working_months.h"
#include "ui/log_view.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

using namespace vatrix;

namespace {

QString outFolder;

void save(QWidget *w, const QString &name)
{
    w->show();
    QApplication::processEvents();
    w->grab().save(outFolder + u'/' + name + QStringLiteral(".png"));
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    outFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(outFolder);

    QTemporaryDir root;
    const QString data = root.filePath("Data");
    QDir().mkpath(data);
    Settings settings(data, root.path(), root.filePath("machine.ini"));
    Store store(data, settings);
    store.CreateMissingTables();
    OfficeSettings office = OfficeSettings::defaults();
    Session session({root.path(), data, data, root.filePath("Temp"), {}}, settings, store, office, "BIROU-1 - ana");
    session.setWorkMonth(QStringLiteral("11.2026"));

    TForm1 startup;
    startup.setStatus(QStringLiteral("Verific baza de date ..."));
    startup.setProgress(3, 6);
    save(&startup, QStringLiteral("startup_window"));
    startup.hide();

    const struct { int kind; const char *name; const char *title; const char *text; int buttons; } messages[] = {
        {dialogs::Warning, "message_warning", "Stergere luna", "Doriti sa sterg luna 11.2026\rcu toate cererile aferente?",
         dialogs::Da | dialogs::Nu},
        {dialogs::Error, "message_error", "Greseala!", "PAROLA INCORECTA !", dialogs::OK},
        {dialogs::Information, "message_information", "Informatie", "\rSalvare incheiata cu succes !", dialogs::OK},
        {dialogs::Confirmation, "message_confirmation", "Salvare Automata", "\rDoriti sa facem o copie la datele de azi?",
         dialogs::Da | dialogs::Nu},
    };
    for (const auto &m : messages) {
        QTimer::singleShot(200, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->inherits("vatrix::dialogs::TErori")) {
                    w->grab().save(outFolder + u'/' + QString::fromLatin1(m.name) + QStringLiteral(".png"));
                    w->close();
                }
        });
        dialogs::Mesaj(QString::fromLatin1(m.title), QString::fromLatin1(m.text), m.buttons, m.kind);
    }

    for (int i = 1; i <= 3; ++i)
        session.log().LogAction(QStringLiteral("Adaugare Cerere %1 - POPESCU ION").arg(i));
    TForm3 mainWindow(session);
    mainWindow.setWindowTitle(QStringLiteral("Vatrix  ver.1.0029"));
    mainWindow.setStatusText(QStringLiteral("Lucru local."));
    mainWindow.resize(1280, 120);
    save(&mainWindow, QStringLiteral("main_window_locked"));
    mainWindow.login = [](TForm3::Rights) { return TForm3::Administrator; };
    QMetaObject::invokeMethod(mainWindow.findChild<QObject *>(QStringLiteral("MButAdm")), "click");
    save(&mainWindow, QStringLiteral("main_window"));

    dialogs::TContor &progress = dialogs::TContor::instance();
    progress.setDescr(QStringLiteral("Recalculez cererile..."));
    progress.setMaximum(10);
    progress.Begin();
    for (int i = 0; i < 6; ++i)
        progress.Step();
    save(&progress, QStringLiteral("progress_window"));
    progress.End();

    WorkingMonths(data).save({QStringLiteral("11.2026"), QStringLiteral("10.2026")});
    TPerioadaF months(session);
    months.prepare();
    save(&months, QStringLiteral("months_window"));

    TLogView log;
    log.load(store);
    save(&log, QStringLiteral("log_view"));

    TForm21 backupWindow(session);
    save(&backupWindow, QStringLiteral("backup_window"));
    return 0;
}
