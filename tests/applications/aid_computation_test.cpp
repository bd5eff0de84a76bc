/*
 * Checks the aid arithmetic from a single percentage up to the recalculation of a whole month in a
 * real table. Income per member chooses a bracket and so a percentage, which together with tariff,
 * rooms and months gives the monthly maximum and the total. MonthFixture stores rows with such
 * inputs, RecalculateMonth works through them, and the stored columns are read back. The last test
 * looks at the table through a separate reader, which covers the decimals and padding of four
 * fields.
 */
#include "applications/aid_computation.h"
#include "core/store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;

static Currency C(const char *text) { return *Currency::parse(QString::fromLatin1(text)); }

TEST(AidComputation, CompensationPercentBrackets)
{
    const OfficeSettings office = OfficeSettings::defaults();
    struct Case { int members; bool approved; const char *income; int percent; };
    const Case cases[] = {
        {3, true, "600", 100},      // 200 per member: bracket 1, bound included
        {3, true, "600.03", 90},    // 200.01 per member: bracket 2
        {1, true, "1386", 10},      // bracket 10
        {1, true, "1387", 10},      // single person above Lim10 within Lim11: Cu11
        {1, true, "2053", 10},
        {1, true, "2054", 0},       // above Lim11
        {2, true, "2774", 0},       // a family above Lim10 gets nothing
        {2, true, "2772", 10},
        {4, true, "3680", 50},      // 920 per member
        {3, false, "0", 0},         // rejected
        {0, true, "100", 0},        // no members
        {3, true, "960", 90},       // exactly 320 per member: still bracket 2
        {3, true, "960.01", 80},    // 320.0033 per member: bracket 3
    };
    // The income per member is not rounded to cents before it is compared: 960.01 / 3 = 320.0033
    // lies above the bound of 320, although it would print as 320.00. The same 1387 per head gives
    // 10 for one person but 0 for two with 2774, as the last bracket is for single persons.
    for (const Case &c : cases) {
        EXPECT_EQ(CompensationPercent(office, c.members, c.approved, C(c.income)), c.percent)
            << c.members << " members, income " << c.income;
    }
}

TEST(AidComputation, LimitsInTableOrderAndTruncatedPercentages)
{
    OfficeSettings office = OfficeSettings::defaults();
    // 450 lies above the default second bound of 320, yet the first bound is tried first and 450
    // is within 500, so its percentage applies: 99.9, cut to 99.
    office.limits[0] = Currency::fromLei(500);  // not increasing: the first limit at or above wins
    office.percentages[0] = C("99.9");
    EXPECT_EQ(CompensationPercent(office, 1, true, C("450")), 99);
}

TEST(AidComputation, BandLetterAndMonthlyMaximum)
{
    const OfficeSettings office = OfficeSettings::defaults();
    const std::pair<int, const char *> letters[] = {{100, "a"}, {50, "f"}, {10, "j"}, {0, "j"}, {35, "j"}};
    // One letter for each ten percent down from 100: 50 is five steps below, hence f. A percentage
    // that is no such step, like 35 or 0, ends at j.
    for (auto [percent, letter] : letters)
        EXPECT_EQ(BandLetter(office, percent), letter) << percent;

    // tariff 250, 90%, 2 rooms, 5 months
    AidAmounts a = ComputeAid(office, 3, C("900"), true, true, C("250"), 2, 5);
    EXPECT_EQ(a.percentage, Currency::fromLei(90));
    // 900 / 3 = 300 per member gives 90%. For two rooms 1.31 x 250 = 327.50, 90% of that is
    // 294.75, and five months make 1473.75.
    EXPECT_EQ(a.monthlyMaximum.toFixed(4), "294.7500");
    EXPECT_EQ(a.total.toFixed(2), "1473.75");
    EXPECT_EQ(a.incomePerMember.toFixed(2), "300.00");
    // without the thermal-energy aid nothing is computed
    a = ComputeAid(office, 3, C("900"), true, false, C("250"), 2, 5);
    EXPECT_EQ(a.percentage, Currency());
    EXPECT_EQ(a.total, Currency());
    // 0 and 7 rooms both use CL4
    EXPECT_EQ(MonthlyMaximum(office, 0, C("100"), C("100")), MonthlyMaximum(office, 7, C("100"), C("100")));
    EXPECT_EQ(MonthlyMaximum(office, 7, C("100"), C("100")).toFixed(2), "237.00");
}

namespace {

// Members are built in this order and destroyed in reverse: the folder must exist before settings
// and store take its path, and the store must go before the folder is removed.
struct MonthFixture {
    QTemporaryDir dir;
    Settings settings{dir.path(), dir.path(), dir.filePath("m.ini")};
    Store store{dir.path(), settings};
    MonthFixture() { store.CreateMissingTables(); }
    // CUANTUM, VALMAX and TOTAL are not filled in, so a row that the recalculation skips still
    // reads as zero.
    void add(int key, int month, int members, const char *income, const char *status, const char *cuajut, int rooms,
             const char *tariff, int months, int sumL, int sumG, int sumE, const char *reason = "")
    {
        store.db().exec("INSERT INTO Cereri (NRCRT, LUNACRT, NR_MEMBRI, TVENIT, STATUT, CUAJUT, NRCAM, TARIF, NR_LUNI, "
                        "SUMAL, SUMAG, SUMAE, SUMAT, MOTIVR) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,0,?)",
                        {key, month, members, income, status, cuajut, rooms, tariff, months, sumL, sumG, sumE, reason});
    }
};

}  // namespace

TEST(AidComputation, RecalculationOfAMonth)
{
    MonthFixture f;
    const int month = 24283;
    f.add(1, month, 2, "480", "APROBAT", "X", 2, "250", 5, 0, 0, 0);        // 240 per member: 90% -> 100% with Lim1 250
    f.add(2, month, 1, "100", "RESPINS", "X", 1, "250", 5, 0, 0, 0, "alt motiv");  // rejected stays rejected, income reason
    f.add(3, month, 1, "100", "APROBAT", "", 1, "250", 5, 0, 0, 70);        // only electricity: IndE2
    f.add(4, month, 1, "100", "APROBAT", "", 1, "250", 5, 20, 0, 30);       // wood and electricity: IndE
    f.add(5, month, 3, "1200", "APROBAT", "X", 3, "100", 2, 0, 0, 0);       // 400 per member: bracket 3
    f.add(6, month + 1, 2, "480", "APROBAT", "X", 2, "250", 5, 0, 0, 0);    // another month: untouched

    OfficeSettings office = OfficeSettings::defaults();
    office.limits[0] = Currency::fromLei(250);
    // Row 3 has a sum for electricity alone, so its 70 becomes 80; row 4 has wood as well and
    // comes out with 30.
    office.electricityOnly = Currency::fromLei(80);
    office.percentages[2] = Currency::fromLei(1);  // Cu3 = 1: not enough to stay approved
    EXPECT_EQ(RecalculateMonth(f.store, office, month), 5);

    dbf::Query q(f.store.db(), "SELECT NRCRT, STATUT, MOTIVR, CUANTUM, VALMAX, TOTAL, SUMAL, SUMAE FROM Cereri ORDER BY NRCRT");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(1), "APROBAT");
    EXPECT_EQ(q.currency(3), Currency::fromLei(100));
    EXPECT_EQ(q.currency(4).toFixed(2), "327.50");  // 1.31 x 250
    EXPECT_EQ(q.currency(5).toFixed(2), "1637.50");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(1), "RESPINS");
    EXPECT_EQ(q.text(2), kIncomeRejectionReason);
    EXPECT_EQ(q.currency(3), Currency());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.currency(7), Currency::fromLei(80));
    EXPECT_EQ(q.currency(3), Currency());  // no thermal aid asked
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.currency(6), Currency::fromLei(20));
    EXPECT_EQ(q.currency(7), Currency::fromLei(30));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(1), "RESPINS");
    EXPECT_EQ(q.currency(3), Currency::fromLei(1));  // the percentage itself is kept in CUANTUM
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.currency(3), Currency());  // other month not recalculated
    EXPECT_EQ(q.currency(5), Currency());
}

#include <QProcess>

TEST(AidComputation, AmountsAreStoredWithTheFieldTexts)
{
    MonthFixture f;
    const OfficeSettings office = OfficeSettings::defaults();
    const AidAmounts a = ComputeAid(office, 3, C("900"), true, true, C("250"), 2, 5);
    f.store.db().exec("INSERT INTO Cereri (NRCRT, CUANTUM, VALMAX, TOTAL, VENITM) VALUES (1,?,?,?,?)",
                      {a.percentage.toFixed(4), a.monthlyMaximum.toFixed(4), a.total.toFixed(4), a.incomePerMember.toFixed(4)});
    QProcess python;
    python.start(VATRIX_SYSTEM_PYTHON,
                 {"-c", "import dbfread,sys\nr=next(iter(dbfread.DBF(sys.argv[1], raw=True)))\n"
                        "print('|'.join(r[k].decode() for k in ('CUANTUM','VALMAX','TOTAL','VENITM')))",
                  f.store.tablePath("Cereri")});
    ASSERT_TRUE(python.waitForFinished(60000));
    // The values go in with four decimals, but the table keeps the decimals of each field,
    // right-aligned in ten characters. raw=True hands over the bytes with their padding, and
    // chopped(1) drops the line end that print adds.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).chopped(1), "     90.00|  294.7500|   1473.75|    300.00");
}
