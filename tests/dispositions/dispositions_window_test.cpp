// The dispositions' dialogs and the "Listeaza Dispozitii" menu of the applications list.

#include "applications/applications_list.h"
#include "core/text/month_key.h"
#include "reports/dispositions/dispositions_dialogs.h"

#include "core/dialogs/problem_balloon.h"
#include "dialogs/modal_helper.h"
#include "dispositions_test_support.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

TEST(DispositionRangeDialog, RefusesADescendingRangeAndListsFromTheDate)
{
    TListDispF dialog;
    auto *first = dialog.findChild<QLineEdit *>("Disp0");
    auto *last = dialog.findChild<QLineEdit *>("Disp1");
    auto *date = dialog.findChild<QDateEdit *>("DataA");
    // the aid of the work month's dispositions starts with the next month, whatever today is
    const int december = MonthKey(u"12.2026");
    whenModal<TListDispF>([&](TListDispF *d) {
        EXPECT_EQ(date->date(), QDate(2027, 1, 1));
        EXPECT_EQ(first->text(), "1");
        EXPECT_EQ(last->text(), "1");
        first->setText("5");
        last->setText("2");
        d->findChild<QPushButton *>("BitBtn1")->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(dialogs::ProblemBalloon::instance().text(), "Intervalul ales este incorect!");
        last->setText("007");
        date->setDate(QDate(2027, 1, 15));
        date->setFocus();
        QTest::keyClick(date, Qt::Key_Return);  // Enter in the date lists
    });
    ASSERT_TRUE(dialog.Execute(december));
    EXPECT_EQ(dialog.first(), 5);
    EXPECT_EQ(dialog.last(), 7);
    EXPECT_EQ(last->text(), "7");  // cut to the whole number
    EXPECT_EQ(dialog.aidStart(), QDate(2027, 1, 15));

    whenModal<TListDispF>([&](TListDispF *d) {
        EXPECT_EQ(first->text(), "1");  // every showing starts again from 1 to 1
        EXPECT_EQ(date->date(), QDate(2027, 1, 15));  // the date as left, for the same work month
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.Execute(december));

    whenModal<TListDispF>([&](TListDispF *d) {
        EXPECT_EQ(date->date(), QDate(2027, 2, 1));  // another work month: proposed again
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.Execute(MonthKey(u"01.2027")));
}

// The dialog is built without settings and gets them through Execute, which fills the fields from
// section DISPCUM before showing and writes them back only when the user accepts.
TEST(UniqueDispositionDialog, AsksForANumberAndKeepsItsTexts)
{
    SessionFixture f;
    f.settings->WriteSetting("DISPCUM", "PERIOADA", "noiembrie 2026 - martie 2027");
    f.settings->WriteSetting("DISPCUM", "TRIBUNAL", "ARGES");
    TAlegeNrDisp dialog;
    auto *number = dialog.findChild<QLineEdit *>("NrDisp");
    auto *court = dialog.findChild<QLineEdit *>("Tribunal");
    whenModal<TAlegeNrDisp>([&](TAlegeNrDisp *d) {
        EXPECT_EQ(d->findChild<QLineEdit *>("Perioada")->text(), "noiembrie 2026 - martie 2027");
        EXPECT_EQ(court->text(), "ARGES");
        // "0" is the starting value and counts as no number, which is why the Enter below is
        // refused.
        EXPECT_EQ(number->text(), "0");
        court->setFocus();
        QTest::keyClick(court, Qt::Key_Return);  // Enter in the court lists: refused without a number
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(dialogs::ProblemBalloon::instance().text(),
                  "De emotie, ati uitat sa scrieti numarul de Dispozitie de listat!");
        number->setText("12");
        d->findChild<QLineEdit *>("DataPlatii")->setText("25.12.2026");
        court->setText("BUCURESTI");
        d->findChild<QPushButton *>("ListB")->click();
    });
    ASSERT_TRUE(dialog.Execute(*f.settings));
    EXPECT_EQ(dialog.number(), "12");
    // BUCURESTI has replaced the ARGES stored at the start, and DATAP, which this test had not
    // set, now holds the payment date.
    EXPECT_EQ(f.settings->ReadSetting("DISPCUM", "TRIBUNAL"), "BUCURESTI");
    EXPECT_EQ(f.settings->ReadSetting("DISPCUM", "DATAP"), "25.12.2026");

    whenModal<TAlegeNrDisp>([&](TAlegeNrDisp *d) {
        EXPECT_EQ(number->text(), "12");  // kept from the last use
        // CLUJ is typed and then abandoned with Escape, so the stored court must still be the
        // BUCURESTI of the accepted showing.
        court->setText("CLUJ");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.Execute(*f.settings));
    EXPECT_EQ(f.settings->ReadSetting("DISPCUM", "TRIBUNAL"), "BUCURESTI");  // a cancel stores nothing
}

// Applications list over the dispositions' data folder, with both dialogs and the document opener
// replaced. Tests set the answers in `range` and `unique` before triggering an entry; an empty
// optional plays a cancelled dialog.
struct DispositionMenu : DispositionsFixture, ::testing::Test {
    QStringList opened;
    std::optional<SeparateDispositionsRequest> range;
    std::optional<UniqueDispositionRequest> unique;
    // Kinds requested from the range hook, in order. Unlike `opened`, this list is not cleared by
    // trigger(), so it gathers the whole test's requests.
    QList<DispositionKind> asked;

    // Returns an opened window whose hooks capture this fixture, so the window must not outlive
    // the test body.
    std::unique_ptr<TCereriF> window()
    {
        auto w = std::make_unique<TCereriF>(*session);
        w->openDocument = [this](const QString &path) {
            opened << path;
            return true;
        };
        w->chooseDispositionRange = [this](DispositionKind kind) {
            asked << kind;
            // A copy is changed, so the kind always follows the menu entry and one `range` can
            // serve several entries in a row.
            auto r = range;
            if (r)
                r->kind = kind;
            return r;
        };
        w->chooseUniqueDisposition = [this] { return unique; };
        w->open();
        return w;
    }
    // Clears the records first, so what a test reads afterwards belongs to this action alone. A
    // failed ASSERT here leaves only this function, not the calling test.
    void trigger(TCereriF &w, const char *action)
    {
        messages.clear();
        opened.clear();
        QMenu *menu = w.findChild<QPushButton *>("DispAp")->menu();
        ASSERT_TRUE(menu);
        QAction *a = menu->findChild<QAction *>(action);
        ASSERT_TRUE(a) << action;
        a->trigger();
    }
};

TEST_F(DispositionMenu, EachEntryWritesItsDocumentAndOpensIt)
{
    if (!haveUnrtf())
        GTEST_SKIP() << "unrtf is not installed";
    add({.key = 1, .name = "ANA STABILITA", .number = "1"});
    add({.key = 2, .name = "BOGDAN MODIFICAT", .number = "1", .modification = "X"});
    add({.key = 3, .name = "CARMEN RESPINSA", .number = "1", .status = "RESPINS", .reason = "Lipsa acte"});
    auto w = window();
    QStringList captions;
    for (QAction *a : w->findChild<QPushButton *>("DispAp")->menu()->actions())
        captions << a->text();
    EXPECT_EQ(captions, QStringList({"Dispozitie Unica de Stabilire", "Dispozitie de Stabilire Separata",
                                     "Dispozitie de Modificare", "Dispozitie de Respingere"}));

    range = SeparateDispositionsRequest{DispositionKind::Establishment, 1, 1, QDate(2026, 12, 1)};
    const std::pair<const char *, const char *> entries[] = {
        {"ListDispA", "ANA STABILITA"}, {"ListDispAM", "BOGDAN MODIFICAT"}, {"DispRespB", "CARMEN RESPINSA"}};
    for (const auto &[action, name] : entries) {
        trigger(*w, action);
        ASSERT_EQ(opened.size(), 1) << action;
        EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
        // the office's kept copy opens, the one in the temporary folder goes at exit
        EXPECT_EQ(QFileInfo(opened[0]).dir().canonicalPath(), QDir(root.filePath("Documente/2026-11/Dispozitii")).canonicalPath());
        EXPECT_TRUE(QFileInfo(opened[0]).fileName().startsWith("Dispozitii de "));
        EXPECT_TRUE(rtfText(opened[0]).contains(QString::fromLatin1(name))) << action;
    }
    EXPECT_EQ(asked, QList<DispositionKind>({DispositionKind::Establishment, DispositionKind::Modification,
                                             DispositionKind::Rejection}));

    unique = UniqueDispositionRequest{"1", QDate(2026, 12, 1), "iarna", "25.12.2026", "ARGES"};
    trigger(*w, "DispozitieUnica1");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(".xls"));
    EXPECT_EQ(cellText(sheetOf(readXls(opened[0]), 1), 5, 2), "ANA STABILITA");
}

TEST_F(DispositionMenu, NothingToPrintIsToldAndACancelDoesNothing)
{
    add({.key = 1, .name = "ANA STABILITA", .number = "1"});
    auto w = window();
    // The only application has number 1, outside 2 to 4, so the entry must report the range and
    // open nothing.
    range = SeparateDispositionsRequest{DispositionKind::Establishment, 2, 4, QDate(2026, 12, 1)};
    trigger(*w, "DispRespB");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].title, "Listare dispozitii");
    EXPECT_EQ(messages[0].text, "\rNu exista nici un numar de dipozitie in intervalul 2 - 4 !");
    EXPECT_EQ(messages[0].buttons, dialogs::OK);
    EXPECT_EQ(messages[0].kind, dialogs::Error);
    EXPECT_TRUE(opened.isEmpty());

    unique = UniqueDispositionRequest{"3", QDate(2026, 12, 1), {}, {}, {}};
    trigger(*w, "DispozitieUnica1");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].title, "Listare Dispozitie Unica");
    EXPECT_EQ(messages[0].text, "\rNu exista Dipozitia Aprobata cu nr.3 !");

    // With both answers empty the hooks return what a cancelled dialog would.
    range.reset();
    unique.reset();
    trigger(*w, "ListDispA");
    trigger(*w, "DispozitieUnica1");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    // The listing looks back over the whole test: neither the refused entries nor the cancelled
    // ones may leave a document directly in the temporary folder.
    EXPECT_TRUE(QDir(temp).entryList({"Dispozitie*"}).isEmpty());
}

}  // namespace
