// "Raport AJPIS" as the clerk meets it: the interval picker proposes the heating season of the
// program's clock and refuses an end before the start; the run asks for the folder, asks before
// replacing the report folder, and opens the folder it wrote.

#include "../dialogs/modal_helper.h"
#include "ajpis_test_support.h"
#include "core/dialogs/progress_window.h"
#include "reports/ajpis/ajpis_report.h"
#include "reports/ajpis/ajpis_window.h"
#include "reports/ajpis/period_select_dialog.h"
#include "reports/month_status.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>

using namespace vatrix;
using namespace vatrix::testing;

TEST(AjpisPeriod, ProposesTheSeasonOfTheClockAndRefusesAnEndBeforeTheStart)
{
    const int year = clock::today().year();
    struct Case {
        QDate today, first, last;
    };
    const Case cases[] = {{QDate(year, 10, 1), QDate(year, 11, 1), QDate(year + 1, 3, 31)},
                          {QDate(year, 3, 15), QDate(year - 1, 11, 1), QDate(year, 3, 31)}};
    for (const Case &c : cases) {
        clock::FixedForScope fixed(c.today);
        TPerSelect dialog;
        EXPECT_EQ(dialog.first(), c.first);
        EXPECT_EQ(dialog.last(), c.last);
    }
    TPerSelect dialog;
    bool stayedOpen = false;
    whenModal<TPerSelect>([&](TPerSelect *shown) {
        auto *start = shown->findChild<QDateEdit *>("Data0");
        auto *end = shown->findChild<QDateEdit *>("Data1");
        end->setDate(start->date().addDays(-1));
        QTest::mouseClick(shown->findChild<QPushButton *>("MemoBut"), Qt::LeftButton);
        stayedOpen = shown->isVisible();
        end->setDate(start->date());  // one day is an interval
        QTest::mouseClick(shown->findChild<QPushButton *>("MemoBut"), Qt::LeftButton);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(stayedOpen) << "an end before the start is refused";
    EXPECT_EQ(dialog.firstMonthKey(), dialog.lastMonthKey());
}

TEST(AjpisWindow, AsksTheFolderAndTheReplacementAndOpensTheReportFolder)
{
    AjpisFixture f;
    f.insert({{"LUNACRT", f.november}, {"SUBSEMN", "ANA"}, {"STATUT", "APROBAT"}, {"NR_MEMBRI", 2}, {"VENITM", "150"},
              {"NR_LUNI", 5}, {"CUANTUM", "100"}, {"VALMAX", "90"}, {"TOTAL", "450"}});
    ASSERT_TRUE(QDir().mkpath(f.out + "/TERMICA_AJPIS"));
    QStringList opened;
    auto choose = [&] {
        whenModal<TPerSelect>([&](TPerSelect *shown) {
            whenModal<QFileDialog>([&](QFileDialog *picker) {
                picker->setDirectory(f.out);
                static_cast<QDialog *>(picker)->accept();
            });
            QTest::mouseClick(shown->findChild<QPushButton *>("MemoBut"), Qt::LeftButton);
        });
    };
    f.answer = dialogs::Nu;
    choose();
    runAjpisReportWindow(nullptr, *f.session, [&](const QString &path) { return opened << path, true; });
    ASSERT_FALSE(f.messages.isEmpty());
    EXPECT_TRUE(f.lastText().contains("exista deja!")) << f.lastText().toStdString();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(QFile::exists(f.annex("Anexa1_21.xls")));

    f.answer = dialogs::Da;
    choose();
    runAjpisReportWindow(nullptr, *f.session, [&](const QString &path) { return opened << path, true; });
    EXPECT_EQ(opened, QStringList{QDir(f.out).filePath("TERMICA_AJPIS")});
    EXPECT_TRUE(QFile::exists(f.annex("Anexa1_21.xls")));
    // made from the window, the report counts as made in the month's situation, as from vatrix-cli
    const MonthStatus status = monthStatus(*f.session, f.session->workMonth());
    const auto ajpis = std::find_if(status.outputs.begin(), status.outputs.end(),
                                    [](const MonthOutputStatus &o) { return o.kind == QLatin1String(kAjpisReport); });
    ASSERT_NE(ajpis, status.outputs.end());
    EXPECT_EQ(ajpis->state, MonthOutputStatus::Done);
    EXPECT_EQ(ajpis->place, QDir(f.out).filePath("TERMICA_AJPIS"));
}

TEST(AjpisWindow, AFailureNamesTheTemplateAndLeavesNoProgressWindow)
{
    AjpisFixture f;
    ASSERT_TRUE(QFile::remove(QDir(f.data).filePath("Anexa15.xls")));
    QStringList opened;
    whenModal<TPerSelect>([&](TPerSelect *shown) {
        whenModal<QFileDialog>([&](QFileDialog *picker) {
            picker->setDirectory(f.out);
            static_cast<QDialog *>(picker)->accept();
        });
        QTest::mouseClick(shown->findChild<QPushButton *>("MemoBut"), Qt::LeftButton);
    });
    bool progressUnderTheMessage = false;
    dialogs::ScopedMessageAnswerer seen([&](const dialogs::MessageRequest &r) {
        progressUnderTheMessage = dialogs::TContor::instance().isVisible();
        f.messages << r;
        return int(dialogs::OK);
    });
    runAjpisReportWindow(nullptr, *f.session, [&](const QString &path) { return opened << path, true; });
    ASSERT_FALSE(f.messages.isEmpty());
    EXPECT_FALSE(progressUnderTheMessage) << "the progress window is hidden before the message";
    EXPECT_EQ(f.messages.last().title, "Raport AJPIS");
    EXPECT_TRUE(f.lastText().contains("Anexa15.xls")) << f.lastText().toStdString();
    EXPECT_FALSE(dialogs::TContor::instance().isVisible());
    EXPECT_TRUE(opened.isEmpty()) << "no folder is offered when the report was not made";
    EXPECT_FALSE(QFile::exists(f.annex("Anexa1_21.xls")));
}
