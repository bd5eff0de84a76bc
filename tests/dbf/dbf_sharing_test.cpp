// Several processes on one table: appends under the file lock, pack and alter kept away.

#include "core/dbf/dbf_table.h"
#include "core/dbf/sql_database.h"
#include "core/text/currency.h"
#include "dbf_test_support.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QSet>

#include <sys/wait.h>
#include <unistd.h>

using namespace vatrix::dbf;
using namespace vatrix::dbf::test;

namespace {

TEST(DbfSharing, TwoProcessesAppendingConcurrentlyLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Oameni.dbf");
    ASSERT_TRUE(createTable(path, oameniFields(), nullptr));
    // Two thousand changes: sharing is the point here, not power cuts, so no syncs.
    const SyncModeGuard noSyncs(SyncMode::None);
    constexpr int kRows = 1000;
    // Each writer opens its own Database inside the child, because an SQLite connection must not
    // be carried across a fork.
    auto writer = [&](int who) {
        return spawn([&, who] {
            Database db;
            db.attach("Oameni", path);
            for (int i = 0; i < kRows; ++i) {
                // NROM carries both writer and row: row 37 of writer 2 is 200037. Rows stay below
                // 100000, so dividing and taking the remainder give both back when checking.
                db.exec("INSERT INTO Oameni (NROM, NRCRT, TITULAR, VENIT) VALUES (?, ?, ?, ?)",
                        {who * 100000 + i, who, QString("Proces %1 rand %2").arg(who).arg(i), QString("%1.25").arg(i)});
                if (i % 100 == 0)  // readers and in-place updates in between
                    db.exec("UPDATE Oameni SET CALITATE=? WHERE NROM=?", {"x", who * 100000 + i});
            }
            return 0;
        });
    };
    // Both children are started before either is waited for, or the appends would not overlap.
    const pid_t a = writer(1), b = writer(2);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(waitFor(a), 0);
    EXPECT_EQ(waitFor(b), 0);

    EXPECT_EQ(recordCount(path, nullptr), 2 * kRows);
    Database db;
    db.attach("Oameni", path);
    Query q(db, "SELECT NROM, NRCRT, TITULAR, VENIT, CALITATE FROM Oameni");
    // A record written twice in place of another would keep the count right but make this set
    // smaller.
    QSet<qint64> seen;
    while (q.next()) {
        const qint64 nrom = q.integer(0);
        const int who = int(q.integer(1)), i = int(nrom % 100000);
        ASSERT_TRUE(who == 1 || who == 2);
        EXPECT_EQ(nrom / 100000, who);
        EXPECT_EQ(q.text(2), QString("Proces %1 rand %2").arg(who).arg(i));
        EXPECT_EQ(q.currency(3).toFixed(2), QString("%1.25").arg(i));
        EXPECT_EQ(q.text(4), i % 100 == 0 ? "x" : "");
        seen.insert(nrom);
    }
    EXPECT_EQ(seen.size(), 2 * kRows);
    const QByteArray bytes = readFile(path);
    // 225 bytes of header, 2000 records of 90 bytes and one end mark make 180226. A gap or a stray
    // end mark between two appends would change the size.
    EXPECT_EQ(bytes.size(), 32 + 6 * 32 + 1 + 2 * kRows * 90 + 1);
    EXPECT_EQ(bytes.back(), 0x1A);
}

TEST(DbfSharing, PackWaitsForNoOneAndFailsWhileAnotherProcessHasTheTable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Log.dbf");
    ASSERT_TRUE(createTable(path, {Decimal("IDLOG", 10, 0)}, nullptr));
    // One pipe tells the parent that the child has the table attached, the other tells the child
    // to let go.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = spawn([&] {
        Database db;
        db.attach("Log", path);
        char c = 1;
        // The child blocks in this read with db still in scope, which keeps the table in use until
        // the parent writes.
        if (write(ready[1], &c, 1) != 1 || read(release[0], &c, 1) != 1)
            return 2;
        return 0;
    });
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    QString error;
    // Pack has to give up at once: the child is released only further down, so a pack that waited
    // for it would hang the test.
    EXPECT_FALSE(packTable(path, &error));
    EXPECT_TRUE(error.contains("folosita")) << error.toStdString();
    // Ordinary statements still go on beside the other user.
    {
        // The inner scope ends this process's own use of the table before the last pack.
        Database db;
        db.attach("Log", path);
        EXPECT_EQ(db.exec("INSERT INTO Log VALUES (1)"), 1);
    }
    ASSERT_EQ(write(release[1], &c, 1), 1);
    // The child must be gone before packing again, as its attachment is what made the first pack
    // fail.
    EXPECT_EQ(waitFor(child), 0);
    EXPECT_TRUE(packTable(path, &error)) << error.toStdString();
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

// A reader that starts while another user's statement is under way waits for it and then
// sees all of it: here a transaction that appends 50 records and changes one in place.
TEST(DbfSharing, ReadersNeverSeeHalfAStatement)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Log.dbf");
    ASSERT_TRUE(createTable(path, {Decimal("IDLOG", 10, 0), Char("ACTIUNE", 20)}, nullptr));
    {
        Database db;
        db.attach("Log", path);
        db.exec("INSERT INTO Log VALUES (0, 'inceput')");
    }
    ChildSignal underWay;
    const pid_t child = spawn([&] {
        Database db;
        db.attach("Log", path);
        db.exec("BEGIN");
        for (int i = 1; i <= 50; ++i)
            db.exec("INSERT INTO Log VALUES (?, 'nou')", {i});
        db.exec("UPDATE Log SET ACTIUNE='schimbat' WHERE IDLOG=0");
        // Sent after the last change but before COMMIT, so the parent starts reading while the
        // transaction is still open.
        if (!underWay.send())
            return 2;
        usleep(300 * 1000);  // the reader must wait this long
        db.exec("COMMIT");
        return 0;
    });
    ASSERT_TRUE(underWay.wait());
    Database db;
    db.attach("Log", path);
    // One statement reads the appended and the changed records together. Before the transaction it
    // would give 1, 0 and 'inceput', after it 51, 50 and 'schimbat'; any mixture means half was
    // seen.
    Query q(db, "SELECT COUNT(*), MAX(IDLOG), (SELECT ACTIUNE FROM Log WHERE IDLOG=0) FROM Log");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 51);
    EXPECT_EQ(q.integer(1), 50);
    EXPECT_EQ(q.text(2), "schimbat");
    EXPECT_EQ(waitFor(child), 0);
}

}  // namespace
