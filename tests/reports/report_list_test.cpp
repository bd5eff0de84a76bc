#include "reports/control_lists/control_list_reports.h"
#include "reports/report_list.h"

#include "core/text/clock.h"
#include "months/working_months.h"

#include <QSet>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;

TEST(ReportList, EveryReportHasItsOwnNameCaptionAndTarget)
{
    QSet<QString> names, captions;
    for (const Report *report : reportList()) {
        const QString name = report->name();
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(name.contains(u' ')) << name.toStdString();
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        EXPECT_FALSE(captions.contains(report->menuCaption())) << report->menuCaption().toStdString();
        names << name;
        captions << report->menuCaption();
        EXPECT_EQ(findReport(name), report);
        // a report writes one work file or into a folder, never both or neither
        const bool workFile = report->needs() & Report::WorkFile, folder = report->needs() & Report::Folder;
        EXPECT_NE(workFile, folder) << name.toStdString();
        EXPECT_EQ(report->target().argument, folder ? QStringLiteral("FOLDER") : QStringLiteral("FISIER")) << name.toStdString();
        EXPECT_FALSE(report->summary().isEmpty()) << name.toStdString();
        EXPECT_FALSE(report->description().isEmpty()) << name.toStdString();
    }
    EXPECT_EQ(findReport(QStringLiteral("nu-exista")), nullptr);
}

TEST(ReportList, TheRiskControlListTakesOnlyThePaymentMonthsTheChooserOffers)
{
    const Report *report = findReport(QLatin1String(kRiskControlReport));
    ASSERT_NE(report, nullptr);
    const int lastYear = lastPayYear(vatrix::clock::today());
    struct Case {
        QHash<QString, QString> options;
        bool accepted;
    };
    const QString month = QLatin1String(kPayMonthOption), year = QLatin1String(kPayYearOption);
    const Case cases[] = {
        {{}, true},
        {{{month, "11"}}, true},
        {{{month, " 03 "}}, true},
        {{{month, "04"}}, false},
        {{{month, "3"}}, false},
        {{{year, "2010"}}, true},
        {{{year, QString::number(lastYear)}}, true},
        {{{year, QString::number(lastYear + 1)}}, false},
        {{{year, "2009"}}, false},
        {{{year, "20x0"}}, false},
        {{{year, "-2015"}}, false},
        {{{month, "12"}, {year, QString::number(lastYear)}}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(report->optionsProblem(c.options).isEmpty(), c.accepted) << c.options.value(month).toStdString() << " / "
                                                                            << c.options.value(year).toStdString();
}
