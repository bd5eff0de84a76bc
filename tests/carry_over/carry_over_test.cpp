// The bulk edits of a month: carrying applications over from another month, deleting those that
// exist in another month, the number of months and the application date; each all or nothing.
#include "applications/month_carry_over.h"
#include "applications_list/list_test_support.h"
#include "core/action_log.h"
#include "core/text/month_key.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// Runs the bulk edits of a month directly on a seeded store, without dialogs, and compares the
// tables before and after. The fixture fills October, November and December; a test then copies,
// deletes or changes rows and reads them back as compact strings, so one comparison covers a whole
// month. Progress callbacks serve two ends: they record the steps reported, and they throw to
// imitate a failure part way. Full dumps of the tables then show whether anything was left behind.
const QString kOctober = QStringLiteral("10.2026");
const QString kNovember = QStringLiteral("11.2026");
// The month keys are computed from the strings above, so they must stay below them: initialisers
// in one file run from top to bottom.
const int kOct = MonthKey(kOctober);
const int kNov = MonthKey(kNovember);
const int kDec = MonthKey(u"12.2026");

// One application to store, with the number of members to create for it. The key also gives the
// application number, as its last two digits: 101 becomes number 1 and 150 becomes number 50. Rows
// of different months can so share a number while their keys differ.
struct Seeded {
    qint64 key;
    int month;
    const char *status;
    int months;
    const char *monthlyMaximum;
    const char *percentage;
    const char *total;
    int members;
};

// Adds the rows with the shared helper, then sets the fields it is not given here with an UPDATE
// by key. It can be called again within a test to add rows, but it also puts both key counters
// back to their start. Call it before any operation that draws keys, and keep seeded keys below
// 1000, or new rows could collide with existing ones.
void seed(Store &store, std::initializer_list<Seeded> rows)
{
    for (const Seeded &r : rows) {
        addApplication(store, {r.key, r.month, r.key % 100, QStringLiteral("NUME %1").arg(r.key), QString::fromLatin1(r.status)},
                       r.members);
        store.db().exec(QStringLiteral("UPDATE Cereri SET NR_LUNI=?, VALMAX=?, CUANTUM=?, TOTAL=?, NR_DISP='D7' WHERE NRCRT=?"),
                        {r.months, r.monthlyMaximum, r.percentage, r.total, r.key});
    }
    // keys drawn from here on come after the seeded ones
    store.SetKey(QStringLiteral("NRCRT"), 1000);
    store.SetKey(QStringLiteral("NROM"), 50000);
}

// Every row of a table as text, in table order: what "nothing changed" compares.
QStringList rowsOf(Store &store, const QString &table)
{
    QStringList out;
    dbf::Query q(store.db(), QStringLiteral("SELECT * FROM %1").arg(table));
    while (q.next()) {
        QStringList values;
        // Taking the columns by position keeps the dump complete when a table gains a field.
        for (int c = 0; c < q.columnCount(); ++c)
            values << q.text(c);
        out << values.join(u'|');
    }
    return out;
}

// "NR_CERE:STATUT:NR_LUNI:TOTAL:members" for the applications of a month, by application number.
QStringList applicationsOf(Store &store, int month)
{
    QStringList out;
    // The members are counted in a subquery, so an application without members is still listed,
    // with 0; an inner join to Oameni would drop it.
    dbf::Query q(store.db(),
                 QStringLiteral("SELECT NR_CERE, STATUT, NR_LUNI, TOTAL, (SELECT COUNT(*) FROM Oameni O WHERE O.NRCRT=C.NRCRT) "
                                "FROM Cereri C WHERE LUNACRT=? ORDER BY NR_CERE"),
                 {month});
    while (q.next())
        out << QStringLiteral("%1:%2:%3:%4:%5")
                   .arg(q.integer(0))
                   .arg(q.text(1))
                   .arg(q.text(2))
                   .arg(q.currency(3).toFixed(2))
                   .arg(q.integer(4));
    return out;
}

// The log is built from the store inside the session, so the session has to be declared first:
// members are initialised in the order of their declaration.
struct CarryOver : ::testing::Test {
    SessionFixture f;
    ActionLog log{*f.store, QStringLiteral("TEST - tester")};
    void SetUp() override
    {
        // October holds one row per case: several months left (101), the last month (102),
        // rejected (103), ceased (104), and no status with no members (105). The December and
        // November rows are bystanders that show whether an edit spills over into another month.
        seed(*f.store, {
                           {101, kOct, "APROBAT", 5, "123.4567", "50", "617.28", 2},
                           {102, kOct, "APROBAT", 1, "100", "40", "100", 1},
                           {103, kOct, "RESPINS", 5, "0", "0", "0", 1},
                           {104, kOct, "INCETAT", 3, "80", "30", "240", 1},
                           {105, kOct, "", 3, "0", "0", "0", 0},
                           {106, kDec, "APROBAT", 5, "90", "30", "450", 1},
                           {150, kNov, "APROBAT", 4, "70", "20", "280", 1},
                       });
    }
};

}  // namespace

TEST_F(CarryOver, CopiesTheOpenApplicationsWithTheirMembersCountingTheMonthsDown)
{
    const QStringList october = applicationsOf(*f.store, kOct);
    QList<std::pair<int, int>> steps;
    const CarryOverOutcome outcome = CarryOverApplications(*f.store, log, kOctober, kNovember,
                                                           [&](int done, int total) { steps << std::pair{done, total}; });
    EXPECT_EQ(outcome.conflicts, 0);
    // 101, 102 and 105 are copied. Their members are 2 + 1 + 0 = 3.
    EXPECT_EQ(outcome.applications, 3);
    EXPECT_EQ(outcome.members, 3);
    // 5 months -> 4 with TOTAL 4 x VALMAX; 1 -> a new period of 5; rejected and ceased stay behind
    EXPECT_EQ(applicationsOf(*f.store, kNov),
              (QStringList{"1:APROBAT:4:493.83:2", "2:APROBAT:5:500.00:1", "5::2:0.00:0", "50:APROBAT:4:280.00:1"}));
    EXPECT_EQ(applicationsOf(*f.store, kOct), october);
    EXPECT_EQ(applicationsOf(*f.store, kDec), (QStringList{"6:APROBAT:5:450.00:1"}));
    ASSERT_FALSE(steps.isEmpty());
    // Progress counts applications and members together, 3 + 3 = 6, and starts with a report of 0
    // before the first row.
    EXPECT_EQ(steps.first(), std::pair(0, 6));
    EXPECT_EQ(steps.last(), std::pair(6, 6));

    // new keys from the key store, every other field as in the source month
    dbf::Query q(f.store->db(),
                 QStringLiteral("SELECT N.NRCRT, N.LUNADEC, N.SUBSEMN, N.CNP, N.DATACERE, N.NR_DISP, N.CUANTUM, N.VALMAX, "
                                "O.LUNADEC, O.SUBSEMN, O.CNP, O.DATACERE, O.NR_DISP, O.CUANTUM, O.VALMAX FROM Cereri N JOIN "
                                "Cereri O ON O.NR_CERE=N.NR_CERE AND O.LUNACRT=? WHERE N.LUNACRT=? AND N.NR_CERE<50 "
                                "ORDER BY N.NRCRT"),
                 {kOct, kNov});
    QList<qint64> keys;
    while (q.next()) {
        keys << q.integer(0);
        // Columns 1 to 7 come from the copy and 8 to 14 are the same fields of its source, so
        // column c is compared with c + 7. A field added to the query must go into both halves,
        // and the 7 must grow with it.
        for (int c = 1; c <= 7; ++c)
            EXPECT_EQ(q.text(c), q.text(c + 7)) << "column " << c << " of " << q.integer(0);
    }
    EXPECT_EQ(keys, (QList<qint64>{1000, 1001, 1002}));
    // Three keys were drawn, 1000 to 1002, so the counter stands at 1003.
    EXPECT_EQ(f.store->PeekKey(QStringLiteral("NRCRT")), 1003);
    QStringList members;
    dbf::Query m(f.store->db(), QStringLiteral("SELECT NROM, NRCRT, TITULAR FROM Oameni WHERE NRCRT>=1000 ORDER BY NROM"));
    while (m.next())
        members << QStringLiteral("%1/%2/%3").arg(m.integer(0)).arg(m.integer(1)).arg(m.text(2));
    // Members get new keys of their own and point to the copy, not to the source: two under 1000
    // (from 101), one under 1001 (from 102), none under 1002 (from 105).
    EXPECT_EQ(members, (QStringList{"50000/1000/MEMBRU 0", "50001/1000/MEMBRU 1", "50002/1001/MEMBRU 0"}));
    EXPECT_EQ(logLines(*f.store), (QStringList{"Adaugare Cereri din luna 10.2026"}));
}

TEST_F(CarryOver, StoresNothingWhenACopiedApplicantIsAlreadyInTheMonth)
{
    // the applicant of 102 applied in November too
    f.store->db().exec(QStringLiteral("UPDATE Cereri SET CNP=(SELECT CNP FROM Cereri WHERE NRCRT=102) WHERE NRCRT=150"));
    const QStringList applications = rowsOf(*f.store, QStringLiteral("Cereri"));
    const QStringList members = rowsOf(*f.store, QStringLiteral("Oameni"));
    const CarryOverOutcome outcome = CarryOverApplications(*f.store, log, kOctober, kNovember);
    EXPECT_EQ(outcome.conflicts, 1);
    EXPECT_EQ(outcome.applications, 0);
    EXPECT_EQ(carryOverConflictMessage(outcome), "Exista 1 CNP-uri care exista deja!\rDe exemplu: NUME 102 CNP: 1800101000002 !!");
    // Only one of the three applicants is in conflict, yet the other two are not stored either.
    EXPECT_EQ(rowsOf(*f.store, QStringLiteral("Cereri")), applications);
    EXPECT_EQ(rowsOf(*f.store, QStringLiteral("Oameni")), members);
    // The counter is still where seed left it: a refused run uses up no keys.
    EXPECT_EQ(f.store->PeekKey(QStringLiteral("NRCRT")), 1000);
    EXPECT_TRUE(logLines(*f.store).isEmpty());
}

TEST_F(CarryOver, ASecondCarryOverFindsEveryApplicantPresent)
{
    // The first run has to store its three copies, or the second would have nothing to collide
    // with.
    ASSERT_EQ(CarryOverApplications(*f.store, log, kOctober, kNovember).applications, 3);
    const QStringList applications = rowsOf(*f.store, QStringLiteral("Cereri"));
    const CarryOverOutcome again = CarryOverApplications(*f.store, log, kOctober, kNovember);
    // The copies keep the CNP of their sources, so the three applicants are now found in November.
    // The name reported is that of the first, 101.
    EXPECT_EQ(again.conflicts, 3);
    EXPECT_EQ(again.firstConflictName, "NUME 101");
    EXPECT_EQ(rowsOf(*f.store, QStringLiteral("Cereri")), applications);
}

// A failure at any point of the copy (here thrown from the progress report after each stored
// row) leaves both tables as they were: never applications without their members.
TEST_F(CarryOver, AFailureAtAnyRowLeavesBothTablesAsTheyWere)
{
    const QStringList applications = rowsOf(*f.store, QStringLiteral("Cereri"));
    const QStringList members = rowsOf(*f.store, QStringLiteral("Oameni"));
    // The six values cover the reports after the 3 applications and 3 members. The last one
    // matters most: a throw at 6 comes when every row is written, so the changes may become
    // permanent only after the final report.
    for (int failAt = 1; failAt <= 6; ++failAt) {
        SCOPED_TRACE(failAt);
        EXPECT_THROW(CarryOverApplications(*f.store, log, kOctober, kNovember,
                                           [&](int done, int) {
                                               if (done == failAt)
                                                   throw dbf::DbError(QStringLiteral("disc plin"));
                                           }),
                     dbf::DbError);
        EXPECT_EQ(rowsOf(*f.store, QStringLiteral("Cereri")), applications);
        EXPECT_EQ(rowsOf(*f.store, QStringLiteral("Oameni")), members);
    }
    EXPECT_TRUE(logLines(*f.store).isEmpty());
    // A normal run after six failures shows that none of them left the store stuck in an
    // unfinished transaction.
    EXPECT_EQ(CarryOverApplications(*f.store, log, kOctober, kNovember).applications, 3);
}

TEST_F(CarryOver, DeletesFromTheWorkMonthTheApplicantsOfTheOtherMonthWithTheirMembers)
{
    // November: 150 (its own applicant), 151 (the applicant of 101), 152 and 105 without a CNP
    seed(*f.store, {{151, kNov, "APROBAT", 4, "70", "20", "280", 2},
                    {152, kNov, "APROBAT", 4, "70", "20", "280", 1}});
    f.store->db().exec(QStringLiteral("UPDATE Cereri SET CNP=(SELECT CNP FROM Cereri WHERE NRCRT=101) WHERE NRCRT=151"));
    // Applications are matched by CNP. With 105 in October and 152 in November both empty, a plain
    // comparison would pair them and delete 152; an empty CNP must match nothing.
    f.store->db().exec(QStringLiteral("UPDATE Cereri SET CNP='' WHERE NRCRT IN (105, 152)"));
    const QStringList october = applicationsOf(*f.store, kOct);
    // Only 151 shares an applicant with October, so one application goes, and its two members with
    // it.
    EXPECT_EQ(DeleteApplicationsInOtherMonth(*f.store, log, kOctober, kNovember), 1);
    EXPECT_EQ(applicationsOf(*f.store, kNov), (QStringList{"50:APROBAT:4:280.00:1", "52:APROBAT:4:280.00:1"}));
    EXPECT_EQ(applicationsOf(*f.store, kOct), october);
    EXPECT_EQ(countOf(*f.store, QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE NRCRT=151")), 0);
    EXPECT_EQ(logLines(*f.store), (QStringList{"Stergere Cereri care sunt si in luna 10.2026"}));
    // a month sharing no applicant deletes nothing
    EXPECT_EQ(DeleteApplicationsInOtherMonth(*f.store, log, QStringLiteral("12.2026"), kNovember), 0);
    EXPECT_EQ(applicationsOf(*f.store, kNov).size(), 2);
}

TEST_F(CarryOver, SetsTheNumberOfMonthsAndTheTotalOfTheApprovedOnly)
{
    // 151 and 152 have totals that must survive: 280 with a percentage of 1, and 12 on a rejected
    // row. Neither equals 3 x 70 = 210, so a wrong recalculation would show.
    seed(*f.store, {{151, kNov, "APROBAT", 4, "70", "1", "280", 0},
                    {152, kNov, "RESPINS", 4, "70", "0", "12", 0}});
    const QStringList october = applicationsOf(*f.store, kOct);
    QList<std::pair<int, int>> steps;
    // The result counts the rows of the month that received the number, including those whose
    // total is kept.
    EXPECT_EQ(SetMonthCount(*f.store, log, kNovember, 3, [&](int done, int total) { steps << std::pair{done, total}; }), 3);
    // a percentage of 1 does not count as approved; rejected rows get the months too
    EXPECT_EQ(applicationsOf(*f.store, kNov),
              (QStringList{"50:APROBAT:3:210.00:1", "51:APROBAT:3:280.00:0", "52:RESPINS:3:12.00:0"}));
    EXPECT_EQ(applicationsOf(*f.store, kOct), october);
    EXPECT_EQ(steps, (QList<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(logLines(*f.store), (QStringList{"Modificare Numar luni."}));

    // Taken after the successful change, so the dump holds 3 months per November row. The single
    // comparison at the end covers both the refused numbers and the interrupted run.
    const QStringList applications = rowsOf(*f.store, QStringLiteral("Cereri"));
    // Accepted numbers run from 1 to 5; 0 and 6 are the nearest values outside. The result -1
    // tells a refusal from a month with 0 rows.
    for (int bad : {0, 6, -1})
        EXPECT_EQ(SetMonthCount(*f.store, log, kNovember, bad), -1) << bad;
    // a failure half way leaves the whole month as it was
    EXPECT_THROW(SetMonthCount(*f.store, log, kNovember, 2,
                               [](int done, int) {
                                   if (done == 2)
                                       throw dbf::DbError(QStringLiteral("disc plin"));
                               }),
                 dbf::DbError);
    EXPECT_EQ(rowsOf(*f.store, QStringLiteral("Cereri")), applications);
}

TEST_F(CarryOver, SetsTheDateOfTheRangeInTheWorkMonthOnly)
{
    const QDate day(2026, 11, 27);
    // Keys 203 to 206 give numbers 3 to 6 in November. Number 6 lies just past the range and must
    // keep its date.
    seed(*f.store, {{203, kNov, "APROBAT", 4, "70", "20", "280", 0},
                    {204, kNov, "APROBAT", 4, "70", "20", "280", 0},
                    {205, kNov, "APROBAT", 4, "70", "20", "280", 0},
                    {206, kNov, "APROBAT", 4, "70", "20", "280", 0}});
    // Lists the rows of all months, so a date set in the wrong month shows up as well.
    auto dates = [&] {
        QStringList out;
        dbf::Query q(f.store->db(), QStringLiteral("SELECT NRCRT, DATACERE FROM Cereri ORDER BY NRCRT"));
        while (q.next())
            out << QStringLiteral("%1=%2").arg(q.integer(0)).arg(q.date(1).toString(QStringLiteral("dd.MM")));
        return out;
    };
    const QStringList before = dates();
    EXPECT_EQ(SetApplicationDate(*f.store, kNovember, 5, 3, day), 0);
    EXPECT_EQ(SetApplicationDate(*f.store, kNovember, 0, 3, day), 0);
    EXPECT_EQ(dates(), before);
    // 103 and 105 of October carry the same numbers
    EXPECT_EQ(SetApplicationDate(*f.store, kNovember, 3, 5, day), 3);
    QStringList expected = before;
    // The expected list is the old one with just three rows rewritten: the part before the equals
    // sign, the key, is kept and the date replaced.
    for (QString &row : expected)
        if (row.startsWith(QStringLiteral("203=")) || row.startsWith(QStringLiteral("204=")) || row.startsWith(QStringLiteral("205=")))
            row = row.section(u'=', 0, 0) + QStringLiteral("=27.11");
    EXPECT_EQ(dates(), expected);

    // The order of the checks shows where two problems meet: 0 to 0 reports the start, and 3 to 0
    // reports the zero end rather than a reversed range. Equal ends, 3 to 3, are a valid range of
    // one.
    struct {
        qint64 from, to;
        RangeProblem problem;
    } const checks[] = {{0, 0, RangeProblem::FromZero}, {0, 5, RangeProblem::FromZero}, {3, 0, RangeProblem::ToZero},
                        {5, 3, RangeProblem::Reversed}, {3, 3, RangeProblem::None},     {3, 5, RangeProblem::None}};
    for (const auto &c : checks)
        EXPECT_EQ(checkApplicationRange(c.from, c.to), c.problem) << c.from << ".." << c.to;
}
