/*
 * Drives the main window through simulated clicks and key presses and checks what it shows, asks
 * and opens. A fixture supplies a session over a temporary data folder and records messages
 * instead of showing them, so a test reads the outcome from its message list. The login, the
 * windows to open and the backup folder are callbacks on the window, which the tests replace with
 * small lambdas. One test checks the log view in the same way, against entries written through the
 * session.
 */
#include "session_fixture.h"
#include "ui/main_window.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using vatrix::testing::SessionFixture;

namespace {
// Uses isHidden() rather than isVisible(): the window itself is not shown in the rights test, so
// isVisible() would be false for all its buttons. The name must exist in the form, as the result
// of findChild is not checked.
bool visible(TForm3 &w, const char *name) { return !w.findChild<QToolButton *>(name)->isHidden(); }
}  // namespace

TEST(MainWindow, RightsDecideTheWorkingButtons)
{
    SessionFixture f;
    TForm3 window(*f.session);
    for (const char *name : {"MBut1", "MBut2", "MBut3", "MBut4"})
        EXPECT_FALSE(visible(window, name)) << name;
    EXPECT_TRUE(visible(window, "MButAdm"));
    EXPECT_TRUE(visible(window, "ExitB"));

    int administrationOpened = 0;
    window.openAdministration = [&] { ++administrationOpened; };
    window.login = [](TForm3::Rights) { return TForm3::User; };
    // With nobody logged in, this click asks for a login. An ordinary user comes back, so the
    // administration must stay closed.
    QTest::mouseClick(window.findChild<QToolButton *>("MButAdm"), Qt::LeftButton);
    EXPECT_EQ(window.rights(), TForm3::User);
    EXPECT_TRUE(visible(window, "MBut2"));
    EXPECT_EQ(administrationOpened, 0);
    window.login = [](TForm3::Rights) { return TForm3::Administrator; };
    QTest::mouseClick(window.findChild<QToolButton *>("MButAdm"), Qt::LeftButton);
    // Two clicks are sent but one opening is expected: gaining administrator rights takes a click
    // of its own.
    QTest::mouseClick(window.findChild<QToolButton *>("MButAdm"), Qt::LeftButton);
    EXPECT_EQ(window.rights(), TForm3::Administrator);
    EXPECT_EQ(administrationOpened, 1);
}

TEST(MainWindow, ReportSettingsAreCheckedInOrder)
{
    SessionFixture f;
    // The office settings start from defaults. Filling one at a time makes the next message
    // appear, which fixes the order name, county, fiscal code, month; an empty answer means that
    // nothing is missing.
    EXPECT_EQ(reportSettingsProblem(*f.session), "\rCompletati la Administrare denumirea UAT!");
    f.office.uatName = "ALBESTI";
    EXPECT_EQ(reportSettingsProblem(*f.session), "\rAlegeti la Administrare Judetul!");
    f.office.county = "ALBA";
    EXPECT_EQ(reportSettingsProblem(*f.session), "\rCompletati la Administrare Codul Fiscal");
    f.office.fiscalCode = "12345674";
    EXPECT_EQ(reportSettingsProblem(*f.session), "\rAlegeti mai intai luna de la butonul Perioada!");
    f.session->setWorkMonth("11.2026");
    EXPECT_EQ(reportSettingsProblem(*f.session), "");

    // F2 before any login still runs the check
    SessionFixture g;
    TForm3 window(*g.session);
    window.show();
    window.activateWindow();
    // Key presses reach the window's shortcut only while the window is active, so the test stops
    // here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F2);
    ASSERT_FALSE(g.messages.isEmpty());
    EXPECT_EQ(g.messages.last().title, "Raport AJPIS");
    EXPECT_EQ(g.lastText(), "\rCompletati la Administrare denumirea UAT!");
}

TEST(MainWindow, CloseSequenceQuestions)
{
    struct Case {
        bool loggedIn;
        QString backupFolder;
        bool expectQuestion;
    };
    // A question needs both a login and a real folder: a folder without a login asks nothing, and
    // "-" stands for automatic backup switched off.
    const Case cases[] = {{false, "/tmp/x", false}, {true, "-", false}, {true, "/tmp/x", true}};
    for (const Case &c : cases) {
        // A fresh fixture for each case keeps messages from one round out of the next.
        SessionFixture f;
        TForm3 window(*f.session);
        window.login = [](TForm3::Rights) { return TForm3::User; };
        window.automaticBackupFolder = [&] { return c.backupFolder; };
        window.show();
        if (c.loggedIn)
            QTest::mouseClick(window.findChild<QToolButton *>("MButAdm"), Qt::LeftButton);
        window.close();
        EXPECT_EQ(!f.messages.isEmpty(), c.expectQuestion) << c.backupFolder.toStdString();
        // The fixture answers Da by default, so wherever the question is asked the save is also
        // decided.
        EXPECT_EQ(window.saveDecided(), c.expectQuestion);
        if (c.expectQuestion)
            EXPECT_EQ(f.messages.last().text, "\rDoriti sa facem o copie la datele de azi?");
    }
}

TEST(MainWindow, BackupModeAsksToSaveTheArchive)
{
    // The archive path given here puts the session in backup mode. The question must then come
    // even though the automatic backup folder is "-", and it must be the only one.
    SessionFixture f("/tmp/opened.VRX");
    TForm3 window(*f.session);
    window.login = [](TForm3::Rights) { return TForm3::User; };
    window.automaticBackupFolder = [] { return QStringLiteral("-"); };
    window.show();
    QTest::mouseClick(window.findChild<QToolButton *>("MButAdm"), Qt::LeftButton);
    f.answer = dialogs::Nu;
    window.close();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, "Salvare modificari");
    EXPECT_FALSE(window.saveDecided());
}

#include "core/query_model.h"
#include "core/widgets/banded_table.h"
#include "ui/log_view.h"

TEST(LogView, ShowsTheEntriesNewestSelected)
{
    SessionFixture f;
    // Fixed times with single-digit hours, minutes and seconds let the checks below see the zero
    // padding, as in 08:03:09.
    f.session->log().LogAction("Pornire program", QDateTime(QDate(2023, 11, 5), QTime(8, 0, 1)));
    f.session->log().LogAction("Adaugare Cerere 12 - POP ION", QDateTime(QDate(2023, 11, 5), QTime(8, 3, 9)));
    TLogView view;
    view.load(*f.store);
    ASSERT_EQ(view.model()->rowCount(), 2);
    EXPECT_EQ(view.model()->displayText(1, 0), "05.11.2023");
    EXPECT_EQ(view.model()->displayText(1, 1), "08:03:09");
    EXPECT_EQ(view.model()->displayText(1, 2), "Adaugare Cerere 12 - POP ION");
    EXPECT_EQ(view.model()->displayText(1, 3), "TEST - tester");
    auto *grid = view.findChild<BandedTable *>("Grid");
    // Row 1 holds the later entry, so the order is oldest first with the selection on the last
    // row.
    EXPECT_EQ(grid->currentRow(), 1);
    ASSERT_EQ(grid->bandedHeader()->bands().size(), 1);
    EXPECT_EQ(grid->bandedHeader()->bands()[0].title, "Data si ora");
}

TEST(MainWindow, F2OpensTheListWhenTheSettingsAreComplete)
{
    SessionFixture f;
    f.office.uatName = "ALBESTI";
    f.office.county = "ALBA";
    f.office.fiscalCode = "12345674";
    f.session->setWorkMonth("11.2026");
    TForm3 window(*f.session);
    int opened = 0;
    window.openApplications = [&] { ++opened; };
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F2);  // before any login, with the buttons hidden
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(f.messages.isEmpty());
    // Emptying one setting on the same window shows that the check runs again at each press: the
    // count stays at 1 and the message names the missing code.
    f.office.fiscalCode.clear();
    QTest::keyClick(&window, Qt::Key_F2);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(f.lastText(), "\rCompletati la Administrare Codul Fiscal");
}
