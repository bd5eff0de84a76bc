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
#include "applications/application_editor.h"
#include "applications/applications_list.h"
#include "applications/member_dialog.h"
#include "applications/supplement_dialog.h"
#include "ui/admin_window.h"
#include "ui/log_view.h"
#include "ui/login_dialog.h"
#include "ui/main_window.h"
#include "ui/month_status_window.h"
#include "reports/output_record.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

using namespace vatrix;

namespace {

// Set once at the start of main; save() and the message box timer both build their file paths from
// it.
QString outFolder;

// Shows the widget, lets the pending layout and paint events run, then writes its picture. The
// widget stays visible afterwards, so a caller that wants it gone must hide it.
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

    // Every other window is a child of the main window, as in the program, so that its look
    // (and anything the main window's own look passes on) shows here as the clerk sees it.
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
    mainWindow.activateWindow();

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


    dialogs::TContor &progress = dialogs::TContor::instance();
    progress.setDescr(QStringLiteral("Recalculez cererile..."));
    progress.setMaximum(10);
    progress.Begin();
    for (int i = 0; i < 6; ++i)
        progress.Step();
    save(&progress, QStringLiteral("progress_window"));
    progress.End();

    WorkingMonths(data).save({QStringLiteral("11.2026"), QStringLiteral("10.2026")});
    TPerioadaF months(session, &mainWindow);
    months.prepare();
    save(&months, QStringLiteral("months_window"));

    TLogView log(&mainWindow);
    log.load(store);
    save(&log, QStringLiteral("log_view"));

    TForm21 backupWindow(session, &mainWindow);
    save(&backupWindow, QStringLiteral("backup_window"));

    TForm5 login(&mainWindow);
    save(&login, QStringLiteral("login"));

    office.uatName = QStringLiteral("ALBESTI");
    office.county = QStringLiteral("ALBA");
    office.countyCode = QStringLiteral("01");
    office.fiscalCode = QStringLiteral("12345674");
    office.mayor = QStringLiteral("POPESCU ION");
    office.save(settings);
    TForm4 administration(office, settings, {root.path(), data, data, false}, &mainWindow);
    administration.LoadSettings();
    save(&administration, QStringLiteral("administration"));

    // a month of applications as an office has them
    const char *names[] = {"POPESCU ION", "IONESCU MARIA", "GEORGESCU VASILE", "MUNTEANU ELENA", "STAN GHEORGHE",
                           "DUMITRU ANA", "RUSU NICOLAE", "MATEI IOANA", "SERBAN STEFAN", "FLOREA DANIELA"};
    const char *places[] = {"ALBESTI", "VALEA MARE", "SATU NOU"};
    for (int i = 0; i < 10; ++i) {
        const bool approved = i % 4 != 3;
        store.db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, LUNADEC, NR_CERE, DATACERE, NR_LUNI, SUBSEMN, CNP, TITT, "
                                       "LOCALIT, ADRESA, NR_DISP, DATADISP, STATUT, NR_MEMBRI, TVENIT, VENITM, CUANTUM, VALMAX, "
                                       "CUAJUT, SUMAL, SUMAG, TARIF, NRCAM, COPII14) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                        {i + 1, session.workMonthKey(), session.workMonthKey(), 101 + i, QDate(2026, 11, 3 + i), 5,
                         QString::fromLatin1(names[i]), QStringLiteral("1800101%1").arg(100000 + i * 7919),
                         QString::fromLatin1(names[i]), QString::fromLatin1(places[i % 3]),
                         QStringLiteral("Str. Principala nr. %1").arg(10 + i), QString::number(201 + i), QDate(2026, 11, 20),
                         approved ? QStringLiteral("APROBAT") : QStringLiteral("RESPINS"), 1 + i % 4, QString::number(800 + 137 * i),
                         QString::number((800 + 137 * i) / (1 + i % 4)), approved ? QStringLiteral("80") : QStringLiteral("0"),
                         approved ? QStringLiteral("340.00") : QStringLiteral("0"), QStringLiteral("X"),
                         i % 2 ? QStringLiteral("20") : QStringLiteral("0"), i % 3 ? QStringLiteral("0") : QStringLiteral("10"),
                         QStringLiteral("250.0000"), 1 + i % 4, i % 3});
    }
    TCereriF list(session, &mainWindow);
    list.open();
    list.resize(1280, 640);
    save(&list, QStringLiteral("applications_list"));

    // The first household in the editor, with its members and a gas supplement.
    store.db().exec(QStringLiteral("UPDATE Cereri SET FURNT='TERMOFICARE SA', CODCLT='TF-10442', NRCONT='C 2231/2019', "
                                   "ASOC='ASOCIATIA DE PROPRIETARI 12', FURNG='DISTRIGAZ NORD', CODCLG='G-88120', "
                                   "PODG='RO001E5431', TITG='POPESCU ION', CNPG=CNP, CNPT=CNP, STCIV='C', SITSCOL='M', "
                                   "SITPROF='salariat', NR_MEMBRI=3, TVENIT='1500', COPII14=1, NRCAM=3 WHERE NRCRT=1"));
    const char *members[][4] = {{"POPESCU ION", "1800304125843", "1000", "beneficiar"},
                                {"POPESCU ANA", "2820601125847", "500", "partener"},
                                {"POPESCU DAN", "5150910125849", "0", "copil"}};
    for (int m = 0; m < 3; ++m)
        store.db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES (?,1,?,?,?,?)"),
                        {m + 1, QString::fromLatin1(members[m][0]), QString::fromLatin1(members[m][1]),
                         QString::fromLatin1(members[m][2]), QString::fromLatin1(members[m][3])});
    TAddCerereF editor(session, &list);
    editor.beginExisting(QStringLiteral("1"));
    save(&editor, QStringLiteral("application_editor"));
    editor.memberDialog().setValues({QStringLiteral("POPESCU ANA"), QString::fromLatin1(members[1][1]),
                                     Currency::fromLei(500), QStringLiteral("partener")});
    editor.memberDialog().prepare(QStringLiteral("Modificare membru"), QStringLiteral("2"));
    save(&editor.memberDialog(), QStringLiteral("member_dialog"));
    editor.supplementDialog().Prepare(u'E');
    editor.supplementDialog().setValues({QStringLiteral("ELECTRICA FURNIZARE"), QStringLiteral("E-5512"),
                                         QStringLiteral("RO005E1203"), QStringLiteral("POPESCU ION"),
                                         QString::fromLatin1(members[0][1]), true});
    editor.supplementDialog().prepareExecute(QStringLiteral("Supliment Electrica"));
    save(&editor.supplementDialog(), QStringLiteral("supplement_dialog"));

    // A month half done: the dispositions and the payment statement made, an application changed
    // since, then the ANPIS file made; the other outputs not yet; a backup made today.
    const QString backups = root.filePath("Salvari");
    QDir().mkpath(backups);
    QFile backup(backups + QStringLiteral("/01012027_0.VRX"));
    backup.open(QIODevice::WriteOnly);
    backup.write("VRX");
    backup.close();
    settings.WriteMachine(QStringLiteral("CALESALVARI"), backups);
    recordOutput(session.log(), store.db(), QStringLiteral("dispozitii"), session.workMonth(),
                 root.filePath("Temp/Dispozitie0.rtf"));
    recordOutput(session.log(), store.db(), QStringLiteral("situatie-plati"), session.workMonth(),
                 QStringLiteral("Stat.xls"));
    store.db().exec(QStringLiteral("UPDATE Cereri SET NR_DISP='' WHERE NRCRT=4"));
    recordOutput(session.log(), store.db(), QStringLiteral("anpis"), session.workMonth(),
                 root.filePath("Iesire/Date_12345674v2.xml"));
    TMonthStatusF status(session, [](const QString &) {}, &mainWindow);
    status.load();
    save(&status, QStringLiteral("month_status"));
    return 0;
}
