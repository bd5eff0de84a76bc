#include "months/add_month_dialog.h"
#include "months/period_window.h"
#include "core/dialogs/problem_balloon.h"
#include "months/working_months.h"
#include "session_fixture.h"
#include "core/dbf/os_file.h"
#include "core/platform/lock_wait.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/text/clock.h"
#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using vatrix::testing::SessionFixture;

namespace {

// Adds one application with one member. The member's own key is ten times the application's, so
// application 2 gets member 20; NRCRT links the two rows.
void addApplication(Store &store, int key, int month)
{
    store.db().exec("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN) VALUES (?,?,'X')", {key, month});
    store.db().exec("INSERT INTO Oameni (NROM, NRCRT, TITULAR) VALUES (?,?,'M')", {key * 10, key});
}

qint64 count(Store &store, const char *sql)
{
    dbf::Query q(store.db(), sql);
    // A COUNT query without grouping always gives one row, so the result of next() needs no check.
    q.next();
    return q.integer(0);
}

}  // namespace

TEST(WorkingMonths, AddChooseAndDeleteTheOnlyMonth)
{
    SessionFixture f;
    TPerioadaF window(*f.session);
    window.prepare();
    auto *combo = window.findChild<QComboBox *>("ComboBox1");
    auto *add = window.findChild<QPushButton *>("BitBtn1");

    // in January the add dialog answers November with last year's: the season's first year
    const vatrix::clock::FixedForScope january(QDate(2027, 1, 12));
    const QString thisYear = QStringLiteral("2026");
    QTimer::singleShot(0, [&] {
        auto *monthCombo = window.addDialog()->findChild<QComboBox *>("ComboBox1");
        auto *year = window.addDialog()->findChild<QLineEdit *>("AnulL");
        EXPECT_EQ(monthCombo->currentText(), "01");
        EXPECT_EQ(year->text(), "2027");
        EXPECT_FALSE(year->isReadOnly());
        monthCombo->setCurrentIndex(10);
        EXPECT_EQ(year->text(), "2026");
        QTest::mouseClick(window.addDialog()->findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    });
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(combo->currentText(), "11." + thisYear);
    EXPECT_EQ(f.session->workMonth(), "11." + thisYear);
    EXPECT_EQ(f.settings->ReadSetting("VARIABILE", "LUNA_LUCRU"), "11." + thisYear);
    EXPECT_FALSE(QFile::exists(f.data + "/Luni.lst"));  // written by "Memoreaza si inchide"

    // the same month again: refused with the balloon, nothing added
    QTimer::singleShot(0, [&] {
        window.addDialog()->findChild<QComboBox *>("ComboBox1")->setCurrentIndex(10);
        QTest::mouseClick(window.addDialog()->findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    });
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(window.months().size(), 1);
    EXPECT_EQ(dialogs::ProblemBalloon::instance().text(), "Luna aleasa exista deja!");

    QTest::mouseClick(window.findChild<QPushButton *>("BitBtn5"), Qt::LeftButton);
    EXPECT_EQ(WorkingMonths(f.data).load(), QStringList{"11." + thisYear});

    // deleting the only month removes the list file, the work month and the month's data
    const int key = MonthKey(QString("11." + thisYear));
    addApplication(*f.store, 1, key);
    addApplication(*f.store, 2, key + 1);
    window.prepare();
    QTest::mouseClick(window.findChild<QPushButton *>("BitBtn2"), Qt::LeftButton);
    ASSERT_EQ(f.messages.size(), 2);
    EXPECT_EQ(f.messages[0].title, "Stergere luna");
    EXPECT_EQ(f.messages[0].text, "Doriti sa sterg luna 11." + thisYear + "\rcu toate cererile aferente?");
    EXPECT_FALSE(QFile::exists(f.data + "/Luni.lst"));
    EXPECT_EQ(f.session->workMonth(), "");
    EXPECT_EQ(f.settings->ReadSetting("VARIABILE", "LUNA_LUCRU"), "");
    EXPECT_EQ(count(*f.store, "SELECT COUNT(*) FROM Cereri"), 1);
    EXPECT_EQ(count(*f.store, "SELECT COUNT(*) FROM Oameni WHERE NRCRT=2"), 1);
    EXPECT_EQ(count(*f.store, "SELECT COUNT(*) FROM Oameni"), 1);
}

TEST(WorkingMonths, DeleteAnsweredNoAndMonthNotInList)
{
    SessionFixture f;
    WorkingMonths(f.data).save({"02.2024", "01.2024"});
    f.session->setWorkMonth("05.2020");
    TPerioadaF window(*f.session);
    window.prepare();
    auto *combo = window.findChild<QComboBox *>("ComboBox1");
    EXPECT_EQ(combo->currentIndex(), -1);  // the work month is not in the list: no selection
    QTest::mouseClick(window.findChild<QPushButton *>("BitBtn2"), Qt::LeftButton);
    EXPECT_TRUE(f.messages.isEmpty());     // nothing chosen: nothing asked, nothing deleted
    EXPECT_EQ(window.months().size(), 2);
    // Selects "01.2024". With Nu as the answer the list must keep both months.
    combo->setCurrentIndex(1);
    f.answer = dialogs::Nu;
    QTest::mouseClick(window.findChild<QPushButton *>("BitBtn2"), Qt::LeftButton);
    EXPECT_EQ(window.months().size(), 2);
    // "Memoreaza si inchide" with no selection empties the work month
    combo->setCurrentIndex(-1);
    QTest::mouseClick(window.findChild<QPushButton *>("BitBtn5"), Qt::LeftButton);
    EXPECT_EQ(f.session->workMonth(), "");
    EXPECT_EQ(WorkingMonths(f.data).load(), (QStringList{"02.2024", "01.2024"}));
}

TEST(WorkingMonths, TheAddDialogTakesAYearTypedAndRefusesOneOutOfRange)
{
    const vatrix::clock::FixedForScope december(QDate(2026, 12, 20));
    TAdaugaF dialog;
    auto *monthCombo = dialog.findChild<QComboBox *>("ComboBox1");
    auto *year = dialog.findChild<QLineEdit *>("AnulL");
    struct Case {
        int monthIndex;
        const char *typed;  // nullptr: the year proposed
        const char *answer;
    } cases[] = {
        {0, nullptr, "01.2027"},  // January of the season, in December: next year's
        {11, nullptr, "12.2026"},
        {4, "2025", "05.2025"},
        {0, "2028", ""},  // beyond next year: refused
        {0, "2005", ""},
    };
    for (const Case &c : cases) {
        dialog.prepare();
        monthCombo->setCurrentIndex(c.monthIndex);
        if (c.typed) {
            year->clear();
            QTest::keyClicks(year, QString::fromLatin1(c.typed));
        }
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
        EXPECT_EQ(dialog.answer(), QString::fromLatin1(c.answer)) << c.monthIndex << " " << (c.typed ? c.typed : "");
        if (!*c.answer)
            EXPECT_EQ(dialogs::ProblemBalloon::instance().text(), "Anul este scris gresit!");
        dialog.hide();
    }
}

TEST(WorkingMonths, YearsTheAddDialogAccepts)
{
    const QDate today(2026, 12, 15);
    EXPECT_EQ(WorkingMonths::newMonthText(1, 2006, today), "01.2006");
    EXPECT_EQ(WorkingMonths::newMonthText(12, 2027, today), "12.2027");
    EXPECT_EQ(WorkingMonths::newMonthText(1, 2005, today), "");
    EXPECT_EQ(WorkingMonths::newMonthText(1, 2028, today), "");
    EXPECT_EQ(heatingSeason(QDate(2026, 10, 1)), std::make_pair(QDate(2026, 11, 1), QDate(2027, 3, 31)));
    EXPECT_EQ(heatingSeason(QDate(2026, 9, 30)), std::make_pair(QDate(2025, 11, 1), QDate(2026, 3, 31)));
    EXPECT_EQ(seasonYearOf(11, QDate(2027, 1, 2)), 2026);
    EXPECT_EQ(seasonYearOf(3, QDate(2027, 1, 2)), 2027);
    EXPECT_EQ(seasonYearOf(1, QDate(2026, 12, 31)), 2027);
    EXPECT_EQ(seasonYearOf(12, QDate(2026, 12, 31)), 2026);
    EXPECT_EQ(lastPayYear(QDate(2026, 12, 31)), 2027);
    EXPECT_EQ(lastPayYear(QDate(2027, 3, 31)), 2027);
    EXPECT_EQ(lastPayYear(QDate(2027, 10, 1)), 2028);
}

// Another user in the middle of a change of Cereri: the deletion is refused with the reason, and
// the list, the work month, the window's list and the month's applications all stay as they were.
TEST(WorkingMonths, ADeletionThatFailsChangesNothing)
{
    SessionFixture f;
    const int key = MonthKey(u"11.2026");
    addApplication(*f.store, 1, key);
    WorkingMonths(f.data).save({"12.2026", "11.2026"});
    f.session->setWorkMonth("11.2026");
    const QByteArray listBefore = [&] {
        QFile file(f.data + "/Luni.lst");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    TPerioadaF window(*f.session);
    window.prepare();
    auto *combo = window.findChild<QComboBox *>("ComboBox1");
    ASSERT_EQ(combo->currentText(), "11.2026");

    const int wait = platform::LockWaitMilliseconds();
    platform::SetLockWaitMilliseconds(0);
    platform::SetLockTimeoutHandler({});
    QString error;
    auto held = dbf::detail::OsFile::open(f.data + "/Cereri.dbf", dbf::detail::OsFile::Mode::ReadWrite, &error);
    ASSERT_TRUE(held && held->lock(dbf::detail::kWriteLockOffset, 1, dbf::detail::OsFile::Lock::Exclusive, false))
        << error.toStdString();
    QTest::mouseClick(window.findChild<QPushButton *>("BitBtn2"), Qt::LeftButton);
    held.reset();
    platform::SetLockWaitMilliseconds(wait);

    ASSERT_EQ(f.messages.size(), 3);  // the two questions, then the reason
    EXPECT_EQ(f.messages[2].title, "Stergere luna");
    EXPECT_EQ(f.messages[2].kind, dialogs::Error);
    EXPECT_TRUE(f.messages[2].text.contains("utilizator")) << f.messages[2].text.toStdString();
    EXPECT_EQ(window.months(), (QStringList{"12.2026", "11.2026"}));
    EXPECT_EQ(combo->currentText(), "11.2026");
    QFile file(f.data + "/Luni.lst");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), listBefore);
    EXPECT_EQ(f.session->workMonth(), "11.2026");
    EXPECT_EQ(f.settings->ReadSetting("VARIABILE", "LUNA_LUCRU"), "11.2026");
    EXPECT_EQ(count(*f.store, "SELECT COUNT(*) FROM Cereri"), 1);
    EXPECT_EQ(count(*f.store, "SELECT COUNT(*) FROM Oameni"), 1);
    EXPECT_EQ(QDir(f.data).entryList({"Luni.lst?*"}, QDir::Files | QDir::Hidden), QStringList());
}
