// A connection that stays open (the desktop program's, all day) while writers in other processes
// are killed in the middle of their changes: its next read, by SQL or by the record cursor, with
// its key indexes already built, must see each change whole or not at all, never the half that
// the dead writer left.

#include "core/dbf/dbf_format.h"
#include "core/dbf/record_cursor.h"
#include "core/dbf/rollback_journal.h"
#include "core/dbf/sql_database.h"
#include "tests/dbf/dbf_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

using namespace vatrix::dbf;
using namespace vatrix::dbf::test;

namespace {

QStringList rowsOf(Query &q)
{
    QStringList rows;
    while (q.next()) {
        QStringList row;
        for (int c = 0; c < q.columnCount(); ++c)
            row << (q.isNull(c) ? QStringLiteral("<null>") : q.value(c).toString());
        rows << row.join(u'|');
    }
    return rows;
}

// What a reader sees: every row of both tables, and the rows found through the key indexes
// (an equality by SQL and by the record cursor), which a connection keeps between reads.
QStringList readAll(Database &db)
{
    QStringList out;
    for (const QString &t : kSeededTables) {
        Query q(db, QStringLiteral("SELECT * FROM ") + t);
        out << t << rowsOf(q);
    }
    for (int key : {1, 7, 151}) {
        Query q(db, QStringLiteral("SELECT NROM, TITULAR FROM Oameni WHERE NRCRT = ?"), {key});
        out << QStringLiteral("membrii %1").arg(key) << rowsOf(q);
        RecordCursor cursor(db, QStringLiteral("Cereri"));
        cursor.whereEquals(QStringLiteral("NRCRT"), key);
        const int total = cursor.columnIndex(QStringLiteral("TOTAL")), count = cursor.columnIndex(QStringLiteral("NR_CERE"));
        while (cursor.next())
            out << QStringLiteral("cerere %1: %2 %3").arg(key).arg(cursor.text(total), cursor.text(count));
    }
    return out;
}

QStringList readFresh(const QString &folder)
{
    Database db;
    attachSeeded(db, folder);
    return readAll(db);
}

struct Change {
    const char *name;
    std::function<void(Database &)> run;
};

const std::vector<Change> &changes()
{
    static const std::vector<Change> list{
        // An application stored with its members, and a counter of another one moved.
        {"twotables",
         [](Database &db) {
             db.transaction([&] {
                 db.exec(QStringLiteral("INSERT INTO Cereri (NRCRT, SUBSEMN, NR_CERE, TOTAL) VALUES (151, 'Nou', 0, '5.50')"));
                 for (int i = 0; i < 3; ++i)
                     db.exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR) VALUES (?, 151, ?)"),
                             {2000 + i, QStringLiteral("Membru nou %1").arg(i)});
                 db.exec(QStringLiteral("UPDATE Cereri SET NR_CERE=NR_CERE+1 WHERE NRCRT=1"));
             });
         }},
        // A recalculation: every record changes in place, the key field included.
        {"everyrow",
         [](Database &db) {
             db.transaction([&] {
                 db.exec(QStringLiteral("UPDATE Cereri SET TOTAL=TOTAL+1, NR_CERE=NR_CERE+1"));
                 db.exec(QStringLiteral("UPDATE Oameni SET NRCRT=NRCRT+1 WHERE NRCRT < 100"));
             });
         }},
    };
    return list;
}


bool copyTables(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &t : kSeededTables) {
        QFile::remove(seededTablePath(to, t));
        if (!QFile::copy(seededTablePath(from, t), seededTablePath(to, t)))
            return false;
    }
    return true;
}

// Steps of a change, counted on a copy.
long long stepsOf(const Change &change, const QString &folder, const QString &scratch)
{
    if (!copyTables(folder, scratch))
        return 0;
    Database db;
    attachSeeded(db, scratch);
    detail::crashAfterSteps(0);
    change.run(db);
    return detail::stepsTaken();
}

// The first and the last steps of a change (the journal written, the tables synced, the
// journal cleared) and a spread of those between.
std::vector<long long> chosenSteps(long long steps)
{
    std::vector<long long> out;
    const long long stride = qMax(1LL, steps / 24);
    for (long long s = 1; s <= steps; ++s) {
        if (s <= 4 || s > steps - 4 || s % stride == 0)
            out.push_back(s);
    }
    return out;
}

class LiveConnection : public ::testing::TestWithParam<size_t> {};

TEST_P(LiveConnection, ReadsAChangeOfAKilledWriterWholeOrNotAtAll)
{
    const Change &change = changes()[GetParam()];
    QTemporaryDir dir;
    const QString folder = dir.filePath("date"), scratch = dir.filePath("copie");
    QDir().mkpath(folder);
    seedApplicationsWithMembers(folder);
    if (HasFatalFailure())
        return;
    const long long steps = stepsOf(change, folder, scratch);
    ASSERT_GE(steps, 4);

    // The program's connection: it has changed the folder itself once (its journal file stays
    // there, cleared) and has read everything, its key indexes included.
    Database live;
    attachSeeded(live, folder);
    live.exec(QStringLiteral("UPDATE Cereri SET SUBSEMN='Citit' WHERE NRCRT=2"));
    ASSERT_TRUE(QFile::exists(detail::Journal::pathIn(folder)));

    int halves = 0, wholes = 0, nones = 0;
    for (long long step : chosenSteps(steps)) {
        SCOPED_TRACE("killed at step " + std::to_string(step) + " of " + std::to_string(steps));
        const QStringList before = readAll(live);
        ASSERT_TRUE(copyTables(folder, scratch));
        {
            Database db;
            attachSeeded(db, scratch);
            change.run(db);
        }
        const QStringList after = readFresh(scratch);
        ASSERT_NE(before, after);

        const pid_t child = spawn([&] {
            detail::crashAfterSteps(step);
            Database db;
            attachSeeded(db, folder);
            change.run(db);
            return 0;
        });
        ASSERT_GT(child, 0);
        ASSERT_TRUE(waitForKill(child, SIGKILL)) << "the writer did not reach the step";
        const bool left = detail::decodeJournal(readFile(detail::Journal::pathIn(folder))).has_value();

        QStringList now;
        try {
            now = readAll(live);
        } catch (const DbError &e) {
            ADD_FAILURE() << "the open connection could not read: " << e.message().toStdString();
            ++halves;
            continue;
        }
        const bool whole = now == after, none = now == before;
        EXPECT_TRUE(whole || none) << "the open connection read half a change";
        if (left)
            EXPECT_TRUE(none) << "a change left in the journal is taken back";
        halves += !whole && !none;
        wholes += whole;
        nones += none;
        // What the open connection read is what the files hold now.
        EXPECT_TRUE(now == readFresh(folder)) << "the open connection read what the files no longer hold";
    }
    EXPECT_EQ(halves, 0);
    EXPECT_GT(nones, 0);
    EXPECT_GT(wholes, 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, LiveConnection, ::testing::Range<size_t>(0, changes().size()),
                         [](const auto &info) { return std::string(changes()[info.param].name); });

}  // namespace
