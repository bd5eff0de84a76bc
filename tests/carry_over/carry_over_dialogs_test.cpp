// The dialogs of the month's bulk edits: what each refuses with its balloon, and what it accepts.
#include "core/text/clock.h"
#include "applications/application_date_dialog.h"
#include "applications/choose_month_dialog.h"
#include "applications/month_count_dialog.h"
#include "applications_list/list_test_support.h"
#include "core/dialogs/problem_balloon.h"
#include "core/text/month_key.h"
#include "dialogs/modal_helper.h"
#include "months/working_months.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// Drives three modal dialogs through simulated keys and clicks, then reads what they refused or
// accepted. A refusal leaves the dialog open and puts its text in the problem balloon, which is
// one shared instance; this helper gives that text, or an empty string while the balloon is
// hidden. Because the instance outlives a check, the tests hide it before the next attempt, or an
// old text could pass for a new one. Accepted input is checked through the dialog's getters and,
// for dates, in the database.
QString balloon()
{
    return dialogs::ProblemBalloon::instance().isVisible() ? dialogs::ProblemBalloon::instance().text() : QString();
}

// Selecting the old text first makes the typed keys replace it. An empty text sends no keys and so
// leaves the field as it was, which is why a caller that wants an empty field clears it
// beforehand.
void type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

TEST(ChooseMonthDialog, ListsTheOtherMonthsAndRefusesNoChoice)
{
    SessionFixture f;
    WorkingMonths(f.data).save({"12.2026", "11.2026", "10.2026"});
    TAddLuna d;
    d.prepare("Adaugare cereri din luna", f.data, "11.2026");
    d.show();
    auto *list = d.findChild<QListWidget *>("ListBox1");
    auto *chosen = d.findChild<QPushButton *>("BitBtn1");
    EXPECT_EQ(d.windowTitle(), "Adaugare cereri din luna");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "12.2026");
    EXPECT_EQ(list->item(1)->text(), "10.2026");
    EXPECT_EQ(d.chosenMonth(), "12.2026");  // the first is selected

    // Row -1 removes the selection that prepare made, the only way here to press the button with
    // months listed but none chosen.
    list->setCurrentRow(-1);
    QTest::mouseClick(chosen, Qt::LeftButton);
    EXPECT_EQ(balloon(), "Alegeti mai intai o luna!");
    EXPECT_TRUE(d.isVisible());
    dialogs::ProblemBalloon::instance().hide();

    // no list of months at all: nothing to choose
    QFile::remove(WorkingMonths(f.data).path());
    // The same dialog is prepared again, so a count of 0 also shows that the two earlier entries
    // were dropped.
    d.prepare("Sterge cereri din luna", f.data, "11.2026");
    EXPECT_EQ(list->count(), 0);
    QTest::mouseClick(chosen, Qt::LeftButton);
    EXPECT_EQ(balloon(), "Alegeti mai intai o luna!");
    EXPECT_TRUE(d.isVisible());
    dialogs::ProblemBalloon::instance().hide();

    // Enter on the list chooses
    WorkingMonths(f.data).save({"12.2026", "11.2026", "10.2026"});
    // The handler is set up before Execute, which returns only once the dialog is closed. With
    // 11.2026 left out, row 1 is 10.2026.
    whenModal<TAddLuna>([](TAddLuna *shown) {
        auto *l = shown->findChild<QListWidget *>("ListBox1");
        l->setCurrentRow(1);
        QTest::keyClick(l, Qt::Key_Return);
    });
    // The dialog is still open from show() above; it is hidden so that Execute opens it afresh.
    d.hide();
    EXPECT_TRUE(d.Execute("Adaugare cereri din luna", f.data, "11.2026"));
    EXPECT_EQ(d.chosenMonth(), "10.2026");
    // Escape gives no month
    whenModal<TAddLuna>([](TAddLuna *shown) { QTest::keyClick(shown, Qt::Key_Escape); });
    EXPECT_FALSE(d.Execute("Adaugare cereri din luna", f.data, "11.2026"));
}

TEST(MonthCountDialog, RefusesZeroAndAboveFiveAndKeepsTheLastNumber)
{
    TFNrLuni d;
    d.show();
    EXPECT_EQ(d.windowTitle(), "Modificare Nr.luni");
    auto *edit = d.findChild<QLineEdit *>("NumericEdit1");
    auto *change = d.findChild<QPushButton *>("BitBtn1");
    for (const char *bad : {"6", "0", "9", ""}) {
        SCOPED_TRACE(bad);
        // The four cases expect the same text, so a balloon left from the previous one would hide
        // a missing refusal.
        dialogs::ProblemBalloon::instance().hide();
        edit->clear();
        type(edit, bad);
        QTest::mouseClick(change, Qt::LeftButton);
        EXPECT_EQ(balloon(), "Numar de luni incorect!");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    EXPECT_EQ(edit->text(), "0");  // an empty input counts as 0
    dialogs::ProblemBalloon::instance().hide();

    whenModal<TFNrLuni>([](TFNrLuni *shown) {
        auto *e = shown->findChild<QLineEdit *>("NumericEdit1");
        type(e, "3");
        QTest::keyClick(e, Qt::Key_Return);
    });
    d.hide();
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(d.months(), 3);
    whenModal<TFNrLuni>([](TFNrLuni *shown) { QTest::keyClick(shown, Qt::Key_Escape); });
    EXPECT_FALSE(d.Execute());
    // Escape gives up the second run, and the field still holds the 3 accepted in the first.
    EXPECT_EQ(edit->text(), "3");
}

TEST(ApplicationDateDialog, RefusesBadRangesThenDatesTheRangeOfTheWorkMonth)
{
    const vatrix::clock::FixedForScope fixedDay(QDate(2027, 1, 4));
    SessionFixture f;
    const int november = MonthKey(u"11.2026");
    for (qint64 n = 1; n <= 6; ++n)
        addApplication(*f.store, {n, november, n, QStringLiteral("NUME %1").arg(n)});
    addApplication(*f.store, {7, november - 1, 4, "ALTA LUNA"});
    TNrCereriF d;
    d.prepare(*f.store, "11.2026");
    d.show();
    EXPECT_EQ(d.windowTitle(), "Cereri");
    auto *from = d.findChild<QLineEdit *>("NumericEdit1");
    auto *to = d.findChild<QLineEdit *>("NumericEdit2");
    auto *put = d.findChild<QPushButton *>("BitBtn1");
    EXPECT_EQ(from->text(), "0");
    EXPECT_EQ(to->text(), "0");
    EXPECT_EQ(d.findChild<QDateEdit *>("DataCere")->date(), QDate(2027, 1, 4));  // today

    const struct {
        const char *from, *to, *balloon;
        QLineEdit *at;
    } refused[] = {
        {"0", "0", "Numar incorect!", from},
        {"3", "0", "Numar incorect!", to},
        {"5", "3", "Intervalul ales este incorect!", from},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.balloon);
        dialogs::ProblemBalloon::instance().hide();
        type(from, r.from);
        type(to, r.to);
        QTest::mouseClick(put, Qt::LeftButton);
        EXPECT_EQ(balloon(), r.balloon);
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.dated());
    }
    dialogs::ProblemBalloon::instance().hide();
    EXPECT_EQ(countOf(*f.store, "SELECT COUNT(*) FROM Cereri WHERE DATACERE<>'2026-11-03'"), 0);
    EXPECT_TRUE(f.messages.isEmpty());

    type(from, "3");
    type(to, "5");
    d.findChild<QDateEdit *>("DataCere")->setDate(QDate(2026, 11, 27));
    QTest::mouseClick(put, Qt::LeftButton);
    EXPECT_TRUE(d.dated());
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, "Cereri");
    EXPECT_EQ(f.messages[0].text, "Cererilor specificate li s-a setat data.");
    dbf::Query q(f.store->db(), "SELECT NRCRT FROM Cereri WHERE DATACERE='2026-11-27' ORDER BY NRCRT");
    QList<qint64> dated;
    while (q.next())
        dated << q.integer(0);
    EXPECT_EQ(dated, (QList<qint64>{3, 4, 5}));

    d.prepare(*f.store, "11.2026");
    EXPECT_EQ(from->text(), "0");
    EXPECT_FALSE(d.dated());
}
