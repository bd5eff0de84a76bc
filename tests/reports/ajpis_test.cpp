// The AJPIS report: the income brackets and their overlap as the county agency reads them, the
// annexes of a whole season against sums computed here from the same rows, the annex 25 files of
// each supplier, and a report folder that a failure leaves as it was.

#include "ajpis_test_support.h"
#include "fault_injection.h"
#include "core/dbf/sql_database.h"
#include "reports/ajpis/ajpis_counts.h"

#include <QFile>
#include <QMap>
#include <QSet>

#include <cmath>
#include <random>

using namespace vatrix;
using namespace vatrix::testing;
using namespace vatrix::ajpis;
using documents::test::sheetOf;

namespace {

// An application of the bracket table; amounts as the table stores them.
struct Case {
    const char *name;
    int monthOffset;  // from November
    int members;
    const char *income;
    int seasonMonths;
    const char *percentage;
    const char *monthlyAid;
    const char *gas;  // SUMAG
};

const Case kCases[] = {
    {"LIMITA SUS", 0, 2, "200", 5, "100", "120", "0"},          // on Lim1: bracket 1
    {"VENIT ZERO", 2, 1, "0", 3, "100", "80", "0"},              // 0: bracket 1
    {"SINGUR PESTE LIM9", 4, 1, "1300", 1, "10", "30", "0"},     // bracket 11 only
    {"FAMILIE PESTE LIM10", 0, 3, "1400", 5, "10", "40", "50"},  // no bracket; 10 %: block 10 of annex 22
    {"PROCENT STRAIN", 0, 2, "500", 4, "15", "55", "0"},         // bracket 4; no level of annex 22
    {"SASE LUNI", 0, 2, "100", 6, "100", "60", "0"},             // no sheet, no row
    {"ZERO LUNI", 0, 2, "100", 0, "100", "60", "0"},
    {"DECEMBRIE GAZ", 1, 1, "300", 4, "90", "0", "70"},          // annex 24: January's rows
};

}  // namespace

TEST(AjpisBrackets, EachIncomeLandsInTheBracketsAndRowsTheAgencyReads)
{
    AjpisFixture f;
    for (const Case &c : kCases)
        f.insert({{"LUNACRT", f.november + c.monthOffset}, {"SUBSEMN", QString::fromLatin1(c.name)}, {"STATUT", "APROBAT"},
                  {"NR_MEMBRI", c.members}, {"VENITM", c.income}, {"NR_LUNI", c.seasonMonths}, {"CUANTUM", c.percentage},
                  {"VALMAX", c.monthlyAid}, {"TOTAL", QString::fromLatin1(c.monthlyAid).toInt() > 0 ? "100" : "0"},
                  {"SUMAG", c.gas}, {"FURNG", "GAZ SA"}});
    const AjpisOutcome outcome = f.run();
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();

    const QJsonObject book = readBack(f.annex("Anexa1_21.xls"));
    const QJsonObject stats = sheetOf(book, 5);
    // annex 21: E to I families of 2..more than 5, J single persons; row 5b - m + 7
    struct Count { int bracket, months, column; };
    for (const Count &c : {Count{1, 5, 5}, Count{1, 3, 10}, Count{11, 1, 10}, Count{4, 4, 5}})
        EXPECT_EQ(numberAt(stats, beneficiaryRow(c.bracket, c.months), c.column), 1)
            << "bracket " << c.bracket << ", " << c.months << " months, column " << c.column;
    EXPECT_EQ(numberAt(stats, beneficiaryRow(10, 1), 10), 0) << "a single person above Lim9 is not in bracket 10";
    // the brackets named from the limits, the last one from Lim9 as it is counted
    EXPECT_EQ(textAt(stats, beneficiaryRow(1, 5), 1), "0 - 200");
    EXPECT_EQ(textAt(stats, beneficiaryRow(2, 5), 1), "200,1 - 320");
    EXPECT_EQ(textAt(stats, beneficiaryRow(11, 5), 1), "1280,1 - 2053");
    double counted = 0;
    for (int b = 1; b <= 11; ++b)
        for (int m = 1; m <= 5; ++m)
            for (int c = 5; c <= 10; ++c)
                counted += std::isnan(numberAt(stats, beneficiaryRow(b, m), c)) ? 0 : numberAt(stats, beneficiaryRow(b, m), c);
    EXPECT_EQ(counted, 4) << "the family above Lim10 and the applications of 0 or 6 months are counted nowhere";

    // annex 1: the sheets of 5 .. 1 months; 0 and 6 months on none
    QStringList listed;
    for (int s = 0; s < 5; ++s)
        for (int r = 12; !textAt(sheetOf(book, s), r, 2).isEmpty(); ++r)
            listed << textAt(sheetOf(book, s), r, 2);
    EXPECT_FALSE(listed.contains("SASE LUNI"));
    EXPECT_FALSE(listed.contains("ZERO LUNI"));
    EXPECT_EQ(textAt(sheetOf(book, 0), 12, 2), "FAMILIE PESTE LIM10");  // 5 months, by name
    EXPECT_EQ(textAt(sheetOf(book, 4), 12, 2), "SINGUR PESTE LIM9");

    // annex 22: the aid in lei per compensation level; the 10 % family in block 10, the single person in 11
    const QJsonObject payments = sheetOf(readBack(f.annex("Anexa22.xls")), 0);
    EXPECT_EQ(numberAt(payments, paymentRow(1, 5), paymentColumn(5, 0)), 120);
    EXPECT_EQ(numberAt(payments, paymentRow(1, 3), paymentColumn(3, 1)), 80);
    EXPECT_EQ(numberAt(payments, paymentRow(10, 5), paymentColumn(5, 0)), 40);
    EXPECT_EQ(numberAt(payments, paymentRow(11, 1), paymentColumn(1, 1)), 30);
    EXPECT_EQ(numberAt(payments, paymentRow(10, 1), paymentColumn(1, 1)), 0);
    double paid = 0;
    for (int r = 8; r <= 62; ++r)
        for (int c = 5; c <= 14; ++c)
            paid += std::isnan(numberAt(payments, r, c)) ? 0 : numberAt(payments, r, c);
    EXPECT_EQ(paid, 120 + 80 + 40 + 30) << "the 15 % level is summed nowhere; the 6 and 0 months nowhere either";

    // annexes 23 and 24 of gas: the family above Lim10 nowhere; December's sum in January's rows
    const QJsonObject gasCount = sheetOf(readBack(f.annex("Anexa23_Gaz.xls")), 0);
    const QJsonObject gasSums = sheetOf(readBack(f.annex("Anexa24_Gaz.xls")), 0);
    EXPECT_EQ(numberAt(gasCount, kindRow(12, 1), 2 + 3), 1);
    EXPECT_EQ(numberAt(gasSums, kindRow(1, 1), 2 + 3), 70);
    EXPECT_EQ(numberAt(gasSums, kindRow(12, 1), 2 + 3), 0);
    double gasTotal = 0;
    for (int r = 9; r <= 32; ++r)
        for (int c = 4; c <= 14; ++c)
            gasTotal += std::isnan(numberAt(gasSums, r, c)) ? 0 : numberAt(gasSums, r, c);
    EXPECT_EQ(gasTotal, 70);
    EXPECT_FALSE(QFile::exists(f.annex("Anexa23_Lemne.xls"))) << "no wood supplement anywhere: no file";
}

TEST(AjpisSuppliers, EachSupplierGetsItsOwnFileAndOnePersonOneRow)
{
    AjpisFixture f;
    const int work = f.november + 1;
    // one person at one supplier for heat and gas: one row, the aid in lei with both supplements
    f.insert({{"LUNACRT", work}, {"SUBSEMN", "POP ION"}, {"CNP", "1800101000011"}, {"STATUT", "APROBAT"},
              {"FURNT", "Termo SA"}, {"VALMAX", "100.5"}, {"SUMAT", "20"}, {"FURNG", "Termo SA"}, {"SUMAG", "30"}});
    f.insert({{"LUNACRT", work}, {"SUBSEMN", "FARA SUMA"}, {"STATUT", "APROBAT"}, {"FURNT", "Nimic"}, {"VALMAX", "0"}});
    f.insert({{"LUNACRT", work}, {"SUBSEMN", "RESPINS"}, {"STATUT", "RESPINS"}, {"FURNT", "Termo SA"}, {"VALMAX", "5"}});
    // names that differ in letter case, and names that fall on one file name
    f.insert({{"LUNACRT", work}, {"SUBSEMN", "A"}, {"STATUT", "APROBAT"}, {"FURNT", "ACME"}, {"SUMAT", "1"}});
    f.insert({{"LUNACRT", work}, {"SUBSEMN", "B"}, {"STATUT", "APROBAT"}, {"FURNT", "Acme"}, {"SUMAT", "2"}});
    f.insert({{"LUNACRT", work}, {"SUBSEMN", "C"}, {"STATUT", "APROBAT"}, {"FURNE", "E/ON"}, {"SUMAE", "3"}});
    f.insert({{"LUNACRT", work}, {"SUBSEMN", "D"}, {"STATUT", "APROBAT"}, {"FURNE", "E:ON"}, {"SUMAE", "4"}});
    const AjpisOutcome outcome = f.run();
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();

    const QStringList expected{"Anexa25_ACME.xls", "Anexa25_Acme (2).xls", "Anexa25_E_ON.xls", "Anexa25_E_ON (2).xls",
                               "Anexa25_Termo SA.xls"};
    QStringList found = QDir(f.out + "/TERMICA_AJPIS").entryList({"Anexa25*"}, QDir::Files, QDir::Name);
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    found.sort();
    EXPECT_EQ(found, sortedExpected) << "no supplier's file replaces another's; no file for a supplier owed nothing";
    const QMap<QString, std::pair<QString, double>> sole{{"Anexa25_ACME.xls", {"A", 1}}, {"Anexa25_Acme (2).xls", {"B", 2}},
                                                         {"Anexa25_E_ON.xls", {"C", 3}}, {"Anexa25_E_ON (2).xls", {"D", 4}}};
    for (auto it = sole.begin(); it != sole.end(); ++it) {
        const QJsonObject sheet = sheetOf(readBack(f.annex(it.key())), 0);
        EXPECT_EQ(textAt(sheet, 12, 2), it.value().first) << it.key().toStdString();
        EXPECT_EQ(numberAt(sheet, 12, 4), it.value().second) << it.key().toStdString();
        EXPECT_TRUE(textAt(sheet, 13, 2).isEmpty()) << it.key().toStdString();
    }
    const QJsonObject termo = sheetOf(readBack(f.annex("Anexa25_Termo SA.xls")), 0);
    EXPECT_EQ(textAt(termo, 12, 2), "POP ION");
    EXPECT_DOUBLE_EQ(numberAt(termo, 12, 4), 150.5);
    EXPECT_EQ(textAt(termo, 13, 3), "Total") << "one row: the person's amounts grouped, the rejected one left out";
    EXPECT_EQ(textAt(termo, 4, 1), "Furnizor: Termo SA");
}

namespace {

// Sums of the season computed here, straight from the rows inserted.
struct Expected {
    QMap<std::tuple<int, int, int>, int> beneficiaries;     // (months, bracket, column) -> count
    QMap<std::tuple<int, int, int>, double> payments;       // (row, column) of annex 22 -> lei
    QMap<std::pair<int, int>, double> gasCounts, gasSums;   // (row, column) of annexes 23 and 24
    QMap<QString, double> annex25;                          // supplier -> lei
};

}  // namespace

TEST(AjpisSeason, EveryAnnexOfAWholeSeasonAddsUpToTheRowsItWasMadeFrom)
{
    AjpisFixture f;
    const double limits[11] = {200, 320, 440, 560, 680, 920, 1040, 1160, 1280, 1386, 2053};
    const int levels[11] = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 10};
    const char *suppliers[3] = {"TERMO", "ENGIE", "ELECTRICA"};
    const char *statuses[4] = {"APROBAT", "APROBAT", "RESPINS", "INCETAT"};
    std::mt19937 random(20261101);
    Expected e;
    int applications = 0;
    for (int offset = 0; offset < 5; ++offset)
        for (int n = 0; n < 70; ++n, ++applications) {
            const int members = 1 + int(random() % 7);
            const int cents = int(random() % 240000);  // 0 .. 2400 lei
            const double income = cents / 100.0;
            const int months = 5 - offset;
            const QString status = QString::fromLatin1(statuses[random() % 4]);
            const int level = levels[random() % 11];
            const double aid = int(random() % 50000) / 100.0;
            const double gas = random() % 3 == 0 ? int(random() % 30000) / 100.0 : 0;
            const double heat = random() % 4 == 0 ? int(random() % 20000) / 100.0 : 0;
            const QString supplier = QString::fromLatin1(suppliers[random() % 3]);
            const int month = f.november + offset;
            f.insert({{"LUNACRT", month}, {"SUBSEMN", QStringLiteral("SOLICITANT %1").arg(applications, 3, 10, QChar(u'0'))},
                      {"CNP", QStringLiteral("1800101%1").arg(applications, 6, 10, QChar(u'0'))}, {"STATUT", status},
                      {"NR_MEMBRI", members}, {"VENITM", QString::number(income, 'f', 2)}, {"NR_LUNI", months},
                      {"CUANTUM", level}, {"VALMAX", QString::number(aid, 'f', 2)}, {"TOTAL", QString::number(aid * months, 'f', 2)},
                      {"SUMAG", QString::number(gas, 'f', 2)}, {"FURNG", supplier}, {"SUMAT", QString::number(heat, 'f', 2)},
                      {"FURNT", supplier}});
            // the bracket of the income, as the agency's table reads: up to and with the limit
            int bracket = 0;
            for (int b = 0; b < 10 && !bracket; ++b)
                if (income <= limits[b])
                    bracket = b + 1;
            if (members == 1 && bracket == 10)
                bracket = 11;
            if (members == 1 && !bracket && income <= limits[10])
                bracket = 11;
            const bool approved = status == "APROBAT" && aid * months > 0;
            if (approved && bracket) {
                const int column = members == 1 ? 10 : std::min(members, 6) + 3;
                ++e.beneficiaries[{months, bracket, column}];
            }
            if (approved && aid > 0) {
                // annex 22 reads the level, not the income: the 10 % family in block 10, the single person in 11
                int block = 0;
                for (int b = 0; b < 9 && !block; ++b)
                    if (levels[b] == level)
                        block = b + 1;
                if (!block)
                    block = members == 1 ? 11 : 10;
                e.payments[{5 * block - months + 8, 2 * (5 - months) + 5 + (members == 1), 0}] += aid;
            }
            const bool current = status != "RESPINS" && status != "INCETAT";
            if (current && gas > 0 && bracket) {
                const int calendar = month % 12 + 1, paid = (month + 1) % 12 + 1;
                ++e.gasCounts[{2 * calendar + 7 + (members == 1), bracket + 3}];
                e.gasSums[{2 * paid + 7 + (members == 1), bracket + 3}] += gas;
            }
            if (current && month == f.november + 1) {
                e.annex25[supplier] += aid + heat + gas;  // heat and gas at the same supplier here
            }
        }
    const AjpisOutcome outcome = f.run();
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
    for (const char *name : {"Anexa1_21.xls", "Anexa22.xls", "Anexa14.xls", "Anexa15.xls", "Anexa16.xls", "Anexa17.xls",
                             "Anexa23_Gaz.xls", "Anexa24_Gaz.xls", "Anexa23_Termica.xls", "Anexa24_Termica.xls",
                             "Anexa25_TERMO.xls", "Anexa25_ENGIE.xls", "Anexa25_ELECTRICA.xls"})
        EXPECT_TRUE(QFile::exists(f.annex(QString::fromLatin1(name)))) << name;

    const QJsonObject book = readBack(f.annex("Anexa1_21.xls"));
    const QJsonObject stats = sheetOf(book, 5);
    int listedRows = 0, approvedRows = 0;
    for (int m = 1; m <= 5; ++m)
        for (int b = 1; b <= 11; ++b)
            for (int c = 5; c <= 10; ++c) {
                if ((b == 10 && c == 10) || (b == 11 && c < 10))
                    continue;
                EXPECT_EQ(numberAt(stats, 5 * b - m + 7, c), e.beneficiaries.value({m, b, c}))
                    << "annex 21, bracket " << b << ", " << m << " months, column " << c;
            }
    for (int s = 0; s < 5; ++s)
        for (int r = 12; !textAt(sheetOf(book, s), r, 3).isEmpty(); ++r)
            ++listedRows;
    for (auto it = e.beneficiaries.begin(); it != e.beneficiaries.end(); ++it)
        approvedRows += it.value();
    EXPECT_GE(listedRows, approvedRows) << "every beneficiary counted is on its month's sheet";

    const QJsonObject payments = sheetOf(readBack(f.annex("Anexa22.xls")), 0);
    for (int r = 8; r <= 62; ++r)
        for (int c = 5; c <= 14; ++c)
            EXPECT_NEAR(numberAt(payments, r, c), e.payments.value({r, c, 0}), 0.005) << "annex 22 row " << r << " column " << c;

    const QJsonObject gasCount = sheetOf(readBack(f.annex("Anexa23_Gaz.xls")), 0);
    const QJsonObject gasSums = sheetOf(readBack(f.annex("Anexa24_Gaz.xls")), 0);
    for (int r = 9; r <= 32; ++r)
        for (int c = 4; c <= 14; ++c) {
            EXPECT_EQ(numberAt(gasCount, r, c), e.gasCounts.value({r, c})) << "annex 23 row " << r << " column " << c;
            EXPECT_NEAR(numberAt(gasSums, r, c), e.gasSums.value({r, c}), 0.005) << "annex 24 row " << r << " column " << c;
        }
    EXPECT_EQ(documents::test::formulaOf(gasSums, 7, 4).remove(u'$').left(8), "SUM(D9,D");

    for (auto it = e.annex25.begin(); it != e.annex25.end(); ++it) {
        const QJsonObject sheet = sheetOf(readBack(f.annex("Anexa25_" + it.key() + ".xls")), 0);
        double sum = 0;
        int r = 12;
        for (; !textAt(sheet, r, 2).isEmpty(); ++r)
            sum += numberAt(sheet, r, 4);
        EXPECT_NEAR(sum, it.value(), 0.005) << it.key().toStdString();
        EXPECT_EQ(textAt(sheet, r, 3), "Total");
        EXPECT_TRUE(documents::test::formulaOf(sheet, r, 4).startsWith("SUM(")) << it.key().toStdString();
    }
}

TEST(AjpisFolder, AFullDiskLeavesThePreviousReportAsItWasAndNamesTheAnnex)
{
    test::SmallDisk disk(1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    AjpisFixture f;
    for (int n = 0; n < 40; ++n)
        f.insert({{"LUNACRT", f.november + 1}, {"SUBSEMN", QStringLiteral("SOLICITANT %1").arg(n)}, {"STATUT", "APROBAT"},
                  {"NR_MEMBRI", 2}, {"VENITM", "300"}, {"NR_LUNI", 4}, {"CUANTUM", "90"}, {"VALMAX", "100"},
                  {"TOTAL", "400"}, {"SUMAG", "20"}, {"FURNG", "GAZ"}, {"FURNT", "TERMO"}});
    AjpisOutcome first = f.run(disk.path());
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    const QString folder = disk.filePath("TERMICA_AJPIS");
    QMap<QString, QByteArray> before;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        before.insert(name, file.readAll());
    }
    // more rows than the disk has room for
    for (int n = 40; n < 400; ++n)
        f.insert({{"LUNACRT", f.november + 1}, {"SUBSEMN", QStringLiteral("ALT SOLICITANT %1").arg(n)}, {"STATUT", "APROBAT"},
                  {"NR_MEMBRI", 1}, {"VENITM", "250"}, {"NR_LUNI", 4}, {"CUANTUM", "90"}, {"VALMAX", "90"},
                  {"TOTAL", "360"}, {"SUMAG", "15"}, {"FURNG", "GAZ"}, {"FURNT", "TERMO"}});
    disk.fill();
    const AjpisOutcome second = f.run(disk.path());
    EXPECT_FALSE(second.ok());
    EXPECT_TRUE(second.error.contains("Anexa")) << second.error.toStdString();
    QMap<QString, QByteArray> after;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        after.insert(name, file.readAll());
    }
    EXPECT_EQ(after, before) << "the previous report is whole; nothing of the new one is in it";
    EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
        << "no scratch folder stays";
}

TEST(AjpisFolder, AMissingDataFolderTemplateStopsTheRunNamingIt)
{
    AjpisFixture f;
    ASSERT_TRUE(QFile::remove(QDir(f.data).filePath("Anexa16.xls")));
    const AjpisOutcome outcome = f.run();
    EXPECT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error.contains("Anexa16.xls")) << outcome.error.toStdString();
    EXPECT_FALSE(QFile::exists(f.annex("Anexa1_21.xls"))) << "no annex is claimed when one could not be made";
}

TEST(AjpisFolder, AReplacementRefusedChangesNothing)
{
    AjpisFixture f;
    ASSERT_TRUE(QDir().mkpath(f.out + "/TERMICA_AJPIS"));
    QFile mine(f.out + "/TERMICA_AJPIS/Anexa22.xls");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("old");
    mine.close();
    AjpisRequest request;
    request.firstMonth = f.november;
    request.lastMonth = f.november + 4;
    request.workMonth = f.november + 1;
    request.folder = f.out;
    QString asked;
    request.mayReplace = [&](const QString &folder) {
        asked = folder;
        return false;
    };
    const AjpisOutcome outcome = buildAjpisReport(*f.session, request);
    EXPECT_TRUE(outcome.refused);
    EXPECT_EQ(asked, f.out + "/TERMICA_AJPIS");
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "old");
    EXPECT_EQ(QDir(f.out + "/TERMICA_AJPIS").entryList(QDir::Files), QStringList{"Anexa22.xls"});
}

TEST(AjpisBrackets, BoundsAndNamesFollowTheOfficesLimits)
{
    OfficeSettings office = OfficeSettings::defaults();
    office.limits[0] = *Currency::parse(u"250.5");
    const Brackets brackets(office);
    struct Case {
        const char *income;
        int bracket;
        bool holds;
    };
    const Case cases[] = {{"0", 1, true},       {"250.5", 1, true},  {"250.51", 1, false}, {"250.51", 2, true},
                          {"1386", 10, true},   {"1386", 11, true},  {"1280", 11, false},  {"1280.01", 11, true},
                          {"2053.01", 11, false}, {"-1", 1, false}};
    for (const Case &c : cases)
        EXPECT_EQ(brackets.holds(c.bracket, *Currency::parse(QString::fromLatin1(c.income))), c.holds)
            << c.income << " in bracket " << c.bracket;
    EXPECT_EQ(brackets.text(1), "0 - 250,5");
    EXPECT_EQ(brackets.text(2), "250,5 - 320");
    EXPECT_EQ(brackets.text(11), "1280,1 - 2053");
}

TEST(AjpisDispositions, TheTableOfTheMonthCitesNumberAndDate)
{
    AjpisFixture f;
    const int work = f.november + 1;
    const qint64 dated = f.insert({{"LUNACRT", work}, {"NR_DISP", "12"}, {"DATADISP", QDate(2000, 11, 20)}});
    const qint64 undated = f.insert({{"LUNACRT", work}, {"NR_DISP", "13"}});
    const qint64 none = f.insert({{"LUNACRT", work}, {"DATADISP", QDate(2000, 11, 20)}});
    f.insert({{"LUNACRT", work + 1}, {"NR_DISP", "14"}, {"DATADISP", QDate(2000, 11, 20)}});
    auto table = BuildDispositionTable(f.store->db(), work);
    dbf::Query q(f.store->db(), QStringLiteral("SELECT NRCRT, NR_DISP FROM %1 ORDER BY NRCRT").arg(table->name()));
    QMap<qint64, QString> cited;
    while (q.next())
        cited.insert(q.integer(0), q.text(1));
    EXPECT_EQ(cited, (QMap<qint64, QString>{{dated, "12/20.11.2000"}, {undated, "13"}, {none, ""}}));
    const QString name = table->name();
    table.reset();
    EXPECT_THROW(dbf::Query(f.store->db(), QStringLiteral("SELECT * FROM %1").arg(name)), dbf::DbError) << "dropped with the object";
}
