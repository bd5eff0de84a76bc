// vatrix-cli's carry-over, delete-existing, set-months and set-date, run as real processes on data
// folders made by the program's own store, also killed at every step and against another user's lock.
#include "cli_test_support.h"

using namespace vatrix;
using namespace vatrix::cli::testing;

namespace {

// Runs the tool on a seeded folder and reads the tables back to see what it did. The tests fill
// the folder through the store, close it, start the tool through cli() and reopen the folder
// before they query it. applications() reduces a month to short strings, so a lost application, a
// wrong number of months and a missing member all show in one comparison. The tests that kill the
// tool pass their environment through cli() and put the same starting files back before each
// round.
struct CliCarryOver : ::testing::Test {
    DataFolder folder;
    CliRun cli(QStringList arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        arguments << folder.dataArgs() << "--quiet";
        return runCli(arguments, environment);
    }
    qint64 count(const QString &sql) { return folder.count(sql); }
    // The key goes into the SQL as text because count() takes a finished statement.
    QString monthKey(const char *month) { return QString::number(MonthKey(QString::fromLatin1(month))); }
    // "NR_CERE:NR_LUNI:members" of the month's applications, by number.
    QStringList applications(const char *month)
    {
        QStringList out;
        // Members are counted in a subquery, not a join, so an application that lost its members
        // is listed as "1:4:0" instead of dropping out of the result.
        dbf::Query q(folder.store->db(),
                     "SELECT NR_CERE, NR_LUNI, (SELECT COUNT(*) FROM Oameni O WHERE O.NRCRT=C.NRCRT) FROM Cereri C WHERE LUNACRT="
                         + monthKey(month) + " ORDER BY NR_CERE");
        while (q.next())
            out << QStringLiteral("%1:%2:%3").arg(q.integer(0)).arg(q.integer(1)).arg(q.integer(2));
        return out;
    }
};

}  // namespace

TEST_F(CliCarryOver, CarriesOverOnceAndRefusesASecondTimeOrAMonthNotListed)
{
    folder.addApplication("10.2026", 1, "ANA", 3);
    folder.addApplication("10.2026", 2, "BOGDAN", 2, "1500", "RESPINS");
    folder.addApplication("10.2026", 3, "CARMEN", 1, "1500", "INCETAT");
    folder.addApplication("11.2026", 9, "DAN", 1);
    folder.close();

    CliRun run = cli({"preluare-cereri", "--from-month", "10.2026"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "Au fost copiate in luna 11.2026 1 cereri cu 3 membri din luna 10.2026.");
    run = cli({"preluare-cereri", "--from-month", "10.2026"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains("Exista 1 CNP-uri care exista deja!")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("De exemplu: ANA CNP: 1800101000001 !!")) << run.err.toStdString();

    const struct {
        QStringList arguments;
        int exit;
    } refused[] = {
        {{"preluare-cereri"}, 1},                                     // no month chosen
        {{"preluare-cereri", "--from-month", "09.2026"}, 1},          // not a working month
        {{"preluare-cereri", "--from-month", "11.2026"}, 1},          // the month itself
        {{"stergere-existente", "--in-month", "11.2026"}, 1},
        {{"setare-luni", "0"}, 2},
        {{"setare-luni", "6"}, 2},
        {{"setare-luni", "x"}, 2},
        {{"setare-data", "--from", "5", "--to", "3"}, 2},
        {{"setare-data", "--from", "0", "--to", "3"}, 2},
        {{"setare-data", "--to", "3"}, 2},
        {{"setare-data", "--from", "1", "--date", "31.02.2026"}, 2},
    };
    const QMap<QString, QByteArray> before = snapshot(folder.data);
    for (const auto &r : refused)
        EXPECT_EQ(cli(r.arguments).exit, r.exit) << r.arguments.join(u' ').toStdString();
    EXPECT_EQ(snapshot(folder.data), before);

    folder.reopen();
    EXPECT_EQ(applications("11.2026"), (QStringList{"1:4:3", "9:5:1"}));
    dbf::Query log(folder.store->db(), "SELECT ACTIUNE FROM Log");
    ASSERT_TRUE(log.next());
    EXPECT_EQ(log.text(0), "Adaugare Cereri din luna 10.2026");
}

TEST_F(CliCarryOver, DeletesTheSharedApplicantsThenSetsMonthsAndDates)
{
    folder.addApplication("11.2026", 1, "ANA", 3);
    folder.addApplication("11.2026", 2, "BOGDAN", 2);
    folder.addApplication("11.2026", 3, "CARMEN", 1);
    folder.addApplication("12.2026", 1, "ANA", 2);
    folder.close();

    CliRun run = cli({"stergere-existente", "--in-month", "12.2026"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "11.2026\t1 cereri sterse");
    run = cli({"setare-luni", "3"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "11.2026\t2 cereri");
    run = cli({"setare-data", "--from", "3", "--to", "5", "--date", "27.11.2026"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "11.2026\t1 cereri");

    folder.reopen();
    EXPECT_EQ(applications("11.2026"), (QStringList{"2:3:2", "3:3:1"}));
    EXPECT_EQ(applications("12.2026"), (QStringList{"1:5:2"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri WHERE DATACERE='2026-11-27'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri WHERE DATACERE='2026-11-27' AND NR_CERE=3 AND LUNACRT=" + monthKey("11.2026")), 1);
}

// The tool killed at every step of a carry-over in turn: after the next opening of the tables the
// month has every copied application with all its members, or none of either.
TEST_F(CliCarryOver, ACarryOverKilledAtAnyStepLeavesAllOrNothing)
{
    folder.addApplication("10.2026", 1, "ANA", 3);
    folder.addApplication("10.2026", 2, "BOGDAN", 2);
    folder.addApplication("11.2026", 9, "DAN", 1);
    folder.close();
    const QMap<QString, QByteArray> pristine = snapshot(folder.data);
    bool finished = false;
    for (int step = 1; step <= 300 && !finished; ++step) {
        folder.restore(pristine);
        finished = cli({"preluare-cereri", "--from-month", "10.2026"}, killedAtStep(step)).exit == 0;
        folder.reopen();
        const QStringList november = applications("11.2026");
        EXPECT_TRUE(november == (QStringList{"9:5:1"}) || november == (QStringList{"1:4:3", "2:4:2", "9:5:1"}))
            << "killed at step " << step << ": " << november.join(u' ').toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni"), count("SELECT SUM(NR_MEMBRI) FROM Cereri")) << "step " << step;
        folder.close();
    }
    EXPECT_TRUE(finished) << "the carry-over never ran to its end";
}

TEST_F(CliCarryOver, ANumberOfMonthsKilledAtAnyStepLeavesTheMonthAllOldOrAllNew)
{
    for (int n = 1; n <= 4; ++n)
        folder.addApplication("11.2026", n, QStringLiteral("SOLICITANT %1").arg(n), 1);
    folder.close();
    const QMap<QString, QByteArray> pristine = snapshot(folder.data);
    bool finished = false;
    for (int step = 1; step <= 300 && !finished; ++step) {
        folder.restore(pristine);
        finished = cli({"setare-luni", "2"}, killedAtStep(step)).exit == 0;
        folder.reopen();
        const qint64 changed = count("SELECT COUNT(*) FROM Cereri WHERE NR_LUNI=2");
        EXPECT_TRUE(changed == 0 || changed == 4) << "killed at step " << step << ": " << changed << " changed";
        folder.close();
    }
    EXPECT_TRUE(finished) << "the change never ran to its end";
}

// Cereri holding a record past the count its header gives (another program's writer that died
// before writing the count): the copies would land on it, so the carry-over is refused, naming
// the file, and changes nothing; a list still reads the counted records.
TEST_F(CliCarryOver, ATableHoldingARecordPastItsCountIsRefusedButStillListed)
{
    folder.addApplication("10.2026", 1, "ANA", 3);
    folder.addApplication("11.2026", 9, "DAN", 1);
    folder.addApplication("11.2026", 8, "EMIL", 1);
    folder.close();
    const QString cereri = folder.data + "/Cereri.dbf";
    {
        QFile table(cereri);
        ASSERT_TRUE(table.open(QIODevice::ReadWrite));
        table.seek(4);
        const char count[4] = {2, 0, 0, 0};  // EMIL's record past the count
        table.write(count, 4);
    }
    const QMap<QString, QByteArray> before = snapshot(folder.data);
    CliRun run = cli({"preluare-cereri", "--from-month", "10.2026"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QDir::toNativeSeparators(cereri)) || run.err.contains(cereri)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("tabela nu poate fi modificata: antetul declara 2 inregistrari")) << run.err.toStdString();
    EXPECT_EQ(snapshot(folder.data), before);

    run = cli({"lista-cereri"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("DAN"));
    EXPECT_FALSE(run.out.contains("EMIL"));
}

// Another user in the middle of a change of Oameni: the carry-over is refused and stores no
// application without its members.
TEST_F(CliCarryOver, AHeldLockOnTheMembersStoresNoApplication)
{
    folder.addApplication("10.2026", 1, "ANA", 3);
    folder.close();
    const QByteArray applicationsBefore = readFile(folder.data + "/Cereri.dbf");
    {
        HeldWriteLock held(folder.data + "/Oameni.dbf");
        const CliRun refused = cli({"preluare-cereri", "--from-month", "10.2026", "--wait", "0"});
        EXPECT_EQ(refused.exit, 1);
        EXPECT_TRUE(refused.err.contains("folosit de alt utilizator")) << refused.err.toStdString();
        EXPECT_EQ(readFile(folder.data + "/Cereri.dbf"), applicationsBefore);
    }
    const CliRun run = cli({"preluare-cereri", "--from-month", "10.2026"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    folder.reopen();
    EXPECT_EQ(applications("11.2026"), (QStringList{"1:4:3"}));
}
