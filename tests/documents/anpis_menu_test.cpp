// The main window's "Export Date ANPIS - XML": the folder asked for, the question before an
// existing file is replaced, and the messages of each outcome.

#include "core/dbf/sql_database.h"
#include "core/dialogs/progress_window.h"
#include "ui/main_window.h"

#include "../dialogs/modal_helper.h"
#include "../windows/session_fixture.h"
#include "qt_printers.h"

#include <QAction>
#include <QDirIterator>
#include <QFileDialog>
#include <QTest>

#include <gtest/gtest.h>

using namespace vatrix;
using vatrix::testing::SessionFixture;

namespace {

// Finds the action by its exact text at any depth below the window and takes the first match;
// nullptr when there is none, which the test must check before it triggers anything.
QAction *menuAction(TForm3 &window, const QString &text)
{
    for (QAction *action : window.findChildren<QAction *>())
        if (action->text() == text)
            return action;
    return nullptr;
}

// A file that cannot be opened gives the same empty result as an empty one, so the checks on it
// compare with text that must be there.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One window is used for all outcomes in turn. The messages are cleared before each further step,
// because the counts would otherwise include those of the step before.
TEST(AnpisMenu, AsksForTheFolderAndBeforeReplacingAndTellsTheOutcome)
{
    SessionFixture f;
    f.office.uatName = QStringLiteral("ALBESTI");
    f.office.county = QStringLiteral("ALBA");
    f.office.fiscalCode = QStringLiteral("4562198");
    f.session->setWorkMonth(QStringLiteral("11.2026"));
    // The least that qualifies: an aid of 90 in the work month, with neither CNP nor members.
    f.store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, SUBSEMN, TOTAL) VALUES (1, ?, 1, 'POP ION', 90)"),
                       {f.session->workMonthKey()});
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("Date_4562198v2.xml"));
    TForm3 window(*f.session);
    QAction *action = menuAction(window, QStringLiteral("Export Date ANPIS - XML"));
    ASSERT_TRUE(action);

    // Must be called before the action is triggered, since the trigger does not return while the
    // dialog is open. The inner function runs later, when choose has already ended, so it keeps
    // the folder and the title pointer as copies; the pointer's target has to live until then.
    auto choose = [&](const QString &folder, QString *title = nullptr) {
        whenModal<QFileDialog>([folder, title](QFileDialog *dialog) {
            if (title)
                *title = dialog->windowTitle();
            if (folder.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(folder);
            // QFileDialog::accept is protected, while the same virtual method is public in
            // QDialog; the cast makes the call possible and still runs the file dialog's own
            // version.
            static_cast<QDialog *>(dialog)->accept();
        });
    };

    QString title;
    choose(out.path(), &title);
    action->trigger();
    EXPECT_EQ(title, QStringLiteral("Alegeti directorul unde punem XML-ul"));
    // A single message: the target does not exist yet, so there was no question.
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, QStringLiteral("Export Date ANPIS"));
    EXPECT_EQ(f.messages[0].text, QStringLiteral("\rXML-ul a fost creat: Date_4562198v2.xml\rTrimiteti-l la ANPIS!"));
    EXPECT_EQ(f.messages[0].kind, dialogs::Information);
    EXPECT_TRUE(contents(target).contains("titcont=\"POP ION\""));
    EXPECT_FALSE(dialogs::TContor::instance().isVisible());

    // an existing file: Nu keeps it, Da replaces it
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write("<old/>");
    // Closed before the export so that the bytes are on file and no handle of the test is in the
    // way.
    old.close();
    f.messages.clear();
    f.answer = dialogs::Nu;
    choose(out.path());
    action->trigger();
    // After Nu the question is the sole message; a second one would mean that the export went on.
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, QStringLiteral("Extragere date ANPIS-XML"));
    EXPECT_EQ(f.messages[0].text, QStringLiteral("\r Fisierul Date_4562198v2.xml exista!\rDoriti sa-l inlocuim?"));
    EXPECT_EQ(f.messages[0].buttons, dialogs::Da | dialogs::Nu);
    EXPECT_EQ(f.messages[0].kind, dialogs::Warning);
    EXPECT_EQ(contents(target), QByteArray("<old/>"));

    f.messages.clear();
    f.answer = dialogs::Da;
    choose(out.path());
    action->trigger();
    // Da gives two messages, the question and then the outcome, hence index 1 below.
    ASSERT_EQ(f.messages.size(), 2);
    EXPECT_EQ(f.messages[1].title, QStringLiteral("Export Date ANPIS"));
    EXPECT_TRUE(contents(target).contains("titcont=\"POP ION\""));

    // the folder dialog cancelled: nothing at all
    f.messages.clear();
    choose(QString());
    action->trigger();
    EXPECT_TRUE(f.messages.isEmpty());

    // a month without aid: the error, no file
    f.session->setWorkMonth(QStringLiteral("12.2026"));
    QTemporaryDir empty;
    choose(empty.path());
    action->trigger();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, QStringLiteral("Export ANPIS"));
    EXPECT_EQ(f.messages[0].text, QStringLiteral("\rNu aveti nicio cerere aprobata!"));
    EXPECT_EQ(f.messages[0].kind, dialogs::Error);
    EXPECT_TRUE(QDir(empty.path()).isEmpty());

    // the office settings are checked before any folder is asked for
    f.office.fiscalCode.clear();
    f.messages.clear();
    action->trigger();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].text, QStringLiteral("\rCompletati la Administrare Codul Fiscal"));
}

TEST(AnpisMenu, AFiscalCodeThatIsNotDigitsIsRefusedBeforeAnyFolderIsAskedFor)
{
    SessionFixture f;
    f.office.uatName = QStringLiteral("ALBESTI");
    f.office.county = QStringLiteral("ALBA");
    f.office.fiscalCode = QStringLiteral("/../../../x/Date_1");
    f.session->setWorkMonth(QStringLiteral("11.2026"));
    f.store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, SUBSEMN, TOTAL) VALUES (1, ?, 1, 'POP ION', 90)"),
                       {f.session->workMonthKey()});
    QTemporaryDir out;
    const QString chosen = out.filePath(QStringLiteral("a/b/c"));
    ASSERT_TRUE(QDir().mkpath(chosen + QStringLiteral("/Date_")));
    ASSERT_TRUE(QDir().mkpath(out.filePath(QStringLiteral("x"))));
    TForm3 window(*f.session);
    QAction *action = menuAction(window, QStringLiteral("Export Date ANPIS - XML"));
    ASSERT_TRUE(action);
    // Should the folder be asked for after all, it is given, so that what is written shows.
    bool asked = false;
    whenModal<QFileDialog>([&asked, chosen](QFileDialog *dialog) {
        asked = true;
        dialog->setDirectory(chosen);
        static_cast<QDialog *>(dialog)->accept();
    });
    action->trigger();
    EXPECT_FALSE(asked);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, QStringLiteral("Raport AJPIS"));
    EXPECT_EQ(f.messages[0].text,
              QStringLiteral("\rCodul Fiscal de la Administrare (/../../../x/Date_1) trebuie sa contina numai cifre!"));
    EXPECT_EQ(f.messages[0].kind, dialogs::Error);
    QDirIterator files(out.path(), QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext()) << files.next().toStdString();
}

}  // namespace
