#include "applications/aid_computation.h"
#include "core/store.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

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

TEST(AidComputation, MonthlyMaximumIsTheWholeProductRoundedOnce)
{
    // 1 member and an income that falls in the bracket of the percentage wanted
    struct Case {
        int rooms;
        const char *tariff;
        const char *income;  // 300: 90%, 400: 80%, 600: 60%, 900: 50%, 1000: 40%, 1300: 10%
        int months;
        const char *maximum, *total;
        const char *roundedFirst;  // what rounding tariff x percentage / 100 first gives
    };
    const Case cases[] = {
        {2, "250", "300", 5, "294.7500", "1473.7500", "294.7500"},
        {3, "400", "900", 5, "340.0000", "1700.0000", "340.0000"},
        {1, "312.45", "1300", 3, "25.6209", "76.8627", "25.6209"},
        // 1.7 x 339.8765 x 50% = 288.895025; 169.93825 rounded first: 288.8949, total 1444.47 stored
        {3, "339.8765", "900", 5, "288.8950", "1444.4750", "288.8949"},
        {4, "312.4567", "900", 4, "370.2612", "1481.0448", "370.2613"},
        {2, "312.4567", "600", 5, "245.5910", "1227.9550", "245.5909"},
        {0, "287.6543", "1000", 4, "272.6963", "1090.7852", "272.6962"},  // 0 rooms: CL4
        {7, "305.1234", "400", 5, "578.5140", "2892.5700", "578.5139"},
        {3, "305.1234", "1300", 5, "51.8710", "259.3550", "51.8709"},
    };
    const OfficeSettings office = OfficeSettings::defaults();
    int differing = 0;
    for (const Case &c : cases) {
        const AidAmounts a = ComputeAid(office, 1, C(c.income), true, true, C(c.tariff), c.rooms, c.months);
        EXPECT_EQ(a.monthlyMaximum.toFixed(4), c.maximum) << c.tariff << " " << c.income << " " << c.rooms;
        EXPECT_EQ(a.total.toFixed(4), c.total) << c.tariff << " " << c.income << " " << c.rooms;
        EXPECT_EQ(MonthlyMaximum(office, c.rooms, C(c.tariff), a.percentage), a.monthlyMaximum);
        const Currency roundedFirst = office.MaxConsumption(c.rooms) * (C(c.tariff) * a.percentage / Currency::fromLei(100));
        EXPECT_EQ(roundedFirst.toFixed(4), c.roundedFirst) << "the table's own check of its cases";
        differing += roundedFirst != a.monthlyMaximum;
    }
    EXPECT_EQ(differing, 6);
    // amounts no Currency holds stop the computation instead of wrapping around
    OfficeSettings huge = office;
    huge.consumption[3] = C("900000000000");
    EXPECT_THROW(MonthlyMaximum(huge, 4, C("99999"), Currency::fromLei(100)), std::overflow_error);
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

TEST(AidComputation, RecalculationBeyondAnyAmountChangesNothing)
{
    MonthFixture f;
    const int month = 24283;
    f.add(1, month, 1, "300", "APROBAT", "X", 2, "250", 5, 0, 0, 0);
    f.add(2, month, 1, "300", "APROBAT", "X", 4, "99999", 5, 0, 0, 0);  // 4 rooms: the damaged CL4
    QFile table(f.store.tablePath("Cereri"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QByteArray before = table.readAll();
    table.close();
    OfficeSettings office = OfficeSettings::defaults();
    office.consumption[3] = C("900000000000");  // a hand-edited CL4
    EXPECT_THROW(RecalculateMonth(f.store, office, month), std::overflow_error);
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    EXPECT_EQ(table.readAll(), before) << "the first row is not left recalculated alone";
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

namespace {

// An independent model of the maximum and the total, in plain integers: the consumption in
// hundredths, the tariff in ten-thousandths and the percentage whole, so their product counts
// 10^-8 lei exactly. Nothing here goes through Currency.
namespace model {

// The default limits table (Lim1..Lim11, Cu1..Cu11) and consumptions (CL1..CL4 in hundredths).
constexpr int64_t kLimits[11] = {200, 320, 440, 560, 680, 920, 1040, 1160, 1280, 1386, 2053};
constexpr int64_t kPercents[11] = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 10};
constexpr int64_t kConsumption[4] = {82, 131, 170, 237};

int64_t halfEven(int64_t n, int64_t d)  // n >= 0, d > 0
{
    const int64_t q = n / d, r = n % d;
    return 2 * r > d || (2 * r == d && q % 2 == 1) ? q + 1 : q;
}
int64_t halfAwayFromZero(int64_t n, int64_t d) { return (n + d / 2) / d; }  // n >= 0: as the table's fields round

// Percentage for an income in bani and the number of members.
int64_t percent(int64_t incomeBani, int64_t members)
{
    const auto above = [&](int64_t limit) { return limit * 100 * members < incomeBani; };
    if (members <= 0 || above(kLimits[10]))
        return 0;
    if (members == 1 && above(kLimits[9]))
        return kPercents[10];
    for (int n = 0; n < 10; ++n)
        if (!above(kLimits[n]))
            return kPercents[n];
    return 0;
}

int64_t consumption(int rooms) { return rooms >= 1 && rooms <= 3 ? kConsumption[rooms - 1] : kConsumption[3]; }

// VALMAX in ten-thousandths, the whole product rounded once.
int64_t maximum(int rooms, int64_t tariff, int64_t percentage)
{
    return halfEven(consumption(rooms) * tariff * percentage, 10000);
}
// The same when tariff x percentage / 100 is rounded to four decimals first.
int64_t maximumRoundedFirst(int rooms, int64_t tariff, int64_t percentage)
{
    return halfEven(consumption(rooms) * halfEven(tariff * percentage, 100), 100);
}

// A month of applications as an office fills it: 1 to 6 members, incomes in every bracket,
// 0 to 6 rooms, tariffs with four decimals, 1 to 5 months, a few rejected or without the aid.
struct Application {
    int key, members, rooms, months;
    int64_t incomeBani, tariff;
    bool approved, thermalAid;
    QString incomeText() const { return QStringLiteral("%1.%2").arg(incomeBani / 100).arg(incomeBani % 100, 2, 10, QChar(u'0')); }
    QString tariffText() const { return QStringLiteral("%1.%2").arg(tariff / 10000).arg(tariff % 10000, 4, 10, QChar(u'0')); }
    int64_t percentage() const { return thermalAid ? percent(approved ? incomeBani : 0, approved ? members : 0) : 0; }
};

QList<Application> month(int count)
{
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    const auto next = [&] {  // xorshift64: the same month on every run
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    QList<Application> month;
    for (int i = 1; i <= count; ++i) {
        Application a;
        a.key = i;
        a.members = int(1 + next() % 6);
        a.incomeBani = int64_t(next() % 150000) * a.members;
        a.rooms = int(next() % 7);
        a.tariff = 2000000 + int64_t(next() % 2500000);
        a.months = int(1 + next() % 5);
        a.approved = i % 23 != 0;
        a.thermalAid = i % 17 != 0;
        month << a;
    }
    return month;
}

}  // namespace model

// The whole model month against what the table holds after `run`: VALMAX with `maximumDecimals`
// and TOTAL with two, each rounded by its field. Returns how many maximums and totals the
// rounding of the inner product would have moved, so that the test knows its month shows the fault.
std::pair<int, int> expectModelMonth(Store &store, const QList<model::Application> &month, int maximumDecimals,
                                     const std::function<int64_t(const model::Application &)> &percentageOf)
{
    const int64_t fieldUnit = maximumDecimals == 4 ? 1 : 100;
    int movedMaximums = 0, movedTotals = 0;
    dbf::Query q(store.db(), "SELECT NRCRT, CUANTUM, VALMAX, TOTAL FROM Cereri ORDER BY NRCRT");
    for (const model::Application &a : month) {
        if (!q.next()) {
            ADD_FAILURE() << "row " << a.key << " missing";
            break;
        }
        EXPECT_EQ(q.integer(0), a.key);
        const int64_t percentage = percentageOf(a);
        EXPECT_EQ(q.currency(1).raw(), percentage * 10000) << a.key;
        const int64_t maximum = model::maximum(a.rooms, a.tariff, percentage);
        const int64_t total = model::halfAwayFromZero(maximum * a.months, 100) * 100;
        EXPECT_EQ(q.currency(2).raw(), model::halfAwayFromZero(maximum, fieldUnit) * fieldUnit)
            << "VALMAX of " << a.key << ": " << a.rooms << " rooms, tariff " << a.tariffText().toStdString() << ", " << percentage << "%";
        EXPECT_EQ(q.currency(3).raw(), total) << "TOTAL of " << a.key << ", " << a.months << " months";
        const int64_t roundedFirst = model::maximumRoundedFirst(a.rooms, a.tariff, percentage);
        movedMaximums += roundedFirst != maximum;
        movedTotals += model::halfAwayFromZero(roundedFirst * a.months, 100) * 100 != total;
    }
    EXPECT_FALSE(q.next());
    return {movedMaximums, movedTotals};
}

}  // namespace

TEST(AidComputation, RecalculatedMonthMatchesAnExactModel)
{
    MonthFixture f;
    const int month = 24283;
    const QList<model::Application> applications = model::month(400);
    f.store.db().transaction([&] {
        for (const model::Application &a : applications)
            f.add(a.key, month, a.members, a.incomeText().toLatin1().constData(), a.approved ? "APROBAT" : "RESPINS",
                  a.thermalAid ? "X" : "", a.rooms, a.tariffText().toLatin1().constData(), a.months, 0, 0, 0);
    });
    ASSERT_EQ(RecalculateMonth(f.store, OfficeSettings::defaults(), month), 400);
    const auto [maximums, totals] =
        expectModelMonth(f.store, applications, 4, [](const model::Application &a) { return a.percentage(); });
    // the month holds the cases where the order of the roundings shows
    EXPECT_GT(maximums, 10);
    EXPECT_GT(totals, 0);
}

TEST(AidComputation, UpgradeGivesAnOldTableTheSameMaximumsAndTotals)
{
    // A table from before VALMAX: the upgrade adds it with two decimals and fills it from the
    // stored percentage, as the aid computation would.
    QTemporaryDir dir;
    Settings settings{dir.path(), dir.path(), dir.filePath("m.ini")};
    Store store{dir.path(), settings};
    QList<dbf::FieldSpec> old = applicationsTableFields();
    old.removeIf([](const dbf::FieldSpec &s) { return s.name == "VALMAX"; });
    ASSERT_TRUE(dbf::createTable(dir.filePath("Cereri.dbf"), old, nullptr));
    store.CreateMissingTables();
    const QList<model::Application> applications = model::month(400);
    store.db().transaction([&] {
        for (const model::Application &a : applications)
            store.db().exec("INSERT INTO Cereri (NRCRT, CUAJUT, NRCAM, CUANTUM, TARIF, NR_LUNI, TOTAL) VALUES (?,?,?,?,?,?,0)",
                            {a.key, a.thermalAid ? "X" : "", a.rooms,
                             qint64(a.thermalAid ? model::percent(a.incomeBani, a.members) : 0), a.tariffText(), a.months});
    });
    const OfficeSettings office = OfficeSettings::defaults();
    store.UpgradeDataFolder({}, [&](int rooms, Currency tariff, Currency percentage) {
        return MonthlyMaximum(office, rooms, tariff, percentage);
    });
    // rows without the aid keep VALMAX 0 and their TOTAL (0 here)
    const auto [maximums, totals] = expectModelMonth(store, applications, 2, [](const model::Application &a) {
        return a.thermalAid ? model::percent(a.incomeBani, a.members) : 0;
    });
    EXPECT_GT(maximums, 10);
    EXPECT_GT(totals, 0);
}
