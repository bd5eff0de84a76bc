#include "applications/disposition_numbering.h"
#include "applications/numbering_dialog.h"
#include "core/dialogs/problem_balloon.h"
#include "list_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

const int kMonth = MonthKey(u"11.2026");
// The old and new dates differ in day and month, so the short form dd.MM is enough to tell a
// renumbered row from an untouched one.
const QDate kOldDate(2026, 1, 5);
const QDate kNewDate(2026, 11, 20);

// Applications 1..10 of the month except 4, with mixed statuses, all carrying disposition "OLD".
// Number 3 appears twice (imported data); another month holds number 2.
void seed(Store &store)
{
    // Key 111 has number 11, just past the range 1 to 10 used below. Key 202 lies in the next
    // month and must come through every case unchanged.
    struct Row {
        qint64 key, number;
        const char *status, *modified;
        int month;
    } rows[] = {{101, 1, "APROBAT", "", kMonth},  {102, 2, "RESPINS", "", kMonth},  {103, 3, "APROBAT", "X", kMonth},
                {113, 3, "APROBAT", "", kMonth},  {105, 5, "APROBAT", "", kMonth},  {106, 6, "RESPINS", "", kMonth},
                {107, 7, "APROBAT", "X", kMonth}, {108, 8, "APROBAT", "", kMonth},  {109, 9, "APROBAT", "", kMonth},
                {110, 10, "RESPINS", "", kMonth}, {111, 11, "APROBAT", "", kMonth}, {202, 2, "APROBAT", "", kMonth + 1}};
    for (const Row &r : rows) {
        addApplication(store, {r.key, r.month, r.number, QStringLiteral("NUME %1").arg(r.key), r.status, r.modified});
        // Every row starts with a number and a date, so both renumbering and clearing leave a
        // visible trace.
        store.db().exec("UPDATE Cereri SET NR_DISP='OLD', DATADISP=? WHERE NRCRT=?", {kOldDate, r.key});
    }
}

// "key=number@dd.MM" for every row, by key.
QStringList dispositions(Store &store)
{
    QStringList out;
    // Ordering by key keeps the list comparable from one call to the next. A cleared row has an
    // empty number and no date, and so reads "101=@".
    dbf::Query q(store.db(), "SELECT NRCRT, NR_DISP, DATADISP FROM Cereri ORDER BY NRCRT");
    while (q.next())
        out << QStringLiteral("%1=%2@%3").arg(q.integer(0)).arg(q.text(1), q.date(2).toString("dd.MM"));
    return out;
}

}  // namespace

TEST(DispositionNumbering, CasesOverTheMonth)
{
    struct Case {
        const char *what;
        // The braces below give, in order, the first and last application number, the first
        // disposition number, the date, whether to clear the others, whether all share one number,
        // and the category.
        DispositionNumbering numbering;
        int numbered;
        QStringList expected;  // rows that differ from "OLD@05.01"
    } cases[] = {
        {"all, consecutive, in application order; missing 4 uses no number",
         {1, 10, 100, kNewDate, false, false, DispositionCategory::All},
         10,
         {"101=100@20.11", "102=101@20.11", "103=102@20.11", "113=103@20.11", "105=104@20.11", "106=105@20.11",
          "107=106@20.11", "108=107@20.11", "109=108@20.11", "110=109@20.11"}},
        {"plain approvals share one number",
         {1, 10, 7, kNewDate, false, true, DispositionCategory::Approved},
         5,
         {"101=7@20.11", "113=7@20.11", "105=7@20.11", "108=7@20.11", "109=7@20.11"}},
        {"approvals with modification",
         {1, 10, 50, kNewDate, false, false, DispositionCategory::ApprovedWithChanges},
         2,
         {"103=50@20.11", "107=51@20.11"}},
        {"rejections",
         {2, 6, 9, kNewDate, false, false, DispositionCategory::Rejected},
         2,
         {"102=9@20.11", "106=10@20.11"}},
        {"clearing the others with a range of one",
         {5, 5, 33, kNewDate, true, false, DispositionCategory::All},
         1,
         {"101=@", "102=@", "103=@", "105=33@20.11", "106=@", "107=@", "108=@", "109=@", "110=@", "111=@", "113=@"}},
        {"a range that selects nothing still clears when asked", {40, 50, 1, kNewDate, true, false, DispositionCategory::All}, 0,
         {"101=@", "102=@", "103=@", "105=@", "106=@", "107=@", "108=@", "109=@", "110=@", "111=@", "113=@"}},
        {"last below first changes nothing", {5, 4, 1, kNewDate, true, false, DispositionCategory::All}, 0, {}},
        {"first number 0 changes nothing", {1, 10, 0, kNewDate, true, false, DispositionCategory::All}, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each case keeps the numbers given by one case out of the next.
        SessionFixture f;
        seed(*f.store);
        // The expectation starts as the seeded table and takes over only the listed rows, so
        // unlisted rows are checked to be unchanged.
        QStringList expected = dispositions(*f.store);
        for (const QString &change : c.expected) {
            const QString key = change.section(u'=', 0, 0);
            for (QString &row : expected)
                if (row.startsWith(key + u'='))
                    row = change;
        }
        QList<std::pair<int, int>> steps;
        // Both applications with number 3 count, each with a disposition of its own: the first
        // case gives 10 for numbers 1 to 10 although 4 is missing.
        EXPECT_EQ(NumberDispositions(*f.store, kMonth, c.numbering, [&](int done, int total) { steps << std::pair{done, total}; }),
                  c.numbered);
        EXPECT_EQ(dispositions(*f.store), expected);
        // Refused inputs make no promise about progress. Accepted ones report once more than the
        // rows numbered, so ten rows give eleven calls, and even an empty selection reports (0,
        // 0).
        if (checkNumbering(c.numbering) == NumberingProblem::None) {
            ASSERT_EQ(steps.size(), c.numbered + 1);
            EXPECT_EQ(steps.back(), std::pair(c.numbered, c.numbered));
        }
    }
}

TEST(DispositionNumbering, ChecksInOrder)
{
    // Most of these inputs have more than one problem, which fixes the order of the checks: {5, 1,
    // 0} is also reversed, but the zero is reported first. A range of one application, 5 to 5, is
    // valid.
    EXPECT_EQ(checkNumbering({0, 0, 0}), NumberingProblem::FromZero);
    EXPECT_EQ(checkNumbering({1, 0, 0}), NumberingProblem::ToZero);
    EXPECT_EQ(checkNumbering({5, 1, 0}), NumberingProblem::FirstNumberZero);
    EXPECT_EQ(checkNumbering({5, 1, 1}), NumberingProblem::RangeReversed);
    EXPECT_EQ(checkNumbering({5, 5, 1}), NumberingProblem::None);
}

TEST(DispositionNumbering, AFailureLeavesEveryRowAsItWas)
{
    SessionFixture f;
    seed(*f.store);
    const QStringList before = dispositions(*f.store);
    // The data folder's Cereri turns read-only under the running numbering.
    EXPECT_THROW(NumberDispositions(*f.store, kMonth, {1, 10, 100, kNewDate, true, false, DispositionCategory::All},
                                    [&](int done, int) {
                                        // By the time the callback throws, some rows may already
                                        // be changed, and clearing was asked for as well. The
                                        // exception must pass through to the caller and undo all
                                        // of it.
                                        if (done == 3)
                                            throw dbf::DbError(QStringLiteral("disc plin"));
                                    }),
                 dbf::DbError);
    EXPECT_EQ(dispositions(*f.store), before);
    // and the store is usable afterwards
    EXPECT_EQ(NumberDispositions(*f.store, kMonth, {1, 1, 5, kNewDate, false, false, DispositionCategory::All}), 1);
}

TEST(NumberingDialog, RefusesBadInputsAndRemembersChoices)
{
    SessionFixture f;
    seed(*f.store);
    TNrDispozF d;
    d.prepare(*f.store, kMonth);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Numerotare Dispozitii");
    auto *from = d.findChild<QLineEdit *>("NumericEdit1");
    auto *to = d.findChild<QLineEdit *>("NumericEdit2");
    auto *first = d.findChild<QLineEdit *>("NumericEdit3");
    auto *numberButton = d.findChild<QPushButton *>("BitBtn1");
    auto *category = d.findChild<QComboBox *>("DoarDispozitiile");
    auto *same = d.findChild<QCheckBox *>("NrFix");
    EXPECT_EQ(from->text(), "0");

    auto type = [](QLineEdit *edit, const QString &text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    const QStringList before = dispositions(*f.store);
    QTest::mouseClick(numberButton, Qt::LeftButton);
    EXPECT_EQ(dialogs::ProblemBalloon::instance().text(), "Numar incorect!");
    type(from, "5");
    type(to, "4");
    type(first, "1");
    QTest::mouseClick(numberButton, Qt::LeftButton);
    EXPECT_EQ(dialogs::ProblemBalloon::instance().text(), "Intervalul ales este incorect!");
    EXPECT_EQ(dispositions(*f.store), before);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.numbered());

    category->setCurrentIndex(1);  // "Aprobate" checks the shared number
    EXPECT_TRUE(same->isChecked());
    category->setCurrentIndex(3);
    EXPECT_FALSE(same->isChecked());
    category->setCurrentIndex(1);

    // Enter moves on, from the date too; Enter on "Numeroteaza" numbers
    type(to, "9");
    d.findChild<QDateEdit *>("DataDisp")->setDate(kNewDate);
    d.findChild<QDateEdit *>("DataDisp")->setFocus();
    QTest::keyClick(d.findChild<QDateEdit *>("DataDisp"), Qt::Key_Return);
    EXPECT_EQ(d.focusWidget(), category);
    EXPECT_FALSE(d.numbered());
    d.findChild<QPushButton *>("BitBtn1")->setFocus();
    QTest::keyClick(d.findChild<QPushButton *>("BitBtn1"), Qt::Key_Return);
    EXPECT_TRUE(d.numbered());
    EXPECT_EQ(f.lastText(), "\rDispozitiile au fost numerotate.");
    EXPECT_TRUE(dispositions(*f.store).contains("105=1@20.11"));
    EXPECT_TRUE(dispositions(*f.store).contains("109=1@20.11"));

    d.prepare(*f.store, kMonth);
    EXPECT_EQ(to->text(), "0");
    EXPECT_EQ(category->currentIndex(), 1);
    EXPECT_EQ(d.numbering().date, kNewDate);
    EXPECT_TRUE(same->isChecked());
}
