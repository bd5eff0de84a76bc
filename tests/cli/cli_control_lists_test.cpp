// persons-age, members-situation and risk-control as real processes: each writes its list of the
// month into the given workbook, read back by xlrd.

#include "cli_test_support.h"
#include "documents/documents_test_support.h"

#include "months/working_months.h"

#include <QDate>

using namespace vatrix;
using namespace vatrix::cli::testing;

namespace {

// Runs the three list commands and reads single columns of the workbooks they write. SetUp puts
// two applications in the work month and one in October, sets the county and closes the folder
// before a tool starts. The workbooks go to a temporary folder of their own, apart from the data,
// and column() turns their cells into strings for comparison. The second test takes the county
// away again to reach the refusal that depends on it.
class CliControlLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name order (POPESCU, ZAMFIR) is the reverse of the number order (3, 7), so a list
        // sorted by the wrong one is noticed.
        folder.addApplication(QStringLiteral("11.2026"), 7, QStringLiteral("POPESCU ION"), 2);
        folder.addApplication(QStringLiteral("11.2026"), 3, QStringLiteral("ZAMFIR DAN"), 1);
        folder.addApplication(QStringLiteral("10.2026"), 1, QStringLiteral("BARBU ANA"), 1);
        // risk-control needs the county: it writes MS for MURES and refuses to run without one.
        folder.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("JUDET"), QStringLiteral("MURES"));
        folder.close();
    }
    CliRun cli(QStringList arguments) { return runCli(arguments + folder.dataArgs()); }
    // column `column` of the list's rows from `first` down
    static QStringList column(const QString &path, int first, int column)
    {
        const QJsonObject sheet = documents::test::sheetOf(documents::test::inspect(QStringLiteral("read_xls.py"), path), 0);
        QStringList out;
        // Rows count from 1, so the last row is included.
        for (int r = first; r <= sheet.value(QStringLiteral("rows")).toInt(); ++r) {
            // A missing cell gives an empty string and keeps its place in the list. Text is taken
            // as it is, while a number is printed without leading zeros, so an expected "02" also
            // proves that the cell holds text.
            const QJsonArray cell = documents::test::cellOf(sheet, r, column);
            out << (cell.isEmpty() ? QString() : cell[1].isString() ? cell[1].toString() : QString::number(cell[1].toDouble()));
        }
        return out;
    }

    DataFolder folder;
    QTemporaryDir out;
};

TEST_F(CliControlLists, EachListGoesIntoTheGivenWorkbook)
{
    const QString persons = out.filePath(QStringLiteral("persoane.xls"));
    CliRun run = cli({QStringLiteral("persoane-varsta"), persons});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, persons + u'\n');
    EXPECT_EQ(column(persons, 6, 2), (QStringList{QStringLiteral("POPESCU ION"), QStringLiteral("POPESCU ION 1"),
                                                 QStringLiteral("ZAMFIR DAN")}));

    const QString members = out.filePath(QStringLiteral("membri.xls"));
    run = cli({QStringLiteral("situatie-membri"), members, QStringLiteral("--month"), QStringLiteral("10.2026")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(column(members, 4, 2), QStringList{QStringLiteral("BARBU")});
    EXPECT_EQ(column(members, 4, 3), QStringList{QStringLiteral("ANA")});

    const QString control = out.filePath(QStringLiteral("control.xls"));
    run = cli({QStringLiteral("control-risc"), control, QStringLiteral("--pay-month"), QStringLiteral("02"),
               QStringLiteral("--year"), QStringLiteral("2026")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(column(control, 6, 2), (QStringList{QStringLiteral("ZAMFIR DAN"), QStringLiteral("POPESCU ION")}));  // by number
    EXPECT_EQ(column(control, 6, 11), (QStringList{QStringLiteral("MS"), QStringLiteral("MS")}));
    EXPECT_EQ(column(control, 6, 13), (QStringList{QStringLiteral("02"), QStringLiteral("02")}));
    EXPECT_EQ(column(control, 6, 14), (QStringList{QStringLiteral("2026"), QStringLiteral("2026")}));

    // nothing given: the month of payment is the month worked on, whatever today is
    const QString proposed = out.filePath(QStringLiteral("propus.xls"));
    run = cli({QStringLiteral("control-risc"), proposed, QStringLiteral("--month"), QStringLiteral("11.2026")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(column(proposed, 6, 13), (QStringList{QStringLiteral("11"), QStringLiteral("11")}));
    EXPECT_EQ(column(proposed, 6, 14), (QStringList{QStringLiteral("2026"), QStringLiteral("2026")}));

    run = cli({QStringLiteral("persoane-varsta"), persons});  // never over a file without --replace
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--replace")));
}

TEST_F(CliControlLists, TheControlListRefusesWhatTheWindowRefuses)
{
    const QString control = out.filePath(QStringLiteral("control.xls"));
    for (const QStringList &wrong : {QStringList{QStringLiteral("--pay-month"), QStringLiteral("05")},
                                     QStringList{QStringLiteral("--year"), QStringLiteral("2009")},
                                     // past the season's second year whichever side of a midnight the tool starts
                                     QStringList{QStringLiteral("--year"), QString::number(lastPayYear() + 2)}}) {
        const CliRun run = cli(QStringList{QStringLiteral("control-risc"), control} + wrong);
        EXPECT_EQ(run.exit, 2) << wrong.join(u' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(control));
    }
    folder.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("JUDET"), QString());
    const CliRun run = cli({QStringLiteral("control-risc"), control});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Nu ati ales la Administrare Judetul!"))) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(control));
}

}  // namespace
