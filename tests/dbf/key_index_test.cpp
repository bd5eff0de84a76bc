// The key index kept with a filter field's bytes (the month of the applications, the
// application of the members): another process appends, changes a key in place, deletes,
// writes the file without the engine, packs - and the next query is right each time.

#include "core/dbf/dbf_table.h"
#include "core/dbf/record_access.h"
#include "core/dbf/record_cursor.h"
#include "core/dbf/sql_database.h"
#include "core/dbf/table_file.h"
#include "dbf_test_support.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QThread>

#include <sys/wait.h>
#include <unistd.h>

using namespace vatrix::dbf;
using namespace vatrix::dbf::test;

namespace {

// Runs `change` on the table in a child process (its own open file and locks, like another
// PC); true when it succeeded.
template <typename Change>
bool inAnotherProcess(const QString &path, Change change)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 1;
        try {
            code = change(path) ? 0 : 2;
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool execIn(const QString &path, const QString &sql, const QVariantList &params)
{
    return inAnotherProcess(path, [&](const QString &p) {
        Database db;
        db.attach("Cereri", p);
        db.exec(sql, params);
        return true;
    });
}

QList<qint64> throughSql(Database &db, const QString &sql, int month)
{
    Query q(db, sql, {month});
    QList<qint64> rows;
    while (q.next())
        rows << q.integer(0);
    return rows;
}

// The month's rows by the index (cursor and SQL) and by a scan that no index serves.
void expectMonthRight(Database &db, int month, const char *step)
{
    const QList<qint64> truth = throughSql(db, "SELECT NRCRT FROM Cereri WHERE LUNACRT+0=?", month);
    EXPECT_EQ(monthThroughCursor(db, month), truth) << step;
    EXPECT_EQ(throughSql(db, "SELECT NRCRT FROM Cereri WHERE LUNACRT=?", month), truth) << step;
}

TEST(KeyIndex, NextQueryIsRightAfterEveryChangeByAnotherProcess)
{
    QTemporaryDir dir;
    const QString path = generatedCereri(dir.path(), 300);
    auto db = std::make_unique<Database>();
    db->attach("Cereri", path);
    const QList<qint64> before = monthThroughCursor(*db, 24291);
    ASSERT_GT(before.size(), 20);
    expectMonthRight(*db, 24291, "first");

    ASSERT_TRUE(execIn(path, "INSERT INTO Cereri (NRCRT, LUNACRT) VALUES (?, ?)", {301, 24291}));
    expectMonthRight(*db, 24291, "appended");
    EXPECT_EQ(monthThroughCursor(*db, 24291).last(), 301);

    const qint64 moved = before[3];
    ASSERT_TRUE(execIn(path, "UPDATE Cereri SET LUNACRT=? WHERE NRCRT=?", {24292, moved}));
    expectMonthRight(*db, 24291, "moved out in place");
    expectMonthRight(*db, 24292, "moved in in place");
    EXPECT_FALSE(monthThroughCursor(*db, 24291).contains(moved));
    EXPECT_TRUE(monthThroughCursor(*db, 24292).contains(moved));

    ASSERT_TRUE(execIn(path, "DELETE FROM Cereri WHERE NRCRT=?", {before[0]}));
    expectMonthRight(*db, 24291, "deleted");
    EXPECT_FALSE(monthThroughCursor(*db, 24291).contains(before[0]));

    // An in-place change together with appends in one transaction.
    ASSERT_TRUE(inAnotherProcess(path, [&](const QString &p) {
        Database other;
        other.attach("Cereri", p);
        other.transaction([&] {
            other.exec("UPDATE Cereri SET LUNACRT=? WHERE NRCRT=?", {24291, moved});
            other.exec("INSERT INTO Cereri (NRCRT, LUNACRT) VALUES (?, ?)", {302, 24293});
        });
        return true;
    }));
    expectMonthRight(*db, 24291, "changed and appended");
    EXPECT_TRUE(monthThroughCursor(*db, 24291).contains(moved));

    // Another program writing the file itself, knowing nothing of the change counter: only
    // the modification time tells.
    QThread::msleep(20);
    const qint64 target = before[5];
    ASSERT_TRUE(rewriteMonthBehindTheEngine(path, target, 24291, 24290));
    expectMonthRight(*db, 24291, "written by another program");
    EXPECT_FALSE(monthThroughCursor(*db, 24291).contains(target));

    // Pack needs the table free: this process lets go, the other packs, this one comes back.
    db.reset();
    ASSERT_TRUE(inAnotherProcess(path, [](const QString &p) { return packTable(p, nullptr); }));
    db = std::make_unique<Database>();
    db->attach("Cereri", path);
    expectMonthRight(*db, 24291, "packed");
    EXPECT_EQ(monthThroughCursor(*db, 24291).size(), before.size() + 1 - 1 - 1);  // appended, deleted, rewritten
}

// The index's invariants, checked against the file after each kind of change: every row of
// the kept bytes under exactly one key, the key of its bytes, rows ascending, and the kept
// bytes those of the file while the stamp is unchanged.
TEST(KeyIndex, InvariantsHoldAfterEachChange)
{
    QTemporaryDir dir;
    const QString path = generatedCereri(dir.path(), 200);
    auto table = detail::TableFile::open(path, nullptr);
    ASSERT_TRUE(table);
    const detail::Field *month = nullptr;
    for (const detail::Field &f : table->header().fields)
        if (f.name == "LUNACRT")
            month = &f;
    ASSERT_TRUE(month);
    auto look = [&](int key, const char *step) {
        detail::BlockReader reader(*table, table->currentRecordCount(nullptr));
        detail::TableFile::FieldCache *cache = detail::currentFieldCache(*table, reader, *month);
        ASSERT_TRUE(cache) << step;
        detail::Filter f;
        f.field = month;
        f.kind = detail::Filter::Number;
        f.number.kind = detail::Number::Integer;
        f.number.i = key;
        const std::span<const quint32> rows = detail::rowsWithKey(*cache, f);
        EXPECT_EQ(detail::checkFieldCache(*table, *cache), QString()) << step;
        for (quint32 r : rows) {
            const unsigned char *rec = reader.fetch(r, false);
            ASSERT_TRUE(rec);
            EXPECT_TRUE(detail::matches(f, rec)) << step << " row " << r;
        }
    };
    look(24291, "built");
    ASSERT_TRUE(execIn(path, "INSERT INTO Cereri (NRCRT, LUNACRT) VALUES (?, ?)", {201, 24291}));
    look(24291, "appended");
    ASSERT_TRUE(execIn(path, "UPDATE Cereri SET LUNACRT=? WHERE NRCRT=?", {24293, 7}));
    look(24293, "changed in place");
    look(24290, "another key");
}

}  // namespace
