// The document commands of the applications list: what each writes, opens and says.

#include "core/text/clock.h"
#include "applications/applications_list.h"
#include "reports/application_documents/choose_applications_dialog.h"

#include "core/dialogs/problem_balloon.h"
#include "dialogs/modal_helper.h"
#include "documents_test_support.h"

#include "core/text/formats.h"

#include <QAction>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// Drives the applications list through its named buttons and menu actions, then checks the file
// written, the path handed over for opening and the message shown. The fixture replaces the
// window's three hooks: the opener records each path in opened and returns openSucceeds, and the
// two choosers return range and personsTarget as they stand at the click, so a test sets those
// fields beforehand. click() empties messages first, so a message count belongs to one click,
// while opened grows until a test clears it. The hooks point into the fixture, which must
// therefore outlive the window.
struct CommandsFixture : DocumentsFixture {
    QStringList opened;
    std::optional<std::pair<qint64, qint64>> range;
    QString personsTarget;
    bool openSucceeds = true;

    std::unique_ptr<TCereriF> window()
    {
        auto w = std::make_unique<TCereriF>(*session);
        w->openDocument = [this](const QString &path) {
            opened << path;
            return openSucceeds;
        };
        w->chooseReferatRange = [this] { return range; };
        w->choosePersonsTable = [this] { return personsTarget; };
        w->open();
        return w;
    }
    void click(TCereriF &w, const char *name)
    {
        messages.clear();
        w.findChild<QPushButton *>(name)->click();
    }
    // Lists the files below root at every depth, without the folders. QDirIterator promises no
    // order, so the sort is what lets a list taken before a command be compared with one taken
    // after it.
    QStringList allFiles() const
    {
        QStringList files;
        QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        return files;
    }
};

}  // namespace

TEST(DocumentCommands, ApplicationFormsOfBothKindsOpenWithTheApplicantsValues)
{
    if (!haveUnrtf())
        GTEST_SKIP() << "unrtf is not installed";
    const struct {
        const char *action, *name, *surname, *firstName;
        bool income;
    } cases[] = {{"ListCereL", "POPESCU ION VASILE", "POPESCU", "ION VASILE", true},
                 {"ListCereS", "POPESCU ION VASILE", "POPESCU", "ION VASILE", false},
                 {"ListCereL", "POPESCU", "POPESCU", "..........", true}};
    qsizetype fullNameDots = -1;
    for (const auto &c : cases) {
        CommandsFixture f;
        f.add({1, 12, QString::fromUtf8(c.name), "1800101123456"});
        auto w = f.window();
        QAction *action = w->findChild<QAction *>(c.action);
        ASSERT_TRUE(action) << c.action;
        action->trigger();
        EXPECT_TRUE(f.messages.isEmpty()) << f.lastText().toStdString();
        ASSERT_EQ(f.opened.size(), 1) << c.action;
        EXPECT_TRUE(f.opened[0].startsWith(f.root.filePath("Documente/2026-11/Cereri/")))
            << "the office's kept copy of the form opens";
        const QString text = rtfText(f.opened[0]);
        ASSERT_FALSE(text.isEmpty()) << "unrtf could not read the form";
        for (const char *expected : {c.surname, c.firstName, "1800101123456", "03.11.2026", "VALEA MARE"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << c.action << " " << expected;
        if (c.income) {
            EXPECT_TRUE(text.contains("1234.50") && text.contains("617.25")) << c.action;
        }
        EXPECT_EQ(QRegularExpression(QStringLiteral("\\[[A-Za-z_]{2,}\\]")).match(text).captured(), QString())
            << "every placeholder of " << c.action << " is filled";
        // "[X]" is a filled check box. The template has dotted lines of its own: an empty first
        // name adds to them.
        const qsizetype dots = text.count(QStringLiteral(".........."));
        if (std::string(c.firstName) == "..........")
            EXPECT_GT(dots, fullNameDots);
        else if (std::string(c.action) == "ListCereL")
            fullNameDots = dots;
    }
}

TEST(DocumentCommands, InquiryIsMadeShownAndDeletedWithItsMessages)
{
    const vatrix::clock::FixedForScope fixedDay(QDate(2027, 2, 5));
    if (!haveUnrtf())
        GTEST_SKIP() << "unrtf is not installed";
    CommandsFixture f;
    f.add({1, 12, "POPESCU ION", "1800101123456"});
    f.add({2, 40, "POPESCU ION", "1800101123456", MonthKey(u"12.2026")});  // same person, next month
    auto w = f.window();
    const QString inquiry = QDir(f.data).filePath("A1800101123456.rtf");

    f.click(*w, "AnchShow");
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, "Arata Ancheta");
    EXPECT_EQ(f.messages[0].text, "\rLa aceasta Cerere, nu aveti Ancheta!\rApasati mai intai butonul Adauga!");
    EXPECT_EQ(f.messages[0].kind, dialogs::Error);
    f.click(*w, "AnchDel");
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, "Stergere Ancheta");
    EXPECT_EQ(f.messages[0].text, "\rLa aceasta Cerere nu aveti Ancheta!");
    EXPECT_TRUE(f.opened.isEmpty());

    f.click(*w, "AnchAdd");
    EXPECT_TRUE(f.messages.isEmpty()) << f.lastText().toStdString();
    ASSERT_EQ(f.opened, QStringList{inquiry});
    const QString text = rtfText(inquiry);
    for (const char *expected : {"POPESCU", "ION", "1800101123456", "1234.50", "617.25", "03.11.2026", "IONESCU MARIA",
                                 "VALEA MARE"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected;
    EXPECT_TRUE(text.contains(QStringLiteral("05.02.2027")));  // the inquiry is dated today

    // An existing inquiry is replaced only after a Da.
    QFile::resize(inquiry, 10);
    f.answer = dialogs::Nu;
    f.click(*w, "AnchAdd");
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].buttons, dialogs::Da | dialogs::Nu);
    EXPECT_EQ(QFileInfo(inquiry).size(), 10);
    f.answer = dialogs::Da;
    f.click(*w, "AnchAdd");
    EXPECT_GT(QFileInfo(inquiry).size(), 10);

    f.opened.clear();
    f.click(*w, "AnchShow");
    EXPECT_TRUE(f.messages.isEmpty());
    EXPECT_EQ(f.opened, QStringList{inquiry});

    // The next month's application of the same CNP shares the inquiry.
    f.session->setWorkMonth(QStringLiteral("12.2026"));
    w->open();
    f.answer = dialogs::Nu;
    f.click(*w, "AnchDel");
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].text, "Vreti sa stergeti ancheta?");
    EXPECT_EQ(f.messages[0].kind, dialogs::Warning);
    EXPECT_TRUE(QFileInfo::exists(inquiry));
    f.answer = dialogs::Da;
    f.click(*w, "AnchDel");
    EXPECT_EQ(f.messages.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(inquiry));

    // A file that cannot be deleted (here a folder in its place) says so.
    ASSERT_TRUE(QDir().mkpath(inquiry + "/held"));
    f.click(*w, "AnchDel");
    ASSERT_EQ(f.messages.size(), 2);
    EXPECT_EQ(f.messages[1].title, "Stergere Ancheta");
    EXPECT_EQ(f.messages[1].text, "Ancheta este deschisa! N-o pot sterge!");
    EXPECT_EQ(f.messages[1].kind, dialogs::Error);
}

TEST(DocumentCommands, ANameOrCnpWithPathPartsNeverNamesAFile)
{
    CommandsFixture f;
    f.add({1, 12, "../../EVIL/NAME ..", "../../x"});
    auto w = f.window();
    const QStringList before = f.allFiles();
    f.click(*w, "AnchAdd");
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].kind, dialogs::Error);
    EXPECT_EQ(f.allFiles(), before);
    f.click(*w, "AnchShow");
    EXPECT_EQ(f.messages[0].title, "Arata Ancheta");
    EXPECT_TRUE(f.opened.isEmpty());

    // The form of such an applicant is written all the same, under a name of its own.
    w->findChild<QAction *>("ListCereL")->trigger();
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(QFileInfo(f.opened[0]).dir().canonicalPath(), QDir(f.root.filePath("Documente/2026-11/Cereri")).canonicalPath());
    QStringList after = f.allFiles();
    after.removeAll(f.opened[0]);
    ASSERT_EQ(after.size(), before.size() + 1);
    for (const QString &file : before)
        after.removeAll(file);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(QFileInfo(after[0]).dir().canonicalPath(), QDir(f.temp + "/TmpL226").canonicalPath());
}

TEST(DocumentCommands, ReferatsForARangeOrTheMessageWhenItIsEmpty)
{
    if (!haveUnrtf())
        GTEST_SKIP() << "unrtf is not installed";
    CommandsFixture f;
    f.add({1, 12, "POPESCU ION", "1800101123456"});
    f.add({2, 13, "IONESCU ANA", "2800101123456"});
    auto w = f.window();

    f.click(*w, "BitBtn10");  // cancelled
    EXPECT_TRUE(f.messages.isEmpty());
    EXPECT_TRUE(f.opened.isEmpty());

    f.range = std::pair<qint64, qint64>{20, 25};
    f.click(*w, "BitBtn10");
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, "Listare Referate");
    EXPECT_EQ(f.messages[0].text, "Nu exista nici o cerere in intervalul 20 - 25 !");
    EXPECT_TRUE(f.opened.isEmpty());

    f.range = std::pair<qint64, qint64>{0, 9999999999};
    f.click(*w, "BitBtn10");
    EXPECT_TRUE(f.messages.isEmpty()) << f.lastText().toStdString();
    ASSERT_EQ(f.opened.size(), 1);
    const QString text = rtfText(f.opened[0]);
    EXPECT_GT(text.indexOf("IONESCU ANA"), text.indexOf("POPESCU ION"));
    EXPECT_TRUE(text.contains("domnului") && text.contains("doamnei"));

    // A document the desktop cannot open is said, not passed over.
    f.openSucceeds = false;
    f.click(*w, "BitBtn10");
    ASSERT_EQ(f.messages.size(), 2);  // then the folder that would not open either
    ASSERT_GE(f.opened.size(), 2);
    EXPECT_TRUE(f.messages[0].text.contains("\r" + f.opened[f.opened.size() - 2] + "\r"));
    EXPECT_TRUE(f.messages[1].text.contains(f.opened.last()));
}

TEST(DocumentCommands, PersonsExportSaysWhatHappened)
{
    CommandsFixture f;
    f.add({1, 12, "POPESCU ION", "1800101123456"});
    f.addMember(1, 1, "POPESCU ION", "1800101123456", "SOLICITANT");
    auto w = f.window();

    f.click(*w, "BitBtn14");  // cancelled
    EXPECT_TRUE(f.messages.isEmpty());

    f.personsTarget = QDir(f.root.path()).filePath("persoane.dbf");
    f.click(*w, "BitBtn14");
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, "Creare DBF Persoane");
    EXPECT_EQ(f.messages[0].text, "\rFisierul " + f.personsTarget + " a fost creat!");
    EXPECT_EQ(f.messages[0].kind, dialogs::Information);
    EXPECT_TRUE(QFileInfo(f.personsTarget).isFile());

    f.personsTarget = QDir(f.root.path()).filePath("held.dbf");
    // A folder with something in it takes the target's place, so no file can be created under that
    // name.
    ASSERT_TRUE(QDir().mkpath(f.personsTarget + "/inside"));
    f.click(*w, "BitBtn14");
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].text, "\rFisierul ales este in utilizare!");
    EXPECT_EQ(f.messages[0].kind, dialogs::Error);
}

TEST(DocumentCommands, RangeDialogRefusesAnEndBelowTheStartAndKeepsItsValues)
{
    TAlegeCere dialog;
    auto *cere0 = dialog.findChild<QLineEdit *>("Cere0");
    auto *cere1 = dialog.findChild<QLineEdit *>("Cere1");
    // Execute() blocks until the dialog closes, so the key presses must be arranged beforehand;
    // they run while it is open.
    whenModal<TAlegeCere>([&](TAlegeCere *d) {
        cere0->setText("");
        QTest::keyClicks(cere0, "15");
        QTest::keyClick(cere0, Qt::Key_Return);  // Enter moves to the end field
        EXPECT_TRUE(cere1->hasFocus() || QApplication::focusWidget() == cere1);
        cere1->setText("");
        QTest::keyClicks(cere1, "9");
        // 9 is below the start of 15, so the dialog stays open with the balloon. One more 9 makes
        // the end 99 and the same key then accepts.
        QTest::keyClick(cere1, Qt::Key_Return);  // Enter here lists: refused
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(dialogs::ProblemBalloon::instance().text(), "Interval incorect!");
        QTest::keyClicks(cere1, "9");  // 99
        QTest::keyClick(cere1, Qt::Key_Return);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.first(), 15);
    EXPECT_EQ(dialog.last(), 99);

    // The second run uses the same dialog object, which is why the field still holds 15. Escape
    // makes Execute() return false.
    whenModal<TAlegeCere>([&](TAlegeCere *d) {
        EXPECT_EQ(cere0->text(), "15");  // kept from the last use
        QTest::keyClicks(cere1, "12345678901");  // 10 digits at most
        EXPECT_LE(cere1->text().size(), 10);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.Execute());
}
