// The control lists from the main window's "Liste / Formulare" menu, and the month-of-payment
// chooser that the risk-based control list asks with.

#include "core/text/clock.h"
#include "core/text/month_key.h"
#include "months/pay_month_dialog.h"
#include "ui/main_window.h"

#include "../dialogs/modal_helper.h"
#include "core/dbf/sql_database.h"
#include "core/dialogs/problem_balloon.h"
#include "documents/sheet/workbook.h"
#include "session_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

struct ControlListsMenu : ::testing::Test {
    // Declared before the window, which is built from its session; members are destroyed in
    // reverse order, so the session outlives the window.
    SessionFixture f;
    TForm3 window{*f.session};
    QStringList opened;

    void SetUp() override
    {
        // Must come before the insert below, which stores the session's month key in the request.
        f.session->setWorkMonth(QStringLiteral("11.2026"));
        f.office.county = QStringLiteral("SECTOR 2");
        f.office.uatName = QStringLiteral("SECTORUL 2");
        // Stands in for the program that would show the document: it notes the path and reports
        // success, so the finished workbook can be read back from disk.
        window.openDocument = [this](const QString &path) {
            opened << path;
            return true;
        };
        f.store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, SUBSEMN, CNP, STATUT, CUAJUT, LOCALIT) "
                                          "VALUES (1, ?, 7, 'POPA ELENA', '2800101420011', 'APROBAT', 'X', 'BUCURESTI')"),
                           {f.session->workMonthKey()});
        // The member belongs to the request above through NRCRT 1; both rows carry the same name
        // and personal code.
        f.store->db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) "
                                          "VALUES (1, 1, 'POPA ELENA', '2800101420011', 900, 'TITULAR')"));
    }
    // Finds the action by its exact caption. A missing caption records a failure without ending
    // the test, so the checks after the call still run.
    void trigger(const QString &caption)
    {
        for (QAction *a : window.reportsMenu()->actions())
            if (a->text() == caption) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no menu item " << caption.toStdString();
    }
    // the opened workbook's cell as text
    QString cell(int row, int column)
    {
        // Exactly one document must have been opened since the list was last cleared. Otherwise
        // the count, or the error from opening the workbook, comes back as text and shows up in
        // the failed comparison.
        if (opened.size() != 1)
            return QStringLiteral("<%1 opened>").arg(opened.size());
        QString error;
        auto book = sheet::Workbook::open(opened[0], &error);
        if (!book)
            return error;
        return book->cellText(row, column);
    }
};

TEST_F(ControlListsMenu, ThePersonsAndMembersListsOpenAtOnce)
{
    trigger(QStringLiteral("Lista persoanelor si varsta"));
    EXPECT_EQ(cell(6, 2), QStringLiteral("POPA ELENA"));
    opened.clear();
    trigger(QStringLiteral("Situatia membrilor"));
    EXPECT_EQ(cell(4, 2), QStringLiteral("POPA"));
    EXPECT_EQ(cell(4, 3), QStringLiteral("ELENA"));
    EXPECT_TRUE(f.messages.isEmpty());

    window.openDocument = [](const QString &) { return false; };  // no spreadsheet program: said
    trigger(QStringLiteral("Situatia membrilor"));
    ASSERT_EQ(f.messages.size(), 2);  // the kept copy named, then its folder that would not open
    EXPECT_EQ(f.messages[0].title, QStringLiteral("Situatia membrilor"));
    EXPECT_TRUE(f.messages[0].text.contains(QStringLiteral("/Documente/")));
}

TEST_F(ControlListsMenu, TheControlListAsksTheCountyThenTheMonthOfPayment)
{
    f.office.county.clear();
    trigger(QStringLiteral("Control bazat pe profilul de risc"));
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, QStringLiteral("Verificare date"));
    EXPECT_EQ(f.messages[0].text, QStringLiteral("\rNu ati ales la Administrare Judetul!"));
    EXPECT_EQ(f.messages[0].kind, dialogs::Error);
    EXPECT_TRUE(opened.isEmpty());

    f.office.county = QStringLiteral("SECTOR 2");
    whenModal<TSelLuna>([](TSelLuna *d) { d->findChild<QPushButton *>("BitBtn1")->click(); });  // Renunt
    trigger(QStringLiteral("Control bazat pe profilul de risc"));
    EXPECT_TRUE(opened.isEmpty());

    const QString year = QString::number(vatrix::clock::today().year() - 1);
    whenModal<TSelLuna>([&](TSelLuna *d) {
        d->findChild<QComboBox *>("PlLuna")->setCurrentText(QStringLiteral("Februarie"));
        d->findChild<QLineEdit *>("AnulE")->setText(year);
        d->findChild<QPushButton *>("BitBtn3")->click();
    });
    trigger(QStringLiteral("Control bazat pe profilul de risc"));
    EXPECT_EQ(cell(6, 2), QStringLiteral("POPA ELENA"));
    EXPECT_EQ(cell(6, 11), QStringLiteral("B"));
    EXPECT_EQ(cell(6, 12), QStringLiteral("SECTORUL 2"));
    EXPECT_EQ(cell(6, 13), QStringLiteral("02"));
    EXPECT_EQ(cell(6, 14), year);
    EXPECT_EQ(f.messages.size(), 1);
}

TEST(PayMonthChooser, OffersTheHeatingSeasonAndChecksTheYear)
{
    // In January the season began last November: its second year may be named, not the next.
    const vatrix::clock::FixedForScope january(QDate(2027, 1, 20));
    TSelLuna chooser;
    auto *month = chooser.findChild<QComboBox *>("PlLuna");
    auto *yearEdit = chooser.findChild<QLineEdit *>("AnulE");
    auto *accept = chooser.findChild<QPushButton *>("BitBtn3");
    ASSERT_TRUE(month && yearEdit && accept);
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Alegeti luna"));
    const char *numbers[] = {"11", "12", "01", "02", "03"};
    ASSERT_EQ(month->count(), 5);
    for (int i = 0; i < 5; ++i) {
        month->setCurrentIndex(i);
        EXPECT_EQ(chooser.MonthNumber(), QString::fromLatin1(numbers[i])) << month->currentText().toStdString();
    }

    struct Case {
        int year;
        bool accepted;
    } cases[] = {{2009, false}, {2010, true}, {2026, true}, {2027, true}, {2028, false}};
    chooser.show();
    for (const Case &c : cases) {
        chooser.prepare(true, MonthKey(u"01.2027"));
        dialogs::ProblemBalloon::instance().hide();
        yearEdit->setText(QString::number(c.year));
        accept->click();
        EXPECT_EQ(chooser.chosen(), c.accepted) << c.year;
        if (!c.accepted) {
            EXPECT_TRUE(dialogs::ProblemBalloon::instance().isVisible()) << c.year;
            EXPECT_EQ(dialogs::ProblemBalloon::instance().text(), QStringLiteral("An incorect!")) << c.year;
        }
        chooser.show();
    }
    chooser.prepare(false, MonthKey(u"01.2027"));  // the year hidden: accepted at once, whatever it holds
    yearEdit->setText(QStringLiteral("1999"));
    accept->click();
    EXPECT_TRUE(chooser.chosen());
}

TEST(PayMonthChooser, ProposesTheMonthOfPaymentOfTheWorkMonth)
{
    TSelLuna chooser;
    auto *month = chooser.findChild<QComboBox *>("PlLuna");
    auto *yearEdit = chooser.findChild<QLineEdit *>("AnulE");
    struct Case {
        QDate today;
        const char *workMonth;
        const char *month;
        const char *year;
    } cases[] = {
        {QDate(2027, 1, 5), "01.2027", "Ianuarie", "2027"},   // not November of today's year
        {QDate(2027, 1, 5), "12.2026", "Decembrie", "2026"},  // last year's December, worked on in January
        {QDate(2026, 12, 30), "03.2027", "Martie", "2027"},   // a month of the season's second year
        {QDate(2027, 6, 1), "06.2027", "Noiembrie", "2027"},  // outside the season: its first month
        {QDate(2027, 1, 5), "", "Noiembrie", "2026"},         // no work month: this season's November
    };
    for (const Case &c : cases) {
        const vatrix::clock::FixedForScope fixed(c.today);
        month->setCurrentIndex(4);
        chooser.prepare(true, MonthKey(QString::fromLatin1(c.workMonth)));
        EXPECT_EQ(month->currentText(), QString::fromLatin1(c.month)) << c.workMonth;
        EXPECT_EQ(yearEdit->text(), QString::fromLatin1(c.year)) << c.workMonth;
    }
}

}  // namespace
